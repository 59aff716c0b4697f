// SPDX-License-Identifier: GPL-3.0-or-later
// Positions in the texts the cipher saw, told as the user counts them in the
// upper box, where a line break is one character (the cipher sees CR LF).
#pragma once

#include <cstddef>
#include <string_view>

namespace quendavir::window {

// `position` (1-based, in characters) names a character of `data` (the upper
// box's text with line breaks as CR LF) or, when `transportDropped`, of
// `data` without CR, LF, TAB and NUL, as decoding hands it on. Returns the
// position of that character in the upper box.
std::size_t BoxPosition(std::u16string_view data, std::size_t position, bool transportDropped);

}  // namespace quendavir::window
