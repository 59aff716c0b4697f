// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/readable_descriptor.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <quendavir/front/translate.h>

namespace quendavir::cli {
namespace {

std::string whySocketUnreadable(int fd) {
    int listening = 0;
    socklen_t size = sizeof listening;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening)
        return front::Tr("it is a listening socket, which takes connections, not data");
    int type = 0;
    size = sizeof type;
    sockaddr_storage peer{};
    socklen_t peerSize = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_STREAM &&
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0 && errno == ENOTCONN)
        return front::Tr("the socket is not connected");
    // Shut for reading, with nothing left in it: a read gives nothing, ever.
    pollfd entry{fd, static_cast<short>(POLLIN | POLLRDHUP), 0};
    int queued = 0;
    if (::poll(&entry, 1, 0) == 1 && (entry.revents & (POLLRDHUP | POLLHUP)) && ::ioctl(fd, FIONREAD, &queued) == 0 &&
        queued == 0)
        return front::Tr("the socket is shut for reading");
    return {};
}

}  // namespace

std::string WhyUnreadable(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return {};  // the read says why (a closed descriptor)
    if ((flags & O_ACCMODE) == O_WRONLY) return front::Tr("it is open for writing only (the write end of a pipe?)");
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode)) return whySocketUnreadable(fd);
    if (::isatty(fd) == 1) {
        // Not this process's controlling terminal: tcgetpgrp fails, and a
        // read does not stop the process.
        const pid_t foreground = ::tcgetpgrp(fd);
        if (foreground > 0 && foreground != ::getpgrp())
            return front::Tr("the terminal's foreground is another job (the tool runs in the background)");
    }
    return {};
}

}  // namespace quendavir::cli
