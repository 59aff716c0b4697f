// SPDX-License-Identifier: GPL-3.0-or-later
#include "input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <quendavir/crypt.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "exit_status.h"
#include "wait_readable.h"

namespace quendavir::cli {
namespace {

// Bytes read at a time; on the heap, as a tight stack limit (ulimit -s)
// leaves no room for a buffer this size on the stack.
constexpr std::size_t kReadChunk = 64 * 1024;

[[noreturn]] void readFailure(const std::string& what, int error) {
    if (error == EINTR) throw SearchCancelled();
    throw Failure(ExitStatus::InputOutput, "cannot read " + what + ": " + std::strerror(error));
}

// Closes a descriptor that this module opened.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

[[noreturn]] void tooLarge(const std::string& what) {
    throw Failure(ExitStatus::CannotConvert, what + " is larger than " + std::to_string(kMaxInputBytes / 1024 / 1024) +
                                                 " MiB, the most the tool takes");
}

// `what` names the file in a message: the path, or what it is for.
int openForReading(const std::string& path, const std::string& what) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) readFailure(what, errno);
    return fd;
}

}  // namespace

std::string ReadFile(const std::string& path, const std::stop_token& stop) {
    const FileDescriptor file(openForReading(path, path));
    std::string data;
    if (struct stat info{}; ::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode)) {
        if (static_cast<std::size_t>(info.st_size) > kMaxInputBytes) tooLarge("the input " + path);
        data.reserve(static_cast<std::size_t>(info.st_size));
    }
    std::vector<char> buffer(kReadChunk);
    for (;;) {
        if (const int error = WaitReadable(file.get(), stop)) readFailure(path, error);
        const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
        if (got < 0) readFailure(path, errno);
        if (got == 0) return data;
        if (data.size() + static_cast<std::size_t>(got) > kMaxInputBytes) tooLarge("the input " + path);
        data.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

std::string ReadStream(std::istream& in, const std::string& what) {
    // With badbit in the mask, an exception of the stream buffer (such as
    // DescriptorInputBuffer's, carrying errno) reaches us instead of vanishing.
    const auto mask = in.exceptions();
    std::string data;
    int error = 0;
    bool overLimit = false;
    try {
        in.exceptions(std::ios::badbit);
        std::vector<char> buffer(kReadChunk);
        while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
            overLimit = data.size() + static_cast<std::size_t>(in.gcount()) > kMaxInputBytes;
            if (overLimit) break;
            data.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
        }
    } catch (const std::ios_base::failure&) {
        error = EIO;
    } catch (const std::system_error& e) {
        error = e.code().value();
    }
    in.clear(in.rdstate() & ~std::ios::badbit);
    in.exceptions(mask);
    if (error != 0) readFailure(what, error);
    if (overLimit) tooLarge(what);
    return data;
}

std::string ReadFirstLine(int fd, const std::string& what, const std::stop_token& stop) {
    std::string line;
    line.reserve(kMaxLineBytes);
    try {
        // One byte at a time: whatever follows the line is not ours to consume.
        for (char byte;;) {
            if (const int error = WaitReadable(fd, stop)) readFailure(what, error);
            const ssize_t got = ::read(fd, &byte, 1);
            if (got < 0) readFailure(what, errno);
            if (got == 0 || byte == '\n') break;
            if (line.size() == kMaxLineBytes)
                throw Failure(ExitStatus::CannotConvert, "the first line of " + what + " is longer than " +
                                                             std::to_string(kMaxLineBytes) + " bytes");
            line += byte;
        }
    } catch (...) {
        WipeSecret(line);  // a part of the password
        throw;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::string ReadFirstLineOfFile(const std::string& path, const std::stop_token& stop) {
    const std::string what = "the password file " + path;
    const FileDescriptor file(openForReading(path, what));
    return ReadFirstLine(file.get(), what, stop);
}

}  // namespace quendavir::cli
