// SPDX-License-Identifier: GPL-3.0-or-later
// The built quendavir-cli as a process: pipes, exit statuses, signals and the
// terminal prompt, which the in-process tests cannot reach.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "child_process.h"
#include "cli_harness.h"

extern char** environ;

namespace quendavir::cli::testing {
namespace {

class BinaryTest : public CliTest {
protected:
    // Eight characters or more: a shorter one adds a warning to standard error.
    quendavir::testing::ScopedEnv password{"QUENDAVIR_TEST_PW", "secret words"};
};

TEST_F(BinaryTest, EncodesAndDecodesThroughPipes) {
    const Outcome encoding = Child({"encode", "--password-env", "QUENDAVIR_TEST_PW"}).finish("hello\nworld");
    EXPECT_EQ(encoding.status, 0) << encoding.err;
    EXPECT_EQ(encoding.out, Convert("encode", "secret words", "hello\nworld").out);
    EXPECT_EQ(encoding.err, "");

    const Outcome decoding = Child({"decode", "--password-env", "QUENDAVIR_TEST_PW"}).finish(encoding.out);
    EXPECT_EQ(decoding.status, 0) << decoding.err;
    EXPECT_EQ(decoding.out, "hello\nworld\n");  // as a text file: a line break after the last line
}

TEST_F(BinaryTest, ExitStatuses) {
    const struct {
        std::vector<std::string> args;
        std::string input;
        int status;
    } cases[] = {
        {{"--version"}, "", 0},
        {{"decode", "--password-env", "QUENDAVIR_TEST_PW"}, "short", 1},
        {{"encode", "--codepage", "65001"}, "", 2},
        {{"encode", "--password-env", "QUENDAVIR_TEST_PW", Path("missing").string()}, "", 3},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Child(c.args).finish(c.input);
        EXPECT_EQ(outcome.status, c.status) << c.args[0] << ": " << outcome.err;
    }
}

// The tool's own descriptors (its signal pipe takes the lowest free numbers,
// /dev/null holds a closed standard input) are not the caller's: naming one
// is a bad descriptor at once, never a read from the tool itself.
TEST_F(BinaryTest, PasswordFdTheCallerDidNotOpenIsABadDescriptor) {
    WriteFile(Path("in.txt"), "text");
    for (const int fd : {3, 4}) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags != -1 && !(flags & FD_CLOEXEC)) continue;  // this test process would hand it down
        const Outcome outcome = Child({"encode", "--password-fd", std::to_string(fd), Path("in.txt").string()})
                                    .finish("", std::chrono::seconds(10));
        EXPECT_EQ(outcome.status, 3) << fd << ": " << outcome.err;
        EXPECT_EQ(outcome.err, "quendavir-cli: cannot read the password from file descriptor " + std::to_string(fd) +
                                   ": Bad file descriptor\n");
    }
    const Outcome closedInput =
        Child({"encode", "--password-fd", "0", Path("in.txt").string()}, -1, Child::kClosedInput).finish();
    EXPECT_EQ(closedInput.status, 3) << closedInput.err;
    EXPECT_NE(closedInput.err.find("file descriptor 0: Bad file descriptor"), std::string::npos) << closedInput.err;

    // A descriptor the caller did open is read, and an empty password from it refused.
    const int empty = ::open("/dev/null", O_RDONLY);  // no O_CLOEXEC: the child inherits it
    ASSERT_GE(empty, 0);
    const Outcome fromNull = Child({"encode", "--password-fd", std::to_string(empty), Path("in.txt").string()}).finish();
    ::close(empty);
    EXPECT_EQ(fromNull.status, 1) << fromNull.err;
    EXPECT_NE(fromNull.err.find("the password from file descriptor " + std::to_string(empty) + " is empty"),
              std::string::npos)
        << fromNull.err;
}

TEST_F(BinaryTest, PromptsOnTheTerminalWithoutEchoAndRestoresItOnCtrlC) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(slave, &before), 0);
    ASSERT_TRUE(before.c_lflag & ECHO);
    WriteFile(Path("in.txt"), "typed elsewhere");

    auto readUntil = [master](const std::string& wanted) {
        std::string seen;
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (seen.find(wanted) == std::string::npos && Clock::now() < deadline) {
            pollfd fd{master, POLLIN, 0};
            if (::poll(&fd, 1, 100) > 0) {
                char buffer[256];
                const ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n <= 0) break;
                seen.append(buffer, static_cast<std::size_t>(n));
            }
        }
        return seen;
    };
    auto type = [master](const std::string& keys) {
        ASSERT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    };

    {
        Child child({"encode", Path("in.txt").string(), "-o", Path("out").string()}, slave);
        readUntil("Password: ");
        termios during{};
        ASSERT_EQ(::tcgetattr(slave, &during), 0);
        EXPECT_FALSE(during.c_lflag & ECHO);
        type("secret\n");
        const std::string between = readUntil("Repeat the password: ");
        type("secret\n");
        const Outcome outcome = child.finish("", std::chrono::seconds(20));
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(between.find("secret"), std::string::npos) << "the password was echoed";
        EXPECT_EQ(ReadFile(Path("out")), Convert("encode", "secret", "typed elsewhere").out);
    }
    {
        Child child({"decode", Path("out").string()}, slave);
        readUntil("Password: ");
        type("half");
        // Typed by hand, a pause before the key: bytes that arrive together
        // with what came just before are a paste, and a paste is data.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        type(std::string(1, static_cast<char>(before.c_cc[VINTR])));
        const Outcome outcome = child.finish("", std::chrono::seconds(20));
        EXPECT_EQ(outcome.status, 130) << outcome.err;
        EXPECT_EQ(outcome.out, "");
    }
    termios after{};
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    EXPECT_TRUE(after.c_lflag & ECHO) << "echo stayed off after Ctrl+C";
    ::close(master);
    ::close(slave);
}

// --password-fd 0 typed by hand on a terminal: no echo while it is read.
TEST_F(BinaryTest, PasswordFdOnATerminalIsReadWithoutEcho) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    WriteFile(Path("in.txt"), "text");
    Child child({"encode", "--password-fd", "0", Path("in.txt").string(), "-o", Path("out").string()}, -1, slave);
    termios during{};
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (::tcgetattr(slave, &during) == 0 && (during.c_lflag & ECHO) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(during.c_lflag & ECHO) << "echo stayed on while the password was read";
    const std::string keys = "typed-secret\n";
    ASSERT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    const Outcome outcome = child.finish("", std::chrono::seconds(20));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    std::string shown;
    char buffer[256];
    for (pollfd fd{master, POLLIN, 0}; ::poll(&fd, 1, 100) > 0;) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        shown.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(shown.find("typed-secret"), std::string::npos) << "the password was echoed: " << shown;
    termios after{};
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    EXPECT_TRUE(after.c_lflag & ECHO) << "echo stayed off";
    EXPECT_EQ(ReadFile(Path("out")), Convert("encode", "typed-secret", "text").out);
    ::close(master);
    ::close(slave);
}

}  // namespace
}  // namespace quendavir::cli::testing
