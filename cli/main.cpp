// SPDX-License-Identifier: GPL-3.0-or-later
// quendavir-cli: wires the process's streams, environment, terminal and
// signals to the tool's run entry.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iostream>

#include <quendavir/crypt.h>
#include "caller_descriptors.h"
#include "cancel_on_signal.h"
#include "descriptor_input.h"
#include "descriptor_output.h"
#include "exit_status.h"
#include "run.h"
#include "terminal_prompt.h"
#include "terminal_text.h"

namespace {

// A standard stream that the caller closed is held by /dev/null, so that no
// file or pipe the tool opens later takes its number and is read or written
// in its place. Returns whether it was open.
bool holdStandardDescriptor(int fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) return true;
    const int held = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (held != fd && held >= 0) ::close(held);  // cannot happen: open takes the lowest free number
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quendavir::cli;
    const CallerDescriptors callerDescriptors = CallerDescriptors::Snapshot();
    quendavir::ProtectProcessMemory();
    const bool inOpen = holdStandardDescriptor(STDIN_FILENO);
    const bool outOpen = holdStandardDescriptor(STDOUT_FILENO);
    holdStandardDescriptor(STDERR_FILENO);
    // A reader that goes away turns into a write error (exit status 3), not a silent death.
    std::signal(SIGPIPE, SIG_IGN);

    CancelOnSignal cancel;
    DescriptorInputBuffer stdinBuffer(inOpen ? STDIN_FILENO : -1, cancel.token());
    std::istream in(&stdinBuffer);
    // Reading or writing a closed stream fails as it would have (EBADF), never silently.
    DescriptorOutputBuffer stdoutBuffer(outOpen ? STDOUT_FILENO : -1, cancel.token());
    std::ostream out(&stdoutBuffer);
    Io io{.in = in, .out = out, .err = std::cerr};
    io.inIsTerminal = ::isatty(STDIN_FILENO) == 1;
    io.outIsTerminal = ::isatty(STDOUT_FILENO) == 1;
    io.errIsTerminal = ::isatty(STDERR_FILENO) == 1;
    io.environment = [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    io.askPassword = [stop = cancel.token()](const std::string& prompt) { return PromptOnTerminal(prompt, stop); };
    io.stop = cancel.token();
    if (inOpen && io.inIsTerminal)
        io.readTerminalText = [stop = cancel.token()](const std::string& prompt) {
            return ReadTextFromTerminal(STDIN_FILENO, [&prompt] { std::cerr << prompt << std::flush; }, stop);
        };
    io.callerDescriptor = [&callerDescriptors](int fd) { return callerDescriptors.contains(fd); };

    const std::vector<std::string> args(argv + 1, argv + argc);
    int status = run(args, io);
    // A signal that broke off a read or write ends the run as cancelled, whatever
    // error that read or write reported before the watcher could request the stop.
    if (status != 0 && cancel.signalled()) status = static_cast<int>(ExitStatus::Cancelled);
    return status;
}
