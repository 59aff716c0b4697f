// SPDX-License-Identifier: GPL-3.0-or-later
// A text typed or pasted at a real terminal (a pseudo-terminal): pasted
// control characters are data, typed Ctrl+C and Ctrl+D still cancel and end,
// and the terminal's settings come back however the tool ends.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <quendavir/crypt.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <set>
#include <thread>

#include "child_process.h"
#include "cli_harness.h"

namespace quendavir::cli::testing {
namespace {

constexpr const char* kPasteStart = "\x1b[200~";
constexpr const char* kPasteEnd = "\x1b[201~";

class TerminalPasteTest : public CliTest {
protected:
    void SetUp() override {
        ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(::tcgetattr(slave_, &before_), 0);
    }
    void TearDown() override {
        ::close(master_);
        ::close(slave_);
    }

    // The tool with the pseudo-terminal as its controlling terminal and standard input.
    std::unique_ptr<Child> Start(const std::string& command) {
        return StartWith({command, "--password-env", "QUENDAVIR_TEST_PW", "-o", Path("out").string()});
    }
    std::unique_ptr<Child> StartWith(const std::vector<std::string>& args) {
        return std::make_unique<Child>(args, slave_, slave_);
    }

    // Waits until the tool has set the terminal raw to read the text or the
    // password (or, with `flag` ECHO, until echo is off).
    bool WaitForRaw(tcflag_t flag = ICANON) {
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        termios now{};
        while (Clock::now() < deadline) {
            if (::tcgetattr(slave_, &now) == 0 && !(now.c_lflag & flag)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Writes `pieces` one write each, `gap` apart: a terminal's or a
    // connection's pieces of one paste, or keys typed by hand.
    void TypePieces(const std::vector<std::string>& pieces, std::chrono::milliseconds gap) {
        for (const std::string& piece : pieces) {
            Type(piece);
            std::this_thread::sleep_for(gap);
        }
    }

    void Type(const std::string& bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Types a key and waits until the tool has read it, so that the pause
    // after it starts then: keys typed while the tool waits for the CPU would
    // reach it together, and rightly read as a paste.
    void TypeKey(const std::string& bytes) {
        Type(bytes);
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        for (int unread = 1; Clock::now() < deadline;) {
            if (::ioctl(slave_, FIONREAD, &unread) != 0 || unread == 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // What the tool wrote to the terminal so far (its echo and mode requests).
    std::string Shown(std::chrono::milliseconds quiet = std::chrono::milliseconds(100)) {
        std::string seen;
        char buffer[4096];
        for (pollfd fd{master_, POLLIN, 0}; ::poll(&fd, 1, static_cast<int>(quiet.count())) > 0;) {
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            seen.append(buffer, static_cast<std::size_t>(n));
        }
        return seen;
    }

    // The settings that matter for the next program on the terminal.
    void ExpectRestored(const std::string& when) {
        termios after{};
        ASSERT_EQ(::tcgetattr(slave_, &after), 0);
        EXPECT_EQ(after.c_lflag, before_.c_lflag) << when;
        EXPECT_EQ(after.c_iflag, before_.c_iflag) << when;
        EXPECT_EQ(after.c_cc[VMIN], before_.c_cc[VMIN]) << when;
    }

    int master_ = -1, slave_ = -1;
    termios before_{};
    quendavir::testing::ScopedEnv password{"QUENDAVIR_TEST_PW", "secret words"};
    // A terminal that takes the bracketed-paste switches, wherever the tests run.
    quendavir::testing::ScopedEnv terminalType{"TERM", "xterm-256color"};
};

// The control characters of the encoded text (as UTF-8), as code points 1 to 31 and 127.
std::set<int> ControlsIn(const std::string& encoded) {
    std::set<int> found;
    for (unsigned char byte : encoded)
        if ((byte >= 1 && byte < 0x20) || byte == 0x7F) found.insert(byte);
    return found;
}

std::string Describe(const std::set<int>& controls) {
    std::string text;
    char code[8];
    for (int c : controls) {
        std::snprintf(code, sizeof code, "%s%02X", text.empty() ? "" : " ", c);
        text += code;
    }
    return text;
}

// Ordinary messages of 32 characters, at least 20, and more until their
// encoded texts hold every control character that an encoded text can hold
// (1 to 31 but TAB, LF and CR, and 127). Each is pasted, marked as terminals
// mark pastes and, for the ones holding the terminal's own keys, also
// unmarked, as from a terminal without bracketed paste.
TEST_F(TerminalPasteTest, PastedEncodedTextsDecodeWhateverControlCharactersTheyHold) {
    std::set<int> wanted;
    for (int c = 1; c < 32; ++c)
        if (c != '\t' && c != '\n' && c != '\r') wanted.insert(c);
    wanted.insert(0x7F);
    struct Case {
        std::string message, password, encoded;
    };
    std::vector<Case> cases;
    for (int i = 0; i < 2000 && (cases.size() < 20 || !wanted.empty()); ++i) {
        char message[40];
        std::snprintf(message, sizeof message, "Meet me at gate %04d at noon, ok", i);
        // Under one password, texts of one length share their key stream.
        const std::string key = "secret words " + std::to_string(i);
        const Outcome encoding = Convert("encode", key, message);
        ASSERT_EQ(encoding.status, 0) << encoding.err;
        const std::string encoded = encoding.out.substr(0, encoding.out.size() - 1);
        const std::set<int> controls = ControlsIn(encoded);
        bool adds = false;
        for (int c : controls) adds = wanted.erase(c) > 0 || adds;
        if (cases.size() < 20 || adds) cases.push_back({message, key, encoded});
    }
    ASSERT_TRUE(wanted.empty()) << "no message gave control character " << *wanted.begin();

    const std::set<int> terminalKeys = {0x03, 0x04, 0x11, 0x13, 0x1A, 0x1C, 0x7F};
    std::printf("%-4s %-8s %-34s %s\n", "case", "paste", "message", "control characters in the encoded text");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::set<int> controls = ControlsIn(cases[i].encoded);
        bool holdsKey = false;
        for (int c : controls) holdsKey = holdsKey || terminalKeys.contains(c);
        for (const bool marked : {true, false}) {
            if (!marked && !holdsKey) continue;
            SCOPED_TRACE("case " + std::to_string(i + 1) + (marked ? " marked" : " unmarked") + ", controls " +
                         Describe(controls));
            std::filesystem::remove(Path("out"));
            ::setenv("QUENDAVIR_TEST_PW", cases[i].password.c_str(), 1);
            auto child = Start("decode");
            ASSERT_TRUE(WaitForRaw());
            Type(marked ? kPasteStart + cases[i].encoded + kPasteEnd : cases[i].encoded);
            // The key comes once the tool has read the paste: its echo shows
            // at least one byte per character.
            std::size_t characters = 0;
            for (unsigned char byte : cases[i].encoded) characters += (byte & 0xC0) != 0x80;
            std::string echo;
            const auto deadline = Clock::now() + std::chrono::seconds(20);
            while (Clock::now() < deadline) {
                echo += Shown(std::chrono::milliseconds(20));
                const std::size_t start = echo.find("\x1b[?2004h");
                if (start != std::string::npos && echo.size() - start - 8 >= characters) break;
            }
            Type("\x04");
            const Outcome outcome = child->finish("", std::chrono::seconds(20));
            const std::string after = echo + Shown(std::chrono::milliseconds(20));
            EXPECT_EQ(outcome.status, 0) << outcome.err;
            EXPECT_EQ(ReadFile(Path("out")), cases[i].message + "\n");  // as a text file
            EXPECT_NE(after.find("\x1b[?2004h"), std::string::npos) << "bracketed paste was not asked for";
            EXPECT_TRUE(after.ends_with("\x1b[?2004l")) << "bracketed paste was left on";
            // The echo shows control characters in caret form, never as themselves.
            for (unsigned char byte : echo.substr(echo.find("\x1b[?2004h") + 8)) {
                if (byte != '\r' && byte != '\n' && byte != '\x1b') {
                    EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << "echoed control character " << int(byte);
                }
            }
            ExpectRestored("after case " + std::to_string(i + 1));
            std::printf("%-4zu %-8s %-34s %s\n", i + 1, marked ? "marked" : "unmarked", cases[i].message.c_str(),
                        Describe(controls).c_str());
        }
    }
}

TEST_F(TerminalPasteTest, TypedKeysEditEndAndCancel) {
    // Enter, Backspace, an arrow key, and pastes with a line break (as CR, or
    // CR LF) between typed keys: each key read alone, and all in one read (a
    // terminal that marks pastes makes every unmarked byte a key).
    const std::vector<std::string> keys{
        std::string(kPasteStart) + kPasteEnd,           "a", "b", "x", "\x7f", "\x1b[D", "\r", "c",
        std::string(kPasteStart) + "d\r\ne" + kPasteEnd};
    for (const bool oneRead : {false, true}) {
        SCOPED_TRACE(oneRead ? "all in one read" : "one key at a time");
        auto child = Start("encode");
        ASSERT_TRUE(WaitForRaw());
        std::string all;
        for (const std::string& key : keys) {
            if (oneRead) {
                all += key;
                continue;
            }
            Type(key);
            Shown(std::chrono::milliseconds(30));
        }
        if (oneRead) {
            Type(all);
            Shown();
        }
        Type("\x04");
        const Outcome outcome = child->finish("", std::chrono::seconds(20));
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_NE(outcome.err.find("type or paste the text, then press Ctrl+D"), std::string::npos) << outcome.err;
        EXPECT_EQ(Convert("decode", "secret words", ReadFile(Path("out"))).out, "ab\ncd\ne\n");
    }
    {
        std::filesystem::remove(Path("out"));
        auto child = Start("decode");
        ASSERT_TRUE(WaitForRaw());
        Type(std::string(kPasteStart) + "ENCRYPT:\x03\x03" + kPasteEnd);
        Shown();
        Type("\x03");  // typed: cancels
        const Outcome outcome = child->finish("", std::chrono::seconds(20));
        EXPECT_EQ(outcome.status, 130) << outcome.err;
        EXPECT_FALSE(std::filesystem::exists(Path("out")));
    }
    ExpectRestored("after Ctrl+C");
}

// Every catchable signal that ends a process, the faults included, while
// the tool reads the text or the password raw: the terminal's settings come
// back, bracketed paste is switched off, and the signal still ends the tool
// (SIGINT, SIGTERM and SIGHUP cancel it: exit status 130).
TEST_F(TerminalPasteTest, SignalsRestoreTheTerminal) {
    const struct {
        int number;
        const char* name;
    } signals[] = {
        {SIGINT, "SIGINT"},     {SIGQUIT, "SIGQUIT"},         {SIGUSR1, "SIGUSR1"},     {SIGTERM, "SIGTERM"},
        {SIGHUP, "SIGHUP"},     {SIGABRT, "SIGABRT"},         {SIGSEGV, "SIGSEGV"},     {SIGBUS, "SIGBUS"},
        {SIGFPE, "SIGFPE"},     {SIGILL, "SIGILL"},           {SIGTRAP, "SIGTRAP"},     {SIGSYS, "SIGSYS"},
        {SIGIO, "SIGIO"},       {SIGPWR, "SIGPWR"},           {SIGSTKFLT, "SIGSTKFLT"}, {SIGALRM, "SIGALRM"},
        {SIGRTMIN, "SIGRTMIN"}, {SIGRTMIN + 5, "SIGRTMIN+5"}, {SIGRTMAX, "SIGRTMAX"},
    };
    std::printf("%-11s %-9s %-9s %-10s %s\n", "signal", "reading", "restored", "paste off", "exit");
    for (const bool atPrompt : {false, true}) {
        for (const auto& signal : signals) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
            // A sanitizer keeps the faults for its own report.
            if (signal.number == SIGSEGV || signal.number == SIGBUS || signal.number == SIGFPE ||
                signal.number == SIGILL)
                continue;
#endif
            SCOPED_TRACE(std::string(signal.name) + (atPrompt ? " at the password prompt" : " while reading the text"));
            std::filesystem::remove(Path("in"));
            WriteFile(Path("in"), "ENCRYPT:text");
            // At the prompt: the text comes from a file, the password from the terminal.
            auto child = atPrompt ? StartWith({"decode", Path("in").string()}) : Start("decode");
            ASSERT_TRUE(WaitForRaw(ECHO));
            std::string shown = Shown(std::chrono::milliseconds(50));
            ::kill(child->pid(), signal.number);
            const Outcome outcome = child->finish("", std::chrono::seconds(20));
            shown += Shown(std::chrono::milliseconds(50));
            const bool cancels = signal.number == SIGINT || signal.number == SIGTERM || signal.number == SIGHUP;
            EXPECT_EQ(outcome.status, cancels ? 130 : 128 + signal.number) << outcome.err;
            termios after{};
            ASSERT_EQ(::tcgetattr(slave_, &after), 0);
            const bool restored = (after.c_lflag & (ICANON | ECHO)) == (before_.c_lflag & (ICANON | ECHO));
            // Switched off after it was last switched on (a line break may follow).
            const bool pasteOff = shown.rfind("\x1b[?2004l") != std::string::npos &&
                                  (shown.rfind("\x1b[?2004h") == std::string::npos ||
                                   shown.rfind("\x1b[?2004h") < shown.rfind("\x1b[?2004l"));
            EXPECT_TRUE(restored);
            EXPECT_TRUE(pasteOff) << "bracketed paste was left on";
            ExpectRestored(signal.name);
            std::printf("%-11s %-9s %-9s %-10s %d\n", signal.name, atPrompt ? "password" : "text",
                        restored ? "yes" : "NO", pasteOff ? "yes" : "NO", outcome.status);
            ::tcsetattr(slave_, TCSANOW, &before_);  // the next case starts from the same settings
        }
    }
}

// A paste whose marks the reads split anywhere, a pause between the pieces:
// the marks are still marks, the paste's Ctrl+D and Ctrl+C are data, and the
// Ctrl+D typed after it ends the text.
TEST_F(TerminalPasteTest, PasteMarksSplitAcrossReads) {
    const std::string text = "line one\x04 and\x03 more";
    const std::string paste = std::string(kPasteStart) + text + kPasteEnd;
    const std::size_t endMark = paste.size() - 6;
    std::vector<std::size_t> splits;
    for (std::size_t at = 1; at < 6; ++at) splits.push_back(at);                       // inside the start mark
    for (std::size_t at = endMark + 1; at < paste.size(); ++at) splits.push_back(at);  // inside the end mark
    // The pieces at once (a read boundary), or a pause between them (a slow connection).
    for (const int gap : {2, 60}) {
        for (const std::size_t at : splits) {
            SCOPED_TRACE("split after byte " + std::to_string(at) + ", " + std::to_string(gap) + " ms apart");
            std::filesystem::remove(Path("out"));
            auto child = Start("encode");
            ASSERT_TRUE(WaitForRaw());
            Shown(std::chrono::milliseconds(20));
            TypePieces({paste.substr(0, at), paste.substr(at)}, std::chrono::milliseconds(gap));
            Shown();
            Type("\x04");
            const Outcome outcome = child->finish("", std::chrono::seconds(20));
            ASSERT_EQ(outcome.status, 0) << outcome.err;
            EXPECT_EQ(Convert("decode", "secret words", ReadFile(Path("out")), {"--exact"}).out, text);
        }
    }
}

// From a terminal that does not mark pastes, a paste that comes in several
// reads, a control byte alone in one of them: every byte is data; only a key
// typed after a pause acts.
TEST_F(TerminalPasteTest, UnmarkedPasteInPiecesKeepsItsControlBytes) {
    const std::vector<std::string> pieces{"abc",  "\x03", "def",  "\x04", "ghi",  "\x7f", "jkl",
                                          "\x1b", "mno",  "\x08", "pqr",  "\x15", "\x1a", "stu"};
    std::string text;
    for (const std::string& piece : pieces) text += piece;
    auto child = Start("encode");
    ASSERT_TRUE(WaitForRaw());
    Shown(std::chrono::milliseconds(20));
    TypePieces(pieces, std::chrono::milliseconds(1));
    Shown(std::chrono::milliseconds(200));
    Type("\x04");  // typed, after a pause: ends the text
    const Outcome outcome = child->finish("", std::chrono::seconds(20));
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(Convert("decode", "secret words", ReadFile(Path("out")), {"--exact"}).out, text);
    ExpectRestored("after the paste");
}

// Where the terminal type says it takes no escape sequences, none is
// written; pastes are then told by their timing alone.
TEST_F(TerminalPasteTest, NoSwitchesForADumbTerminal) {
    for (const std::optional<std::string>& type :
         {std::optional<std::string>("dumb"), std::optional<std::string>(""), std::optional<std::string>()}) {
        SCOPED_TRACE("TERM " + type.value_or("unset"));
        quendavir::testing::ScopedEnv term("TERM", type);
        std::filesystem::remove(Path("out"));
        auto child = Start("encode");
        ASSERT_TRUE(WaitForRaw());
        Type("pasted\x03text");
        std::string shown = Shown(std::chrono::milliseconds(200));
        Type("\x04");
        const Outcome outcome = child->finish("", std::chrono::seconds(20));
        shown += Shown(std::chrono::milliseconds(20));
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(shown.find('\x1b'), std::string::npos) << "an escape sequence went to a dumb terminal";
        EXPECT_EQ(Convert("decode", "secret words", ReadFile(Path("out")), {"--exact"}).out, "pasted\x03text");
    }
}

// The password prompt reads as the text reader does: a pasted password is
// the password, never its marks; Backspace and Ctrl+U edit; arrows, TAB and
// ESC are refused with a bell; a line break ends it; Ctrl+C cancels.
TEST_F(TerminalPasteTest, PasswordPromptTakesPastesAndKeys) {
    const std::string message = "the message";
    const Outcome encoded = Convert("encode", "secret words", message);
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    WriteFile(Path("in"), encoded.out);
    const std::string start = kPasteStart, end = kPasteEnd;
    const struct {
        const char* name;
        std::vector<std::string> keys;  // each written alone, a pause after it
        int status;
        bool bell;
    } cases[] = {
        {"marked paste, then Enter", {start + "secret words" + end, "\r"}, 0, false},
        {"marked paste holding its line break", {start + "secret words\r\nnot this" + end}, 0, false},
        {"marks split over reads",
         {start.substr(0, 3), start.substr(3) + "secret words" + end.substr(0, 2), end.substr(2), "\r"},
         0,
         false},
        {"unmarked paste with its line break", {"secret words\r"}, 0, false},
        {"typed, an arrow refused", {"secret", "\x1b[D", " words", "\r"}, 0, true},
        {"typed, TAB and ESC refused", {"secret", "\t", " words", "\x1b", "\r"}, 0, true},
        {"Backspace erases a whole character", {"secret word\xC3\xA9", "\x7f", "s", "\r"}, 0, false},
        {"DEL and Ctrl+H erase", {"secret wordsxy", "\x7f", "\x08", "\r"}, 0, false},
        {"Ctrl+U erases the line", {"wrong words", "\x15", "secret words", "\r"}, 0, false},
        {"Ctrl+C cancels", {"secret", "\x03"}, 130, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto child = StartWith({"decode", Path("in").string()});
        ASSERT_TRUE(WaitForRaw());
        std::string shown = Shown(std::chrono::milliseconds(20));
        for (const std::string& key : c.keys) {
            TypeKey(key);
            shown += Shown(std::chrono::milliseconds(80));
        }
        const Outcome outcome = child->finish("", std::chrono::seconds(20));
        shown += Shown(std::chrono::milliseconds(20));
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        if (c.status == 0) {
            EXPECT_EQ(outcome.out, message + "\n") << outcome.err;  // written as a text file
        }
        EXPECT_EQ(shown.find('\a') != std::string::npos, c.bell) << "the bell";
        EXPECT_EQ(shown.find("secret"), std::string::npos) << "the password was echoed";
        ExpectRestored(c.name);
    }
}

}  // namespace
}  // namespace quendavir::cli::testing
