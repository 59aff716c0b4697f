// SPDX-License-Identifier: GPL-3.0-or-later
// Blocking reads and writes that a stop request can end.
#pragma once

#include <stop_token>

namespace quendavir::cli {

// Waits until `fd` has something to read (or its end), looking at `stop` every
// tenth of a second. A signal interrupts a blocking read only while the read
// waits; one that lands just before would leave the read waiting for good, so
// reads wait here first. Returns 0 when a read will not block, EINTR when a
// stop was requested, or the errno of a failed poll.
int WaitReadable(int fd, const std::stop_token& stop);

// The same for writing: waits until a write of up to PIPE_BUF bytes will not
// block (a pipe nobody reads stays full), so a stop request ends the wait.
int WaitWritable(int fd, const std::stop_token& stop);

}  // namespace quendavir::cli
