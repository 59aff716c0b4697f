// SPDX-License-Identifier: GPL-3.0-or-later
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

// ReadFirstLine on a descriptor that is a terminal (--password-fd 0 typed by
// hand), with echo off while it reads.
std::string ReadFirstLineWithoutEcho(int fd, const std::string& what, const std::stop_token& stop);

}  // namespace quendavir::cli
