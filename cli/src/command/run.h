// SPDX-License-Identifier: GPL-3.0-or-later
// quendavir-cli as a function: parses the arguments, converts, and returns the
// exit status. Everything it touches comes through Io, so tests and fuzzers can
// drive it without a terminal or a process of their own.
#pragma once

#include <string>
#include <vector>

#include "command/run_io.h"

namespace quendavir::cli {

// `args` excludes the program name. Returns an ExitStatus value. Messages go to
// io.err as lines of message_line.h, each prefixed "quendavir-cli: ".
int run(const std::vector<std::string>& args, Io& io);

}  // namespace quendavir::cli
