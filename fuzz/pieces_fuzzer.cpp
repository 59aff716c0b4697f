// SPDX-License-Identifier: GPL-3.0-or-later
// Long texts as pieces: any text splits into parts within the bound that give
// the text back, never between CR and LF nor inside a surrogate pair; any
// input decodes as pieces or fails with one of the library's own errors; a
// text without a line where pieces part decodes exactly as one encoded text
// does, and pieces parted by a line of white space or control characters
// decode back to the text.
#include <quendavir/crypt.h>
#include <quendavir/legacy.h>

#include <algorithm>
#include <iterator>
#include <stop_token>
#include <vector>

#include "fuzz_support.h"

using namespace quendavir;

namespace {

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// White space and control characters, as a line that looks empty holds them.
bool looksBlank(char16_t c) {
    return c <= u' ' || (c >= 0x7F && c <= 0xA0) || c == 0xAD || c == 0x1680 || (c >= 0x2000 && c <= 0x200F) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x2060 || c == 0x3000 || c == 0xFEFF;
}

// The first eight characters but CR, TAB and NUL are "ENCRYPT:" plus a digit each.
bool startsWithHeader(std::u16string_view line) {
    std::u16string kept;
    for (char16_t c : line)
        if (c != u'\r' && c != u'\t' && c != 0) kept += c;
    if (kept.size() < kHeaderLength) return false;
    for (std::size_t i = 0; i < kHeaderLength; ++i)
        if (kept[i] < kHeaderWord[i] || kept[i] > kHeaderWord[i] + 9) return false;
    return true;
}

// Whether pieces part anywhere in the text: at a line empty once CR is
// removed; or at a line of white space and control characters only that
// comes before any other line, or whose next other line starts with a header.
bool holdsPartingLine(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(u'\n', start);
        lines.push_back(text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start));
        if (end == std::u16string_view::npos) break;
        start = end + 1;
    }
    const auto empty = [](std::u16string_view line) { return line.find_first_not_of(u'\r') == line.npos; };
    const auto blank = [](std::u16string_view line) { return std::all_of(line.begin(), line.end(), looksBlank); };
    bool otherBefore = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (empty(lines[i])) return true;
        if (!blank(lines[i])) {
            otherBefore = true;
            continue;
        }
        if (!otherBefore) return true;
        std::size_t next = i + 1;
        while (next < lines.size() && blank(lines[next]) && !empty(lines[next])) ++next;
        if (next < lines.size() && !empty(lines[next]) && startsWithHeader(lines[next])) return true;
    }
    return false;
}

// A line between two pieces that looks empty, or is.
constexpr std::u16string_view kPartingLines[] = {u"", u" ", u"\t", u"\f", u"\u00A0", u" \v\r", u"\x1B", u"\u00AD"};

void checkSplit(std::u16string_view text, std::size_t bound) {
    const std::vector<std::u16string_view> parts = SplitIntoParts(text, bound);
    fuzz::Check(!parts.empty(), "no part at all");
    std::u16string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        fuzz::Check(parts[i].size() <= bound, "a part is longer than the bound");
        fuzz::Check(!parts[i].empty() || text.empty(), "an empty part");
        if (i + 1 < parts.size()) {
            const char16_t last = parts[i].back(), next = parts[i + 1].front();
            fuzz::Check(!(last == u'\r' && next == u'\n'), "split between CR and LF");
            fuzz::Check(!(isHighSurrogate(last) && isLowSurrogate(next)), "split inside a surrogate pair");
        }
        joined += parts[i];
    }
    fuzz::Check(joined == text, "the parts joined do not give the text back");
}

// Encoding in parts of `bound` with a stop requested at the given progress
// report (from 1; 0 before the start): it is cancelled, or it ended before
// that report and every piece decodes back to its part. Pieces handed out
// one by one (`deliver`) are the ones returned otherwise: those handed out
// before a stop are the first parts' pieces, in order.
// Whole, the pieces parted by `partingLine` decode back to the text.
void checkCancelledEncoding(std::u16string_view text, std::size_t bound, std::size_t cancelAtReport, bool deliver,
                            std::u16string_view partingLine) {
    if (text.size() > 512) return;  // a search per part: kept short
    std::stop_source stop;
    if (cancelAtReport == 0) stop.request_stop();
    std::size_t reports = 0;
    std::vector<std::u16string> delivered;
    PiecesControl control{.progress =
                              [&](const PiecesProgress&) {
                                  if (++reports == cancelAtReport) stop.request_stop();
                              },
                          .stop = stop.get_token(),
                          .threads = 1,
                          .maxPartLength = bound,
                          .deliver = nullptr};
    if (deliver) control.deliver = [&delivered](std::u16string&& piece) { delivered.push_back(std::move(piece)); };
    const auto parts = SplitIntoParts(text, bound);
    const auto checkPieces = [&parts](const std::vector<std::u16string>& pieces) {
        fuzz::Check(pieces.size() <= parts.size(), "more pieces than parts");
        for (std::size_t i = 0; i < pieces.size(); ++i)
            fuzz::Check(DecryptPieces(fuzz::Context(), pieces[i], u"pw") == parts[i], "a piece does not decode back");
    };
    try {
        const std::vector<std::u16string> pieces = EncryptPieces(fuzz::Context(), text, u"pw", control);
        fuzz::Check(!stop.stop_requested() || reports == cancelAtReport, "a requested stop was not heeded");
        fuzz::Check(!deliver || pieces.empty(), "pieces both handed out and returned");
        fuzz::Check((deliver ? delivered : pieces).size() == parts.size(), "a piece per part");
        checkPieces(deliver ? delivered : pieces);
        std::u16string parted;
        for (const std::u16string& piece : deliver ? delivered : pieces)
            parted += (parted.empty() ? u"" : u"\n" + std::u16string(partingLine) + u"\n") + piece;
        fuzz::Check(DecryptPieces(fuzz::Context(), parted, u"pw") == text,
                    "pieces parted by a line that looks empty do not decode back");
    } catch (const SearchCancelled&) {
        fuzz::Check(stop.stop_requested(), "cancelled without a stop request");
        checkPieces(delivered);
    } catch (const UnrepresentableCharacterError&) {
        fuzz::Check(delivered.empty(), "a piece handed out before the text was refused");
    } catch (const ConversionError&) {
    }
}

// A stop requested before a decoding: it is cancelled, or it fails on what
// it finds before its first look (nothing to decode).
void checkCancelledDecoding(std::u16string_view text) {
    std::stop_source stop;
    stop.request_stop();
    try {
        DecryptPiecesInPlace(fuzz::Context(), std::u16string(text), u"pw", stop.get_token());
        fuzz::Fail("a cancelled decoding gave a text");
    } catch (const SearchCancelled&) {
    } catch (const TextTooShortError&) {
        fuzz::Check(text.empty(), "a text was judged before the stop was looked at");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::ConnectInTemporaryKeyStore();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    fuzz::Input input(bytes, size);
    const std::size_t bound = 2 + input.byte() % 64;
    const std::uint8_t encoding = input.byte();
    const std::size_t cancelAtReport = encoding % 8;
    const bool deliver = encoding & 8;
    const std::u16string_view partingLine = kPartingLines[(encoding >> 4) % std::size(kPartingLines)];
    const std::u16string text = input.restAsUtf16();
    checkSplit(text, bound);
    checkCancelledEncoding(text, bound, cancelAtReport, deliver, partingLine);
    checkCancelledDecoding(text);

    try {
        const std::u16string decoded = DecryptPieces(fuzz::Context(), text, u"pw");
        if (!holdsPartingLine(text))
            fuzz::Check(decoded == DecryptData(DropTransportCharacters(text), u"pw"),
                        "a text without a parting line decodes otherwise than as one encoded text");
    } catch (const Error&) {
        // Too short, or a character outside the code page: the documented outcomes.
    }
    return 0;
}
