// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a descriptor the caller named can ever give something to read.
#pragma once

#include <string>

namespace quendavir::cli {

// Why reading `fd` could never give anything, so that waiting for it would
// hang for ever: open for writing only (the write end of a pipe, as with
// `--password-fd 2` and `2>&1 | cat`), a listening or unconnected socket, a
// socket shut for reading, or a terminal whose foreground is another job
// (the tool runs in the background, and a read would stop it). Empty when a
// read may give something, or fails by itself (a closed descriptor).
std::string WhyUnreadable(int fd);

}  // namespace quendavir::cli
