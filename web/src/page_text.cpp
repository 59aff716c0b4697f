// SPDX-License-Identifier: GPL-3.0-or-later
#include "page_text.h"

namespace quendavir::web {

// Turns every line break into CR LF, so a CR LF, a lone CR and a lone LF all come out the same.
// For example, "a\r\nb\rc\nd" becomes "a\r\nb\r\nc\r\nd". The reserve is only a starting size,
// since each lone break adds one character.
std::u16string BoxTextToData(std::u16string_view box) {
    std::u16string data;
    data.reserve(box.size());
    for (std::size_t i = 0; i < box.size(); ++i) {
        const char16_t c = box[i];
        if (c == u'\r' || c == u'\n') {
            // A CR followed by an LF counts as one break; skipping the LF keeps CR LF from turning
            // into two CR LF pairs.
            if (c == u'\r' && i + 1 < box.size() && box[i + 1] == u'\n') ++i;
            data += u"\r\n";
        } else {
            data += c;
        }
    }
    return data;
}

// Does the reverse, one LF for each break. "a\r\nb\rc" becomes "a\nb\nc". The result is never
// longer than the input, so the reserve always covers it.
std::u16string DataToBoxText(std::u16string_view data) {
    std::u16string box;
    box.reserve(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        const char16_t c = data[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < data.size() && data[i + 1] == u'\n') ++i;
            box += u'\n';
        } else {
            box += c;
        }
    }
    return box;
}

std::u16string ProgressText(const PiecesProgress& progress, double seconds) {
    std::string text = "Looking for a counter whose cipher text holds no line break, tab or NUL.\n";
    // The piece line appears only when there is more than one piece; piece counts from zero, so
    // piece 0 of 3 reads "Piece 1 of 3: ".
    if (progress.pieces > 1)
        text += "Piece " + std::to_string(progress.piece + 1) + " of " + std::to_string(progress.pieces) + ": ";
    text += FormatCount(static_cast<double>(progress.tried)) +
            " counters tried.\nChance of success: " + FormatChance(progress.log10Chance) +
            ". Expected time left: " + FormatDuration(SecondsLeft(progress, seconds)) + ".";
    return ToUtf16(text);
}

// The pieces note comes before the wrong-password hint. The hint shows only for a decoded result
// that holds control characters. A cancelled or failed run gets no note.
std::u16string Note(const window::ConversionOutcome& outcome, window::Mode mode) {
    if (outcome.kind != window::ConversionOutcome::Kind::Converted) return {};
    if (outcome.pieces > 1)
        return ToUtf16("The text is too long for one encoded text, so it was encoded as " +
                       std::to_string(outcome.pieces) +
                       " pieces, separated by empty lines. Each piece decodes alone in the legacy program; "
                       "Decode here takes them all at once.");
    if (mode == window::Mode::Decode && HasControlCharacters(outcome.text))
        return u"The password may be wrong, or this may not be an encoded text.";
    return {};
}

}  // namespace quendavir::web
