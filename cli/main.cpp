// SPDX-License-Identifier: GPL-3.0-or-later
// quendavir-cli: wires the process's streams, environment, terminal and
// signals to the tool's run entry.
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <system_error>

#include <quendavir/crypt.h>
#include <quendavir/front/translate.h>
#include "command/exit_status.h"
#include "command/language.h"
#include "command/message_line.h"
#include "command/progress_line.h"
#include "command/run.h"
#include "io/caller_descriptors.h"
#include "io/descriptor_streambuf_in.h"
#include "io/descriptor_streambuf_out.h"
#include "terminal/cancel_on_signal.h"
#include "terminal/terminal_prompt.h"
#include "terminal/terminal_text.h"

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

// Threads take their stack size from the stack limit (ulimit -s) unless told:
// a tight limit would leave the search's threads too little, a large one
// reserves more memory than they use (which counts against ulimit -v).
void useOwnThreadStackSize() noexcept {
    constexpr std::size_t kThreadStack = 1024 * 1024;
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) return;
    if (::pthread_attr_setstacksize(&attributes, kThreadStack) == 0) ::pthread_setattr_default_np(&attributes);
    ::pthread_attr_destroy(&attributes);
}

int runTool(int argc, char** argv) {
    using namespace quendavir::cli;
    const CallerDescriptors callerDescriptors = CallerDescriptors::Snapshot();
    useOwnThreadStackSize();
    quendavir::ProtectProcessMemory();
    const bool inOpen = holdStandardDescriptor(STDIN_FILENO);
    const bool outOpen = holdStandardDescriptor(STDOUT_FILENO);
    holdStandardDescriptor(STDERR_FILENO);
    // A reader that goes away turns into a write error (exit status 3), not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    // A write past the file-size limit (ulimit -f) fails with EFBIG, told as
    // any write error is (exit status 3, OUT untouched), instead of killing
    // the tool without a word.
    std::signal(SIGXFSZ, SIG_IGN);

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
    io.errColumns = [] { return TerminalColumns(STDERR_FILENO, std::getenv("COLUMNS")); };
    io.environment = [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    io.askPassword = [stop = cancel.token()](const std::string& prompt) { return PromptOnTerminal(prompt, stop); };
    io.stop = cancel.token();
    if (inOpen && io.inIsTerminal)
        io.readTerminalText = [stop = cancel.token()](const std::string& prompt) {
            return ReadTextFromTerminal(
                STDIN_FILENO, [&prompt] { std::cerr << prompt << std::flush; }, stop);
        };
    io.callerDescriptor = [&callerDescriptors](int fd) { return callerDescriptors.contains(fd); };

    const std::vector<std::string> args(argv + 1, argv + argc);
    int status = run(args, io);
    // A signal that broke off a read or write ends the run as cancelled, whatever
    // error that read or write reported before the watcher could request the stop.
    if (status != 0 && cancel.signalled()) status = static_cast<int>(ExitStatus::Cancelled);
    return status;
}

// The search keeps its kernels' state on the stack (some 20 KiB) below the
// calls that lead to it, and the environment and arguments lie there too:
// under a tighter stack limit (ulimit -s) the tool would die of a stack
// overflow without a word. It ran in 52 KiB; the floor leaves room above that.
constexpr rlim_t kLeastStack = 64 * 1024;

bool stackLimitTooSmall() noexcept {
    rlimit limit{};
    if (::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= kLeastStack)
        return false;
    try {
        const std::string what =
            quendavir::front::Fill(quendavir::front::Tr("the stack limit (ulimit -s) of %1 KiB is below the %2 KiB "
                                                        "the tool needs"),
                                   {std::to_string(limit.rlim_cur / 1024), std::to_string(kLeastStack / 1024)});
        quendavir::cli::WriteStartFailure(what.c_str(), "");
    } catch (const std::exception&) {
        quendavir::cli::WriteStartFailure("the stack limit (ulimit -s) is too small", "");
    }
    return true;
}

// Tells a start failure whose reason (or, with no `what`, whose whole
// message) is English, in the user's language where that can still be had:
// memory may have run out, and then it is told in English.
void tellStartFailure(const char* what, const char* english) noexcept {
    try {
        const std::string said = quendavir::front::Tr(english);
        quendavir::cli::WriteStartFailure(what ? what : said.c_str(), what ? said.c_str() : "");
    } catch (...) {
        quendavir::cli::WriteStartFailure(what ? what : english, what ? english : "");
    }
}

}  // namespace

// What the run entry could not turn into a result itself (the signal watcher
// that could not start, memory that ran out before the run) is told in one
// line, never as an abort.
int main(int argc, char** argv) {
    const int failed = static_cast<int>(quendavir::cli::ExitStatus::InputOutput);
    // First, so that every word the tool says is in the user's language; one
    // that cannot be set up (memory ran out) leaves the words English.
    try {
        quendavir::cli::UseUsersLanguage(QUENDAVIR_LOCALEDIR);
    } catch (const std::exception&) {
    }
    if (stackLimitTooSmall()) return failed;
    try {
        return runTool(argc, argv);
    } catch (const std::system_error& e) {
        // EAGAIN from a thread: the limit of processes (ulimit -u) or of
        // memory (ulimit -v) is reached; EMFILE names itself.
        const bool threads = e.code().value() == EAGAIN;
        if (threads)
            tellStartFailure(e.what(), N_("too many processes or too little memory for a thread"));
        else
            quendavir::cli::WriteStartFailure(e.what(), "");
    } catch (const std::bad_alloc&) {
        tellStartFailure(nullptr, N_("out of memory"));
    } catch (const std::exception& e) {
        quendavir::cli::WriteStartFailure(e.what(), "");
    }
    return failed;
}
