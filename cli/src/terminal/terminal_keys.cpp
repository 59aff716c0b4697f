// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/terminal_keys.h"

#include <poll.h>
#include <unistd.h>

#include <quendavir/crypt.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include <quendavir/front/translate.h>

#include "command/exit_status.h"
#include "io/wait_readable.h"

namespace quendavir::cli {
namespace {

constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";
constexpr char kEscape = 0x1B;
// The longest key sequence taken as one key (ESC [ 1 5 ; 5 ~ is 7 bytes).
constexpr std::size_t kLongestKey = 8;

bool isControl(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

// Whether `bytes` could be one key's sequence, whole or begun: ESC alone,
// ESC and a character (Alt+key), or ESC [ / ESC O, parameter bytes and a
// final byte.
bool couldBeOneKey(std::string_view bytes) {
    if (bytes.empty() || bytes[0] != kEscape || bytes.size() > kLongestKey) return false;
    if (bytes.size() <= 2) return true;
    if (bytes[1] != '[' && bytes[1] != 'O') return false;
    for (std::size_t i = 2; i + 1 < bytes.size(); ++i)
        if (bytes[i] < 0x20 || bytes[i] > 0x3F) return false;
    return bytes.back() >= 0x20 && bytes.back() <= 0x7E;
}

// The length of the whole key sequence that `bytes` starts with (its ESC
// first), or 0 when it has not all come yet.
std::size_t keyLength(std::string_view bytes) {
    if (bytes.size() < 2) return 0;
    if (bytes[1] != '[' && bytes[1] != 'O') return 2;
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x40 && byte <= 0x7E) return i + 1;  // the final byte
        if (byte < 0x20 || byte > 0x3F) return i;        // broken off: what came so far
    }
    return 0;
}

TerminalEvent keyEvent(char byte) {
    using Kind = TerminalEvent::Kind;
    switch (byte) {
        case 0x03: return {Kind::Cancel};
        case 0x04: return {Kind::End};
        case '\r':
        case '\n': return {Kind::Enter, byte};
        case 0x08:
        case 0x7F: return {Kind::Erase};
        case 0x15: return {Kind::EraseLine};
        default:
            if (isControl(static_cast<unsigned char>(byte))) return {Kind::Refused};
            return {Kind::Data, byte};
    }
}

}  // namespace

TerminalKeys::TerminalKeys(int fd, std::size_t readSize, std::stop_token stop)
    : fd_(fd), readSize_(std::min(readSize, buffer_.size())), stop_(std::move(stop)) {}

TerminalKeys::~TerminalKeys() {
    ::explicit_bzero(buffer_.data(), buffer_.size());
    ::explicit_bzero(pending_.data(), pending_.size());
}

bool TerminalKeys::pasting() const noexcept {
    return inPaste_ || (burst_ && !marksSeen_);
}

void TerminalKeys::consume(std::size_t count) noexcept {
    std::memmove(pending_.data(), pending_.data() + count, pendingSize_ - count);
    pendingSize_ -= count;
    ::explicit_bzero(pending_.data() + pendingSize_, count);
}

bool TerminalKeys::emit(const TerminalEvent& event) {
    if (draining_) {
        // The rest of a paste the handler is done with goes unread by it.
        return event.kind == TerminalEvent::Kind::Idle || (event.kind == TerminalEvent::Kind::Data && event.pasted);
    }
    switch ((*handle_)(event)) {
        case AfterEvent::Go: return true;
        case AfterEvent::StopAfterPaste:
            if (pasting()) {
                draining_ = true;
                return true;
            }
            [[fallthrough]];
        case AfterEvent::Stop: return false;
    }
    return true;
}

// Tells what pending_ holds as far as it can be told now; `groupEnded`: a
// pause (or the end of the input) says that nothing more belongs with it.
bool TerminalKeys::resolve(bool groupEnded) {
    while (pendingSize_ > 0) {
        const std::string_view bytes(pending_.data(), pendingSize_);
        const std::string_view mark = inPaste_ ? kPasteEnd : kPasteStart;
        if (bytes.starts_with(mark)) {
            consume(mark.size());
            inPaste_ = !inPaste_;
            marksSeen_ = true;
            if (!inPaste_ && draining_) return false;
            continue;
        }
        if (mark.starts_with(bytes)) {
            // The rest of the mark may come with the next read. Inside a
            // paste the end mark always comes; outside, a prefix that a
            // pause cut off is held until the next read says what it was.
            if (!groupEnded || inPaste_) return true;
            if (marksSeen_ || !burst_) {
                held_ = true;
                return true;
            }
        }
        if (pasting()) {
            const char byte = bytes[0];
            consume(1);
            if (!emit({TerminalEvent::Kind::Data, byte, true})) return false;
            continue;
        }
        if (!marksSeen_) {
            // More than one byte together that is no key's sequence: a paste.
            if (pendingSize_ >= 2 && !couldBeOneKey(bytes)) {
                burst_ = true;
                continue;
            }
            // A byte alone, or a key's sequence, is a key only once a pause
            // shows that no more of a paste follows it.
            if (!groupEnded) return true;
        }
        if (bytes[0] == kEscape) {
            std::size_t length = keyLength(bytes);
            if (length == 0) {
                if (!groupEnded && pendingSize_ < kLongestKey) return true;
                length = pendingSize_;
            }
            consume(length);
            if (!emit({TerminalEvent::Kind::Refused})) return false;
            continue;
        }
        const char byte = bytes[0];
        consume(1);
        if (!emit(keyEvent(byte))) return false;
    }
    return true;
}

void TerminalKeys::read(const Handler& handle) {
    handle_ = &handle;
    draining_ = false;
    for (;;) {
        bool paused = false;
        if (groupOpen_) {
            if (stop_.stop_requested()) throw SearchCancelled();
            pollfd entry{fd_, POLLIN, 0};
            const int ready = ::poll(&entry, 1, kPasteGapMilliseconds);
            if (ready < 0 && errno != EINTR)
                throw Failure(ExitStatus::InputOutput,
                              front::Fill(front::Tr("cannot read the terminal: %1"), {std::strerror(errno)}));
            if (ready < 0) continue;  // looked at again, the stop request first
            paused = ready == 0;
        } else if (const int error = WaitReadable(fd_, stop_)) {
            if (error == EINTR) throw SearchCancelled();
            throw Failure(ExitStatus::InputOutput,
                          front::Fill(front::Tr("cannot read the terminal: %1"), {std::strerror(error)}));
        }
        if (paused) {
            groupOpen_ = false;
            if (!resolve(true)) return;
            burst_ = false;
            if (draining_) return;
            if (!emit({TerminalEvent::Kind::Idle})) return;
            continue;
        }
        const ssize_t got = ::read(fd_, buffer_.data(), readSize_);
        if (got < 0 && errno == EINTR) throw SearchCancelled();
        if (got < 0)
            throw Failure(ExitStatus::InputOutput,
                          front::Fill(front::Tr("cannot read the terminal: %1"), {std::strerror(errno)}));
        if (got == 0) {
            // The terminal went away: what is left is told as it stands.
            if (!resolve(true)) return;
            const bool pasted = pasting();
            while (pendingSize_ > 0) {
                const char byte = pending_[0];
                consume(1);
                if (pasted && !emit({TerminalEvent::Kind::Data, byte, true})) return;
            }
            if (draining_) return;
            TerminalEvent end{TerminalEvent::Kind::End};
            end.endOfInput = true;
            emit(end);
            return;
        }
        if (held_) {
            // A start mark cut off by a pause goes on with this read, or was
            // a key of its own (ESC, ESC [ 2 ...), refused as such.
            held_ = false;
            const std::size_t have = pendingSize_;
            for (std::size_t i = 0; i < static_cast<std::size_t>(got) && have + i < kPasteStart.size(); ++i) {
                if (buffer_[i] != kPasteStart[have + i]) {
                    consume(have);
                    if (!emit({TerminalEvent::Kind::Refused})) return;
                    break;
                }
            }
        }
        groupOpen_ = true;
        for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i) {
            if (pendingSize_ == pending_.size() && !resolve(true)) return;  // cannot happen: told at 9 bytes at most
            pending_[pendingSize_++] = buffer_[i];
            if (!resolve(false)) return;
        }
    }
}

}  // namespace quendavir::cli
