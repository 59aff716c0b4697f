// SPDX-License-Identifier: GPL-3.0-or-later
// The built tool under resource limits (ulimit -n, -v, -u, -f, -s), each in a
// child process: a clear message and exit status 3, or success, never an
// abort, a crash or a silent death; OUT untouched by a failed run.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace quendavir::testing {
namespace {

struct Ended {
    int status;  // the exit status, or 128 + the signal
    std::string err;
};

// Runs the tool with one limit set (soft and hard), standard input from
// /dev/null, standard output to /dev/null and standard error into a pipe
// (neither is a file the size limit would cut).
Ended runLimited(int resource, rlim_t value, std::vector<std::string> args) {
    int err[2];
    if (::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    args.insert(args.begin(), QUENDAVIR_CLI_PATH);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(err[1], 2);
        // Only the standard three: a descriptor the test runner left open
        // would shift every count of the table.
        ::close_range(3, ~0U, 0);
        const rlimit limit{value, value};
        if (::setrlimit(resource, &limit) != 0) ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(err[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(err[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(err[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), text};
}

std::string readAll(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class LimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        // The sanitizers' own runtime needs descriptors, stack and address
        // space of its own: the figures here are the plain build's.
        GTEST_SKIP() << "limits are measured on the build without sanitizers";
#endif
        std::ofstream(dir.path() / "letter") << "a short letter\n";
        std::ofstream(dir.path() / "long.enc") << "ENCRYPT:" << std::string(3000, 'x');
        std::ofstream(dir.path() / "out") << "old";
    }
    std::vector<std::string> convert(const std::string& command, const std::string& input) const {
        return {command, (dir.path() / input).string(), "-o", out().string(), "--password-env", "QUENDAVIR_LIMIT_PW"};
    }
    std::filesystem::path out() const {
        return dir.path() / "out";
    }

    TempKeyStore store;
    TempDir dir;
    ScopedEnv password{"QUENDAVIR_LIMIT_PW", "password1"};
};

TEST_F(LimitsTest, EachLimitGivesAResultOrANamedCause) {
    constexpr rlim_t KiB = 1024;
    struct Case {
        const char* name;
        int resource;
        rlim_t value;
        std::string command, input;
        int status;
        std::string message;  // in standard error; empty for a success
    };
    const Case cases[] = {
        // The first run, in a new key store, cannot write the key container.
        {"ulimit -f 0", RLIMIT_FSIZE, 0, "encode", "letter", 3,
         "key container \"Quendavir\" in " + KeyStoreFolder() + ": File too large"},
        // Fewer than 4 descriptors and the system cannot even load the tool.
        // One beyond the standard three: no room for the signal watcher's pipe.
        {"ulimit -n 4", RLIMIT_NOFILE, 4, "encode", "letter", 3, "signal watcher waits on: Too many open files"},
        {"ulimit -n 5", RLIMIT_NOFILE, 5, "encode", "letter", 3,
         "cannot read " + (dir.path() / "letter").string() + ": Too many open files"},
        {"ulimit -n 6", RLIMIT_NOFILE, 6, "encode", "letter", 3,
         "key container \"Quendavir\" in " + KeyStoreFolder() + ": Too many open files"},
        {"ulimit -n 8", RLIMIT_NOFILE, 8, "encode", "letter", 0, ""},
        // A later run, with the container made, cannot write OUT.
        {"ulimit -f 0, later", RLIMIT_FSIZE, 0, "encode", "letter", 3,
         "cannot write " + out().string() + ": File too large"},
        {"ulimit -f 1", RLIMIT_FSIZE, 1 * KiB, "decode", "long.enc", 3,
         "cannot write " + out().string() + ": File too large"},
        // Below the stack the search needs, a message rather than a stack overflow.
        {"ulimit -s 32", RLIMIT_STACK, 32 * KiB, "encode", "letter", 3,
         "the stack limit (ulimit -s) of 32 KiB is below the 64 KiB the tool needs"},
        {"ulimit -s 48", RLIMIT_STACK, 48 * KiB, "decode", "long.enc", 3, "of 48 KiB is below"},
        {"ulimit -s 64", RLIMIT_STACK, 64 * KiB, "encode", "letter", 0, ""},
        {"ulimit -s 128", RLIMIT_STACK, 128 * KiB, "encode", "letter", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(out()) << "old";
        const Ended ended = runLimited(c.resource, c.value, convert(c.command, c.input));
        EXPECT_EQ(ended.status, c.status) << ended.err;
        if (c.status != 0) {
            EXPECT_NE(ended.err.find(c.message), std::string::npos) << ended.err;
            EXPECT_EQ(readAll(out()), "old");
        } else {
            EXPECT_NE(readAll(out()), "old");
        }
        // Nothing but what the test made is left in its folder.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names.size(), 3u);
    }
}

// A key container cut short while it was made (here empty, as a run under
// ulimit -f 0 once left it) is made again.
TEST_F(LimitsTest, AContainerCutShortIsMadeAgain) {
    std::filesystem::create_directories(store.container().parent_path());
    std::ofstream(store.container()) << "quendavir key";
    for (const char* content : {"", "quendavir key"}) {
        std::ofstream(store.container()) << content;
        const Ended ended = runLimited(RLIMIT_FSIZE, 1024, convert("encode", "letter"));
        EXPECT_EQ(ended.status, 0) << ended.err;
        EXPECT_EQ(readAll(store.container()), "quendavir key container 1\n");
    }
}

// Memory (ulimit -v) and processes (ulimit -u, which root is not held to):
// at every step the tool either converts, with as many threads as it could
// start, or names what ran out; it never aborts.
TEST_F(LimitsTest, TooLittleMemoryOrTooFewProcessesIsNamedNeverAnAbort) {
    constexpr rlim_t MiB = 1024 * 1024;
    struct Case {
        int resource;
        rlim_t value;
    };
    std::vector<Case> cases;
    for (rlim_t mib : {8, 10, 12, 16, 24, 32, 64}) cases.push_back({RLIMIT_AS, mib * MiB});
    for (rlim_t processes : {1, 2, 3}) cases.push_back({RLIMIT_NPROC, processes});
    for (const auto& [resource, value] : cases) {
        SCOPED_TRACE((resource == RLIMIT_AS ? "ulimit -v " + std::to_string(value / 1024)
                                            : "ulimit -u " + std::to_string(value)));
        const Ended ended = runLimited(resource, value, convert("encode", "letter"));
        if (ended.status == 127 && ended.err.find("error while loading shared libraries") != std::string::npos)
            continue;  // too little even to load the libraries: the system's message
        EXPECT_TRUE(ended.status == 0 || ended.status == 3) << ended.status << " " << ended.err;
        if (ended.status == 3) {
            const bool named =
                ended.err.find("thread") != std::string::npos || ended.err.find("memory") != std::string::npos;
            EXPECT_TRUE(named) << ended.err;
        }
    }
    // With room for one thread and no more, the search runs on it.
    const Ended roomy = runLimited(RLIMIT_AS, 64 * MiB, convert("encode", "letter"));
    EXPECT_EQ(roomy.status, 0) << roomy.err;
}

}  // namespace
}  // namespace quendavir::testing
