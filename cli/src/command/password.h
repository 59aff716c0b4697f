// SPDX-License-Identifier: GPL-3.0-or-later
// The password of a run, from the source the command line chose.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "command/options.h"
#include "command/run_io.h"

namespace quendavir::cli {

// The window's password box takes no more; a longer password would make texts
// that the window cannot decode.
inline constexpr std::size_t kMaxPasswordCharacters = 30;

// Encoding with a shorter password draws a warning, but it is used: people
// who share texts with users of the legacy program may have agreed on one.
inline constexpr std::size_t kShortPasswordCharacters = 8;

// Characters (code points), not UTF-16 units or bytes.
std::size_t CountCharacters(std::u16string_view text) noexcept;

// Reads, converts and checks the password from options.password. Asks twice
// on the terminal when encoding; refuses an empty one for encoding unless
// options.allowEmptyPassword. Throws Failure or SearchCancelled.
std::u16string ObtainPassword(const Options& options, const Io& io);

}  // namespace quendavir::cli
