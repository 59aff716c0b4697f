// SPDX-License-Identifier: GPL-3.0-or-later
#include "command/code_page_hint.h"

#include <quendavir/front/code_page_fit.h>

namespace quendavir::cli {

std::string CodePageHint(std::u16string_view text, char32_t character) {
    const front::CodePageFit fit = front::FitCodePages(text, character);
    const std::string whole = front::ListCodePages(fit.wholeText);
    if (fit.wholeText.size() == 1)
        return "code page " + whole + " can hold the whole text: choose it with --codepage " + whole;
    if (!fit.wholeText.empty()) return "code pages " + whole + " can hold the whole text: choose one with --codepage N";
    if (fit.character.empty()) return "no code page can hold this character";
    return "no one code page can hold the whole text; this character is in code page" +
           std::string(fit.character.size() > 1 ? "s " : " ") + front::ListCodePages(fit.character) + " (--codepage N)";
}

}  // namespace quendavir::cli
