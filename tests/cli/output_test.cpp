// SPDX-License-Identifier: GPL-3.0-or-later
// Where results go, how runs end: -o, the terminal, cancellation, the key
// store, --help and --version (usage errors: options_test.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <quendavir/crypt.h>
#include <quendavir/legacy.h>

#include <cerrno>
#include <fstream>
#include <thread>

#include "cli_harness.h"

namespace quendavir::cli::testing {
namespace {

TEST_F(CliTest, WritesOutputFileAndNothingElse) {
    const Outcome encoding = Convert("encode", "pw", "text", {"-o", Path("out.txt").string()});
    EXPECT_EQ(encoding.status, 0) << encoding.err;
    EXPECT_EQ(encoding.out, "");
    EXPECT_EQ(Listing(), std::vector<std::string>{"out.txt"});
    EXPECT_EQ(ReadFile(Path("out.txt")), Convert("encode", "pw", "text").out);

    const Outcome decoding = Convert("decode", "pw", "", {Path("out.txt").string(), "-o" + Path("back.txt").string()});
    EXPECT_EQ(decoding.status, 0) << decoding.err;
    EXPECT_EQ(ReadFile(Path("back.txt")), "text\n");
}

TEST_F(CliTest, ReplacingAnOutputFileKeepsItsMode) {
    WriteFile(Path("out.txt"), "old");
    ::chmod(Path("out.txt").c_str(), 0640);
    ASSERT_EQ(Convert("encode", "pw", "text", {"-o", Path("out.txt").string()}).status, 0);
    struct stat info {};
    ASSERT_EQ(::stat(Path("out.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_NE(ReadFile(Path("out.txt")), "old");

    // The permission bits, never set-user-ID or set-group-ID, go to the new content.
    ASSERT_EQ(::chmod(Path("out.txt").c_str(), 06750), 0);
    ASSERT_EQ(Convert("encode", "pw", "text", {"-o", Path("out.txt").string()}).status, 0);
    ASSERT_EQ(::stat(Path("out.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0750u);
}

// A temporary file that a run killed between naming it and the rename left
// beside OUT goes with the next run that writes OUT, and only such a file: a
// name with the tool's own in it, a regular file of this user with one link,
// mode 0600 or OUT's own (given before the rename), unchanged for ten minutes. A user's backup or another program's
// temporary file beside OUT may match every other test, and is kept.
TEST_F(CliTest, StaleTemporaryBesideOutputIsRemovedAndNothingElse) {
    const auto make = [this](const std::string& name, mode_t mode, bool old) {
        WriteFile(Path(name), "a whole decoded text");
        ::chmod(Path(name).c_str(), mode);
        if (old) {
            const timespec times[2] = {{::time(nullptr) - 11 * 60, 0}, {::time(nullptr) - 11 * 60, 0}};
            ::utimensat(AT_FDCWD, Path(name).c_str(), times, 0);
        }
    };
    make(".out.quendavir-ABC123", 0600, true);    // stale: removed
    make(".out.quendavir-DEF456", 0600, false);   // a run may be naming it now
    make(".out.quendavir-GHI789", 0644, true);    // not a mode the tool gives it
    make(".out.quendavir-YZA123", 0640, true);    // OUT's mode, as a replacing run gives it: removed
    make(".out.quendavir-JKL01", 0600, true);     // not the pattern
    make(".other.quendavir-MNO123", 0600, true);  // another output's
    make(".out.backup", 0600, true);              // the user's own
    make(".out.VWX789", 0600, true);              // as another program's mktemp .out.XXXXXX makes it
    make("hard", 0600, true);
    std::filesystem::create_hard_link(Path("hard"), Path(".out.quendavir-PQR123"));  // two links
    std::filesystem::create_symlink(Path("hard"), Path(".out.quendavir-STU123"));
    WriteFile(Path("out"), "old");
    ASSERT_EQ(::chmod(Path("out").c_str(), 0640), 0);
    ASSERT_EQ(Convert("encode", "pw", "text", {"-o", Path("out").string()}).status, 0);
    EXPECT_EQ(Listing(),
              (std::vector<std::string>{".other.quendavir-MNO123", ".out.VWX789", ".out.backup",
                                        ".out.quendavir-DEF456", ".out.quendavir-GHI789", ".out.quendavir-JKL01",
                                        ".out.quendavir-PQR123", ".out.quendavir-STU123", "hard", "out"}));
}

TEST_F(CliTest, FailedRunLeavesNoFileAndExistingOutputUntouched) {
    WriteFile(Path("regular"), "a file, not a folder");
    WriteFile(Path("existing"), "keep me");
    std::filesystem::create_directory(Path("folder"));
    const struct {
        std::string name;
        std::string command;
        std::string out;
        std::string input;
        int status;
    } cases[] = {
        // Root may write anywhere, but not below a regular file.
        {"folder cannot hold files", "encode", (Path("regular") / "out").string(), "text", 3},
        {"rename over a folder fails", "encode", Path("folder").string(), "text", 3},
        {"conversion fails", "decode", Path("existing").string(), "short", 1},
        {"input is not UTF-8", "encode", Path("existing").string(), "\xFF", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = Convert(c.command, "pw", c.input, {"-o", c.out});
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        EXPECT_EQ(Listing(), (std::vector<std::string>{"existing", "folder", "regular"}));
        EXPECT_TRUE(std::filesystem::is_empty(Path("folder")));
        EXPECT_EQ(ReadFile(Path("existing")), "keep me");
        EXPECT_EQ(ReadFile(Path("regular")), "a file, not a folder");
    }
}

TEST_F(CliTest, TerminalGetsNoControlCharacters) {
    // This known encoded text holds U+0004.
    const auto v = quendavir::testing::LoadVectors("envelope.jsonl").at(0);
    ASSERT_TRUE(HasControlCharacters(quendavir::testing::Text(v, "encoded")));
    outIsTerminal = true;
    const Outcome encoding = Convert("encode", v.at("password"), v.at("data"), {"--allow-empty-password"});
    EXPECT_EQ(encoding.status, 3);
    EXPECT_EQ(encoding.out, "");
    EXPECT_NE(encoding.err.find("-o OUT"), std::string::npos) << encoding.err;
    EXPECT_NE(encoding.err.find("pipe"), std::string::npos) << encoding.err;

    // A plain decoded text goes to the terminal; -o takes any text.
    outIsTerminal = false;
    const std::string encoded = Convert("encode", "pw", "line one\r\n\tline two").out;
    outIsTerminal = true;
    EXPECT_EQ(Convert("decode", "pw", encoded).out, "line one\n\tline two\n");
    EXPECT_EQ(
        Convert("encode", v.at("password"), v.at("data"), {"-o", Path("out").string(), "--allow-empty-password"}).status,
        0);
}

TEST_F(CliTest, StopRequestCancelsTheSearchAndLeavesNoFile) {
    std::stop_source source;
    stop = source.get_token();
    errIsTerminal = true;
    std::jthread stopper([&source] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        source.request_stop();
    });
    const Outcome outcome = Convert("encode", "pw", kLongSearch, {"-o", Path("out").string()});
    EXPECT_EQ(outcome.status, 130);
    EXPECT_TRUE(Listing().empty());
    // Progress on a terminal's standard error, with the chance and the time left.
    EXPECT_NE(outcome.err.find("counters tried, chance "), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find(" left"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("quendavir-cli: cancelled"), std::string::npos) << outcome.err;
}

TEST_F(CliTest, NoProgressWhenStandardErrorIsNotATerminal) {
    std::stop_source source;
    stop = source.get_token();
    std::jthread stopper([&source] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        source.request_stop();
    });
    const Outcome outcome = Convert("encode", "password", kLongSearch);
    EXPECT_EQ(outcome.status, 130);
    EXPECT_EQ(outcome.err, "quendavir-cli: cancelled\n");
}

TEST_F(CliTest, KeyStoreThatCannotBeOpenedIsAnError) {
    WriteFile(Path("regular"), "");
    quendavir::testing::ScopedEnv home("XDG_DATA_HOME", (Path("regular") / "data").string());
    const Outcome outcome = Convert("encode", "pw", "text");
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(outcome.out, "") << "never a bare header";
    EXPECT_NE(outcome.err.find("cannot open the key container"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find(": Not a directory; check"), std::string::npos) << "the system's reason: " << outcome.err;
    EXPECT_FALSE(IsConnected());
}

TEST_F(CliTest, OutputThroughLinksNeverReplacesALink) {
    // A dangling link makes the file it names; a chain of links is followed to its end.
    std::filesystem::create_symlink("made-by-the-run", Path("dangling"));
    std::filesystem::create_symlink(Path("dangling"), Path("chain"));
    ASSERT_EQ(Convert("encode", "pw", "text", {"-o", Path("chain").string()}).status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(Path("chain")));
    EXPECT_TRUE(std::filesystem::is_symlink(Path("dangling")));
    EXPECT_EQ(ReadFile(Path("made-by-the-run")), Convert("encode", "pw", "text").out);

    // A loop cannot be followed: refused, the links stay as they were.
    std::filesystem::create_symlink("loop-b", Path("loop-a"));
    std::filesystem::create_symlink("loop-a", Path("loop-b"));
    const Outcome loop = Convert("encode", "long enough", "text", {"-o", Path("loop-a").string()});
    EXPECT_EQ(loop.status, 3);
    EXPECT_EQ(loop.err,
              "quendavir-cli: cannot write " + Path("loop-a").string() + ": Too many levels of symbolic links\n");
    EXPECT_TRUE(std::filesystem::is_symlink(Path("loop-a")));
    EXPECT_TRUE(std::filesystem::is_symlink(Path("loop-b")));
    EXPECT_EQ(Listing(), (std::vector<std::string>{"chain", "dangling", "loop-a", "loop-b", "made-by-the-run"}));
}

// A symbolic link in a sticky, world-writable folder (such as /tmp) that
// belongs neither to the folder's owner nor to the user is not followed, as
// the kernel's protected_symlinks would not follow it for open(): else anyone
// could plant one there and have root's output replace the file it names.
TEST_F(CliTest, PlantedLinkInAStickyFolderIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
    constexpr uid_t kNobody = 65534;
    std::filesystem::create_directory(Path("sticky"));
    ASSERT_EQ(::chmod(Path("sticky").c_str(), 01777), 0);
    WriteFile(Path("target"), "root's own");
    std::filesystem::create_symlink(Path("target"), Path("sticky/planted"));
    std::filesystem::create_symlink(Path("made-by-the-run"), Path("sticky/dangling"));
    for (const char* link : {"sticky/planted", "sticky/dangling"})
        ASSERT_EQ(::lchown(Path(link).c_str(), kNobody, kNobody), 0);
    std::ifstream protection("/proc/sys/fs/protected_symlinks");
    if (int on = 0; protection >> on && on == 1) {
        // The kernel itself refuses it, as the shell's `> sticky/planted` would be.
        EXPECT_LT(::open(Path("sticky/planted").c_str(), O_WRONLY | O_CLOEXEC), 0);
        EXPECT_EQ(errno, EACCES);
    }
    for (const char* link : {"sticky/planted", "sticky/dangling"}) {
        SCOPED_TRACE(link);
        const Outcome outcome = Convert("encode", "long enough", "text", {"-o", Path(link).string()});
        EXPECT_EQ(outcome.status, 3);
        EXPECT_NE(outcome.err.find("cannot write " + Path(link).string() + ": Permission denied"), std::string::npos)
            << outcome.err;
        EXPECT_TRUE(std::filesystem::is_symlink(Path(link)));
    }
    EXPECT_EQ(ReadFile(Path("target")), "root's own");
    EXPECT_FALSE(std::filesystem::exists(Path("made-by-the-run")));

    // The folder's owner's link, or the user's own, is followed as before.
    ASSERT_EQ(::lchown(Path("sticky/planted").c_str(), 0, 0), 0);
    EXPECT_EQ(Convert("encode", "long enough", "text", {"-o", Path("sticky/planted").string()}).status, 0);
    EXPECT_NE(ReadFile(Path("target")), "root's own");
    EXPECT_TRUE(std::filesystem::is_symlink(Path("sticky/planted")));
}

// Not even root replaces a file that has no write bit at all, as rm asks first.
TEST_F(CliTest, WriteProtectedOutputIsNotReplaced) {
    WriteFile(Path("kept.txt"), "old");
    ::chmod(Path("kept.txt").c_str(), 0444);
    const Outcome outcome = Convert("encode", "long enough", "text", {"-o", Path("kept.txt").string()});
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(outcome.err, "quendavir-cli: cannot write " + Path("kept.txt").string() +
                               ": Permission denied (a file that may not be written is not replaced)\n");
    EXPECT_EQ(ReadFile(Path("kept.txt")), "old");
    EXPECT_EQ(Listing(), std::vector<std::string>{"kept.txt"});
}

TEST_F(CliTest, ReplacedOutputKeepsItsOwnerWhenRootReplacesIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    WriteFile(Path("theirs.txt"), "old");
    ASSERT_EQ(::chown(Path("theirs.txt").c_str(), 1, 1), 0);
    ASSERT_EQ(Convert("encode", "pw", "text", {"-o", Path("theirs.txt").string()}).status, 0);
    struct stat info {};
    ASSERT_EQ(::stat(Path("theirs.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 1u);
    EXPECT_EQ(info.st_gid, 1u);
    EXPECT_NE(ReadFile(Path("theirs.txt")), "old");
}

TEST_F(CliTest, HelpAndVersion) {
    const Outcome help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* part :
         {"encode [FILE] [-o OUT]", "--password-file", "--password-env", "--password-fd", "--crlf", "--codepage",
          "Japanese, Chinese", "130", "byte order mark", "shorter than 8", "40 bits", "README"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    EXPECT_EQ(Run({"decode", "-h"}).out, help.out);

    const Outcome version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("quendavir-cli ", 0), 0u);
}

}  // namespace
}  // namespace quendavir::cli::testing

namespace quendavir::cli::testing {
namespace {

// What can be known without the password is refused before it is asked: the
// test types no password, so a prompt would fail the run differently.
TEST_F(CliTest, RefusesBeforeAskingThePassword) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        bool outIsTerminal;
        int status;
        const char* message;
    };
    const std::string folderless = Path("no-such-folder/out").string();
    const Case cases[] = {
        {"encoding to a terminal", {"encode"}, "text", true, 3, "-o OUT, or into a pipe"},
        {"an input that cannot be read", {"encode", Path("missing").string()}, "", false, 3, "cannot read"},
        {"an OUT that cannot be made", {"decode", "-o", folderless}, "ENCRYPT:abc", false, 3, "no-such-folder"},
        {"a text too long without --pieces",
         {"encode", "-o", Path("out").string()},
         std::string(2000, 'x'),
         false,
         1,
         "--pieces"},
        {"input that is not UTF-8", {"encode", "-o", Path("out").string()}, "\xff", false, 1, "UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        outIsTerminal = c.outIsTerminal;
        prompts.clear();
        const Outcome outcome = Run(c.args, c.input);
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        EXPECT_TRUE(prompts.empty()) << "the password was asked first";
        EXPECT_TRUE(Listing().empty());
    }
}

// -o - writes to standard output even when it is a terminal.
TEST_F(CliTest, DashOutputForcesStandardOutput) {
    outIsTerminal = true;
    const Outcome encoding = Convert("encode", "secret words", "Meet me at noon.", {"-o", "-"});
    ASSERT_EQ(encoding.status, 0) << encoding.err;
    EXPECT_TRUE(Listing().empty()) << "no file named -";
    outIsTerminal = false;
    EXPECT_EQ(Convert("decode", "secret words", encoding.out).out, "Meet me at noon.\n");
}

}  // namespace
}  // namespace quendavir::cli::testing
