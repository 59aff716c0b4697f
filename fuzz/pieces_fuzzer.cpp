// SPDX-License-Identifier: GPL-3.0-or-later
// Long texts as pieces: any text splits into parts within the bound that give
// the text back, never between CR and LF nor inside a surrogate pair; any
// input decodes as pieces or fails with one of the library's own errors, and
// a text without an empty line decodes exactly as one encoded text does.
#include <quendavir/crypt.h>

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

// Whether a line of the text is empty once CR is removed: where pieces part.
bool holdsEmptyLine(std::u16string_view text) {
    bool lineEmpty = true;
    for (char16_t c : text) {
        if (c == u'\n') {
            if (lineEmpty) return true;
            lineEmpty = true;
        } else if (c != u'\r') {
            lineEmpty = false;
        }
    }
    return false;
}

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
void checkCancelledEncoding(std::u16string_view text, std::size_t bound, std::size_t cancelAtReport, bool deliver) {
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
                          .maxPartLength = bound};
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
    const std::u16string text = input.restAsUtf16();
    checkSplit(text, bound);
    checkCancelledEncoding(text, bound, cancelAtReport, deliver);
    checkCancelledDecoding(text);

    try {
        const std::u16string decoded = DecryptPieces(fuzz::Context(), text, u"pw");
        if (!holdsEmptyLine(text))
            fuzz::Check(decoded == DecryptData(DropTransportCharacters(text), u"pw"),
                        "a text without an empty line decodes otherwise than as one encoded text");
    } catch (const Error&) {
        // Too short, or a character outside the code page: the documented outcomes.
    }
    return 0;
}
