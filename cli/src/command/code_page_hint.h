// SPDX-License-Identifier: GPL-3.0-or-later
// What to do about a character the chosen code page lacks: which code pages
// could hold the text, and the option that picks one.
#pragma once

#include <string>
#include <string_view>

namespace quendavir::cli {

// A clause for the message, such as "code page 1251 can hold the whole text:
// choose it with --codepage 1251". `character` is the one the chosen code
// page lacks, for when no code page holds the whole text.
std::string CodePageHint(std::u16string_view text, char32_t character);

}  // namespace quendavir::cli
