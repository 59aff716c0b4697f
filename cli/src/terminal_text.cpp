// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal_text.h"

#include <unistd.h>

#include <quendavir/crypt.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "exit_status.h"
#include "input.h"
#include "raw_terminal.h"
#include "wait_readable.h"

namespace quendavir::cli {
namespace {

constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";
constexpr char kCtrlC = 0x03;
constexpr char kCtrlD = 0x04;
constexpr char kBackspace = 0x08;
constexpr char kDelete = 0x7F;
constexpr char kEscape = 0x1B;

bool isControl(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

// A key sequence as a terminal sends one for a single key: ESC alone, ESC and
// a character (Alt+key), or ESC [ / ESC O, parameters and a final byte.
bool isKeySequence(std::string_view bytes) {
    if (bytes.empty() || bytes[0] != kEscape || bytes.size() > 8) return false;
    if (bytes.size() <= 2) return true;
    if (bytes[1] != '[' && bytes[1] != 'O') return false;
    for (std::size_t i = 2; i + 1 < bytes.size(); ++i)
        if (bytes[i] < 0x20 || bytes[i] > 0x3F) return false;
    return bytes.back() >= 0x40 && bytes.back() <= 0x7E;
}

// The length of the key's sequence that `bytes` starts with (after its ESC):
// ESC [ parameters final, ESC O final, or ESC and one character (Alt+key).
std::size_t keySequenceLength(std::string_view bytes) {
    if (bytes.size() < 2) return bytes.size();
    if (bytes[1] != '[' && bytes[1] != 'O') return 2;
    std::size_t end = 2;
    while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x3F) ++end;
    return std::min(end + 1, bytes.size());  // with the final byte
}

class TextCollector {
public:
    explicit TextCollector(int fd) : fd_(fd) {}

    // One byte of data; CR, LF and CR LF become LF.
    void data(char byte) {
        if (byte == '\n' && lastWasCr_) {
            lastWasCr_ = false;
            return;
        }
        lastWasCr_ = byte == '\r';
        if (byte == '\r') byte = '\n';
        if (text_.size() == kMaxInputBytes)
            throw Failure(ExitStatus::CannotConvert, "the text is larger than " +
                                                         std::to_string(kMaxInputBytes / 1024 / 1024) +
                                                         " MiB, the most the tool takes");
        text_ += byte;
        echoByte(static_cast<unsigned char>(byte));
    }

    // Erases the line's last character (all its UTF-8 bytes).
    void erase() {
        lastWasCr_ = false;
        if (text_.empty() || text_.back() == '\n') return;
        std::size_t start = text_.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(text_[start]) & 0xC0) == 0x80) --start;
        const bool control = isControl(static_cast<unsigned char>(text_[start]));
        text_.resize(start);
        echo(control ? "\b\b  \b\b" : "\b \b");
    }

    void flushEcho() {
        if (echo_.empty()) return;
        // The echo is a courtesy: a terminal that cannot be written still gives its text.
        WriteToTerminal(fd_, echo_.data(), echo_.size());
        echo_.clear();
    }

    std::string take() {
        echo("\r\n");
        flushEcho();
        return std::move(text_);
    }

private:
    void echo(std::string_view text) { echo_ += text; }

    // Control characters in caret form; a C1 control (U+0080 to U+009F, as
    // UTF-8 C2 80 to C2 9F) as '?', since terminals act on those too.
    void echoByte(unsigned char byte) {
        if (heldC2_) {
            heldC2_ = false;
            if (byte >= 0x80 && byte <= 0x9F) {
                echo("?");
                return;
            }
            echo("\xC2");
        }
        if (byte == '\n') {
            echo("\r\n");
        } else if (isControl(byte)) {
            const char caret[] = {'^', static_cast<char>(byte ^ 0x40)};
            echo(std::string_view(caret, 2));
        } else if (byte == 0xC2) {
            heldC2_ = true;
        } else {
            echo(std::string_view(reinterpret_cast<const char*>(&byte), 1));
        }
    }

    int fd_;
    std::string text_;
    std::string echo_;
    bool lastWasCr_ = false;
    bool heldC2_ = false;
};

}  // namespace

std::string ReadTextFromTerminal(int fd, const std::function<void()>& announce, const std::stop_token& stop) {
    const RawTerminal raw(fd);
    announce();
    TextCollector text(fd);
    bool inPaste = false;
    bool marksSeen = false;
    std::string carried;  // the start of a paste's end mark split over two reads
    char buffer[4096];
    for (;;) {
        if (const int error = WaitReadable(fd, stop)) {
            if (error == EINTR) throw SearchCancelled();
            throw Failure(ExitStatus::InputOutput, std::string("cannot read the terminal: ") + std::strerror(error));
        }
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) throw SearchCancelled();
        if (got < 0)
            throw Failure(ExitStatus::InputOutput, std::string("cannot read the terminal: ") + std::strerror(errno));
        if (got == 0) return text.take();  // the terminal went away
        std::string bytes = carried + std::string(buffer, static_cast<std::size_t>(got));
        carried.clear();
        // Outside a marked paste, several bytes at once that are not one key's
        // sequence are a paste from a terminal that does not mark pastes. Once
        // the terminal has marked a paste, only marks make pastes, so that a
        // key typed just after one is still a key.
        marksSeen = marksSeen || bytes.find(kPasteStart) != std::string::npos;
        const bool burst = !marksSeen && bytes.size() > 1 && !isKeySequence(bytes);
        std::string_view rest(bytes);
        while (!rest.empty()) {
            const std::string_view mark = inPaste ? kPasteEnd : kPasteStart;
            if (rest.starts_with(mark)) {
                inPaste = !inPaste;
                rest.remove_prefix(mark.size());
                continue;
            }
            if (rest.size() < mark.size() && mark.starts_with(rest) && inPaste) {
                carried = rest;  // the rest of the end mark comes with the next read
                break;
            }
            const char byte = rest.front();
            rest.remove_prefix(1);
            if (inPaste || burst) {
                text.data(byte);
                continue;
            }
            switch (byte) {
                case kCtrlC: throw SearchCancelled();
                case kCtrlD: return text.take();
                case '\r':
                case '\n': text.data(byte); break;
                case kBackspace:
                case kDelete: text.erase(); break;
                default:
                    if (byte == kEscape)  // a key's sequence (an arrow, a function key), ignored whole
                        rest.remove_prefix(keySequenceLength(std::string_view(rest.data() - 1, rest.size() + 1)) - 1);
                    else if (!isControl(static_cast<unsigned char>(byte)))
                        text.data(byte);
            }
        }
        text.flushEcho();
    }
}

}  // namespace quendavir::cli
