// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/raw_terminal.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <quendavir/front/translate.h>

#include "command/exit_status.h"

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

// Every catchable signal whose default action ends the process, the faults
// (SIGSEGV, SIGBUS ...) included: an abort or a crash while the terminal is
// raw would otherwise leave the user's shell without echo or line editing.
// SIGINT, SIGTERM and SIGHUP are among them, but CancelOnSignal handles
// those, so their slot is found taken and left alone. The real-time signals
// are added in install below.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
                                  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                                  SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};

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

// Only async-signal-safe calls: tcsetattr, write, sigaction, sigprocmask, raise.
extern "C" void onEndingSignal(int signal) {
    const int savedErrno = errno;
    if (const int fd = gFd; fd >= 0) restore(fd);
    // The default action, now: reset (SA_RESETHAND did so already), the
    // signal unblocked, raised again. A fault (SIGSEGV from a bad address)
    // that returns here instead comes again at once and meets the default.
    struct sigaction dflt {};
    dflt.sa_handler = SIG_DFL;
    sigemptyset(&dflt.sa_mask);
    ::sigaction(signal, &dflt, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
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

bool TerminalTakesSwitches() noexcept {
    const char* type = std::getenv("TERM");
    return type != nullptr && *type != '\0' && std::strcmp(type, "dumb") != 0;
}

RawTerminal::RawTerminal(int fd, TypeAhead typeAhead) {
    if (::tcgetattr(fd, &gSaved) != 0)
        throw Failure(ExitStatus::InputOutput, front::Tr("cannot read the terminal's settings"));
    gRaw = gSaved;
    // cfmakeraw, but output processing stays on: the echo's "\r\n" and the
    // messages on the same terminal come out as before.
    gRaw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    gRaw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    gRaw.c_cc[VMIN] = 1;
    gRaw.c_cc[VTIME] = 0;
    // The handlers are in place before the terminal changes, so no signal
    // finds it raw without a way back. Only signals left at their default
    // get ours: one the process ignores (SIGPIPE) stays ignored, one another
    // part handles (CancelOnSignal's) keeps its handler.
    sigemptyset(&installed_);
    const auto install = [this](int signal, void (*handler)(int), int flags) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
            (current.sa_flags & SA_SIGINFO))
            return;
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = flags;
        if (::sigaction(signal, &action, &saved_[static_cast<std::size_t>(signal)]) == 0)
            sigaddset(&installed_, signal);
    };
    for (int signal : kEndingSignals) install(signal, onEndingSignal, SA_RESETHAND | SA_NODEFER);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        install(signal, onEndingSignal, SA_RESETHAND | SA_NODEFER);
    install(SIGTSTP, onStop, SA_RESTART);
    gPaste = 0;
    gFd = fd;
    if (::tcsetattr(fd, typeAhead == TypeAhead::Drop ? TCSAFLUSH : TCSANOW, &gRaw) != 0) {
        gFd = -1;
        putBackHandlers();
        throw Failure(ExitStatus::InputOutput, front::Tr("cannot set the terminal to read keys one by one"));
    }
    // A descriptor opened for reading only cannot carry the request; pastes
    // then come unmarked, and the reader tells them by their timing.
    if (TerminalTakesSwitches())
        bracketedPaste_ = ::write(fd, kPasteOn, sizeof kPasteOn - 1) == static_cast<ssize_t>(sizeof kPasteOn - 1);
    gPaste = bracketedPaste_ ? 1 : 0;
}

RawTerminal::~RawTerminal() {
    const int fd = gFd;
    restore(fd);
    gFd = -1;
    gPaste = 0;
    putBackHandlers();
}

void RawTerminal::putBackHandlers() noexcept {
    for (int signal = 1; signal < NSIG; ++signal)
        if (sigismember(&installed_, signal) == 1)
            ::sigaction(signal, &saved_[static_cast<std::size_t>(signal)], nullptr);
    sigemptyset(&installed_);
}

void RestoreRawTerminalFromSignal() noexcept {
    if (const int fd = gFd; fd >= 0) restore(fd);
}

}  // namespace quendavir::cli
