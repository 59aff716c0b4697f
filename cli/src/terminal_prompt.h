// Asking for a password on the controlling terminal without echo.
#pragma once

#include <stop_token>
#include <string>

namespace quendavir::cli {

// Writes the prompt to /dev/tty, reads one line with echo off and returns it
// without its line break. Echo comes back whatever happens, Ctrl+C included
// (a stop request ends the wait, and unwinding restores the terminal). Throws
// Failure when there is no terminal, SearchCancelled on a stop request.
std::string PromptOnTerminal(const std::string& prompt, const std::stop_token& stop);

}  // namespace quendavir::cli
