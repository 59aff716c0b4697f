// SPDX-License-Identifier: GPL-3.0-or-later
// A stream buffer that reads a file descriptor and reports why a read failed:
// std::cin loses the error number, and an interrupted read must be told apart
// from the end of the input.
#pragma once

#include <stop_token>
#include <streambuf>
#include <vector>

namespace quendavir::cli {

class DescriptorInputBuffer : public std::streambuf {
public:
    DescriptorInputBuffer(int fd, std::stop_token stop) : fd_(fd), stop_(std::move(stop)) {}

protected:
    // Throws std::system_error with the read's errno (EINTR after a stop
    // request); the istream turns it into badbit and, when asked to, passes it on.
    int_type underflow() override;

private:
    int fd_;
    std::stop_token stop_;
    std::vector<char> buffer_ = std::vector<char>(65536);  // on the heap: a tight ulimit -s leaves no room for it
};

}  // namespace quendavir::cli
