// SPDX-License-Identifier: GPL-3.0-or-later
// --crlf: each LF not already preceded by CR becomes CR LF, so that the
// window program shows the lines of the decoded text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quendavir::cli {

// The CRs that --crlf adds to `text`.
std::size_t CrsAdded(std::u16string_view text);

// Adds them in place: a text whose capacity has room for them is never held
// twice (see ReadFile's roomForCrs).
void AddCrs(std::u16string& text);

}  // namespace quendavir::cli
