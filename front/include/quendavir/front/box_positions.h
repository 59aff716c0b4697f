// SPDX-License-Identifier: GPL-3.0-or-later
// Positions in the texts the cipher saw, told as the user counts them in a
// box, where a line break is one character (the cipher sees CR LF).
#pragma once

#include <cstddef>
#include <string_view>

namespace quendavir::front {

// `position` (1-based, in characters) names a character of `data` (a box's
// text with line breaks as CR LF) or, when `transportDropped`, of `data`
// without CR, LF, TAB and NUL, as decoding hands it on. Returns the position
// of that character in the box.
std::size_t BoxPosition(std::u16string_view data, std::size_t position, bool transportDropped);

}  // namespace quendavir::front
