// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/descriptor_streambuf_in.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "io/wait_readable.h"

namespace quendavir::cli {

DescriptorInputBuffer::int_type DescriptorInputBuffer::underflow() {
    // The istream may call this while bytes are still buffered; the current one is returned
    // without being consumed.
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (const int error = WaitReadable(fd_, stop_)) throw std::system_error(error, std::generic_category());
    const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got < 0) throw std::system_error(errno, std::generic_category());
    // Only a read of 0 bytes reports the end; a failure or a stop request throws instead, so it is
    // never mistaken for the end of the input.
    if (got == 0) return traits_type::eof();
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    return traits_type::to_int_type(*gptr());
}

}  // namespace quendavir::cli
