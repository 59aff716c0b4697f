// SPDX-License-Identifier: GPL-3.0-or-later
#include "quendavir/front/text_file.h"

#include "quendavir/front/line_breaks.h"

namespace quendavir::front {
namespace {

std::u16string fromUtf16(std::string_view bytes, bool bigEndian) {
    std::u16string text;
    text.reserve(bytes.size() / 2 + 1);
    // Bytes are taken in pairs: 0x41 0x00 gives U+0041 little endian and U+4100 big endian.
    // Surrogate pairs are copied as they come.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]), second = static_cast<unsigned char>(bytes[i + 1]);
        text += static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    // An odd last byte cannot make a unit, so it becomes U+FFFD.
    if (bytes.size() % 2) text += u'\uFFFD';
    return text;
}

}  // namespace

FileText TextOfFile(std::string_view bytes, const CodePage& codePage) {
    // A byte order mark decides before UTF-8 is tried, and substr(2) keeps the mark out of the
    // text.
    if (bytes.starts_with("\xFF\xFE")) return {fromUtf16(bytes.substr(2), false), FileEncoding::Utf16LittleEndian};
    if (bytes.starts_with("\xFE\xFF")) return {fromUtf16(bytes.substr(2), true), FileEncoding::Utf16BigEndian};
    // Pure ASCII reads as UTF-8. Only bytes that are invalid UTF-8 fall back to one byte a
    // character in `codePage`.
    try {
        std::u16string text = ToUtf16(bytes);
        // Notepad's mark; no part of the text, and no code page could write it.
        if (text.starts_with(u'\uFEFF')) text.erase(0, 1);
        return {std::move(text), FileEncoding::Utf8};
    } catch (const InvalidUtf8Error&) {
        return {codePage.decode(bytes), FileEncoding::CodePage};
    }
}

std::string FileOfBoxText(std::u16string_view box) {
    // Line breaks become CR LF; the UTF-16 copy is handed to WipeOnExit, and only the UTF-8 string
    // leaves.
    std::u16string data = BoxTextToData(box);
    const WipeOnExit wipe(data);
    return ToUtf8(data);
}

}  // namespace quendavir::front
