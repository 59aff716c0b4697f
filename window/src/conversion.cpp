// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion.h"

#include "box_positions.h"

namespace quendavir::window {
namespace {

// The provider writes its messages with CR LF; a message box wants LF.
std::string withLineFeeds(std::string_view text) {
    // Drops every CR, so CR LF becomes LF; a lone CR is removed rather than turned into LF.
    std::string out;
    for (char c : text) {
        if (c != '\r') out += c;
    }
    return out;
}

// Gives a Failed outcome with empty text, pieces left at 1 and piecesWouldHelp left false.
ConversionOutcome failed(std::string message) {
    return {ConversionOutcome::Kind::Failed, {}, std::move(message)};
}

ConversionOutcome encode(const ProviderContext& context, const ConversionRequest& request, PiecesControl control) {
    // The text stays whole unless the user asked for pieces or its chance falls below
    // kPiecesBelowChance (0.5). npos then means no length limit, so one search covers the whole
    // text.
    const bool whole = !request.asPieces && SearchOdds(request.data.size()).chance() >= kPiecesBelowChance;
    control.maxPartLength = whole ? std::u16string::npos : kMaxPartLength;
    try {
        const std::vector<std::u16string> pieces = EncryptPieces(context, request.data, request.password, control);
        // pieces.size() goes into the outcome so ResultNote can say how many pieces were made.
        return {ConversionOutcome::Kind::Converted, JoinPieces(pieces, u"\n"), {}, pieces.size()};
    } catch (const ConversionError& error) {
        ConversionOutcome outcome = failed(SearchFailedMessage(error, request.data.size()));
        // Offered only when the text was kept whole and is longer than kMaxPartLength, where
        // encoding in pieces would actually split it. A run already in pieces gets no second
        // offer.
        outcome.piecesWouldHelp = whole && request.data.size() > kMaxPartLength;
        return outcome;
    }
}

}  // namespace

std::string SearchFailedMessage(const ConversionError& error, std::size_t length) {
    return std::string(error.what()) + ".\n\nNo counter up to " + FormatCount(kSearchLimit) +
           " gives a cipher text free of line breaks, tabs and NUL characters. A text of " +
           FormatCount(static_cast<double>(length)) + " characters passes with a chance of " +
           FormatChance(SearchOdds(length).log10Chance()) +
           ", and this one did not.\n\nChange the password or the text a little and encode again: each change "
           "gives the same chance anew. A text shorter by some 100 characters nearly always passes.";
}

// Builds the same wording as the page's ProgressText, so the window and the page read alike.
std::string SearchProgressText(const PiecesProgress& progress, double seconds) {
    std::string text = "Looking for a counter whose cipher text holds no line break, tab or NUL.\n";
    if (progress.pieces > 1)
        text += "Piece " + std::to_string(progress.piece + 1) + " of " + std::to_string(progress.pieces) + ": ";
    return text + FormatCount(static_cast<double>(progress.tried)) +
           " counters tried.\nChance of success: " + FormatChance(progress.log10Chance) +
           ". Expected time left: " + FormatDuration(SecondsLeft(progress, seconds)) + ".";
}

// The order matters: a multi-piece encoding gets its pieces note, never the wrong-password hint.
std::string ResultNote(const ConversionOutcome& outcome, Mode mode) {
    if (outcome.kind != ConversionOutcome::Kind::Converted) return {};
    if (outcome.pieces > 1)
        return "The text is too long for one encoded text, so it was encoded as " + std::to_string(outcome.pieces) +
               " pieces, separated by empty lines. Each piece decodes alone in the legacy program; Decode here "
               "takes them all at once.";
    if (mode == Mode::Decode && HasControlCharacters(outcome.text))
        return "The password may be wrong, or this may not be an encoded text.";
    return {};
}

ConversionOutcome Convert(const ConversionRequest& request, const PiecesControl& control) {
    try {
        // The conversion's own context: a conversion left behind that ends
        // later releases its own, never this one's.
        const ProviderContext context;
        if (request.mode == Mode::Encode) return encode(context, request, control);
        // A decoded result keeps the default of one piece, so ResultNote never gives the pieces
        // note for it.
        return {ConversionOutcome::Kind::Converted,
                DecryptPieces(context, request.data, request.password, control.stop),
                {}};
    } catch (const KeyStoreError& error) {
        return {ConversionOutcome::Kind::NotConnected,
                {},
                withLineFeeds(kConnectFailedMessage) + "\n(" + error.reason() + ")",
                1,
                error.folder()};
    } catch (const SearchCancelled&) {
        return {ConversionOutcome::Kind::Cancelled, {}, {}};
    } catch (const UnrepresentableCharacterError& error) {
        // A password error goes out unchanged, since its position refers to the password and not
        // to the upper box.
        if (error.role() == TextRole::Password) return failed(error.what());
        // The library counts the CR LF of a line break as two characters; the
        // user sees one.
        const std::size_t position = BoxPosition(request.data, error.position(), request.mode == Mode::Decode);
        return failed(UnrepresentableCharacterError(error.role(), error.character(), position, error.codePage()).what());
    } catch (const Error& error) {
        // ConversionError, TextTooShortError, UnrepresentableCharacterError,
        // CipherError: each what() is a sentence for the user.
        return failed(error.what());
    } catch (const std::exception& error) {
        // Any other library or standard exception still ends as Failed, so Convert never throws to
        // its caller.
        return failed(std::string("The text could not be converted: ") + error.what());
    }
}

}  // namespace quendavir::window
