// SPDX-License-Identifier: GPL-3.0-or-later
#include <quendavir/front/code_page_fit.h>

#include <quendavir/crypt.h>

namespace quendavir::front {
namespace {

// A surrogate (half of a character beyond U+FFFF) has no byte in any code page.
bool holdsText(const CodePage& page, std::u16string_view text) {
    // An empty text passes: the loop never runs, so every code page holds it.
    for (char16_t c : text)
        if (!page.toByte(c)) return false;
    return true;
}

bool holdsCharacter(const CodePage& page, char32_t character) {
    // The check on the value comes before the cast, so a character beyond U+FFFF is never cut down
    // to 16 bits; like a surrogate, it fits no page.
    return character <= 0xFFFF && page.toByte(static_cast<char16_t>(character));
}

}  // namespace

CodePageFit FitCodePages(std::u16string_view text, char32_t character) {
    // Both lists keep the order of CodePage::supported(), and one page may be in both.
    CodePageFit fit;
    for (int number : CodePage::supported()) {
        const CodePage& page = CodePage::byNumber(number);
        if (holdsText(page, text)) fit.wholeText.push_back(number);
        if (holdsCharacter(page, character)) fit.character.push_back(number);
    }
    return fit;
}

std::string ListCodePages(const std::vector<int>& numbers) {
    std::string text;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // For example, {1250, 1251, 1252} gives "1250, 1251 and 1252", one number stands alone,
        // and none gives an empty string.
        if (i > 0) text += i + 1 == numbers.size() ? " and " : ", ";
        text += std::to_string(numbers[i]);
    }
    return text;
}

}  // namespace quendavir::front
