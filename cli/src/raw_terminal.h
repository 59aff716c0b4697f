// SPDX-License-Identifier: GPL-3.0-or-later
// A terminal in raw mode with bracketed paste, for reading a text as data.
#pragma once

#include <termios.h>

#include <csignal>
#include <cstddef>

namespace quendavir::cli {

// Writes all of `size` bytes to `fd`, again after EINTR; stops quietly at any
// other failure, since what goes to a terminal here is a courtesy (echo, mode
// switches). Safe in a signal handler.
void WriteToTerminal(int fd, const char* text, std::size_t size) noexcept;

// While it lives, the terminal on `fd` delivers every byte as it comes: no
// line editing, no echo, no signal keys (Ctrl+C, Ctrl+\, Ctrl+Z), no flow
// control (Ctrl+S, Ctrl+Q) and no CR/LF translation. It also asks the
// terminal to mark pastes (ESC [ 200 ~ ... ESC [ 201 ~), which terminals
// without bracketed paste ignore.
//
// The settings it found come back on every way out: its destructor; a signal
// that ends the process (SIGQUIT, SIGUSR1, SIGALRM and the like: restored,
// then the signal ends the process as it would have); a stop (SIGTSTP:
// restored while stopped, raw again on SIGCONT); and SIGINT, SIGTERM and
// SIGHUP, whose handler calls RestoreRawTerminalFromSignal. Only SIGKILL and
// SIGSTOP leave it raw. One instance at a time.
class RawTerminal {
public:
    // Throws Failure when the terminal's settings cannot be read or changed.
    explicit RawTerminal(int fd);
    ~RawTerminal();
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

    // Whether the terminal was asked to mark pastes (the request could be written).
    bool bracketedPasteRequested() const { return bracketedPaste_; }

private:
    struct sigaction saved_[8]{};
    bool bracketedPaste_ = false;
};

// Puts back the settings a RawTerminal found, if one lives; safe in a signal handler.
void RestoreRawTerminalFromSignal() noexcept;

}  // namespace quendavir::cli
