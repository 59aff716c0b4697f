// SPDX-License-Identifier: GPL-3.0-or-later
// A stream buffer that writes a file descriptor in steps a stop request can
// end, and reports why a write failed: std::cout loses the error number, and
// a write blocked on a full pipe would let a signal go unanswered.
#pragma once

#include <array>
#include <stop_token>
#include <streambuf>

namespace quendavir::cli {

class DescriptorOutputBuffer : public std::streambuf {
public:
    // `fd` below 0 stands for a closed stream: every write fails with EBADF.
    DescriptorOutputBuffer(int fd, std::stop_token stop);

protected:
    // Throw std::system_error with the write's errno (EINTR after a stop
    // request); the ostream turns it into badbit and, when asked to, passes it on.
    int_type overflow(int_type c) override;
    int sync() override;

private:
    void writeAll(const char* bytes, std::size_t size);

    int fd_;
    std::stop_token stop_;
    std::array<char, 4096> buffer_{};  // PIPE_BUF: a write after POLLOUT does not block
};

}  // namespace quendavir::cli
