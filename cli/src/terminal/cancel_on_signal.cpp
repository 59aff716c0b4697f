// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/cancel_on_signal.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <quendavir/front/translate.h>

#include "terminal/raw_terminal.h"

namespace quendavir::cli {
namespace {

volatile std::sig_atomic_t gSignalled = 0;
int gWakeFd = -1;

constexpr char kSignal = 's';
constexpr char kQuit = 'q';

extern "C" void onSignal(int) {
    const int savedErrno = errno;
    gSignalled = 1;
    // The run is cancelled, and a second signal ends the process at once:
    // a terminal read raw gets its settings back now.
    RestoreRawTerminalFromSignal();
    [[maybe_unused]] const ssize_t ignored = ::write(gWakeFd, &kSignal, 1);
    errno = savedErrno;
}

// Enough for a thread that reads a pipe and requests a stop.
constexpr std::size_t kWatcherStack = 64 * 1024;

// Cannot fail for these signals and a valid handler.
void install(int signal, struct sigaction* old) noexcept {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocked read must return. SA_RESETHAND: the first
    // signal of a kind asks for a clean stop, a second one ends the process
    // at once, for a stage that cannot look at the stop request (blocked in
    // the system, on a network folder that stopped answering).
    action.sa_flags = SA_RESETHAND;
    ::sigaction(signal, &action, old);
}

}  // namespace

CancelOnSignal::CancelOnSignal() {
    if (::pipe2(pipe_, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(),
                                front::Tr("cannot make the pipe the signal watcher waits on"));
    // The watcher blocks the signals, so they reach the main thread, whose
    // waiting read they interrupt. Its stack is small, as it only waits and
    // requests the stop: the tool starts under a tight memory limit too.
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGHUP);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    pthread_attr_t attributes;
    ::pthread_attr_init(&attributes);
    ::pthread_attr_setstacksize(&attributes, kWatcherStack);
    const int error = ::pthread_create(&watcher_, &attributes, &CancelOnSignal::watch, this);
    ::pthread_attr_destroy(&attributes);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (error != 0) {
        ::close(pipe_[0]);
        ::close(pipe_[1]);
        throw std::system_error(error, std::generic_category(), front::Tr("cannot start the signal watcher thread"));
    }
    gWakeFd = pipe_[1];
    install(SIGINT, &oldInterrupt_);
    install(SIGTERM, &oldTerminate_);
    install(SIGHUP, &oldHangUp_);
}

CancelOnSignal::~CancelOnSignal() {
    ::sigaction(SIGINT, &oldInterrupt_, nullptr);
    ::sigaction(SIGTERM, &oldTerminate_, nullptr);
    ::sigaction(SIGHUP, &oldHangUp_, nullptr);
    while (::write(pipe_[1], &kQuit, 1) < 0 && errno == EINTR) {
    }
    ::pthread_join(watcher_, nullptr);
    gWakeFd = -1;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

bool CancelOnSignal::signalled() const noexcept {
    return gSignalled != 0;
}

void* CancelOnSignal::watch(void* self) {
    auto& cancel = *static_cast<CancelOnSignal*>(self);
    for (char byte;;) {
        const ssize_t got = ::read(cancel.pipe_[0], &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || byte == kQuit) return nullptr;
        cancel.stop_.request_stop();
    }
}

}  // namespace quendavir::cli
