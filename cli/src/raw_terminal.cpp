// SPDX-License-Identifier: GPL-3.0-or-later
#include "raw_terminal.h"

#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "exit_status.h"

namespace quendavir::cli {
namespace {

constexpr char kPasteOn[] = "\x1b[?2004h";
constexpr char kPasteOff[] = "\x1b[?2004l";

// Read by signal handlers: the settings are written before the descriptor is
// published, and the descriptor is withdrawn before they go.
termios gSaved{};
termios gRaw{};
volatile std::sig_atomic_t gFd = -1;
volatile std::sig_atomic_t gPaste = 0;

// Signals whose default action ends the process without a core dump of
// interest here; SIGTSTP stops it. SIGINT, SIGTERM and SIGHUP belong to
// CancelOnSignal, which calls RestoreRawTerminalFromSignal.
constexpr int kEndingSignals[] = {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};
static_assert(std::size(kEndingSignals) + 1 <= 8);

void restore(int fd) noexcept {
    if (gPaste) WriteToTerminal(fd, kPasteOff, sizeof kPasteOff - 1);
    while (::tcsetattr(fd, TCSANOW, &gSaved) != 0 && errno == EINTR) {
    }
}

void makeRaw(int fd) noexcept {
    while (::tcsetattr(fd, TCSANOW, &gRaw) != 0 && errno == EINTR) {
    }
    if (gPaste) WriteToTerminal(fd, kPasteOn, sizeof kPasteOn - 1);
}

extern "C" void onEndingSignal(int signal) {
    const int savedErrno = errno;
    if (const int fd = gFd; fd >= 0) restore(fd);
    // SA_RESETHAND put the default action back; SA_NODEFER lets it come now.
    ::raise(signal);
    errno = savedErrno;
}

extern "C" void onStop(int) {
    const int savedErrno = errno;
    const int fd = gFd;
    if (fd >= 0) restore(fd);
    struct sigaction ours {
    }, dflt{};
    dflt.sa_handler = SIG_DFL;
    sigemptyset(&dflt.sa_mask);
    ::sigaction(SIGTSTP, &dflt, &ours);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(SIGTSTP);  // stops here until SIGCONT
    ::sigaction(SIGTSTP, &ours, nullptr);
    if (fd >= 0 && gFd == fd) makeRaw(fd);
    errno = savedErrno;
}

void install(int signal, void (*handler)(int), int flags, struct sigaction* old) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(signal, &action, old);
}

}  // namespace

void WriteToTerminal(int fd, const char* text, std::size_t size) noexcept {
    while (size > 0) {
        const ssize_t wrote = ::write(fd, text, size);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return;
        text += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
}

RawTerminal::RawTerminal(int fd) {
    if (::tcgetattr(fd, &gSaved) != 0) throw Failure(ExitStatus::InputOutput, "cannot read the terminal's settings");
    gRaw = gSaved;
    // cfmakeraw, but output processing stays on: the echo's "\r\n" and the
    // messages on the same terminal come out as before.
    gRaw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    gRaw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    gRaw.c_cc[VMIN] = 1;
    gRaw.c_cc[VTIME] = 0;
    // The handlers are in place before the terminal changes, so no signal
    // finds it raw without a way back.
    std::size_t slot = 0;
    for (int signal : kEndingSignals) install(signal, onEndingSignal, SA_RESETHAND | SA_NODEFER, &saved_[slot++]);
    install(SIGTSTP, onStop, SA_RESTART, &saved_[slot]);
    gFd = fd;
    if (::tcsetattr(fd, TCSANOW, &gRaw) != 0) {
        gFd = -1;
        slot = 0;
        for (int signal : kEndingSignals) ::sigaction(signal, &saved_[slot++], nullptr);
        ::sigaction(SIGTSTP, &saved_[slot], nullptr);
        throw Failure(ExitStatus::InputOutput, "cannot set the terminal to read a pasted text");
    }
    // A descriptor opened for reading only cannot carry the request; pastes
    // then come unmarked, and the reader tells them by their arriving at once.
    bracketedPaste_ = ::write(fd, kPasteOn, sizeof kPasteOn - 1) == static_cast<ssize_t>(sizeof kPasteOn - 1);
    gPaste = bracketedPaste_ ? 1 : 0;
}

RawTerminal::~RawTerminal() {
    const int fd = gFd;
    restore(fd);
    gFd = -1;
    gPaste = 0;
    std::size_t slot = 0;
    for (int signal : kEndingSignals) ::sigaction(signal, &saved_[slot++], nullptr);
    ::sigaction(SIGTSTP, &saved_[slot], nullptr);
}

void RestoreRawTerminalFromSignal() noexcept {
    if (const int fd = gFd; fd >= 0) restore(fd);
}

}  // namespace quendavir::cli
