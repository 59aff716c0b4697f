#include "conversion.h"

namespace quendavir::window {
namespace {

// The provider writes its messages with CR LF; a message box wants LF.
std::string withLineFeeds(std::string_view text) {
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
    try {
        ProviderSession connection;
        if (!connection.connected())
            return {ConversionOutcome::Kind::NotConnected, {}, withLineFeeds(kConnectFailedMessage)};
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
