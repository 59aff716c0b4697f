// SPDX-License-Identifier: GPL-3.0-or-later
// Long texts as pieces: each part enciphered alone, so that every piece is an
// encoded text of its own that the legacy program reads.
#include <quendavir/crypt.h>
#include <quendavir/legacy.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include "envelope/cipher.h"
#include "provider/provider_context.h"
#include "shared/rc4_key.h"

namespace quendavir {
namespace {

bool isHighSurrogate(char16_t c) noexcept {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char16_t c) noexcept {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// A cut before text[at] (0 < at < size) that keeps CR LF and surrogate pairs whole.
bool canCut(std::u16string_view text, std::size_t at) noexcept {
    const char16_t before = text[at - 1];
    const char16_t after = text[at];
    return !(before == u'\r' && after == u'\n') && !(isHighSurrogate(before) && isLowSurrogate(after));
}

bool endsLine(std::u16string_view text, std::size_t at) noexcept {
    return text[at - 1] == u'\n' || (text[at - 1] == u'\r' && text[at] != u'\n');
}

// Where the part that starts at `start` ends, for a text longer than start + maxLength.
std::size_t partEnd(std::u16string_view text, std::size_t start, std::size_t maxLength) {
    const std::size_t bound = start + maxLength;
    const std::size_t lastStretch = bound - maxLength / 5;
    for (std::size_t at = bound; at > lastStretch; --at) {
        if (endsLine(text, at)) return at;
    }
    // A pair that would straddle the bound moves whole into the next part;
    // the unit before it cannot start another pair.
    return canCut(text, bound) ? bound : bound - 1;
}

// The lines of a text, cut at LF, with a CR removed, are empty.
bool isBlankLine(std::u16string_view line) noexcept {
    return line.find_first_not_of(u'\r') == std::u16string_view::npos;
}

// White space and control characters: what an editor or a mail program
// leaves on a line that looks empty (spaces, TAB, FF, VT, NBSP, a NUL), and
// what a reader cannot tell from nothing.
bool isSpaceOrControl(char16_t c) noexcept {
    return c <= u' ' || (c >= 0x7F && c <= 0xA0) || c == 0xAD || c == 0x1680 || (c >= 0x2000 && c <= 0x200F) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x2060 || c == 0x3000 || c == 0xFEFF;
}

// A line that looks empty but is not: it holds white space or control
// characters only. Whether it parts two pieces is decided by what follows
// it (see DecryptPiecesInPlace).
bool looksEmpty(std::u16string_view line) noexcept {
    return std::all_of(line.begin(), line.end(), isSpaceOrControl);
}

// Whether `line` starts as every piece does: the 8-character header the
// encoder writes, each character the header word's plus a digit of the
// counter (so never white space or a control character). Characters CR,
// TAB and NUL, which decoding drops, are passed over.
bool startsWithHeader(std::u16string_view line) noexcept {
    std::size_t matched = 0;
    for (char16_t c : line) {
        if (IsTransportCharacter(c)) continue;
        if (c < kHeaderWord[matched] || c > kHeaderWord[matched] + 9) return false;
        if (++matched == kHeaderLength) return true;
    }
    return false;
}

// Units handled between two looks at the stop request while a text is
// checked or cut up: well under a millisecond each.
constexpr std::size_t kStretch = 64 * 1024;

void checkStop(const std::stop_token& stop) {
    if (stop.stop_requested()) throw SearchCancelled();
}

// The end of the stretch of `text` that starts at `start`, never between the
// two halves of a surrogate pair.
std::size_t stretchEnd(std::u16string_view text, std::size_t start) noexcept {
    std::size_t end = std::min(text.size(), start + kStretch);
    if (end < text.size() && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF) ++end;
    return end;
}

// Checks every character of an encoded text against the code page, naming
// one that has no byte by its position in the text with CR, LF, TAB and NUL
// dropped, as when the text is decoded whole.
void checkEncodedText(std::u16string_view text, const CodePage& page, const std::stop_token& stop) {
    std::size_t keptBefore = 0;
    std::u16string kept;
    for (std::size_t start = 0; start < text.size();) {
        checkStop(stop);
        const std::size_t end = stretchEnd(text, start);
        kept.clear();
        for (char16_t c : text.substr(start, end - start)) {
            if (!IsTransportCharacter(c)) kept += c;
        }
        try {
            page.check(kept, TextRole::Data);
        } catch (const UnrepresentableCharacterError& e) {
            throw UnrepresentableCharacterError(e.role(), e.character(), keptBefore + e.position(), e.codePage());
        }
        keptBefore += kept.size();
        start = end;
    }
}

// Where the line that starts at `start` ends (its LF, or the text's end),
// looking at `stop` between stretches of a long line.
std::size_t lineEndFrom(std::u16string_view text, std::size_t start, const std::stop_token& stop) {
    for (std::size_t from = start;; from += kStretch) {
        if (from >= text.size()) return text.size();
        const std::size_t at = text.substr(from, kStretch).find(u'\n');
        if (at != std::u16string_view::npos) return from + at;
        checkStop(stop);
    }
}

// Wipes the stack below the scope's frame once, on every way out, where the
// frames of the many cipher calls lay; once per text, not once per piece.
class WipeStackOnExit {
public:
    WipeStackOnExit() = default;
    ~WipeStackOnExit() { detail::WipeStackBelow(); }
    WipeStackOnExit(const WipeStackOnExit&) = delete;
    WipeStackOnExit& operator=(const WipeStackOnExit&) = delete;
};

}  // namespace

std::vector<std::u16string_view> SplitIntoParts(std::u16string_view text, std::size_t maxLength) {
    if (maxLength < 2) throw std::invalid_argument("SplitIntoParts: a part must hold at least two units");
    std::vector<std::u16string_view> parts;
    std::size_t start = 0;
    while (text.size() - start > maxLength) {
        const std::size_t end = partEnd(text, start, maxLength);
        parts.push_back(text.substr(start, end - start));
        start = end;
    }
    parts.push_back(text.substr(start));
    return parts;
}

double SecondsLeft(const PiecesProgress& progress, double elapsedSeconds) noexcept {
    const double rate = progress.tried > 0 && elapsedSeconds > 0 ? static_cast<double>(progress.tried) / elapsedSeconds
                                                                 : kTypicalCountersPerSecond;
    return progress.expectedCountersLeft / rate;
}

std::vector<std::u16string> EncryptPieces(const ProviderContext& context, std::u16string_view Data,
                                          std::u16string Password, const PiecesControl& control) {
    const WipeOnExit wipePassword(Password);
    // The whole text is checked before the first search: a character that
    // cannot be written is named at once, by its place in Data.
    SystemCodePage().check(Data, TextRole::Data);
    SystemCodePage().check(Password, TextRole::Password);
    const provider::HCRYPTPROV handle = detail::ContextAccess::handle(context);
    const std::vector<std::u16string_view> parts = SplitIntoParts(Data, control.maxPartLength);
    std::vector<SearchOdds> odds;
    for (const auto part : parts) odds.emplace_back(part.size());

    // The counters and the log chance of the pieces after each one.
    std::vector<double> countersAfter(parts.size() + 1, 0.0);
    std::vector<double> log10ChanceAfter(parts.size() + 1, 0.0);
    for (std::size_t i = parts.size(); i-- > 0;) {
        countersAfter[i] = countersAfter[i + 1] + odds[i].expectedCountersLeft();
        log10ChanceAfter[i] = log10ChanceAfter[i + 1] + odds[i].log10Chance();
    }

    std::vector<std::u16string> pieces;
    if (!control.deliver) pieces.reserve(parts.size());
    std::uint64_t triedBefore = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        SearchControl search{.progress = {}, .stop = control.stop, .threads = control.threads};
        std::uint64_t triedHere = 0;
        if (control.progress) {
            search.progress = [&](std::uint64_t tried) {
                triedHere = tried;
                control.progress({.piece = i,
                                  .pieces = parts.size(),
                                  .tried = triedBefore + tried,
                                  .expectedCountersLeft = odds[i].expectedCountersLeft(tried) + countersAfter[i + 1],
                                  .log10Chance = odds[i].log10Chance(tried) + log10ChanceAfter[i + 1]});
            };
        }
        std::u16string piece = detail::Encipher(handle, std::u16string(parts[i]), Password, search);
        triedBefore += triedHere;
        if (control.deliver)
            control.deliver(std::move(piece));
        else
            pieces.push_back(std::move(piece));
    }
    return pieces;
}

std::u16string JoinPieces(const std::vector<std::u16string>& pieces, std::u16string_view lineBreak) {
    std::u16string joined;
    for (const auto& piece : pieces) {
        if (!joined.empty()) (joined += lineBreak) += lineBreak;
        joined += piece;
    }
    return joined;
}

std::u16string DecryptPieces(const ProviderContext& context, std::u16string_view Data, std::u16string Password,
                             std::stop_token stop) {
    return DecryptPiecesInPlace(context, std::u16string(Data), std::move(Password), std::move(stop));
}

std::u16string DecryptPiecesInPlace(const ProviderContext& context, std::u16string&& Data, std::u16string Password,
                                    std::stop_token stop) {
    const WipeOnExit wipePassword(Password);
    const CodePage& page = SystemCodePage();
    checkEncodedText(Data, page, stop);
    page.check(Password, TextRole::Password);
    const provider::HCRYPTPROV handle = detail::ContextAccess::handle(context);
    const WipeStackOnExit wipeStack;

    // All in Data's own place, front to back: the decoded text so far is
    // text[0, decodedEnd), the block being gathered (its characters without
    // CR, LF, TAB and NUL) follows up to blockEnd, and the text not yet read
    // starts at or after blockEnd. A block is decoded where it lies, its
    // result moved to decodedEnd. No second copy of a long text is made, and
    // no list of a million short blocks.
    char16_t* const text = Data.data();
    const std::u16string_view input(text, Data.size());
    std::size_t decodedEnd = 0;
    std::size_t blockEnd = 0;
    bool decodedAny = false;
    const auto decodeBlock = [&] {
        if (blockEnd == decodedEnd) return;
        checkStop(stop);
        decodedEnd += detail::DecipherInPlace(handle, text + decodedEnd, blockEnd - decodedEnd, Password, stop);
        blockEnd = decodedEnd;
        decodedAny = true;
    };
    std::size_t linesSinceLook = 0;
    const auto lookNowAndThen = [&] {
        if (++linesSinceLook == 4096) {
            checkStop(stop);
            linesSinceLook = 0;
        }
    };

    // A line that looks empty (white space and control characters only)
    // between two pieces parts them, as an empty line does; it must never
    // join them into one block that decodes to garbage. But an encoded text
    // holds spaces and control characters too (all but CR, LF, TAB and NUL),
    // so a line that a mail program or a terminal wrapped off it may look
    // empty as well: most likely its last few characters, which then end the
    // text or come before an empty line. Such a line went with its block, and
    // still does. What tells the two apart is the header: every piece starts
    // with one, and no character of a header is white space or a control
    // character. So a run of such lines parts two blocks when the next line
    // starts with a header, or when no block is being gathered (a piece
    // cannot start with one); otherwise it belongs to the block. A wrapped
    // line that happens to start with eight header characters after such a
    // line (under one chance in 10^11 per line) is the only text read
    // otherwise than before. The verdict holds for the whole run of lines,
    // so a long run is looked through once.
    std::size_t runEnd = 0;  // where the run of such lines judged last ends
    bool runParts = false;
    const auto partsBlocks = [&](std::size_t lineStart, std::size_t lineEnd) {
        if (blockEnd == decodedEnd) return true;
        if (lineStart < runEnd) return runParts;
        std::size_t next = lineEnd + 1;
        for (;;) {
            lookNowAndThen();
            if (next > input.size()) {
                runParts = false;
                break;
            }
            const std::size_t nextEnd = lineEndFrom(input, next, stop);
            const std::u16string_view line = input.substr(next, nextEnd - next);
            if (isBlankLine(line)) {
                runParts = false;
                break;
            }
            if (!looksEmpty(line)) {
                runParts = startsWithHeader(line);
                break;
            }
            next = nextEnd + 1;
        }
        runEnd = next;
        return runParts;
    };

    std::size_t lineStart = 0;
    while (lineStart <= input.size()) {
        lookNowAndThen();
        const std::size_t lineEnd = lineEndFrom(input, lineStart, stop);
        const std::u16string_view line = input.substr(lineStart, lineEnd - lineStart);
        if (isBlankLine(line) || (looksEmpty(line) && partsBlocks(lineStart, lineEnd))) {
            decodeBlock();
        } else {
            for (std::size_t i = lineStart; i < lineEnd; ++i) {
                if ((i - lineStart) % kStretch == kStretch - 1) checkStop(stop);
                if (!IsTransportCharacter(text[i])) text[blockEnd++] = text[i];
            }
        }
        lineStart = lineEnd + 1;
    }
    decodeBlock();
    // No block at all: nothing but line breaks, tabs and NULs, too short.
    if (!decodedAny) throw TextTooShortError(0);
    Data.resize(decodedEnd);  // the capacity stays: a smaller copy would be a second text
    return std::move(Data);
}

}  // namespace quendavir
