#include "conversion.h"

#include <functional>
#include <memory>
#include <mutex>

namespace quendavir::window {
namespace {

// Collects the library's diagnostic messages while it lives, so that a
// failed connection can tell the user what the provider said; each message
// also goes on to the sink it replaced (tracing included), which it puts back.
class DiagnosticCapture {
public:
    DiagnosticCapture() : messages_(std::make_shared<Messages>()), previous_(SetErrorSink({})) {
        SetErrorSink([messages = messages_, previous = previous_](std::string_view message) {
            {
                std::lock_guard lock(messages->mutex);
                if (!messages->text.empty()) messages->text += '\n';
                messages->text += message;
            }
            if (previous)
                previous(message);
            else
                TraceError(message);
        });
    }
    ~DiagnosticCapture() { SetErrorSink(std::move(previous_)); }
    DiagnosticCapture(const DiagnosticCapture&) = delete;
    DiagnosticCapture& operator=(const DiagnosticCapture&) = delete;

    std::string text() const {
        std::lock_guard lock(messages_->mutex);
        return messages_->text;
    }

private:
    struct Messages {
        std::mutex mutex;
        std::string text;
    };
    std::shared_ptr<Messages> messages_;
    std::function<void(std::string_view)> previous_;
};

// The provider writes its messages with CR LF; a message box wants LF.
std::string withLineFeeds(std::string text) {
    std::string out;
    for (char c : text) {
        if (c != '\r') out += c;
    }
    return out;
}

ConversionOutcome failed(std::string message) {
    return {ConversionOutcome::Kind::Failed, {}, std::move(message)};
}

}  // namespace

ConversionOutcome Convert(const ConversionRequest& request, const SearchControl& control) {
    DiagnosticCapture diagnostics;
    try {
        ProviderSession connection;
        if (!connection.connected())
            return {ConversionOutcome::Kind::NotConnected, {}, withLineFeeds(diagnostics.text())};
        std::u16string result = request.mode == Mode::Encode
                                    ? EncryptData(request.data, request.password, control)
                                    : DecryptData(DropTransportCharacters(request.data), request.password);
        return {ConversionOutcome::Kind::Converted, std::move(result), {}};
    } catch (const SearchCancelled&) {
        return {ConversionOutcome::Kind::Cancelled, {}, {}};
    } catch (const Error& error) {
        // ConversionError, TextTooShortError, UnrepresentableCharacterError,
        // CipherError: each what() is a sentence for the user.
        return failed(error.what());
    } catch (const std::exception& error) {
        return failed(std::string("The text could not be converted: ") + error.what());
    }
}

}  // namespace quendavir::window
