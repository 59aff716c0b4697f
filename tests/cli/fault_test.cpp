// SPDX-License-Identifier: GPL-3.0-or-later
// Faults around the tool: outputs that cannot be written, inputs that cannot be
// read, a very large input, signals during a search, and the password's traces.
// Each ends with a clear message, the documented exit status and nothing left behind.
#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>

#include "child_process.h"
#include "cli_harness.h"

namespace quendavir::cli::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kPassword = "Pw-Unique-4711";

class FaultTest : public CliTest {
protected:
    quendavir::testing::ScopedEnv password{"QUENDAVIR_TEST_PW", kPassword};

    std::vector<std::string> encodeArgs(std::vector<std::string> extra = {}) const {
        std::vector<std::string> args{"encode", "--password-env", "QUENDAVIR_TEST_PW"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    static bool isCharacterDevice(const char* path) {
        struct stat info {};
        return ::stat(path, &info) == 0 && S_ISCHR(info.st_mode);
    }

    // Waits until a running tool searches, and checks that its output, not
    // yet whole, has no name in the folder beside the `files` already there.
    void waitForSearch(pid_t pid, std::size_t files = 0) {
        ASSERT_TRUE(WaitForSearch(pid)) << "the search never started";
        EXPECT_EQ(Listing().size(), files) << "the output has a name before it is whole";
    }

    // Signals one child only: a pid of -1 or 0 would reach far more.
    static void signalChild(pid_t pid, int signal) {
        ASSERT_GT(pid, 0);
        ::kill(pid, signal);
    }

    // Starts a search that runs long, writing to OUT, sends `signal` once it
    // searches, and gives how the tool ended.
    Outcome signalDuringSearch(int signal) {
        Child searching(encodeArgs({"-o", Path("out").string()}));
        Outcome outcome{};
        const pid_t pid = searching.pid();
        std::thread feeder([&] { outcome = searching.finish(kLongSearch, std::chrono::seconds(30)); });
        waitForSearch(pid);
        signalChild(pid, signal);
        feeder.join();
        return outcome;
    }

    // A field of /proc/<pid>/status in kB, such as VmHWM (peak resident memory).
    static long statusKilobytes(pid_t pid, const std::string& field) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
        return -1;
    }
};

TEST_F(FaultTest, OutputsThatCannotBeWritten) {
    const struct {
        std::string output;
        int status;
        std::string message;
    } cases[] = {
        {"/dev/full", 3, "quendavir-cli: cannot write /dev/full: No space left on device\n"},
        {"/dev/null", 0, ""},
        // Not even root may make files in /proc.
        {"/proc/quendavir-out", 3, "quendavir-cli: cannot write /proc/quendavir-out: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Child(encodeArgs({"-o", c.output})).finish("text");
        EXPECT_EQ(outcome.status, c.status) << c.output;
        EXPECT_EQ(outcome.err, c.message);
    }
    EXPECT_TRUE(isCharacterDevice("/dev/full")) << "a device is written, never replaced";
    EXPECT_TRUE(isCharacterDevice("/dev/null"));
}

TEST_F(FaultTest, OutputThroughALinkReplacesTheFileAndKeepsTheLink) {
    WriteFile(Path("real"), "old");
    std::filesystem::create_symlink(Path("real"), Path("link"));
    const Outcome outcome = Child(encodeArgs({"-o", Path("link").string()})).finish("text");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(std::filesystem::is_symlink(Path("link")));
    EXPECT_EQ(ReadFile(Path("real")), Convert("encode", kPassword, "text").out);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"link", "real"}));
}

TEST_F(FaultTest, StandardInputClosedOrUnreadable) {
    const int folder = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const std::pair<int, const char*> inputs[] = {{Child::kClosedInput, "closed"}, {folder, "a folder"}};
    for (const auto& [fd, what] : inputs) {
        const Outcome outcome = Child(encodeArgs(), -1, fd).finish();
        EXPECT_EQ(outcome.status, 3) << what;
        EXPECT_EQ(outcome.err.rfind("quendavir-cli: cannot read standard input", 0), 0u) << what << ": " << outcome.err;
        EXPECT_EQ(outcome.out, "");
    }
    ::close(folder);
}

TEST_F(FaultTest, TenMegabyteInputKeepsMemoryFlatAndStillCancels) {
    const std::size_t size = 10 * 1024 * 1024;
    WriteFile(Path("big.txt"), std::string(size, 'x'));
    // Whole, it is refused before any search; in pieces, it searches for hours.
    const Outcome refused = Child(encodeArgs({Path("big.txt").string(), "-o", Path("out").string()})).finish();
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_NE(refused.err.find("--pieces"), std::string::npos) << refused.err;
    Child child(encodeArgs({Path("big.txt").string(), "-o", Path("out").string(), "--pieces"}));
    const pid_t pid = child.pid();
    child.closeInput();
    waitForSearch(pid, 1);
    const long peakKb = statusKilobytes(pid, "VmHWM");
    signalChild(pid, SIGINT);
    const Outcome outcome = child.finish({}, std::chrono::seconds(10));
    EXPECT_EQ(outcome.status, 130) << outcome.err;
    EXPECT_EQ(outcome.err, "quendavir-cli: cancelled\n");
    EXPECT_EQ(Listing(), std::vector<std::string>{"big.txt"});
    ASSERT_GT(peakKb, 0);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_LOG_(INFO) << "peak resident memory " << peakKb << " kB; the sanitizer's own memory lifts it";
#else
    // The text is held as UTF-8 and UTF-16 at once at most; the parts are
    // views of it, and only the part being searched is copied.
    EXPECT_LT(peakKb * 1024, 8 * static_cast<long>(size)) << "peak resident memory " << peakKb << " kB";
#endif
}

TEST_F(FaultTest, SignalsDuringASearchCancelAndLeaveNoFile) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const Outcome outcome = signalDuringSearch(signal);
        EXPECT_EQ(outcome.status, 130) << outcome.err;
        EXPECT_EQ(outcome.err, "quendavir-cli: cancelled\n");
        EXPECT_TRUE(Listing().empty());
    }
}

// Signals the tool does not catch end it at once; the output, unnamed until
// it is whole, goes with the process.
TEST_F(FaultTest, SignalsThatEndTheToolLeaveNoFile) {
    for (int signal : {SIGQUIT, SIGUSR1, SIGALRM, SIGKILL}) {
        SCOPED_TRACE(signal);
        const Outcome outcome = signalDuringSearch(signal);
        EXPECT_EQ(outcome.status, 128 + signal);
        EXPECT_TRUE(Listing().empty());
    }
}

// The result goes into a pipe nobody reads: the tool blocks on the full pipe,
// and the first SIGTERM ends it.
TEST_F(FaultTest, FirstSignalEndsAToolBlockedOnAFullPipe) {
    const std::string encoded = Convert("encode", kPassword, "text").out;
    WriteFile(Path("big.enc"), encoded.substr(0, encoded.size() - 1) + std::string(1 << 20, 'a'));
    Child child({"decode", "--password-env", "QUENDAVIR_TEST_PW", Path("big.enc").string()});
    const pid_t pid = child.pid();
    child.closeInput();
    // Blocked once it has filled the pipe: it sleeps in a poll or a write.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    std::string state;
    while (state != "S" && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("State:", 0) == 0) state = line.substr(7, 1);
    }
    ASSERT_EQ(state, "S");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    signalChild(pid, SIGTERM);
    // Read only what the tool wrote before it ended: a tool that lost the
    // signal would go on writing as soon as the pipe drains.
    ASSERT_TRUE(WaitForExit(pid)) << "the first SIGTERM was lost";
    const Outcome outcome = child.finish({}, std::chrono::seconds(10));
    EXPECT_EQ(outcome.status, 130) << outcome.err;
    EXPECT_NE(outcome.err.find("quendavir-cli: cancelled\n"), std::string::npos) << outcome.err;
}

TEST_F(FaultTest, InputOverTheLimitIsRefusedAtOnce) {
    const int zero = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(zero, 0);
    const Outcome endless = Child(encodeArgs(), -1, zero).finish({}, std::chrono::seconds(30));
    ::close(zero);
    EXPECT_EQ(endless.status, 1);
    EXPECT_EQ(endless.err, "quendavir-cli: standard input is larger than 32 MiB, the most the tool takes\n");

    {
        std::ofstream sparse(Path("huge.txt"), std::ios::binary);
        sparse.seekp(32 * 1024 * 1024);
        sparse.put('x');
    }
    const Outcome file = Child(encodeArgs({Path("huge.txt").string()})).finish();
    EXPECT_EQ(file.status, 1);
    EXPECT_EQ(file.err, "quendavir-cli: the input " + Path("huge.txt").string() +
                            " is larger than 32 MiB, the most the tool takes\n");
}

TEST_F(FaultTest, NoCoreDumpWhileAPasswordIsHeld) {
    Child child(encodeArgs({"-o", Path("out").string()}));
    const pid_t pid = child.pid();  // read before finish() may clear it on another thread
    std::thread feeder([&] { child.finish(kLongSearch, std::chrono::seconds(30)); });
    waitForSearch(pid);
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    while (std::getline(limits, line) && line.rfind("Max core file size", 0) != 0) {
    }
    EXPECT_NE(line.find("Max core file size        0                    0"), std::string::npos) << line;
    signalChild(pid, SIGINT);
    feeder.join();
}

// Every byte that the runs below leave in files or on their streams.
TEST_F(FaultTest, PasswordIsNeverWrittenAnywhere) {
    quendavir::testing::ScopedEnv trace("QUENDAVIR_TRACE", "1");
    WriteFile(Path("in.txt"), "a text");
    std::vector<Outcome> outcomes = {
        Child(encodeArgs({Path("in.txt").string(), "-o", Path("encoded").string()})).finish(),
        Child({"decode", "--password-env", "QUENDAVIR_TEST_PW", Path("encoded").string()}).finish(),
        Child({"decode", "--password-env", "QUENDAVIR_TEST_PW"}).finish("short"),
    };
    {
        // A key store that cannot be opened sends the provider's message to the trace.
        quendavir::testing::ScopedEnv broken("XDG_DATA_HOME", "/proc");
        outcomes.push_back(Child(encodeArgs()).finish("text"));
    }
    ASSERT_EQ(outcomes[0].status, 0) << outcomes[0].err;
    EXPECT_EQ(outcomes[3].status, 3);
    EXPECT_NE(outcomes[3].err.find("Error during CryptAcquireContext"), std::string::npos) << "the trace is on";
    for (const auto& outcome : outcomes) {
        EXPECT_EQ(outcome.out.find(kPassword), std::string::npos);
        EXPECT_EQ(outcome.err.find(kPassword), std::string::npos);
    }
    for (const auto& folder : {dir.path(), store.dataHome()}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                EXPECT_EQ(ReadFile(entry.path()).find(kPassword), std::string::npos) << entry.path();
            }
        }
    }
}

}  // namespace
}  // namespace quendavir::cli::testing
