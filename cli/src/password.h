// The password of a run, from the source the command line chose.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "io.h"
#include "options.h"

namespace quendavir::cli {

// The window's password box takes no more; a longer password would make texts
// that the window cannot decode.
inline constexpr std::size_t kMaxPasswordCharacters = 30;

// Characters (code points), not UTF-16 units or bytes.
std::size_t CountCharacters(std::u16string_view text) noexcept;

// Reads, converts and checks the password. Asks twice on the terminal when
// encoding. Throws Failure or SearchCancelled.
std::u16string ObtainPassword(const PasswordSource& source, Command command, const Io& io);

}  // namespace quendavir::cli
