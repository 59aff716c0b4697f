// SPDX-License-Identifier: GPL-3.0-or-later
// A text typed or pasted at a real terminal (a pseudo-terminal): pasted
// control characters are data, typed Ctrl+C and Ctrl+D still cancel and end,
// and the terminal's settings come back however the tool ends.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <quendavir/crypt.h>

#include <chrono>
#include <cstdio>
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
        return std::make_unique<Child>(
            std::vector<std::string>{command, "--password-env", "QUENDAVIR_TEST_PW", "-o", Path("out").string()},
            slave_, slave_);
    }

    // Waits until the tool has set the terminal raw to read the text.
    bool WaitForRaw() {
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        termios now{};
        while (Clock::now() < deadline) {
            if (::tcgetattr(slave_, &now) == 0 && !(now.c_lflag & ICANON)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    void Type(const std::string& bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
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

// Signals that end the tool while it reads raw leave the terminal as it was.
TEST_F(TerminalPasteTest, SignalsRestoreTheTerminal) {
    for (const int signal : {SIGQUIT, SIGUSR1, SIGTERM}) {
        auto child = Start("decode");
        ASSERT_TRUE(WaitForRaw());
        ::kill(child->pid(), signal);
        const Outcome outcome = child->finish("", std::chrono::seconds(20));
        EXPECT_EQ(outcome.status, signal == SIGTERM ? 130 : 128 + signal) << outcome.err;
        ExpectRestored("after signal " + std::to_string(signal));
    }
}

}  // namespace
}  // namespace quendavir::cli::testing
