// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/terminal_prompt.h"

#include <fcntl.h>
#include <unistd.h>

#include <quendavir/crypt.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include <quendavir/front/translate.h>

#include "command/exit_status.h"
#include "io/read_input.h"
#include "terminal/raw_terminal.h"
#include "terminal/terminal_keys.h"

namespace quendavir::cli {
namespace {

constexpr char kBell[] = "\a";
constexpr char kNewLine[] = "\r\n";

class Terminal {
public:
    Terminal() : fd_(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        if (fd_ < 0)
            throw Failure(ExitStatus::InputOutput,
                          front::Fill(front::Tr("cannot open the terminal to ask the password (%1); use "
                                                "--password-file, --password-env or --password-fd"),
                                      {std::strerror(errno)}));
    }
    ~Terminal() { ::close(fd_); }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    int fd() const { return fd_; }

    void write(const std::string& text) const {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t wrote = ::write(fd_, text.data() + done, text.size() - done);
            if (wrote < 0 && errno == EINTR) throw SearchCancelled();
            if (wrote < 0) throw Failure(ExitStatus::InputOutput, front::Tr("cannot write to the terminal"));
            done += static_cast<std::size_t>(wrote);
        }
    }

private:
    int fd_;
};

// Takes the line's last character off, all its UTF-8 bytes, wiped.
void eraseCharacter(std::string& line) noexcept {
    if (line.empty()) return;
    std::size_t start = line.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(line[start]) & 0xC0) == 0x80) --start;
    ::explicit_bzero(line.data() + start, line.size() - start);
    line.resize(start);
}

// One line read raw from the terminal on `fd`, with nothing echoed.
// `announce` runs once the terminal is raw: keys typed before it are dropped
// (they were not meant as the password), none typed after it is lost.
std::string readLine(int fd, const std::function<void()>& announce, const std::string& tooLong,
                     const std::stop_token& stop) {
    std::string line;
    line.reserve(kMaxLineBytes);  // never grown: a grown string leaves its old bytes behind
    try {
        const RawTerminal raw(fd, RawTerminal::TypeAhead::Drop);
        announce();
        // One byte per read: nothing past the line is taken from the terminal.
        TerminalKeys keys(fd, 1, stop);
        using Kind = TerminalEvent::Kind;
        keys.read([&](const TerminalEvent& event) {
            switch (event.kind) {
                case Kind::Data:
                    if (event.pasted && (event.byte == '\r' || event.byte == '\n')) return AfterEvent::StopAfterPaste;
                    if (line.size() == kMaxLineBytes) throw Failure(ExitStatus::CannotConvert, tooLong);
                    line += event.byte;
                    break;
                case Kind::Enter: return AfterEvent::Stop;
                case Kind::Erase: eraseCharacter(line); break;
                case Kind::EraseLine: WipeSecret(line); break;
                case Kind::End:
                    if (event.endOfInput || line.empty()) return AfterEvent::Stop;
                    WriteToTerminal(fd, kBell, sizeof kBell - 1);  // as a shell does: Ctrl+D ends an empty line only
                    break;
                case Kind::Cancel: throw SearchCancelled();
                case Kind::Refused: WriteToTerminal(fd, kBell, sizeof kBell - 1); break;
                case Kind::Idle: break;
            }
            return AfterEvent::Go;
        });
    } catch (...) {
        WipeSecret(line);
        WriteToTerminal(fd, kNewLine, sizeof kNewLine - 1);
        throw;
    }
    // Enter echoes nothing raw: the next output starts on a line of its own.
    WriteToTerminal(fd, kNewLine, sizeof kNewLine - 1);
    return line;
}

}  // namespace

std::string PromptOnTerminal(const std::string& prompt, const std::stop_token& stop) {
    Terminal terminal;
    return readLine(
        terminal.fd(), [&] { terminal.write(prompt); },
        front::Fill(front::Tr("the typed password is longer than %1 bytes"), {std::to_string(kMaxLineBytes)}), stop);
}

std::string ReadFirstLineWithoutEcho(int fd, const std::string& what, const std::stop_token& stop) {
    return readLine(
        fd, [] {},
        front::Fill(front::Tr("the first line of %1 is longer than %2 bytes"), {what, std::to_string(kMaxLineBytes)}),
        stop);
}

}  // namespace quendavir::cli
