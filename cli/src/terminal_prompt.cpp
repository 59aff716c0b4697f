// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal_prompt.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <quendavir/crypt.h>

#include <cerrno>
#include <cstring>

#include "exit_status.h"
#include "input.h"
#include "wait_readable.h"

namespace quendavir::cli {
namespace {

class Terminal {
public:
    Terminal() : fd_(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        if (fd_ < 0)
            throw Failure(ExitStatus::InputOutput, std::string("cannot open the terminal to ask the password (") +
                                                       std::strerror(errno) +
                                                       "); use --password-file, --password-env or --password-fd");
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
            if (wrote < 0) throw Failure(ExitStatus::InputOutput, "cannot write to the terminal");
            done += static_cast<std::size_t>(wrote);
        }
    }

private:
    int fd_;
};

// Turns echo off for its lifetime; the settings it found come back on every
// way out of the scope.
class EchoOff {
public:
    explicit EchoOff(int fd) : fd_(fd) {
        if (::tcgetattr(fd_, &saved_) != 0)
            throw Failure(ExitStatus::InputOutput, "cannot read the terminal's settings");
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;  // the Enter key still moves to the next line
        // TCSAFLUSH: keys typed before the prompt showed are not the password.
        if (::tcsetattr(fd_, TCSAFLUSH, &quiet) != 0)
            throw Failure(ExitStatus::InputOutput, "cannot turn off the terminal's echo");
    }
    ~EchoOff() {
        // Retried: a second Ctrl+C must not leave the terminal silent.
        // TCSANOW: what was typed after the Enter key (say, the repeated
        // password) stays for the next read.
        while (::tcsetattr(fd_, TCSANOW, &saved_) != 0 && errno == EINTR) {
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int fd_;
    termios saved_{};
};

}  // namespace

std::string PromptOnTerminal(const std::string& prompt, const std::stop_token& stop) {
    Terminal terminal;
    std::string line;
    line.reserve(kMaxLineBytes);  // never grown: a grown string leaves its old bytes behind
    {
        // Echo goes off before the prompt shows, so no key typed after it is echoed or dropped.
        EchoOff echoOff(terminal.fd());
        terminal.write(prompt);
        for (char byte;;) {
            const int waited = WaitReadable(terminal.fd(), stop);
            if (waited == EINTR) throw SearchCancelled();
            if (waited != 0) throw Failure(ExitStatus::InputOutput, "cannot read the password from the terminal");
            const ssize_t got = ::read(terminal.fd(), &byte, 1);
            if (got < 0 && errno == EINTR) throw SearchCancelled();
            if (got < 0) throw Failure(ExitStatus::InputOutput, "cannot read the password from the terminal");
            if (got == 0 || byte == '\n') break;
            if (line.size() == kMaxLineBytes) {
                WipeSecret(line);
                throw Failure(ExitStatus::CannotConvert,
                              "the typed password is longer than " + std::to_string(kMaxLineBytes) + " bytes");
            }
            line += byte;
        }
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::string ReadFirstLineWithoutEcho(int fd, const std::string& what, const std::stop_token& stop) {
    const EchoOff echoOff(fd);
    return ReadFirstLine(fd, what, stop);
}

}  // namespace quendavir::cli
