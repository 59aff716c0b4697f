// quendavir-cli: wires the process's streams, environment, terminal and
// signals to the tool's run entry.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>

#include "cancel_on_signal.h"
#include "descriptor_input.h"
#include "exit_status.h"
#include "run.h"
#include "terminal_prompt.h"

int main(int argc, char** argv) {
    using namespace quendavir::cli;
    // A reader that goes away turns into a write error (exit status 3), not a silent death.
    std::signal(SIGPIPE, SIG_IGN);

    CancelOnSignal cancel;
    DescriptorInputBuffer stdinBuffer(STDIN_FILENO, cancel.token());
    std::istream in(&stdinBuffer);
    Io io{.in = in, .out = std::cout, .err = std::cerr};
    io.inIsTerminal = ::isatty(STDIN_FILENO) == 1;
    io.outIsTerminal = ::isatty(STDOUT_FILENO) == 1;
    io.errIsTerminal = ::isatty(STDERR_FILENO) == 1;
    io.environment = [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    io.askPassword = [stop = cancel.token()](const std::string& prompt) { return PromptOnTerminal(prompt, stop); };
    io.stop = cancel.token();

    const std::vector<std::string> args(argv + 1, argv + argc);
    int status = run(args, io);
    // A signal that broke off a read or write ends the run as cancelled, whatever
    // error that read or write reported before the watcher could request the stop.
    if (status != 0 && cancel.signalled()) status = static_cast<int>(ExitStatus::Cancelled);
    return status;
}
