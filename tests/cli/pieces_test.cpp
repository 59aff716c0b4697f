// SPDX-License-Identifier: GPL-3.0-or-later
// Long texts through the tool: refused at once without --pieces, encoded as
// pieces with it, and decoded back from pieces.
#include <quendavir/crypt.h>

#include <sstream>
#include <stop_token>

#include "cli_harness.h"

namespace quendavir::cli::testing {
namespace {

// A letter of `lines` lines of 40 characters, LF line breaks.
std::string letter(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "line %04d of the letter, caf\xC3\xA9 at five\n", i);
        text += line;
    }
    return text;
}

// The pieces in the tool's output: blocks between empty lines, without the final newline.
std::vector<std::string> piecesOf(const std::string& output) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t end; (end = output.find("\n\n", start)) != std::string::npos; start = end + 2)
        pieces.push_back(output.substr(start, end - start));
    pieces.push_back(output.substr(start, output.size() - 1 - start));
    return pieces;
}

// Standard output that asks the tool to stop as soon as anything is written.
class StopOnFirstWrite : public std::stringbuf {
public:
    explicit StopOnFirstWrite(std::stop_source& stop) : stop_(stop) {}

protected:
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        stop_.request_stop();
        return std::stringbuf::xsputn(bytes, count);
    }
    int overflow(int byte) override {
        stop_.request_stop();
        return std::stringbuf::overflow(byte);
    }

private:
    std::stop_source& stop_;
};

// Each piece is written as soon as it is found, so a long text's pieces are
// never all held: cancelled after the first piece, the output holds that
// piece whole, and it decodes alone.
TEST_F(CliTest, PiecesAreWrittenAsTheyAreFound) {
    const std::string text = letter(75);  // three pieces
    std::stop_source stopper;
    stop = stopper.get_token();
    StopOnFirstWrite written(stopper);
    std::ostream out(&written);
    standardOutput = &out;
    const Outcome outcome = Convert("encode", "a long pass word", text, {"--pieces", "--exact"});
    EXPECT_EQ(outcome.status, 130) << outcome.err;
    EXPECT_EQ(outcome.err, "quendavir-cli: cancelled\n");

    standardOutput = nullptr;
    stop = {};
    const std::u16string whole = ToUtf16(text);
    const auto parts = SplitIntoParts(whole);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(written.str().find('\n'), std::string::npos) << "more than one piece, or a line break";
    EXPECT_EQ(Convert("decode", "a long pass word", written.str(), {"--exact"}).out, ToUtf8(parts[0]));
}

TEST_F(CliTest, HopelessTextIsRefusedAtOnceWithAdvice) {
    errIsTerminal = true;  // a search of more than half a second would show its progress
    const Outcome outcome = Convert("encode", "pw", std::string(4200, 'x'), {"-o", Path("out").string()});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err.find("counters tried"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("a text of 4,200 characters fits one encoded text with a chance of about 1 in 10^21"),
              std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("Encode it with --pieces"), std::string::npos) << outcome.err;
    EXPECT_TRUE(Listing().empty());

    // The CRs added count, and by default the final line break dropped does
    // not; a character the code page lacks is told first.
    EXPECT_NE(Convert("encode", "pw", letter(100), {"--crlf"}).err.find("a text of 3,900 characters"),
              std::string::npos);
    EXPECT_NE(Convert("encode", "pw", letter(100)).err.find("a text of 3,898 characters"), std::string::npos);
    EXPECT_NE(Convert("encode", "pw", letter(100), {"--exact"}).err.find("a text of 3,800 characters"),
              std::string::npos);
    const Outcome lacking = Convert("encode", "pw", std::string(4200, 'x') + "\xC4\x80");
    EXPECT_EQ(lacking.status, 1);
    EXPECT_NE(lacking.err.find("(U+0100) at position 4201,"), std::string::npos) << lacking.err;
}

TEST_F(CliTest, PiecesRoundTripInEveryLineBreakMode) {
    const std::string text = letter(40);  // 1,520 characters: two pieces
    std::string withCrs = text;
    for (std::size_t at = 0; (at = withCrs.find('\n', at)) != std::string::npos; at += 2) withCrs.insert(at, "\r");
    const struct {
        std::string option;
        std::string expected;  // the text enciphered
    } modes[] = {
        {"", withCrs.substr(0, withCrs.size() - 2)},  // the last line break dropped, as typed in the window
        {"--crlf", withCrs},
        {"--exact", text},
    };
    for (const auto& [option, expected] : modes) {
        SCOPED_TRACE(option);
        std::vector<std::string> options{"--pieces"};
        if (!option.empty()) options.push_back(option);
        const Outcome encoding = Convert("encode", "pw", text, options);
        ASSERT_EQ(encoding.status, 0) << encoding.err;
        ASSERT_EQ(encoding.out.back(), '\n');

        const std::u16string enciphered = ToUtf16(expected);
        const auto parts = SplitIntoParts(enciphered);
        const auto pieces = piecesOf(encoding.out);
        ASSERT_EQ(pieces.size(), parts.size());
        ASSERT_GE(pieces.size(), 2u);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].find('\n'), std::string::npos);
            // Each piece alone decodes to its part, which ends at a line break.
            EXPECT_EQ(Convert("decode", "pw", pieces[i], {"--exact"}).out, ToUtf8(parts[i])) << "piece " << i;
            if (i + 1 < parts.size()) {
                EXPECT_EQ(parts[i].back(), u'\n');
            }
        }
        EXPECT_EQ(Convert("decode", "pw", encoding.out, {"--exact"}).out, expected);
        // By default the letter comes back as its text file.
        EXPECT_EQ(Convert("decode", "pw", encoding.out).out, text);
    }
}

// With --pieces a character the code page lacks is found in the whole text
// before any search, and named by its place in the text as given.
TEST_F(CliTest, PiecesNameALackingCharacterByItsPlaceInTheInput) {
    errIsTerminal = true;                  // a search would show its progress
    const std::string zhe = "\xD0\x96";    // U+0416, in no Western code page
    const std::string lines = letter(60);  // 2,280 characters of LF lines
    struct Case {
        std::string text;
        std::vector<std::string> options;
        std::string where;
    };
    const Case cases[] = {
        {std::string(1499, 'a') + zhe + std::string(500, 'b'), {"--pieces"}, "at position 1500,"},
        {std::string(19'999, 'a') + zhe, {"--pieces"}, "at position 20000,"},
        {lines + zhe, {"--pieces"}, "at position 2281,"},
        {lines + zhe, {"--pieces", "--crlf"}, "at position 2281,"},
    };
    for (const auto& [text, options, where] : cases) {
        SCOPED_TRACE(where);
        std::vector<std::string> args = options;
        args.insert(args.end(), {"--codepage", "1252"});
        const Outcome outcome = Convert("encode", "pw", text, args);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_NE(outcome.err.find(where), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.err.find("counters tried"), std::string::npos) << outcome.err;
    }
}

TEST_F(CliTest, ShortTextWithPiecesIsOnePieceAsPlainEncode) {
    const Outcome plain = Convert("encode", "pw", "a short letter\n");
    const Outcome pieces = Convert("encode", "pw", "a short letter\n", {"--pieces"});
    ASSERT_EQ(plain.status, 0);
    EXPECT_EQ(pieces.out, plain.out);
}

}  // namespace
}  // namespace quendavir::cli::testing
