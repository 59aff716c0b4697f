// SPDX-License-Identifier: GPL-3.0-or-later
#include "command/code_page_hint.h"

#include <quendavir/front/code_page_fit.h>
#include <quendavir/front/translate.h>

namespace quendavir::cli {

// Pages that hold the whole text are offered first; only when there are none does the hint fall
// back to the pages that hold just the missing character.
std::string CodePageHint(std::u16string_view text, char32_t character) {
    const front::CodePageFit fit = front::FitCodePages(text, character);
    const std::string whole = front::ListCodePages(fit.wholeText);
    // With one fitting page its number fills both %1s, e.g. "choose it with --codepage 1251".
    if (fit.wholeText.size() == 1)
        return front::Fill(front::Tr("code page %1 can hold the whole text: choose it with --codepage %1"), {whole});
    if (!fit.wholeText.empty())
        return front::Fill(front::Tr("code pages %1 can hold the whole text: choose one with --codepage N"), {whole});
    // An empty list for the character leaves the hint with no option to suggest.
    if (fit.character.empty()) return front::Tr("no code page can hold this character");
    const std::string pages = front::ListCodePages(fit.character);
    if (fit.character.size() == 1)
        return front::Fill(
            front::Tr("no one code page can hold the whole text; this character is in code page %1 (--codepage N)"),
            {pages});
    return front::Fill(
        front::Tr("no one code page can hold the whole text; this character is in code pages %1 (--codepage N)"),
        {pages});
}

}  // namespace quendavir::cli
