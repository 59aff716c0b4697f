// SPDX-License-Identifier: GPL-3.0-or-later
// -o naming a descriptor (/dev/stdout, /dev/fd/N, /proc/self/fd/N, or any
// other name of the same file) writes through it and never replaces the file
// behind it; a closed one, or the input, is refused; a terminal, however it
// is named, gets no control characters.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <quendavir/crypt.h>

#include "cli_harness.h"
#include "io/descriptor_path.h"

namespace quendavir::cli::testing {
namespace {

// Closes a descriptor the test opened.
struct OpenDescriptor {
    int fd;
    ~OpenDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

TEST(OutputDescriptor, NamesItRecognises) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"/dev/stdout", 1},           {"/dev/stderr", 2},           {"/dev/fd/0", 0},
        {"/dev/fd/17", 17},           {"/proc/self/fd/3", 3},       {"/dev/fd/", std::nullopt},
        {"/dev/fd/3x", std::nullopt}, {"/dev/fd/-1", std::nullopt}, {"/dev/fd/99999999999", std::nullopt},
        {"/dev/tty", std::nullopt},   {"out", std::nullopt},        {"/proc/1/fd/3", std::nullopt},
    };
    for (const auto& [path, descriptor] : cases) EXPECT_EQ(DescriptorNamedBy(path), descriptor) << path;
}

TEST_F(CliTest, DescriptorNamesWriteThroughTheOpenDescriptor) {
    const std::string encoded = Convert("encode", "pw", "the letter").out;
    ASSERT_FALSE(encoded.empty());
    for (const char* folder : {"/dev/fd/", "/proc/self/fd/"}) {
        SCOPED_TRACE(folder);
        // Opened to append, as `>> log` does: what the file held stays.
        WriteFile(Path("log"), "earlier lines\n");
        const OpenDescriptor appending{::open(Path("log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)};
        ASSERT_GE(appending.fd, 0);
        const Outcome outcome = Convert("decode", "pw", encoded, {"-o", folder + std::to_string(appending.fd)});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(ReadFile(Path("log")), "earlier lines\nthe letter\n");
        EXPECT_EQ(Listing(), std::vector<std::string>{"log"});

        // A pipe is written, not looked up as a path.
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        const OpenDescriptor reading{ends[0]};
        OpenDescriptor writing{ends[1]};
        EXPECT_EQ(Convert("decode", "pw", encoded, {"-o", folder + std::to_string(writing.fd)}).status, 0);
        ::close(writing.fd);
        writing.fd = -1;
        char buffer[64] = {};
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(::read(reading.fd, buffer, sizeof buffer))),
                  "the letter\n");
    }
    // Standard output's names are standard output.
    EXPECT_EQ(Convert("decode", "pw", encoded, {"-o", "/dev/stdout"}).out, "the letter\n");
    EXPECT_EQ(Convert("decode", "pw", encoded, {"-o", "/proc/self/fd/1"}).out, "the letter\n");

    // A descriptor that is not open, or open for reading only, is an error.
    const OpenDescriptor readOnly{::open(Path("log").c_str(), O_RDONLY | O_CLOEXEC)};
    for (const std::string& name : {std::string("/dev/fd/987"), "/dev/fd/" + std::to_string(readOnly.fd)}) {
        const Outcome outcome = Convert("decode", "pw", encoded, {"-o", name});
        EXPECT_EQ(outcome.status, 3) << name;
        EXPECT_NE(outcome.err.find("cannot write " + name + ": Bad file descriptor"), std::string::npos) << outcome.err;
    }
}

// A terminal named by its device or by a descriptor is guarded as standard
// output is: a text with control characters is not written to it.
TEST_F(CliTest, TerminalNamedByPathOrDescriptorGetsNoControlCharacters) {
    const OpenDescriptor master{::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)};
    ASSERT_GE(master.fd, 0);
    ASSERT_EQ(::grantpt(master.fd), 0);
    ASSERT_EQ(::unlockpt(master.fd), 0);
    const std::string device = ::ptsname(master.fd);
    const OpenDescriptor terminal{::open(device.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC)};
    ASSERT_GE(terminal.fd, 0);
    const std::string withControls = Convert("encode", "pw", "bell \a here").out;
    ASSERT_EQ(Convert("decode", "pw", withControls).out, "bell \a here\n");
    for (const std::string& name : {device, "/dev/fd/" + std::to_string(terminal.fd)}) {
        SCOPED_TRACE(name);
        const Outcome outcome = Convert("decode", "pw", withControls, {"-o", name});
        EXPECT_EQ(outcome.status, 1);  // most likely a wrong password: the decoding failed
        EXPECT_NE(outcome.err.find("not shown on the terminal"), std::string::npos) << outcome.err;
    }
    // A plain text goes to the terminal.
    const std::string plain = Convert("encode", "pw", "plain").out;
    EXPECT_EQ(Convert("decode", "pw", plain, {"-o", device, "--exact"}).status, 0);
    char buffer[16] = {};
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(::read(master.fd, buffer, sizeof buffer))), "plain");
}

// The built tool run by /bin/sh in `folder`, so that a case names its
// redirections as a user types them: $TOOL is the tool, $DIR the folder, $QP
// the password's variable. Standard output is a pipe, standard input
// /dev/null, standard error a file outside the folder.
Outcome Shell(const std::filesystem::path& folder, const std::string& script) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    std::FILE* err = std::tmpfile();
    if (!err) throw std::runtime_error("tmpfile failed");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDONLY);
        if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(::fileno(err), 2) < 0 ||
            ::chdir(folder.c_str()) != 0)
            ::_exit(126);
        if (::fileno(err) > 2) ::close(::fileno(err));
        ::setenv("TOOL", QUENDAVIR_CLI_PATH, 1);
        ::setenv("DIR", folder.c_str(), 1);
        ::setenv("QP", "secret words", 1);
        ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    Outcome outcome{-1, "", ""};
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) outcome.out.append(buffer, std::size_t(n));
    ::close(out[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    std::rewind(err);
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, err)) > 0;) outcome.err.append(buffer, n);
    std::fclose(err);
    return outcome;
}

class SpellingTest : public CliTest {
protected:
    void SetUp() override { WriteFile(Path("in.enc"), Convert("encode", "secret words", "the letter").out); }
    // Decodes in.enc with `-o OUT` behind `before` and with `redirection`
    // after; the shell does not end with the tool, so $$ is the shell's own.
    Outcome Decode(const std::string& before, const std::string& out, const std::string& redirection = "") {
        return Shell(dir.path(), before + " \"$TOOL\" decode --password-env QP \"$DIR/in.enc\" -o " + out + " " +
                                     redirection + "; exit $?");
    }
};

// Standard output's every name, as a shell script or a user spells it.
const std::pair<std::string, std::string> kStandardOutputNames[] = {
    {"", "/dev/stdout"},      {"", "//dev/stdout"},    {"", "/dev//stdout"},
    {"", "/dev/./stdout"},    {"", "/proc/self/fd/1"}, {"", "/proc/thread-self/fd/1"},
    {"", "/dev/fd/../fd/1"},  {"", "/proc/$$/fd/1"},  // the shell's standard output, the same file
    {"cd /dev &&", "stdout"},
};

// Every name of standard output writes through it: appended to a file opened
// to append, which is never replaced, and into a pipe, which is never looked
// up as a path.
TEST_F(SpellingTest, EveryNameOfStandardOutputWritesThroughIt) {
    for (const auto& [before, name] : kStandardOutputNames) {
        SCOPED_TRACE(before + " -o " + name);
        WriteFile(Path("log"), "earlier lines\n");
        const Outcome appended = Decode("exec >> \"$DIR/log\";" + before, name);
        EXPECT_EQ(appended.status, 0) << appended.err;
        EXPECT_EQ(ReadFile(Path("log")), "earlier lines\nthe letter\n");
        EXPECT_EQ(Listing(), (std::vector<std::string>{"in.enc", "log"}));

        std::filesystem::remove(Path("log"));
        const Outcome piped = Decode(before, name);
        EXPECT_EQ(piped.status, 0) << piped.err;
        EXPECT_EQ(piped.out, "the letter\n");
        EXPECT_EQ(Listing(), std::vector<std::string>{"in.enc"});
    }
    // The file itself, by its own name, is standard output's file.
    WriteFile(Path("log"), "earlier lines\n");
    EXPECT_EQ(Decode("", "log", ">> log").status, 0);
    EXPECT_EQ(ReadFile(Path("log")), "earlier lines\nthe letter\n");
}

// A standard descriptor the caller closed, named under any spelling, is an
// error: the tool's own placeholder behind it must not swallow the result.
TEST_F(SpellingTest, ClosedStandardDescriptorIsAnError) {
    const std::pair<std::string, std::string> cases[] = {
        {"/dev/stdout", ">&-"},      {"/dev/./stdout", ">&-"},           {"/proc/self/fd/1", ">&-"},
        {"/dev/stderr", "2>&-"},     {"//dev/stderr", "2>&-"},           {"/dev/fd/2", "2>&-"},
        {"/proc/self/fd/2", "2>&-"}, {"/proc/thread-self/fd/2", "2>&-"}, {"/dev/stdin", "<&-"},
        {"/dev/fd/0", "<&-"},
    };
    for (const auto& [name, closing] : cases) {
        SCOPED_TRACE(name + " " + closing);
        const Outcome outcome = Decode("", name, closing);
        EXPECT_EQ(outcome.status, 3) << outcome.err;
        if (closing != "2>&-") {
            EXPECT_NE(outcome.err.find("cannot write " + name + ": standard "), std::string::npos) << outcome.err;
        }
        EXPECT_EQ(Listing(), std::vector<std::string>{"in.enc"});
    }
    // /dev/null itself is no closed descriptor, though one is held by it.
    EXPECT_EQ(Decode("", "/dev/null", "2>&-").status, 0);
    // Nor is a descriptor the tool opened itself the caller's to write to:
    // its signal pipe takes the lowest free numbers, 3 to read, 4 to write.
    const Outcome own = Decode("exec 3>&- 4>&-;", "/dev/fd/4");
    EXPECT_EQ(own.status, 3);
    EXPECT_NE(own.err.find("cannot write /dev/fd/4: Bad file descriptor"), std::string::npos) << own.err;
}

// OUT that is the input file, however named, is refused before anything is
// written: the result would replace the text it came from.
TEST_F(SpellingTest, OutputThatIsTheInputIsRefused) {
    std::filesystem::create_symlink("in.enc", Path("alias"));
    const std::string cases[] = {
        "\"$TOOL\" decode --password-env QP -o /dev/stdin < in.enc",
        "\"$TOOL\" decode --password-env QP -o /proc/self/fd/0 < in.enc",
        "\"$TOOL\" decode --password-env QP -o in.enc < in.enc",
        "\"$TOOL\" decode --password-env QP in.enc -o ./in.enc",
        "\"$TOOL\" decode --password-env QP in.enc -o \"$DIR/alias\"",
        "\"$TOOL\" decode --password-env QP in.enc -o /dev/stdout >> in.enc",
    };
    const std::string encoded = ReadFile(Path("in.enc"));
    for (const std::string& script : cases) {
        SCOPED_TRACE(script);
        const Outcome outcome = Shell(dir.path(), script);
        EXPECT_EQ(outcome.status, 3) << outcome.err;
        EXPECT_NE(outcome.err.find("is the input"), std::string::npos) << outcome.err;
        EXPECT_EQ(ReadFile(Path("in.enc")), encoded);
        EXPECT_EQ(Listing(), (std::vector<std::string>{"alias", "in.enc"}));
    }
    // Refused before the password is asked: the test types none.
    const Outcome outcome = Run({"decode", Path("in.enc").string(), "-o", Path("alias").string()});
    EXPECT_EQ(outcome.status, 3);
    EXPECT_TRUE(prompts.empty());
}

}  // namespace
}  // namespace quendavir::cli::testing
