// Asking for a password on the controlling terminal without echo.
#pragma once

#include <string>

namespace quendavir::cli {

// Writes the prompt to /dev/tty, reads one line with echo off and returns it
// without its line break. Echo comes back whatever happens, Ctrl+C included
// (the tool's signal handler lets the read fail with EINTR, and unwinding
// restores the terminal). Throws Failure when there is no terminal, Cancelled
// when a signal interrupts.
std::string PromptOnTerminal(const std::string& prompt);

}  // namespace quendavir::cli
