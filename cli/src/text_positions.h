// SPDX-License-Identifier: GPL-3.0-or-later
// Line-break handling of the tool, and positions mapped back to the text as
// the user gave it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quendavir::cli {

// Each LF not already preceded by CR becomes CR LF.
std::u16string WithCrLf(std::u16string_view text);

// Positions are 1-based and count characters (code points), as the library's.
// `position` names a character of WithCrLf(text); returns its position in text.
std::size_t PositionBeforeCrLf(std::u16string_view text, std::size_t position);

}  // namespace quendavir::cli
