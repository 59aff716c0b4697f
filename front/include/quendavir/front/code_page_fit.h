// SPDX-License-Identifier: GPL-3.0-or-later
// Which code pages could hold a text that the chosen one cannot.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quendavir::front {

struct CodePageFit {
    // The code pages that hold every character of the text, ascending.
    std::vector<int> wholeText;
    // Those that hold the character the chosen code page lacks.
    std::vector<int> character;
};

// `character` is the one the chosen code page lacks (a text of many scripts
// may fit no code page, while its characters each fit one).
CodePageFit FitCodePages(std::u16string_view text, char32_t character);

// "1251", "1250 and 1252", "874, 1250 and 1252".
std::string ListCodePages(const std::vector<int>& numbers);

}  // namespace quendavir::front
