// SPDX-License-Identifier: GPL-3.0-or-later
// Conversions in both directions: code-page bytes to text and back, text to
// bytes (refused at exactly the first character without a byte), and UTF-8.
#include <quendavir/crypt.h>

#include "fuzz_support.h"

using namespace quendavir;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    fuzz::Input input(bytes, size);
    const auto& pages = CodePage::supported();
    const CodePage& page = CodePage::byNumber(pages[input.byte() % pages.size()]);
    const std::string_view raw = input.rest();

    // Every byte string is a text and comes back unchanged.
    const std::u16string text = page.decode(raw);
    fuzz::Check(page.encode(text) == raw, "bytes do not survive a trip through text");

    // Any UTF-16 either converts and comes back, or is refused at the first character without a byte.
    fuzz::Input again(bytes, size);
    again.byte();
    const std::u16string units = again.restAsUtf16();
    try {
        fuzz::Check(page.decode(page.encode(units)) == units, "text does not survive a trip through bytes");
    } catch (const UnrepresentableCharacterError& e) {
        std::size_t firstMissing = 0;
        while (page.toByte(units[firstMissing])) ++firstMissing;
        fuzz::Check(e.position() == firstMissing + 1, "refusal names the wrong position");
        fuzz::Check(e.codePage() == page.number(), "refusal names the wrong code page");
    }

    // UTF-8: valid input comes back byte for byte; invalid input is refused.
    try {
        fuzz::Check(ToUtf8(ToUtf16(raw)) == raw, "UTF-8 does not survive a trip through UTF-16");
    } catch (const InvalidUtf8Error& e) {
        fuzz::Check(e.offset() < raw.size(), "UTF-8 refusal points past the input");
    }
    return 0;
}
