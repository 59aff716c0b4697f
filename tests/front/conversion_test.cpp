// SPDX-License-Identifier: GPL-3.0-or-later
// The front's conversion: its plan, the outcome of each way it ends, and the
// words it carries.
#include <gtest/gtest.h>
#include <quendavir/front/conversion.h>
#include <quendavir/front/encoding_plan.h>
#include <quendavir/front/line_breaks.h>
#include <quendavir/front/words.h>

#include <set>
#include <string>

#include "test_support.h"

namespace quendavir::front {
namespace {

// Each test gets its own temporary key store. TearDown puts the system code page back to 1252
// because a test that switches it and then stops early would otherwise leave the next test on
// another page.
class FrontConversion : public ::testing::Test {
protected:
    void TearDown() override { SetSystemCodePage(1252); }
    quendavir::testing::TempKeyStore store_;
};

// Builds a request from the mode, text and password and converts it with a default PiecesControl.
// With asPieces false, the plan decides whether to split.
ConversionOutcome run(Mode mode, std::u16string data, std::u16string password, bool asPieces = false) {
    ConversionRequest request;
    request.mode = mode;
    request.data = std::move(data);
    request.password = std::move(password);
    request.asPieces = asPieces;
    return Convert(request, PiecesControl{});
}

TEST(FrontPlan, ThresholdsOfWholeMayFailAndPieces) {
    struct Case {
        std::size_t length;
        bool asPieces, pieces, mayFail;
    };
    // Below 1100 characters a text is encoded whole and cannot fail. From 1100 to 1192 it is whole
    // but may fail, and from 1193 it is split into pieces. Asking for pieces splits even 1100
    // characters, and these split plans are not marked as may fail.
    const Case cases[] = {
        {960, false, false, false}, {1099, false, false, false}, {1100, false, false, true},
        {1192, false, false, true}, {1193, false, true, false},  {1100, true, true, false},
    };
    for (const Case& c : cases) {
        const std::u16string text(c.length, u'x');
        const EncodingPlan plan = PlanEncoding(text, c.asPieces);
        EXPECT_EQ(plan.asPieces, c.pieces) << c.length;
        EXPECT_EQ(plan.mayFail, c.mayFail) << c.length;
        // Adding kMaxPartLength - 1 before dividing rounds the quotient up, giving the number of
        // pieces; a whole text is one part.
        EXPECT_EQ(plan.parts.size(), c.pieces ? (c.length + kMaxPartLength - 1) / kMaxPartLength : 1u) << c.length;
    }
}

TEST(FrontPlan, ProgressCountsThePartsStillToSearch) {
    const std::u16string text(3000, u'x');
    const EncodingPlan plan = PlanEncoding(text);
    ASSERT_EQ(plan.parts.size(), 4u);
    // progress takes the piece index, the counters tried and a count handed to that part's odds.
    // At the first piece all four parts are still ahead, so the counters left there exceed three
    // times those of the last piece alone.
    const PiecesProgress first = plan.progress(0, 0, 0), last = plan.progress(3, 500, 100);
    EXPECT_EQ(last.piece, 3u);
    EXPECT_EQ(last.pieces, 4u);
    EXPECT_EQ(last.tried, 500u);
    EXPECT_NEAR(last.expectedCountersLeft, plan.odds[3].expectedCountersLeft(100), 1e-6);
    EXPECT_GT(first.expectedCountersLeft, 3 * last.expectedCountersLeft);
    // The share starts at zero and has not yet reached one on the last piece.
    EXPECT_DOUBLE_EQ(ProgressShare(first), 0.0);
    EXPECT_GT(ProgressShare(last), 0.0);
    EXPECT_LT(ProgressShare(last), 1.0);
}

TEST_F(FrontConversion, EncodesLongTextsAsPiecesAndDecodesThemBack) {
    std::u16string text;
    // Numbered lines ending in CR LF are added until the text reaches 2500 characters, well past
    // the 1193 at which the plan splits.
    for (int line = 0; text.size() < 2500; ++line) text += u"line " + ToUtf16(std::to_string(line)) + u"\r\n";
    const ConversionOutcome encoded = run(Mode::Encode, text, u"pw");
    ASSERT_EQ(encoded.kind, ConversionOutcome::Kind::Converted) << encoded.message;
    EXPECT_GT(encoded.pieces, 1u);
    // The encoding note names how many pieces were made. Decoding the joined result with the same
    // password gives back the text and adds no note.
    EXPECT_NE(ResultNote(encoded, Mode::Encode).find(std::to_string(encoded.pieces) + " pieces"), std::string::npos);
    const ConversionOutcome decoded = run(Mode::Decode, encoded.text, u"pw");
    ASSERT_EQ(decoded.kind, ConversionOutcome::Kind::Converted) << decoded.message;
    EXPECT_EQ(decoded.text, text);
    EXPECT_EQ(ResultNote(decoded, Mode::Decode), "");
}

TEST_F(FrontConversion, ACharacterTheCodePageLacksNamesItsPlaceInTheBoxAndTheCodePageThatHoldsTheText) {
    // "привет" under 1252: the sixth character of the box, after a line break the cipher counts twice.
    const std::u16string text = BoxTextToData(u"ab\ncd\u043f\u0440\u0438");
    const ConversionOutcome refused = run(Mode::Encode, text, u"pw");
    ASSERT_EQ(refused.kind, ConversionOutcome::Kind::Failed);
    EXPECT_NE(refused.message.find("at position 6,"), std::string::npos) << refused.message;
    EXPECT_NE(refused.message.find("Code page 1251 can hold the whole text."), std::string::npos) << refused.message;
    EXPECT_EQ(refused.codePageThatHolds, 1251);

    // A text encoded under 1251, decoded under 1252: offered 1251 as well.
    SetSystemCodePage(1251);
    const ConversionOutcome encoded = run(Mode::Encode, u"\u043f\u0440\u0438\u0432\u0435\u0442 world", u"pw");
    ASSERT_EQ(encoded.kind, ConversionOutcome::Kind::Converted) << encoded.message;
    SetSystemCodePage(1252);
    const ConversionOutcome decoded = run(Mode::Decode, encoded.text, u"pw");
    // Decoding under a page other than the one the text was encoded under fails, and the outcome
    // points to 1251 as the page that holds it.
    ASSERT_EQ(decoded.kind, ConversionOutcome::Kind::Failed);
    EXPECT_EQ(decoded.codePageThatHolds, 1251) << decoded.message;

    // Many scripts fit no one code page; a password's character names no code page.
    const ConversionOutcome mixed = run(Mode::Encode, u"\u043f\u03b1", u"pw");
    // Cyrillic and Greek together fit no single page, so codePageThatHolds is zero.
    EXPECT_EQ(mixed.codePageThatHolds, 0);
    EXPECT_NE(mixed.message.find("No one code page can hold the whole text"), std::string::npos) << mixed.message;
    const ConversionOutcome password = run(Mode::Encode, u"text", u"\u043f");
    EXPECT_EQ(password.codePageThatHolds, 0);
    // A password character outside the page also gives zero, and the message offers no code page.
    EXPECT_EQ(password.message.find("Code page"), std::string::npos) << password.message;
}

TEST(FrontWords, ProgressSaysAnEncodingMayFailOnlyForASingleSearch) {
    const PiecesProgress single{
        .piece = 0, .pieces = 1, .tried = 1234, .expectedCountersLeft = 5e6, .log10Chance = -0.3};
    const std::string mayFail = "may not fit one encoded text";
    // The warning appears only when the third argument is true and the progress covers a single
    // piece; with three pieces it is dropped.
    EXPECT_NE(SearchProgressText(single, 1.0, true).find(mayFail), std::string::npos);
    EXPECT_EQ(SearchProgressText(single, 1.0, false).find(mayFail), std::string::npos);
    PiecesProgress pieces = single;
    pieces.pieces = 3;
    const std::string text = SearchProgressText(pieces, 1.0, true);
    EXPECT_EQ(text.find(mayFail), std::string::npos);
    // Pieces are counted from one and tried counters are grouped by commas: piece 0 and 1234 read
    // as Piece 1 of 3 and 1,234.
    EXPECT_NE(text.find("Piece 1 of 3: 1,234 counters tried."), std::string::npos) << text;
}

TEST(FrontWords, AFailureAsksToEncodeAsPiecesOrToSwitchCodePage) {
    // Without a code page or a pieces hint, nothing is asked. A code page asks to switch, and
    // piecesWouldHelp outranks the code page. A converted outcome asks nothing, whatever it
    // carries.
    ConversionOutcome failed = Failed("Refused.");
    EXPECT_EQ(FollowUpQuestion(failed, Mode::Encode), "");
    failed.codePageThatHolds = 1251;
    EXPECT_EQ(FollowUpQuestion(failed, Mode::Decode), CodePageQuestion("Refused.", 1251, Mode::Decode));
    failed.piecesWouldHelp = true;  // a failed search: only pieces can help it
    EXPECT_EQ(FollowUpQuestion(failed, Mode::Encode), PiecesQuestion("Refused."));
    ConversionOutcome converted = failed;
    converted.kind = ConversionOutcome::Kind::Converted;
    EXPECT_EQ(FollowUpQuestion(converted, Mode::Encode), "");
}

TEST(FrontWords, ThePageNamesWhatItNeedsAsPlainText) {
    const std::string needs = PageNeedsBrowserMessage();
    // The oldest browsers whose policy allows the page's WebAssembly.
    for (const char* named : {"JavaScript", "WebAssembly", "Chrome or Edge 97", "Firefox 102", "Safari 16"})
        EXPECT_NE(needs.find(named), std::string::npos) << named;
    // Put into the page's HTML as it is, and shown where no script runs.
    EXPECT_EQ(needs.find_first_of("<>&\"\n"), std::string::npos) << needs;
}

TEST(FrontWords, OneVocabulary) {
    // The user's words: a password (never a key) is encoded (never encrypted).
    const std::string all = SearchFailedMessage(1190) + PiecesQuestion("x") + EmptyPasswordQuestion() +
                            PasswordDescription(30) + TextPlaceholder(Mode::Encode) + ButtonDescription(Mode::Decode) +
                            std::string(ProgressTitle(Mode::Encode)) + CopiedNote(2) + ControlWords::password();
    // All the words are searched in one joined string. The leading space in " key" keeps words
    // that merely end in key from matching, and Key catches the capitalised word.
    for (const char* word : {"encrypt", "Encrypt", "Key", " key"}) EXPECT_EQ(all.find(word), std::string::npos) << word;
    EXPECT_EQ(CodePageQuestion("Refused.", 1251, Mode::Decode),
              "Refused.\n\nSwitch to code page 1251 and decode the text again?");
    // A count as the progress counts: grouped, and one character is one.
    EXPECT_EQ(CopiedNote(1), "Copied 1 character.");
    EXPECT_EQ(CopiedNote(1234567), "Copied 1,234,567 characters.");
    EXPECT_EQ(ProgressTitle(Mode::Decode), "Decoding");
}

TEST(FrontWords, EveryCodePageIsNamedByItsNumberAndWhatItWrites) {
    EXPECT_EQ(CodePageName(1251), "1251 Cyrillic");
    EXPECT_EQ(CodePageName(874), "874 Thai");
    EXPECT_EQ(CodePageName(1252), "1252 Western European");
    // Every page the format carries has a name of its own after its number,
    // so a list of them reads apart; a number it lacks stays a number.
    std::set<std::string> names;
    for (int number : CodePage::supported()) {
        const std::string name = CodePageName(number), prefix = std::to_string(number) + " ";
        // rfind from position 0 can match only at the start, so this checks that the name begins
        // with its number and a space.
        EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
        EXPECT_GT(name.size(), prefix.size()) << name;
        names.insert(name.substr(prefix.size()));
    }
    // The set keeps each description once, so equal sizes mean no two supported pages share a
    // description.
    EXPECT_EQ(names.size(), CodePage::supported().size());
    EXPECT_EQ(CodePageName(437), "437");
}

}  // namespace
}  // namespace quendavir::front
