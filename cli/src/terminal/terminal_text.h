// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a text typed or pasted at a terminal, as data.
#pragma once

#include <functional>
#include <stop_token>
#include <string>

namespace quendavir::cli {

// Reads a text from the terminal on `fd` in raw mode (RawTerminal), calling
// `announce` once the terminal is raw, so that nothing typed after the prompt
// shows is taken by the terminal's own keys. Every byte of a paste is data
// (TerminalKeys tells pastes from keys: by the terminal's paste marks, or,
// from a terminal that does not mark pastes, by bytes arriving together).
// Line breaks come from terminals as CR, so CR, LF and CR LF each become LF.
//
// Keys typed alone: Ctrl+D ends the text, Ctrl+C cancels (SearchCancelled),
// Enter starts a new line, Backspace erases within the line; other control
// keys and key sequences (arrows, function keys) are ignored. What goes into
// the text is echoed, control characters in caret form (^C), so nothing
// pasted acts on the terminal.
//
// Throws Failure on a read error or a text over kMaxInputBytes,
// SearchCancelled on a stop request.
std::string ReadTextFromTerminal(int fd, const std::function<void()>& announce, const std::stop_token& stop);

}  // namespace quendavir::cli
