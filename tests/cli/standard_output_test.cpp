// SPDX-License-Identifier: GPL-3.0-or-later
// Standard output as the tool's own stream buffer sees it: a closed stream, a
// full device, a reader gone away, a pipe nobody reads.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <sstream>
#include <thread>

#include "cli_harness.h"
#include "io/descriptor_streambuf_out.h"

namespace quendavir::cli::testing {
namespace {

class StandardOutputTest : public CliTest {
protected:
    // Runs the tool with standard output on descriptor `fd` (-1: closed).
    Outcome RunTo(int fd, const std::vector<std::string>& args, const std::string& input = "") {
        std::istringstream in(input);
        std::ostringstream err;
        DescriptorOutputBuffer buffer(fd, stop);
        std::ostream out(&buffer);
        Io io{.in = in, .out = out, .err = err};
        io.environment = [](const std::string&) { return std::optional<std::string>("long enough password"); };
        io.stop = stop;
        io.threads = 2;
        const int status = run(args, io);
        return {status, "", err.str()};
    }
};

TEST_F(StandardOutputTest, WriteErrorsCarryTheSystemsReason) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    ::sigaction(SIGPIPE, &ignore, &previous);  // as the tool's main does
    int brokenPipe[2];
    ASSERT_EQ(::pipe2(brokenPipe, O_CLOEXEC), 0);
    ::close(brokenPipe[0]);
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    const struct {
        int fd;
        std::vector<std::string> args;
        std::string reason;
    } cases[] = {
        {-1, {"--help"}, "Bad file descriptor"},
        {-1, {"--version"}, "Bad file descriptor"},
        {full, {"--help"}, "No space left on device"},
        {full, {"encode", "--password-env", "PW"}, "No space left on device"},
        {brokenPipe[1], {"encode", "--password-env", "PW"}, "Broken pipe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.reason);
        const Outcome outcome = RunTo(c.fd, c.args, "text");
        EXPECT_EQ(outcome.status, 3);
        EXPECT_EQ(outcome.err, "quendavir-cli: cannot write to standard output: " + c.reason + "\n");
    }
    ::close(full);
    ::close(brokenPipe[1]);
    ::sigaction(SIGPIPE, &previous, nullptr);
}

// A pipe nobody reads fills up; a stop request still ends the run at once.
TEST_F(StandardOutputTest, StopRequestEndsAWriteBlockedOnAFullPipe) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const std::string encoded = Convert("encode", "pw", "text").out;
    std::stop_source source;
    stop = source.get_token();
    std::jthread stopper([&source] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        source.request_stop();
    });
    // About a megabyte to decode: far more than a pipe holds.
    std::string input = encoded.substr(0, encoded.size() - 1);
    input += std::string(1 << 20, 'a');
    const Outcome outcome = RunTo(fds[1], {"decode", "--password-env", "PW"}, input);
    EXPECT_EQ(outcome.status, 130);
    EXPECT_NE(outcome.err.find("quendavir-cli: cancelled\n"), std::string::npos) << outcome.err;
    ::close(fds[0]);
    ::close(fds[1]);
}

}  // namespace
}  // namespace quendavir::cli::testing
