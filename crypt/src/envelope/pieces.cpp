// SPDX-License-Identifier: GPL-3.0-or-later
// Long texts as pieces: each part enciphered alone, so that every piece is an
// encoded text of its own that the legacy program reads.
#include <quendavir/crypt.h>

#include <cmath>
#include <numeric>
#include <stdexcept>

namespace quendavir {
namespace {

bool isHighSurrogate(char16_t c) noexcept { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) noexcept { return c >= 0xDC00 && c <= 0xDFFF; }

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

std::vector<std::u16string> EncryptPieces(std::u16string_view Data, std::u16string Password,
                                          const PiecesControl& control) {
    const WipeOnExit wipePassword(Password);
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
    pieces.reserve(parts.size());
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
        pieces.push_back(EncryptData(std::u16string(parts[i]), Password, search));
        triedBefore += triedHere;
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

std::u16string DecryptPieces(std::u16string_view Data, std::u16string Password) {
    const WipeOnExit wipePassword(Password);
    // The blocks joined are the text with CR, LF, TAB and NUL dropped: a
    // character outside the code page is named by its place in that text, as
    // when it is decoded whole.
    SystemCodePage().encode(DropTransportCharacters(Data), TextRole::Data);
    std::vector<std::u16string> blocks(1);
    std::size_t lineStart = 0;
    while (lineStart <= Data.size()) {
        const std::size_t lineEnd = std::min(Data.find(u'\n', lineStart), Data.size());
        const std::u16string_view line = Data.substr(lineStart, lineEnd - lineStart);
        if (isBlankLine(line)) {
            if (!blocks.back().empty()) blocks.emplace_back();
        } else {
            blocks.back() += DropTransportCharacters(line);
        }
        lineStart = lineEnd + 1;
    }
    if (blocks.back().empty()) blocks.pop_back();
    if (blocks.empty()) return DecryptData(DropTransportCharacters(Data), Password);

    std::u16string text;
    for (auto& block : blocks) text += DecryptData(std::move(block), Password);
    return text;
}

}  // namespace quendavir
