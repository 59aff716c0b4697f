// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/wait_readable.h"

#include <poll.h>

#include <cerrno>

namespace quendavir::cli {
namespace {

int waitFor(int fd, short events, const std::stop_token& stop) {
    constexpr int kLookEveryMilliseconds = 100;
    if (fd < 0) return EBADF;  // poll would skip it and wait for ever
    for (;;) {
        if (stop.stop_requested()) return EINTR;
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, kLookEveryMilliseconds);
        if (ready > 0) return 0;  // ready, at its end, or failed: the read or write says which
        if (ready < 0 && errno != EINTR) return errno;
    }
}

}  // namespace

int WaitReadable(int fd, const std::stop_token& stop) {
    return waitFor(fd, POLLIN, stop);
}

int WaitWritable(int fd, const std::stop_token& stop) {
    return waitFor(fd, POLLOUT, stop);
}

}  // namespace quendavir::cli
