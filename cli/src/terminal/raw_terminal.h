// SPDX-License-Identifier: GPL-3.0-or-later
// A terminal in raw mode with bracketed paste, for reading a text or a
// password key by key.
#pragma once

#include <signal.h>
#include <termios.h>

#include <array>
#include <csignal>
#include <cstddef>

namespace quendavir::cli {

// Writes all of `size` bytes to `fd`, again after EINTR; stops quietly at any
// other failure, since what goes to a terminal here is a courtesy (echo, mode
// switches). Safe in a signal handler.
void WriteToTerminal(int fd, const char* text, std::size_t size) noexcept;

// Whether the terminal type (TERM) says the terminal takes escape sequences
// such as the bracketed-paste switches: not when TERM is unset, empty or
// "dumb", where they would show as garbage or act on a device that is no
// terminal emulator.
bool TerminalTakesSwitches() noexcept;

// While it lives, the terminal on `fd` delivers every byte as it comes: no
// line editing, no echo, no signal keys (Ctrl+C, Ctrl+\, Ctrl+Z), no flow
// control (Ctrl+S, Ctrl+Q) and no CR/LF translation. Where the terminal type
// allows (TerminalTakesSwitches), it also asks the terminal to mark pastes
// (ESC [ 200 ~ ... ESC [ 201 ~); terminals without bracketed paste ignore it.
//
// It is the one owner of the settings it found, which come back on every way
// out: its destructor; every signal whose default action ends the process
// and that nothing else handles (SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGTRAP, SIGSYS, SIGUSR1, SIGALRM, SIGIO, SIGPWR, the real-time
// signals and the like: restored, then the signal ends the process with its
// default action, core dump included); a stop (SIGTSTP: restored while
// stopped, raw again on SIGCONT); and SIGINT, SIGTERM and SIGHUP, which
// CancelOnSignal handles and whose handler calls RestoreRawTerminalFromSignal.
// A signal the process ignores stays ignored. Only SIGKILL and SIGSTOP leave
// the terminal raw. One instance at a time.
class RawTerminal {
public:
    // Keep: bytes typed before it stay to be read. Drop: they are discarded
    // (keys typed before a password prompt showed are not the password).
    enum class TypeAhead { Keep, Drop };

    // Throws Failure when the terminal's settings cannot be read or changed.
    explicit RawTerminal(int fd, TypeAhead typeAhead = TypeAhead::Keep);
    ~RawTerminal();
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

    // Whether the terminal was asked to mark pastes (the request could be written).
    bool bracketedPasteRequested() const { return bracketedPaste_; }

private:
    void putBackHandlers() noexcept;

    std::array<struct sigaction, NSIG> saved_{};
    sigset_t installed_{};
    bool bracketedPaste_ = false;
};

// Puts back the settings a RawTerminal found, if one lives; safe in a signal handler.
void RestoreRawTerminalFromSignal() noexcept;

}  // namespace quendavir::cli
