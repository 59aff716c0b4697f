// SPDX-License-Identifier: GPL-3.0-or-later
#include <quendavir/front/box_positions.h>
#include <quendavir/front/code_page_fit.h>
#include <quendavir/front/conversion.h>
#include <quendavir/front/encoding_plan.h>
#include <quendavir/front/words.h>

#include <new>

namespace quendavir::front {
namespace {

ConversionOutcome converted(std::u16string text, std::size_t pieces = 1) {
    ConversionOutcome outcome;
    outcome.kind = ConversionOutcome::Kind::Converted;
    outcome.text = std::move(text);
    outcome.pieces = pieces;
    return outcome;
}

ConversionOutcome encode(const ProviderContext& context, const ConversionRequest& request, PiecesControl control) {
    const EncodingPlan plan = PlanEncoding(request.data, request.asPieces);
    control.maxPartLength = plan.maxPartLength();
    try {
        const std::vector<std::u16string> pieces = EncryptPieces(context, request.data, request.password, control);
        return converted(JoinPieces(pieces, u"\n"), pieces.size());
    } catch (const ConversionError&) {
        ConversionOutcome outcome = Failed(SearchFailedMessage(request.data.size()));
        outcome.piecesWouldHelp = !plan.asPieces && request.data.size() > kMaxPartLength;
        return outcome;
    }
}

}  // namespace

ConversionOutcome Failed(std::string message) {
    ConversionOutcome outcome;
    outcome.kind = ConversionOutcome::Kind::Failed;
    outcome.message = std::move(message);
    return outcome;
}

ConversionOutcome RefusedCharacter(const ConversionRequest& request, const UnrepresentableCharacterError& error) {
    // A password's character is named by its position only; the text's
    // other code pages could not help it.
    if (error.role() == TextRole::Password) return Failed(LibraryErrorMessage(error));
    // The library counts the CR LF of a line break as two characters, and
    // decoding counts without CR, LF, TAB and NUL; the user sees the box.
    const std::size_t position = BoxPosition(request.data, error.position(), request.mode == Mode::Decode);
    const UnrepresentableCharacterError atBox(error.role(), error.character(), position, error.codePage());
    const CodePageFit fit = FitCodePages(request.data, error.character());
    ConversionOutcome outcome = Failed(UnrepresentableMessage(LibraryErrorMessage(atBox), fit));
    if (!fit.wholeText.empty()) outcome.codePageThatHolds = fit.wholeText.front();
    return outcome;
}

ConversionOutcome NotConnected(const KeyStoreError& error) {
    ConversionOutcome outcome;
    outcome.kind = ConversionOutcome::Kind::NotConnected;
    std::string provider(kConnectFailedMessage);
    std::erase(provider, '\r');  // the provider writes CR LF; a message box wants LF
    outcome.message = NotConnectedMessage(error.folder(), provider + "\n(" + error.reason() + ")");
    return outcome;
}

ConversionOutcome Convert(const ConversionRequest& request, const PiecesControl& control) {
    try {
        // The conversion's own context: a conversion left behind that ends
        // later releases its own, never this one's.
        const ProviderContext context;
        if (request.mode == Mode::Encode) return encode(context, request, control);
        return converted(DecryptPieces(context, request.data, request.password, control.stop));
    } catch (const KeyStoreError& error) {
        return NotConnected(error);
    } catch (const SearchCancelled&) {
        ConversionOutcome cancelled;
        cancelled.kind = ConversionOutcome::Kind::Cancelled;
        return cancelled;
    } catch (const UnrepresentableCharacterError& error) {
        return RefusedCharacter(request, error);
    } catch (const Error& error) {
        // TextTooShortError, CipherError: each a sentence for the user.
        return Failed(LibraryErrorMessage(error));
    } catch (const std::bad_alloc&) {
        return Failed(OutOfMemoryMessage());
    } catch (const std::exception& error) {
        return Failed(ConversionFailedMessage(error.what()));
    }
}

}  // namespace quendavir::front
