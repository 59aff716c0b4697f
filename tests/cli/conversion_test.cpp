// SPDX-License-Identifier: GPL-3.0-or-later
// Encoding and decoding through the tool: known answers, code pages, line
// breaks, and texts that cannot be converted.
#include <quendavir/crypt.h>

#include <algorithm>
#include <cctype>

#include "cli_harness.h"
#include "command/exit_status.h"
#include "command/password.h"

namespace quendavir::cli::testing {
namespace {

using quendavir::testing::LoadVectors;

constexpr const char* kWrongPasswordWarning = "the password may be wrong";
constexpr const char* kShortPasswordWarning =
    "quendavir-cli: warning: a password of fewer than 8 characters is quickly guessed; it is used all the same\n";

TEST_F(CliTest, EncodesAndDecodesEveryKnownAnswer) {
    for (const auto& v : LoadVectors("envelope.jsonl")) {
        const std::string data = v.at("data");
        const std::string password = v.at("password");
        const std::string encoded = v.at("encoded");
        SCOPED_TRACE("counter " + std::to_string(v.at("counter").get<int>()));

        // Some known answers are under the empty password, which must be asked for.
        const Outcome encoding = Convert("encode", password, data, {"--allow-empty-password", "--exact"});
        EXPECT_EQ(encoding.status, 0) << encoding.err;
        EXPECT_EQ(encoding.out, encoded + "\n");
        // Many known texts were made with short passwords: they encode alike, with a warning.
        const bool shortPassword = CountCharacters(ToUtf16(password)) < kShortPasswordCharacters;
        EXPECT_EQ(encoding.err, shortPassword ? std::string(kShortPasswordWarning) : "");

        const Outcome decoding = Convert("decode", password, encoding.out, {"--exact"});
        EXPECT_EQ(decoding.status, 0) << decoding.err;
        EXPECT_EQ(decoding.out, data);
        // Some known texts hold control characters themselves, and draw the warning.
        const bool controls = HasControlCharacters(ToUtf16(data));
        EXPECT_EQ(decoding.err.find(kWrongPasswordWarning) != std::string::npos, controls) << decoding.err;
    }
}

TEST_F(CliTest, EncodesAndDecodesInEveryCodePage) {
    for (const auto& v : LoadVectors("envelope-codepages.jsonl")) {
        const std::string codePage = std::to_string(v.at("codepage").get<int>());
        const std::string data = v.at("data");
        const std::string encoded = v.at("encoded");
        SCOPED_TRACE("code page " + codePage);

        const Outcome encoding = Convert("encode", v.at("password"), data, {"--codepage", codePage, "--exact"});
        EXPECT_EQ(encoding.status, 0) << encoding.err;
        EXPECT_EQ(encoding.out, encoded + "\n");
        const Outcome decoding = Convert("decode", v.at("password"), encoded, {"--codepage=" + codePage, "--exact"});
        EXPECT_EQ(decoding.status, 0) << decoding.err;
        EXPECT_EQ(decoding.out, data);
    }
}

TEST_F(CliTest, CodePageFollowsTheLocaleUnlessOverridden) {
    const auto cyrillic = LoadVectors("envelope-codepages.jsonl").at(8);
    ASSERT_EQ(cyrillic.at("codepage"), 1251);
    const std::string data = cyrillic.at("data");
    {
        quendavir::testing::ScopedEnv russian("LC_ALL", "ru_RU.UTF-8");
        EXPECT_EQ(Convert("encode", cyrillic.at("password"), data).out,
                  cyrillic.at("encoded").get<std::string>() + "\n");
        // The option wins over the locale: 1252 has no Cyrillic letters.
        EXPECT_EQ(Convert("encode", cyrillic.at("password"), data, {"--codepage", "1252"}).status, 1);
    }
    const Outcome inC = Convert("encode", cyrillic.at("password"), data);
    EXPECT_EQ(inC.status, 1);
    EXPECT_NE(inC.err.find("code page 1252"), std::string::npos) << inC.err;
}

TEST_F(CliTest, WrappedEncodedTextDecodes) {
    const auto v = LoadVectors("envelope.jsonl").at(2);
    const std::u16string encoded = quendavir::testing::Text(v, "encoded");
    // As a mail program or a person might have broken it up.
    std::u16string wrapped;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (i > 0 && i % 10 == 0) wrapped += (i % 20 == 0) ? u"\r\n" : u"\n\t";
        wrapped += encoded[i];
    }
    const Outcome decoding = Convert("decode", v.at("password"), ToUtf8(wrapped) + "\r\n", {"--exact"});
    EXPECT_EQ(decoding.status, 0) << decoding.err;
    EXPECT_EQ(decoding.out, v.at("data").get<std::string>());
}

// By default a text file encodes as the same text typed into the window
// (line breaks as CR LF, no line break after the last line); --crlf keeps
// its old meaning, --exact takes the bytes as given.
TEST_F(CliTest, LineBreaksEncodeAsTheWindowTypesThem) {
    const std::string text = "\none\ntwo\r\nthree\n\nfour\r\n";
    WriteFile(Path("text"), text);  // read from a file, the CRs are added where the text lies
    const struct {
        std::vector<std::string> options;
        std::string enciphered;  // the text the encoded text holds
    } cases[] = {
        {{}, "\r\none\r\ntwo\r\nthree\r\n\r\nfour"},
        {{Path("text").string()}, "\r\none\r\ntwo\r\nthree\r\n\r\nfour"},
        {{"--crlf"}, "\r\none\r\ntwo\r\nthree\r\n\r\nfour\r\n"},
        {{"--crlf", Path("text").string()}, "\r\none\r\ntwo\r\nthree\r\n\r\nfour\r\n"},
        {{"--exact"}, text},
        {{"--exact", Path("text").string()}, text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        const Outcome encoding = Convert("encode", "pw", text, c.options);
        ASSERT_EQ(encoding.status, 0) << encoding.err;
        EXPECT_EQ(Convert("decode", "pw", encoding.out, {"--exact"}).out, c.enciphered);
        // The encoding of that text as the window takes it: the bytes, unchanged.
        EXPECT_EQ(encoding.out, Convert("encode", "pw", c.enciphered, {"--exact"}).out);
    }
    // One final line break only, and a lone CR is no text file's.
    for (const auto& [given, enciphered] : std::vector<std::pair<std::string, std::string>>{
             {"a\n\n", "a\r\n"}, {"a\r\n\r\n", "a\r\n"}, {"a\r", "a\r"}, {"\n", ""}, {"", ""}}) {
        SCOPED_TRACE(::testing::PrintToString(given));
        EXPECT_EQ(Convert("decode", "pw", Convert("encode", "pw", given).out, {"--exact"}).out, enciphered);
    }
}

// Decoding mirrors it, so a text file encoded and decoded comes back; a text
// typed into the window decodes into a text file of its lines.
TEST_F(CliTest, DecodedLineBreaksAreWrittenAsATextFileHoldsThem) {
    for (const auto& [file, back] : std::vector<std::pair<std::string, std::string>>{
             {"one\ntwo\n", "one\ntwo\n"},
             {"one\ntwo", "one\ntwo\n"},
             {"one\r\ntwo\r\n", "one\ntwo\n"},
             {"old\rMac\r", "old\nMac\n"},
             {"x\n", "x\n"},
             {"", ""},
             {"\n", ""},
         }) {
        SCOPED_TRACE(::testing::PrintToString(file));
        const Outcome decoding = Convert("decode", "pw", Convert("encode", "pw", file).out);
        EXPECT_EQ(decoding.status, 0) << decoding.err;
        EXPECT_EQ(decoding.out, back);
        // --exact both ways gives the bytes back exactly.
        EXPECT_EQ(Convert("decode", "pw", Convert("encode", "pw", file, {"--exact"}).out, {"--exact"}).out, file);
    }
    // Texts as the window enciphers them.
    for (const auto& [asTyped, written] : std::vector<std::pair<std::string, std::string>>{
             {"Dear Ann,\r\nsee you.", "Dear Ann,\nsee you.\n"},
             {"ends with Enter\r\n", "ends with Enter\n"},
             {"lone\rCR\r", "lone\nCR\n"},  // the window shows a lone CR as a line break too
             {"\r\n\r\n", "\n\n"},
         }) {
        SCOPED_TRACE(::testing::PrintToString(asTyped));
        const std::string encoded = Convert("encode", "pw", asTyped, {"--exact"}).out;
        EXPECT_EQ(Convert("decode", "pw", encoded).out, written);
        EXPECT_EQ(Convert("decode", "pw", encoded, {"--exact"}).out, asTyped);
    }
}

// Pieces parted by a line that only looks empty (an editor's indentation,
// a NBSP, a TAB) decode apart, each under the password.
TEST_F(CliTest, PiecesPartedByALineOfSpacesDecode) {
    std::string first = Convert("encode", "pw", "first part, ").out;
    std::string second = Convert("encode", "pw", "second part").out;
    first.pop_back();  // the newline after each
    second.pop_back();
    for (const std::string line : {"   ", "\t", "\xC2\xA0", " \f\v "}) {
        SCOPED_TRACE(::testing::PrintToString(line));
        const Outcome decoding = Convert("decode", "pw", first + "\n" + line + "\n" + second + "\n");
        EXPECT_EQ(decoding.status, 0) << decoding.err;
        EXPECT_EQ(decoding.out, "first part, second part\n");
        EXPECT_EQ(decoding.err, "");
    }
}

// A wrong password is most likely what a decoded text with control
// characters means: on a terminal it is one message and a failed
// conversion; into a pipe or a file the text is written, with a warning.
TEST_F(CliTest, AWrongPasswordAtATerminalIsOneMessageAndAFailedConversion) {
    const std::string letter = "Dear Ann, the keys are under the third flower pot from the left. See you at noon.";
    const std::string encoded = Convert("encode", "the right one", letter).out;
    outIsTerminal = true;
    const Outcome wrong = Convert("decode", "a wrong one", encoded);
    EXPECT_EQ(wrong.status, static_cast<int>(ExitStatus::CannotConvert));
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(std::count(wrong.err.begin(), wrong.err.end(), '\n'), 1) << wrong.err;
    for (const char* said :
         {"control characters", "the password may be wrong", "not shown on the terminal", "-o OUT", "pipe"})
        EXPECT_NE(wrong.err.find(said), std::string::npos) << said << " in " << wrong.err;
    EXPECT_EQ(wrong.err.find("warning"), std::string::npos) << wrong.err;

    outIsTerminal = false;
    const Outcome piped = Convert("decode", "a wrong one", encoded);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(HasControlCharacters(ToUtf16(piped.out)));
    EXPECT_EQ(piped.err,
              "quendavir-cli: warning: the decoded text holds control characters: the password may be wrong, or the "
              "input may not be an encoded text\n");
    // The right password at the terminal shows the letter.
    outIsTerminal = true;
    EXPECT_EQ(Convert("decode", "the right one", encoded).out, letter + "\n");
}

TEST_F(CliTest, TextsThatCannotBeConvertedExitWithOneAndSayWhy) {
    const struct {
        std::string command;
        std::vector<std::string> options;
        std::string input;
        std::string message;
    } cases[] = {
        // Positions count characters of the text as given: the CR that --crlf
        // adds and the line breaks that decoding drops do not shift them.
        {"encode", {}, "ab\n\xC4\x80", "\"\xC4\x80\" (U+0100) at position 4, which cannot be written in code page 1252"},
        {"encode", {"--crlf"}, "ab\n\xC4\x80", "at position 4,"},
        {"encode", {}, "\xC3\xA9\xE2\x82\xAC\xC4\x80", "(U+0100) at position 3,"},
        {"encode", {}, "a\xF0\x9F\x98\x80", "(U+1F600) at position 2,"},
        {"decode", {}, "ENCRYPT:\r\n\t\xC4\x80", "(U+0100) at position 12,"},
        {"encode", {}, "ok\xFF", "not valid UTF-8 (at byte 3)"},
        {"decode", {}, "ENCR\nYPT", "too short to be an encoded text: it has 7 characters"},
        // The code pages that could hold the text, and the option that picks one.
        {"decode",
         {},
         "ENCRYPT:\xD0\x9B\xD0\xB4",
         "in code page 1252; code page 1251 can hold the whole text: "
         "choose it with --codepage 1251"},
        {"encode",
         {},
         "\xC3\xA9t\xC3\xA9 \xC4\x8D",
         "code pages 1250 and 1257 can hold the whole text: choose one "
         "with --codepage N"},
        {"encode",
         {},
         "\xD0\x9B\xCE\xA9",
         "no one code page can hold the whole text; this character is in code page "
         "1251 (--codepage N)"},
        {"encode", {}, "a\xF0\x9F\x98\x80", "; no code page can hold this character"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        std::vector<std::string> options = c.options;
        const Outcome outcome = Convert(c.command, "pw", c.input, options);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err.rfind("quendavir-cli: ", 0), 0u) << outcome.err;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        // The library's sentences in the tool's style: a lower-case start, no final period.
        EXPECT_TRUE(std::islower(static_cast<unsigned char>(outcome.err.at(15)))) << outcome.err;
        EXPECT_FALSE(outcome.err.ends_with(".\n")) << outcome.err;
    }
}

// Notepad starts a UTF-8 file with a byte order mark; only that first one is dropped.
TEST_F(CliTest, ByteOrderMarkAtTheStartIsDropped) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string encoded = Convert("encode", "password", "text").out;
    WriteFile(Path("notepad.txt"), bom + "text");
    EXPECT_EQ(Convert("encode", "password", "", {Path("notepad.txt").string()}).out, encoded);
    const Outcome decoding = Convert("decode", "password", bom + encoded);
    EXPECT_EQ(decoding.status, 0) << decoding.err;
    EXPECT_EQ(decoding.out, "text\n");

    // Anywhere else it is a character that no code page holds; positions
    // count from after the dropped one.
    const Outcome later = Convert("encode", "password", bom + "ab" + bom);
    EXPECT_EQ(later.status, 1);
    EXPECT_NE(later.err.find("(U+FEFF) at position 3,"), std::string::npos) << later.err;
}

TEST_F(CliTest, WrongPasswordDecodesWithAWarning) {
    const auto v = LoadVectors("envelope.jsonl").at(2);
    const Outcome decoding = Convert("decode", "not the password", v.at("encoded"));
    EXPECT_EQ(decoding.status, 0);
    EXPECT_NE(decoding.out, v.at("data").get<std::string>());
    EXPECT_NE(decoding.err.find(kWrongPasswordWarning), std::string::npos) << decoding.err;
}

TEST_F(CliTest, ReadsTheTextFromAFile) {
    WriteFile(Path("in.txt"), "from a file");
    const Outcome encoding = Convert("encode", "pw", "not this", {Path("in.txt").string()});
    EXPECT_EQ(Convert("decode", "pw", encoding.out).out, "from a file\n");
    // "-" stands for standard input.
    EXPECT_EQ(Convert("encode", "pw", "from a file", {"-"}).out, encoding.out);
}

}  // namespace
}  // namespace quendavir::cli::testing
