// SPDX-License-Identifier: GPL-3.0-or-later
// Every way the tool takes a password, and the passwords it refuses.
#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "child_process.h"
#include "cli_harness.h"

namespace quendavir::cli::testing {
namespace {

// Both ends of a pipe that already holds `bytes`, closed at the end.
class FilledPipe {
public:
    // Writes every byte before any reader exists, so the bytes must fit in the pipe's buffer or
    // the write blocks; closing the write end afterwards lets a reader see end of file right after
    // them. O_CLOEXEC keeps both ends out of any program this process starts.
    explicit FilledPipe(const std::string& bytes) {
        if (::pipe2(fds_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
        if (::write(fds_[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("write to pipe failed");
        ::close(fds_[1]);
    }
    // Only the read end is closed here; the constructor already closed the write end.
    ~FilledPipe() { ::close(fds_[0]); }
    // Copying is deleted so that the descriptor is closed exactly once.
    FilledPipe(const FilledPipe&) = delete;
    FilledPipe& operator=(const FilledPipe&) = delete;
    // The number passed to --password-fd; the in-process run reads from it directly.
    int readEnd() const { return fds_[0]; }

private:
    int fds_[2];
};

// "é" is one character of two bytes: the limit counts characters.
std::string Repeat(const std::string& piece, int times) {
    // For example, Repeat("\xC3\xA9", 30) gives 60 bytes but 30 characters, which is just within
    // the limit.
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// The password from each source is checked by comparing the encoded output with what Convert gives
// for the same password.
TEST_F(CliTest, EveryPasswordSourceGivesTheSamePassword) {
    // Eleven characters, so at least 8: no short-password warning changes the output.
    const std::string password = "s3cr\xC3\xA9t pass";  // UTF-8, with a space
    const std::string expected = Convert("encode", password, "the text").out;
    ASSERT_NE(expected, "");

    // Only the first line is the password; the rest of the file is ignored.
    WriteFile(Path("lf"), password + "\nthe second line is not part of it\n");
    // The \r of a CRLF line end is dropped along with the \n.
    WriteFile(Path("crlf"), password + "\r\n");
    // A file with no line break at all gives the whole file.
    WriteFile(Path("bare"), password);
    // Notepad starts a UTF-8 file with a byte order mark, no part of the password.
    WriteFile(Path("bom"), "\xEF\xBB\xBF" + password + "\r\n");
    for (const char* file : {"lf", "crlf", "bare", "bom"}) {
        SCOPED_TRACE(file);
        const Outcome outcome = Run({"encode", "--password-file", Path(file).string()}, "the text");
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, expected);
    }

    // Reading from the descriptor also stops at the first line break, so "rest" is never part of
    // the password.
    FilledPipe pipe(password + "\nrest");
    const Outcome fromFd = Run({"encode", "--password-fd", std::to_string(pipe.readEnd())}, "the text");
    EXPECT_EQ(fromFd.status, 0) << fromFd.err;
    EXPECT_EQ(fromFd.out, expected);

    // `typed` holds the answers to the terminal prompts in order: the second answer confirms the
    // first.
    typed = {password, password};
    const Outcome fromTerminal = Run({"encode"}, "the text");
    EXPECT_EQ(fromTerminal.status, 0) << fromTerminal.err;
    EXPECT_EQ(fromTerminal.out, expected);
    EXPECT_EQ(prompts.size(), 2u) << "encoding asks twice";

    // Cleared so that the count below is of decoding's prompts alone.
    prompts.clear();
    typed = {password};
    const Outcome decoded = Run({"decode"}, expected);
    EXPECT_EQ(decoded.out, "the text\n");
    EXPECT_EQ(prompts.size(), 1u) << "decoding asks once";
}

// Anyone can decode a text encoded under an empty password: encoding refuses
// it from every source unless asked for, and says where it came from.
TEST_F(CliTest, EmptyPasswordEncodesOnlyWhenAskedFor) {
    WriteFile(Path("empty"), "");
    WriteFile(Path("line-break"), "\n");
    WriteFile(Path("crlf"), "\r\nsecond line");
    // Set but empty, which differs from an unset variable: that one fails with status 2 in
    // PasswordsThatCannotBeHad.
    environment["EMPTY_PW"] = "";
    // An empty first line read from the descriptor gives an empty password.
    FilledPipe pipe("\n");
    // `named` is the wording that the refusal uses for the source, checked after "the password ".
    const struct {
        std::vector<std::string> source;
        std::vector<std::string> typed;
        std::string named;
    } cases[] = {
        {{"--password-file", Path("empty").string()}, {}, "from the password file " + Path("empty").string()},
        {{"--password-file", Path("line-break").string()}, {}, "from the password file"},
        {{"--password-file", Path("crlf").string()}, {}, "from the password file"},
        {{"--password-env", "EMPTY_PW"}, {}, "from the variable EMPTY_PW"},
        {{"--password-fd", std::to_string(pipe.readEnd())}, {}, "from file descriptor"},
        {{}, {""}, "typed on the terminal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        std::vector<std::string> args{"encode"};
        args.insert(args.end(), c.source.begin(), c.source.end());
        // Reset for each case, so that only the terminal case gets its single empty answer.
        typed.assign(c.typed.begin(), c.typed.end());
        prompts.clear();
        const Outcome refused = Run(args, "text");
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.out, "");
        EXPECT_NE(refused.err.find("the password " + c.named), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("--allow-empty-password"), std::string::npos) << refused.err;
        // At most one prompt: the empty first answer is refused without asking for the
        // confirmation.
        EXPECT_LE(prompts.size(), 1u) << "an empty password is refused before it is asked again";
    }

    // With the option, the empty password encodes, and its output differs from that of a
    // one-character password.
    const Outcome allowed = Convert("encode", "", "text", {"--allow-empty-password"});
    EXPECT_EQ(allowed.status, 0) << allowed.err;
    EXPECT_NE(allowed.out, Convert("encode", "x", "text").out);
    typed = {"", ""};
    // Typed twice: with the option, the empty answer still goes through the confirmation.
    EXPECT_EQ(Run({"encode", "--allow-empty-password"}, "text").status, 0) << "asked twice, both empty";
    const Outcome decoded = Convert("decode", "", allowed.out);
    EXPECT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_EQ(decoded.out, "text\n") << "old texts under an empty password still decode";
}

// Thirty two-byte characters (60 bytes) pass, so the limit is on characters, not bytes.
TEST_F(CliTest, PasswordOfThirtyCharactersAtMost) {
    EXPECT_EQ(Convert("encode", Repeat("\xC3\xA9", 30), "text").status, 0);
    const Outcome tooLong = Convert("encode", Repeat("\xC3\xA9", 31), "text");
    EXPECT_EQ(tooLong.status, 1);
    EXPECT_EQ(tooLong.out, "");
    EXPECT_NE(tooLong.err.find("31 characters, but at most 30"), std::string::npos) << tooLong.err;
    // The message also says that such a password could not decode a text.
    EXPECT_NE(tooLong.err.find("could not decode"), std::string::npos) << tooLong.err;
    // Decoding refuses 31 characters too, even before the input "ENCRYPT:abc" comes into play.
    EXPECT_EQ(Convert("decode", Repeat("a", 31), "ENCRYPT:abc").status, 1);
}

// Short passwords are allowed (old texts use them) but draw a warning when
// encoding, counted in characters; decoding says nothing about them.
TEST_F(CliTest, ShortPasswordWarnsWhenEncoding) {
    const struct {
        std::string command;
        std::string password;
        bool warned;
    } cases[] = {
        {"encode", "", true},
        {"encode", "abc", true},
        {"encode", Repeat("\xC3\xA9", 7), true},  // 14 bytes, 7 characters
        {"encode", "abcdefgh", false},
        {"decode", "abc", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + " '" + c.password + "'");
        // An empty password encodes only when asked for; then it is short, too.
        const std::vector<std::string> extra =
            c.password.empty() ? std::vector<std::string>{"--allow-empty-password"} : std::vector<std::string>{};
        // The same input serves both commands; each case must succeed, so any failure shows in the
        // status check.
        const Outcome outcome = Convert(c.command, c.password, "ENCRYPT:text", extra);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_NE(outcome.out, "");
        // Only whether the warning appears is compared with `warned`, not its whole text.
        EXPECT_EQ(outcome.err.find("quendavir-cli: warning: a password of fewer than 8 characters") != std::string::npos,
                  c.warned)
            << outcome.err;
    }
}

TEST_F(CliTest, PasswordsThatCannotBeHad) {
    // \xFF is the fifth byte, so the message counts bytes from 1: "at byte 5".
    WriteFile(Path("bad-utf8"), "pass\xFF\n");
    // 1025 bytes with no line break, so the first line is one byte over the 1024-byte limit.
    WriteFile(Path("long"), std::string(1025, 'p'));
    const struct {
        std::string name;
        std::vector<std::string> args;
        std::vector<std::string> typed;
        bool terminal;
        int status;
        std::string message;
    } cases[] = {
        {"typed twice differently", {"encode"}, {"one", "two"}, true, 1, "the two passwords differ"},
        {"no terminal", {"encode"}, {}, false, 3, "use --password-file, --password-env or --password-fd"},
        {"unset variable", {"encode", "--password-env", "NOT_SET_ANYWHERE"}, {}, true, 2, "NOT_SET_ANYWHERE is not set"},
        {"missing file",
         {"encode", "--password-file", Path("none").string()},
         {},
         true,
         3,
         "cannot read the password file " + Path("none").string() + ": No such file"},
        {"invalid UTF-8",
         {"encode", "--password-file", Path("bad-utf8").string()},
         {},
         true,
         1,
         "not valid UTF-8 (at byte 5)"},
        {"closed descriptor", {"encode", "--password-fd", "987"}, {}, true, 3, "file descriptor 987"},
        {"first line over 1024 bytes",
         {"encode", "--password-file", Path("long").string()},
         {},
         true,
         1,
         "longer than 1024 bytes"},
        {"two sources", {"encode", "--password-fd", "5", "--password-env", "X"}, {}, true, 2, "only one password"},
        {"fd 0 with stdin text", {"encode", "--password-fd", "0"}, {}, true, 2, "give the text as a FILE"},
    };
    // Status 2 marks the usage errors (two sources, unset variable, fd 0), 3 the sources that
    // cannot be used, and 1 the passwords that are refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        typed.assign(c.typed.begin(), c.typed.end());
        // With no terminal and no other source, the tool points to the three options rather than
        // prompting.
        hasTerminal = c.terminal;
        const Outcome outcome = Run(c.args, "text");
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    }
}

// The built tool run as a child with descriptors of the test's making (left
// out where the tool cannot run, as under the cross build).
class PasswordDescriptorTest : public CliTest {};

// A descriptor that can never give a password is refused at once, by the
// built tool (which a hang would otherwise stop for good), exit status 3.
TEST_F(PasswordDescriptorTest, CannotBeReadIsRefusedAtOnce) {
    // The text is given as a FILE, so standard input plays no part in the password.
    WriteFile(Path("text"), "the text");
    // Inherited by the tool under the same numbers.
    int pipeEnds[2], pair[2], shutPair[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, shutPair), 0);
    // Only shutPair[0]'s reading side is shut; its peer stays open, so no end of file arises from
    // a closed peer.
    ASSERT_EQ(::shutdown(shutPair[0], SHUT_RD), 0);
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = Path("socket").string();
    // sun_path must hold the path and its terminating NUL, copied below.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    // Bound to a path inside the test folder, so no other test's socket is reached.
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listening, 1), 0);
    // Never connected, unlike the pair above.
    const int stream = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(stream, 0);
    const struct {
        const char* name;
        int fd;
        std::string message;
    } cases[] = {
        {"the write end of a pipe", pipeEnds[1], "open for writing only"},
        {"a listening socket", listening, "a listening socket"},
        {"a socket not connected", stream, "not connected"},
        {"a socket shut for reading", shutPair[0], "shut for reading"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Child starts the built tool; these descriptors lack close-on-exec, so the tool inherits
        // them under the same numbers.
        Child child({"encode", "--password-fd", std::to_string(c.fd), Path("text").string()});
        // A ten-second limit; a status of -1 means the child had to be stopped rather than exiting
        // by itself.
        const Outcome outcome = child.finish("", std::chrono::seconds(10));
        EXPECT_EQ(outcome.status, 3) << "-1: it waited";
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find("cannot read the password from file descriptor " + std::to_string(c.fd) + ": "),
                  std::string::npos)
            << outcome.err;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    }
    // The test closes every descriptor itself, including the peers that were never passed.
    for (int fd : {pipeEnds[0], pipeEnds[1], pair[0], pair[1], shutPair[0], shutPair[1], listening, stream})
        ::close(fd);
}

// A terminal whose foreground is another job: a read would stop the tool.
TEST_F(PasswordDescriptorTest, OnATerminalInTheBackgroundIsRefused) {
    // master is kept open until the end, so the terminal stays in being while the tool inspects
    // slave.
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    int err[2];
    ASSERT_EQ(::pipe(err), 0);
    const pid_t leader = ::fork();
    ASSERT_GE(leader, 0);
    // Only the leader runs this branch; it makes the session whose controlling terminal is slave.
    if (leader == 0) {
        // A session with the terminal as its controlling terminal; the tool
        // in a process group of its own, not the terminal's foreground.
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        // The grandchild becomes the tool, in a process group of its own.
        const pid_t tool = ::fork();
        if (tool == 0) {
            ::setpgid(0, 0);
            ::dup2(err[1], 2);
            const int devNull = ::open("/dev/null", O_RDWR);
            ::dup2(devNull, 0);
            ::dup2(devNull, 1);
            // slave is inherited by the tool, so this number names the terminal there.
            const std::string fd = std::to_string(slave);
            ::execl(QUENDAVIR_CLI_PATH, QUENDAVIR_CLI_PATH, "decode", "--password-fd", fd.c_str(), "/dev/null",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The leader passes on the tool's result: its exit code, or 128 plus the signal number.
        int status = 0;
        ::waitpid(tool, &status, 0);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0));
    }
    ::close(err[1]);
    std::string message;
    char buffer[512];
    // Collects standard error until end of file, a read error, or ten seconds with no data; end of
    // file comes once the leader and the tool have both closed their copies of err[1].
    for (pollfd fd{err[0], POLLIN, 0}; ::poll(&fd, 1, 10000) > 0;) {
        const ssize_t got = ::read(err[0], buffer, sizeof buffer);
        if (got <= 0) break;
        message.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(err[0]);
    int status = -1;
    // Polls with WNOHANG every 20 ms for up to ten seconds, so a tool that is stuck cannot hang
    // the test.
    for (const auto deadline = Clock::now() + std::chrono::seconds(10); Clock::now() < deadline;) {
        int raw = 0;
        if (::waitpid(leader, &raw, WNOHANG) == leader) {
            // A leader killed by a signal counts as -1, the same as one that never finished.
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A leader still running is killed and reaped, so no child is left behind.
    if (status == -1 && ::kill(leader, SIGKILL) == 0) ::waitpid(leader, nullptr, 0);
    EXPECT_EQ(status, 3) << "-1: it waited";
    EXPECT_NE(message.find("the terminal's foreground is another job"), std::string::npos) << message;
    ::close(master);
    ::close(slave);
}

// "\xC4\x80" is U+0100, the third character of the password; its position is counted from 1.
TEST_F(CliTest, PasswordCharacterOutsideTheCodePageIsNamedByPositionOnly) {
    const Outcome outcome = Convert("encode", "ab\xC4\x80", "text");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("password holds a character at position 3"), std::string::npos) << outcome.err;
    // Only the position identifies the character; its bytes never appear in the error.
    EXPECT_EQ(outcome.err.find("\xC4\x80"), std::string::npos) << "the password's character leaked into the message";
}

}  // namespace
}  // namespace quendavir::cli::testing
