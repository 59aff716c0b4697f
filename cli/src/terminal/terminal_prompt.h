// SPDX-License-Identifier: GPL-3.0-or-later
// Asking for a password on the controlling terminal without echo.
#pragma once

#include <stop_token>
#include <string>

namespace quendavir::cli {

// Writes the prompt to /dev/tty and reads one line there, raw and without
// echo, as the text is read (RawTerminal, TerminalKeys): a paste is data and
// its marks never enter the password (a line break in it ends the line, the
// rest of that paste is dropped); Backspace or DEL erases a character (all
// of its UTF-8 bytes), Ctrl+U the whole line; Enter ends it, as does Ctrl+D
// on an empty line; Ctrl+C cancels; any other key (TAB, arrows, ESC,
// function keys) is refused with the terminal's bell, never taken in.
// Returns the line without its line break; every copy is wiped. Throws
// Failure when there is no terminal, SearchCancelled on Ctrl+C or a stop
// request. The terminal's settings come back on every way out, as
// RawTerminal promises.
std::string PromptOnTerminal(const std::string& prompt, const std::stop_token& stop);

// The same reading on a descriptor that is a terminal (--password-fd N typed
// by hand), without a prompt; `what` names it in messages.
std::string ReadFirstLineWithoutEcho(int fd, const std::string& what, const std::stop_token& stop);

}  // namespace quendavir::cli
