// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+C, SIGTERM and SIGHUP as a stop request.
#pragma once

#include <pthread.h>

#include <atomic>
#include <csignal>
#include <stop_token>

namespace quendavir::cli {

// While it lives, SIGINT, SIGTERM and SIGHUP (a terminal or SSH session that
// went away) do not end the process: the handler only
// notes the signal and wakes a watcher thread, which requests a stop on the
// token (a stop request is not safe inside a signal handler). Interrupted
// reads fail with EINTR instead of restarting, so a waiting prompt ends too.
// A second signal of the same kind ends the process as if nothing handled it.
// One instance per process. Throws std::system_error when its pipe or its
// thread cannot be had (out of descriptors, processes or memory), having
// changed nothing.
class CancelOnSignal {
public:
    CancelOnSignal();
    ~CancelOnSignal();
    CancelOnSignal(const CancelOnSignal&) = delete;
    CancelOnSignal& operator=(const CancelOnSignal&) = delete;

    std::stop_token token() const { return stop_.get_token(); }
    bool signalled() const noexcept;

private:
    static void* watch(void* self);

    std::stop_source stop_;
    int pipe_[2] = {-1, -1};
    struct sigaction oldInterrupt_ {};
    struct sigaction oldTerminate_ {};
    struct sigaction oldHangUp_ {};
    pthread_t watcher_{};
};

}  // namespace quendavir::cli
