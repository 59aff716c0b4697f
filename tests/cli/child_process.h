// SPDX-License-Identifier: GPL-3.0-or-later
// The built quendavir-cli as a child process with pipes on its standard streams.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cli_harness.h"

extern char** environ;

namespace quendavir::cli::testing {

using Clock = std::chrono::steady_clock;

// The tool started with pipes on its standard streams (or, with a terminal,
// the terminal's slave side as its controlling terminal), killed if a test
// leaves it running. `stdinFd` replaces the input pipe: -2 starts the tool
// with standard input closed, a descriptor >= 0 becomes its standard input.
// Waits until the tool `pid` runs its counter search (its worker threads
// have started: the tool has a main thread and a signal watcher besides),
// then a little longer. False when it does not come to that in time.
inline bool WaitForSearch(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("Threads:", 0) == 0 && std::stoi(line.substr(8)) > 2) {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Waits, without reaping it, until the process `pid` has ended (a zombie).
inline bool WaitForExit(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(10)) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

class Child {
public:
    static constexpr int kClosedInput = -2;

    explicit Child(const std::vector<std::string>& args, int terminal = -1, int stdinFd = -1) {
        int in[2], out[2], err[2];
        if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC))
            throw std::runtime_error("pipe2 failed");
        std::vector<std::string> argv{QUENDAVIR_CLI_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> pointers;
        for (auto& arg : argv) pointers.push_back(arg.data());
        pointers.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            if (terminal >= 0) {
                ::setsid();
                ::ioctl(terminal, TIOCSCTTY, 0);
            }
            if (stdinFd == kClosedInput)
                ::close(0);
            else
                ::dup2(stdinFd >= 0 ? stdinFd : in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            ::execve(pointers[0], pointers.data(), environ);
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        in_ = in[1];
        out_ = out[0];
        err_ = err[0];
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (int fd : {in_, out_, err_})
            if (fd >= 0) ::close(fd);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }

    // Writes the whole input while collecting both outputs, then waits for the exit.
    Outcome finish(const std::string& input = "", std::chrono::seconds limit = std::chrono::seconds(60)) {
        std::string out, err;
        std::size_t written = 0;
        if (input.empty()) closeInput();
        const auto deadline = Clock::now() + limit;
        while ((out_ >= 0 || err_ >= 0) && Clock::now() < deadline) {
            pollfd fds[3] = {{in_, POLLOUT, 0}, {out_, POLLIN, 0}, {err_, POLLIN, 0}};
            if (::poll(fds, 3, 100) < 0) break;
            if (in_ >= 0 && (fds[0].revents & (POLLOUT | POLLERR))) {
                const ssize_t n = ::write(in_, input.data() + written, input.size() - written);
                if (n > 0) written += static_cast<std::size_t>(n);
                if (n < 0 || written == input.size()) closeInput();
            }
            drain(out_, fds[1].revents, out);
            drain(err_, fds[2].revents, err);
        }
        return {waitForExit(deadline), out, err};
    }

    // The exit status, or 128 + the signal that ended it; -1 when it did not end in time.
    int waitForExit(Clock::time_point deadline) {
        int status = 0;
        while (Clock::now() < deadline) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    void closeInput() {
        if (in_ >= 0) ::close(in_);
        in_ = -1;
    }

private:
    static void drain(int& fd, short revents, std::string& into) {
        if (fd < 0 || !(revents & (POLLIN | POLLHUP | POLLERR))) return;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
        } else {
            ::close(fd);
            fd = -1;
        }
    }

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
};

}  // namespace quendavir::cli::testing
