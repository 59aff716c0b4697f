// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/terminal_text.h"

#include <unistd.h>

#include <quendavir/crypt.h>

#include <string_view>

#include <quendavir/front/translate.h>

#include "command/exit_status.h"
#include "io/read_input.h"
#include "terminal/raw_terminal.h"
#include "terminal/terminal_keys.h"

namespace quendavir::cli {
namespace {

bool isControl(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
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
            throw Failure(ExitStatus::CannotConvert,
                          front::Fill(front::Tr("the text is larger than %1 MiB, the most the tool takes"),
                                      {std::to_string(kMaxInputBytes / 1024 / 1024)}));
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
    // Shown at each pause in the input (so that what is seen is what the
    // tool took), and on the way in a long paste, to keep the buffer small.
    void echo(std::string_view text) {
        echo_ += text;
        if (echo_.size() >= kEchoChunk) flushEcho();
    }

    static constexpr std::size_t kEchoChunk = 4096;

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
    TerminalKeys keys(fd, 4096, stop);
    using Kind = TerminalEvent::Kind;
    keys.read([&text](const TerminalEvent& event) {
        switch (event.kind) {
            case Kind::Data:
            case Kind::Enter: text.data(event.byte); break;
            case Kind::Erase: text.erase(); break;
            case Kind::Idle: text.flushEcho(); break;
            case Kind::Cancel: throw SearchCancelled();
            case Kind::End: return AfterEvent::Stop;
            case Kind::EraseLine:
            case Kind::Refused: break;  // ignored: the text is data, no key but these edits it
        }
        return AfterEvent::Go;
    });
    return text.take();
}

}  // namespace quendavir::cli
