#include "conversion.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace quendavir::window {
namespace {

// Holds the provider context for one conversion; releases it however the
// conversion ends.
class ProviderConnection {
public:
    ProviderConnection() : connected_(ConnectCSP()) {}
    ~ProviderConnection() { DisconnectCSP(); }
    ProviderConnection(const ProviderConnection&) = delete;
    ProviderConnection& operator=(const ProviderConnection&) = delete;
    bool connected() const noexcept { return connected_; }

private:
    bool connected_;
};

// Collects the library's diagnostic messages while it lives, so that a
// failed connection can tell the user what the provider said. Tracing to
// standard error (QUENDAVIR_TRACE) goes on as before.
class DiagnosticCapture {
public:
    DiagnosticCapture() : messages_(std::make_shared<Messages>()) {
        SetErrorSink([messages = messages_](std::string_view message) {
            {
                std::lock_guard lock(messages->mutex);
                if (!messages->text.empty()) messages->text += '\n';
                messages->text += message;
            }
            if (std::getenv("QUENDAVIR_TRACE"))
                std::fprintf(stderr, "quendavir: %.*s\n", static_cast<int>(message.size()), message.data());
        });
    }
    ~DiagnosticCapture() { SetErrorSink({}); }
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
        ProviderConnection connection;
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
