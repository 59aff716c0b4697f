// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/descriptor_streambuf_out.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "io/wait_readable.h"

namespace quendavir::cli {

DescriptorOutputBuffer::DescriptorOutputBuffer(int fd, std::stop_token stop) : fd_(fd), stop_(std::move(stop)) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

DescriptorOutputBuffer::int_type DescriptorOutputBuffer::overflow(int_type c) {
    writeAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int DescriptorOutputBuffer::sync() {
    overflow(traits_type::eof());
    return 0;
}

void DescriptorOutputBuffer::writeAll(const char* bytes, std::size_t size) {
    while (size > 0) {
        // Waits first: a signal that lands while nothing waits would leave a
        // write on a full pipe blocked for good.
        if (const int error = WaitWritable(fd_, stop_)) throw std::system_error(error, std::generic_category());
        const ssize_t wrote = ::write(fd_, bytes, std::min(size, buffer_.size()));
        if (wrote < 0 && errno == EINTR) continue;  // WaitWritable tells a stop request apart
        if (wrote < 0) throw std::system_error(errno, std::generic_category());
        bytes += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
}

}  // namespace quendavir::cli
