// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/read_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <quendavir/crypt.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

#include <quendavir/front/translate.h>

#include "command/exit_status.h"
#include "io/wait_readable.h"

namespace quendavir::cli {
namespace {

// Bytes read at a time; on the heap, as a tight stack limit (ulimit -s)
// leaves no room for a buffer this size on the stack.
constexpr std::size_t kReadChunk = 64 * 1024;

[[noreturn]] void readFailure(const std::string& what, int error) {
    if (error == EINTR) throw SearchCancelled();
    throw Failure(ExitStatus::InputOutput, front::Fill(front::Tr("cannot read %1: %2"), {what, std::strerror(error)}));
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

// Turns UTF-8 into UTF-16 as it is read, so that a long input is held once
// as text rather than also as the bytes it came in. A sequence cut by the end
// of a read waits for the rest; an invalid one is named by its offset in the
// whole input, as when the input is converted at once.
class Utf8Reader {
public:
    void reserve(std::size_t units) { text_.reserve(units); }
    std::size_t bytes() const noexcept { return decodedBytes_ + pending_.size(); }

    void append(std::string_view bytes) {
        pending_.append(bytes);
        const std::size_t complete = completeEnd(pending_);
        decode(std::string_view(pending_).substr(0, complete));
        pending_.erase(0, complete);
    }

    std::u16string finish() {
        decode(pending_);  // a sequence cut short is invalid here
        pending_.clear();
        return std::move(text_);
    }

private:
    // Where the bytes stop holding only whole sequences: before a lead byte
    // in the last three whose sequence runs past the end.
    static std::size_t completeEnd(std::string_view bytes) noexcept {
        for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
            const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
            if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
            const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            return length > back ? bytes.size() - back : bytes.size();
        }
        return bytes.size();
    }

    void decode(std::string_view bytes) {
        try {
            text_ += ToUtf16(bytes);
        } catch (const InvalidUtf8Error& e) {
            throw InvalidUtf8Error(decodedBytes_ + e.offset());
        }
        decodedBytes_ += bytes.size();
    }

    std::u16string text_;
    std::string pending_;  // the read's bytes not yet decoded
    std::size_t decodedBytes_ = 0;
};

// Sets a stream's exception mask for a scope and puts it back, with the
// failure it reported cleared, however the scope is left.
class StreamExceptions {
public:
    StreamExceptions(std::istream& in, std::ios::iostate mask) : in_(in), mask_(in.exceptions()) {
        in_.exceptions(mask);
    }
    ~StreamExceptions() {
        in_.clear(in_.rdstate() & ~std::ios::badbit);
        in_.exceptions(mask_);
    }
    StreamExceptions(const StreamExceptions&) = delete;
    StreamExceptions& operator=(const StreamExceptions&) = delete;

private:
    std::istream& in_;
    std::ios::iostate mask_;
};

[[noreturn]] void tooLarge(const std::string& what) {
    // TRANSLATORS: %1 names the input ("the input FILE", "standard input"), %2 is a number.
    throw Failure(ExitStatus::CannotConvert, front::Fill(front::Tr("%1 is larger than %2 MiB, the most the tool takes"),
                                                         {what, std::to_string(kMaxInputBytes / 1024 / 1024)}));
}

// `what` names the file in a message: the path, or what it is for.
int openForReading(const std::string& path, const std::string& what) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) readFailure(what, errno);
    return fd;
}

}  // namespace

std::u16string ReadFile(const std::string& path, const std::stop_token& stop, bool roomForCrs) {
    const FileDescriptor file(openForReading(path, path));
    Utf8Reader text;
    if (struct stat info{}; ::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode)) {
        if (static_cast<std::size_t>(info.st_size) > kMaxInputBytes)
            tooLarge(front::Fill(front::Tr("the input %1"), {path}));
        // At most one unit a byte, and with roomForCrs one more for a CR before each.
        text.reserve(static_cast<std::size_t>(info.st_size) * (roomForCrs ? 2 : 1));
    }
    std::vector<char> buffer(kReadChunk);
    for (;;) {
        if (const int error = WaitReadable(file.get(), stop)) readFailure(path, error);
        const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
        if (got < 0) readFailure(path, errno);
        if (got == 0) return text.finish();
        if (text.bytes() + static_cast<std::size_t>(got) > kMaxInputBytes)
            tooLarge(front::Fill(front::Tr("the input %1"), {path}));
        text.append(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
}

std::u16string ReadStream(std::istream& in, const std::string& what) {
    // With badbit in the mask, an exception of the stream buffer (such as
    // DescriptorInputBuffer's, carrying errno) reaches us instead of vanishing.
    Utf8Reader text;
    int error = 0;
    bool overLimit = false;
    try {
        const StreamExceptions reportBadbit(in, std::ios::badbit);
        std::vector<char> buffer(kReadChunk);
        while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
            overLimit = text.bytes() + static_cast<std::size_t>(in.gcount()) > kMaxInputBytes;
            if (overLimit) break;
            text.append(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
        }
    } catch (const std::ios_base::failure&) {
        error = EIO;
    } catch (const std::system_error& e) {
        error = e.code().value();
    }
    if (error != 0) readFailure(what, error);
    if (overLimit) tooLarge(what);
    return text.finish();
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
                throw Failure(ExitStatus::CannotConvert,
                              front::Fill(front::Tr("the first line of %1 is longer than %2 bytes"),
                                          {what, std::to_string(kMaxLineBytes)}));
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
    // TRANSLATORS: the phrase goes into "cannot read %1: %2".
    const std::string what = front::Fill(front::Tr("the password file %1"), {path});
    const FileDescriptor file(openForReading(path, what));
    return ReadFirstLine(file.get(), what, stop);
}

}  // namespace quendavir::cli
