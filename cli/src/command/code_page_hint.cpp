// SPDX-License-Identifier: GPL-3.0-or-later
#include "command/code_page_hint.h"

#include <quendavir/crypt.h>

#include <vector>

namespace quendavir::cli {
namespace {

// A surrogate (half of a character beyond U+FFFF) has no byte in any code page.
bool holdsText(const CodePage& page, std::u16string_view text) {
    for (char16_t c : text)
        if (!page.toByte(c)) return false;
    return true;
}

bool holdsCharacter(const CodePage& page, char32_t character) {
    return character <= 0xFFFF && page.toByte(static_cast<char16_t>(character));
}

std::string listed(const std::vector<int>& numbers) {
    std::string text;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) text += i + 1 == numbers.size() ? " and " : ", ";
        text += std::to_string(numbers[i]);
    }
    return text;
}

}  // namespace

std::string CodePageHint(std::u16string_view text, char32_t character) {
    std::vector<int> wholeText, thisCharacter;
    for (int number : CodePage::supported()) {
        const CodePage& page = CodePage::byNumber(number);
        if (holdsText(page, text)) wholeText.push_back(number);
        if (holdsCharacter(page, character)) thisCharacter.push_back(number);
    }
    if (wholeText.size() == 1)
        return "code page " + listed(wholeText) + " can hold the whole text: choose it with --codepage " +
               listed(wholeText);
    if (!wholeText.empty())
        return "code pages " + listed(wholeText) + " can hold the whole text: choose one with --codepage N";
    if (thisCharacter.empty()) return "no code page can hold this character";
    return "no one code page can hold the whole text; this character is in code page" +
           std::string(thisCharacter.size() > 1 ? "s " : " ") + listed(thisCharacter) + " (--codepage N)";
}

}  // namespace quendavir::cli
