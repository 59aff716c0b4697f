// SPDX-License-Identifier: GPL-3.0-or-later
// Messages of the library's errors.
#include <quendavir/crypt.h>

#include <cstdio>
#include <utility>

namespace quendavir {
namespace {

// Gives at least four uppercase hex digits: 0x41 becomes "U+0041" and 0x1F600 becomes "U+1F600".
// Sixteen bytes fit even "U+FFFFFFFF".
std::string codePointName(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

}  // namespace

// C0 controls, DEL, C1 controls and surrogates are named by code point alone, since they either
// print invisibly or have no UTF-8 form. Any other character is quoted first, so 'é' gives "é" in
// quotes followed by "(U+00E9)".
std::string DescribeCharacter(char32_t c) {
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    if (control || surrogate) return codePointName(c);
    std::u16string utf16;
    // A character above U+FFFF is split back into a surrogate pair so that ToUtf8 joins it into
    // one four-byte sequence.
    if (c > 0xFFFF) {
        utf16 += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        utf16 += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        utf16 += static_cast<char16_t>(c);
    }
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "literal" + std::string.
    std::string text = "\"";
    text += ToUtf8(utf16);
    text += "\" (";
    text += codePointName(c);
    text += ')';
    return text;
}

namespace {

// The position and code page end every message; only the opening part depends on the role.
std::string unrepresentableMessage(TextRole role, char32_t c, std::size_t position, int codePage) {
    const std::string where = " at position " + std::to_string(position) + ", which cannot be written in code page " +
                              std::to_string(codePage) + ".";
    // A password's character stays out of the message: messages are shown and logged.
    if (role == TextRole::Password) return "The password holds a character" + where;
    return "The text holds " + DescribeCharacter(c) + where;
}

}  // namespace

UnrepresentableCharacterError::UnrepresentableCharacterError(TextRole role, char32_t character, std::size_t position,
                                                             int codePage)
    : Error(unrepresentableMessage(role, character, position, codePage)),
      role_(role),
      character_(character),
      position_(position),
      codePage_(codePage) {}

TextTooShortError::TextTooShortError(std::size_t length)
    : Error("The text is too short to be an encoded text: it has " + std::to_string(length) +
            " characters, and an encoded text has at least 8."),
      length_(length) {}

InvalidUtf8Error::InvalidUtf8Error(std::size_t offset)
    // Positions in messages count from 1, as the user counts.
    : Error("The input is not valid UTF-8 (at byte " + std::to_string(offset + 1) + ")."), offset_(offset) {}

KeyStoreError::KeyStoreError(std::string folder, std::string reason)
    : Error("Cannot open the key container \"Quendavir\" in " + folder + ": " + reason +
            "; check that this folder can be created and written."),
      folder_(std::move(folder)),
      reason_(std::move(reason)) {}

// Lists what is accepted, taken from CodePage::supportedText.
UnknownCodePageError::UnknownCodePageError(int number)
    : Error("Code page " + std::to_string(number) + " is not supported; use one of " + CodePage::supportedText() + "."),
      number_(number) {}

}  // namespace quendavir
