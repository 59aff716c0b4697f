// SPDX-License-Identifier: GPL-3.0-or-later
// Long texts as pieces: splitting, each piece against the straight search for
// its part alone, and decoding texts of pieces.
#include <gtest/gtest.h>
#include <quendavir/legacy.h>

#include <optional>
#include <random>

#include "reference_search.h"
#include "test_support.h"

namespace quendavir {
namespace {

using testing::Connected;

// Random text of code-page characters and every kind of line break; with
// `pairs`, also characters outside the BMP (which no code page holds, but a
// split must keep whole).
std::u16string randomText(std::size_t length, std::mt19937& random, bool pairs = false) {
    static const std::u16string_view pieces[] = {u"a",  u"b",    u"z",  u" ",  u"\u00e9",   u"\u20ac",
                                                 u"\n", u"\r\n", u"\r", u"\t", u"\r\n\r\n", u"\U0001F600"};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - (pairs ? 1 : 2));
    std::u16string text;
    while (text.size() < length) text += pieces[pick(random)];
    text.resize(length);
    if (pairs && !text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.back() = u'x';
    return text;
}

bool isPairCut(std::u16string_view before, std::u16string_view after) {
    if (before.empty() || after.empty()) return false;
    const char16_t b = before.back(), a = after.front();
    return (b == u'\r' && a == u'\n') || (b >= 0xD800 && b <= 0xDBFF && a >= 0xDC00 && a <= 0xDFFF);
}

bool endsWithLineBreak(std::u16string_view part, std::u16string_view next) {
    return part.back() == u'\n' || (part.back() == u'\r' && next.front() != u'\n');
}

TEST(Pieces, SplitsAnyTextIntoPartsThatJoinBack) {
    std::mt19937 random(12);
    std::uniform_int_distribution<std::size_t> length(0, 10'000);
    for (int round = 0; round < 300; ++round) {
        const std::size_t maxLength = round % 3 == 0 ? kMaxPartLength : 2 + round % 97;
        const std::u16string text = randomText(round < 5 ? round : length(random), random, true);
        SCOPED_TRACE(std::to_string(text.size()) + " units, parts of " + std::to_string(maxLength));
        const auto parts = SplitIntoParts(text, maxLength);
        std::u16string joined;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            ASSERT_LE(parts[i].size(), maxLength);
            joined += parts[i];
            if (i + 1 == parts.size()) break;
            ASSERT_FALSE(parts[i].empty());
            ASSERT_FALSE(isPairCut(parts[i], parts[i + 1]));
            // A part ends after a line break when its last fifth has one.
            const std::size_t stretch = maxLength / 5;
            std::u16string_view tail = std::u16string_view(text).substr(joined.size() - parts[i].size());
            bool breakInStretch = false;
            for (std::size_t at = maxLength; at > maxLength - stretch; --at) {
                if (at < tail.size() && endsWithLineBreak(tail.substr(0, at), tail.substr(at))) breakInStretch = true;
            }
            if (breakInStretch) {
                EXPECT_TRUE(endsWithLineBreak(parts[i], parts[i + 1])) << "part " << i;
            } else {
                EXPECT_GE(parts[i].size(), maxLength - 1) << "part " << i;
            }
        }
        ASSERT_EQ(joined, text);
    }
}

TEST(Pieces, CutsAtTheBoundsItMust) {
    struct Case {
        std::u16string text;
        std::size_t maxLength;
        std::vector<std::u16string> parts;
    };
    const Case cases[] = {
        {u"", 10, {u""}},
        {u"abcdefghij", 10, {u"abcdefghij"}},
        {u"abcdefghijk", 10, {u"abcdefghij", u"k"}},
        // CR LF across the bound moves whole to the next part.
        {u"abcdefghi\r\nxy", 10, {u"abcdefghi", u"\r\nxy"}},
        // A line break in the last fifth: the part ends right after it.
        {u"abcdefgh\r\nxyz", 10, {u"abcdefgh\r\n", u"xyz"}},
        {u"abcdefgh\rxyz", 10, {u"abcdefgh\r", u"xyz"}},
        {u"abcdefghi\nxy", 10, {u"abcdefghi\n", u"xy"}},
        // One before the last fifth is too early; the bound wins.
        {u"abcdefg\nhijk", 10, {u"abcdefg\nhi", u"jk"}},
        {u"abcdefghi\U0001F600z", 10, {u"abcdefghi", u"\U0001F600z"}},
    };
    for (const auto& c : cases) {
        const auto parts = SplitIntoParts(c.text, c.maxLength);
        EXPECT_EQ(std::vector<std::u16string>(parts.begin(), parts.end()), c.parts) << ToUtf8(c.text);
    }
    EXPECT_THROW(SplitIntoParts(u"abc", 1), std::invalid_argument);
}

TEST(Pieces, EachPieceIsTheStraightSearchsEncodingOfItsPart) {
    Connected connected;
    std::mt19937 random(7);
    const std::u16string text = randomText(1'000, random);
    PiecesControl control;
    control.maxPartLength = 180;  // the straight search stays quick
    const auto pieces = EncryptPieces(connected.context(), text, u"pass word", control);
    const auto parts = SplitIntoParts(text, 180);
    ASSERT_EQ(pieces.size(), parts.size());
    ASSERT_GE(pieces.size(), 6u);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(i);
        const std::int32_t counter = detail::ReferenceFindCounter(parts[i], u"pass word", {});
        EXPECT_EQ(pieces[i].substr(0, kHeaderLength), CounterToHeader(counter));
        EXPECT_EQ(pieces[i], EncryptData(std::u16string(parts[i]), u"pass word"));
        EXPECT_EQ(DecryptData(pieces[i], u"pass word"), parts[i]);
    }
    EXPECT_EQ(DecryptPieces(connected.context(), JoinPieces(pieces), u"pass word"), text);
    EXPECT_EQ(DecryptPieces(connected.context(), JoinPieces(pieces, u"\r\n"), u"pass word"), text);
}

TEST(Pieces, HandsEachPieceOverAsSoonAsItIsFound) {
    Connected connected;
    std::mt19937 random(5);
    const std::u16string text = randomText(700, random);
    PiecesControl control;
    control.maxPartLength = 150;
    const auto returned = EncryptPieces(connected.context(), text, u"pw", control);
    ASSERT_GE(returned.size(), 5u);

    // Handed over in order, the progress of the next piece coming after.
    std::vector<std::u16string> delivered;
    std::size_t reports = 0, reportsOutOfStep = 0;
    control.progress = [&](const PiecesProgress& p) {
        ++reports;
        if (delivered.size() != p.piece) ++reportsOutOfStep;
    };
    control.deliver = [&delivered](std::u16string&& piece) { delivered.push_back(std::move(piece)); };
    EXPECT_TRUE(EncryptPieces(connected.context(), text, u"pw", control).empty());
    EXPECT_EQ(delivered, returned);
    EXPECT_GE(reports, returned.size());
    EXPECT_EQ(reportsOutOfStep, 0u);

    // What the receiver throws (a full disk) ends the encoding there.
    struct WriteFailed {};
    std::size_t calls = 0;
    control.progress = {};
    control.deliver = [&calls](std::u16string&&) {
        if (++calls == 2) throw WriteFailed{};
    };
    EXPECT_THROW(EncryptPieces(connected.context(), text, u"pw", control), WriteFailed);
    EXPECT_EQ(calls, 2u);
}

TEST(Pieces, DecodesPiecesWrappedOrSpacedOut) {
    Connected connected;
    std::mt19937 random(3);
    const std::u16string text = randomText(700, random);
    PiecesControl control;
    control.maxPartLength = 150;
    const auto pieces = EncryptPieces(connected.context(), text, u"pw", control);
    ASSERT_GE(pieces.size(), 5u);
    // A mail program wraps lines at 60 and the reader adds blank lines.
    std::u16string wrapped = u"\r\n\n";
    for (const auto& piece : pieces) {
        for (std::size_t at = 0; at < piece.size(); at += 60) wrapped += piece.substr(at, 60) + u"\r\n";
        wrapped += u"\r\n\r\r\n\n";
    }
    EXPECT_EQ(DecryptPieces(connected.context(), wrapped, u"pw"), text);
}

TEST(Pieces, ASingleTextDecodesAsBefore) {
    Connected connected;
    const std::u16string data = u"one text\r\nof two lines";
    const std::u16string encoded = EncryptData(data, u"pw");
    for (const std::u16string& input :
         {encoded, encoded + u"\n", u"\n\r\n" + encoded + u"\r\n\r\n",
          encoded.substr(0, 10) + u"\r\n" + encoded.substr(10, 7) + u"\n\t" + encoded.substr(17)}) {
        EXPECT_EQ(DecryptPieces(connected.context(), input, u"pw"), data);
    }
    // Nothing to decode is too short, as before; so is a stray line.
    for (std::u16string_view input : {u"", u"\r\n\r\n", u"\t"})
        EXPECT_THROW(DecryptPieces(connected.context(), input, u"pw"), TextTooShortError);
    EXPECT_THROW(DecryptPieces(connected.context(), encoded + u"\n\nabc", u"pw"), TextTooShortError);
    // A character outside the code page is placed in the whole text, transport characters dropped.
    try {
        DecryptPieces(connected.context(), u"ENCRYPT:abc\r\n\r\nENCRYPT:\u0436", u"pw");
        ADD_FAILURE() << "no error";
    } catch (const UnrepresentableCharacterError& e) {
        EXPECT_EQ(e.position(), 20u);
    }
}

// A line that only looks empty (white space, control characters) between
// two pieces parts them as an empty line does, whatever it holds and however
// many there are; it never joins two pieces into one block.
TEST(Pieces, ALineThatLooksEmptyPartsPieces) {
    Connected connected;
    const std::u16string first = u"first piece", second = u"second\r\npiece";
    const std::vector<std::u16string> pieces{EncryptData(first, u"pw"), EncryptData(second, u"pw")};
    using namespace std::string_literals;
    const std::u16string lines[] = {
        u" ",          u"    ",
        u"\t",         u"\0"s,
        u"\f",         u"\v",
        u"\u00A0",     u" \t\v\f\r",
        u"\x1B",       u"\u0090\u00A0",
        u" \r\n\t",    u"\r\n \r\n",
        u"\t\n\f\n\v", u" \0 "s,
        u"\u00AD",     u"\u0081\u008D\u008F\u009D",  // the soft hyphen, and code points 1252 leaves to controls
    };
    for (const std::u16string& line : lines) {
        for (std::u16string_view lineBreak : {u"\n", u"\r\n"}) {
            SCOPED_TRACE(::testing::PrintToString(std::vector<int>(line.begin(), line.end())));
            const std::u16string between = pieces[0] + std::u16string(lineBreak) + line + std::u16string(lineBreak) +
                                           pieces[1] + std::u16string(lineBreak);
            EXPECT_EQ(DecryptPieces(connected.context(), between, u"pw"), first + second);
            // Before the first piece, or in a gap with empty lines, it is passed over.
            const std::u16string around = line + u"\n" + pieces[0] + u"\n\n" + line + u"\n\n" + pieces[1];
            EXPECT_EQ(DecryptPieces(connected.context(), around, u"pw"), first + second);
        }
    }
}

// An encoded text holds spaces and control characters, so a line wrapped off
// it can look empty: it stays part of its text, which decodes as before. A
// line that looks empty parts blocks only before a line that starts with a
// header, which such a wrapped line almost never does.
TEST(Pieces, AWrappedLineThatLooksEmptyStaysInItsText) {
    Connected connected;
    const auto looksEmpty = [](char16_t c) { return c <= u' ' || (c >= 0x7F && c <= 0xA0); };
    // Texts whose cipher part has a space or control character inside and at its end.
    std::optional<std::pair<std::u16string, std::u16string>> inside, atEnd;
    for (int i = 0; i < 2'000 && !(inside && atEnd); ++i) {
        const std::u16string data = u"letter number " + std::u16string(static_cast<std::size_t>(i % 50), u'z') +
                                    static_cast<char16_t>(u'a' + i / 50 % 26);
        const std::u16string text = EncryptData(data, u"pw");
        for (std::size_t at = kHeaderLength + 1; at + 1 < text.size(); ++at)
            if (!inside && looksEmpty(text[at])) inside.emplace(data, text);
        if (!atEnd && looksEmpty(text.back())) atEnd.emplace(data, text);
    }
    ASSERT_TRUE(inside && atEnd);
    {
        const auto& [data, text] = *inside;
        std::size_t at = kHeaderLength + 1;
        while (!looksEmpty(text[at])) ++at;
        // That character alone on a line, as a terminal's or mail program's wrap may leave it.
        const std::u16string wrapped = text.substr(0, at) + u"\n" + text.substr(at, 1) + u"\n" + text.substr(at + 1);
        EXPECT_EQ(DecryptPieces(connected.context(), wrapped, u"pw"), data);
    }
    {
        const auto& [data, text] = *atEnd;
        const std::u16string lastAlone = text.substr(0, text.size() - 1) + u"\r\n" + text.substr(text.size() - 1);
        EXPECT_EQ(DecryptPieces(connected.context(), lastAlone + u"\r\n", u"pw"), data);
        const std::u16string other = EncryptData(u"next", u"pw");
        EXPECT_EQ(DecryptPieces(connected.context(), lastAlone + u"\n\n" + other, u"pw"), data + u"next");
    }
}

// The whole text is checked before the first search, and a character
// outside the code page is named by its place in the text, not in its part.
TEST(Pieces, ACharacterOutsideTheCodePageIsNamedBeforeAnySearch) {
    Connected connected;
    const std::pair<std::u16string, std::size_t> cases[] = {
        {std::u16string(1'499, u'a') + u"\u0416" + std::u16string(500, u'b'), 1'500},
        {std::u16string(19'999, u'a') + u"\u0416", 20'000},
        {u"\u0416" + std::u16string(3'000, u'a'), 1},
    };
    for (const auto& [text, position] : cases) {
        SCOPED_TRACE(position);
        PiecesControl control;
        bool searched = false;
        control.progress = [&](const PiecesProgress&) { searched = true; };
        try {
            EncryptPieces(connected.context(), text, u"pw", control);
            ADD_FAILURE() << "no error";
        } catch (const UnrepresentableCharacterError& e) {
            EXPECT_EQ(e.position(), position);
            EXPECT_EQ(e.character(), U'\u0416');
        }
        EXPECT_FALSE(searched);
    }
}

// A stop request ends a decoding whatever the text's shape: one long block,
// or a great many short ones; the same texts decode without one.
TEST(Pieces, DecodingStopsWhenAsked) {
    Connected connected;
    const std::u16string oneBlock = u"ENCRYPT:" + std::u16string(300'000, u'x');
    std::u16string manyBlocks;
    for (int i = 0; i < 100'000; ++i) manyBlocks += u"ENCRYPT:\n\n";
    std::stop_source stopped;
    stopped.request_stop();
    for (const std::u16string& text : {oneBlock, manyBlocks}) {
        EXPECT_THROW(DecryptPieces(connected.context(), text, u"pw", stopped.get_token()), SearchCancelled);
    }
    EXPECT_EQ(DecryptPieces(connected.context(), manyBlocks, u"pw"), u"");
    EXPECT_EQ(DecryptPieces(connected.context(), oneBlock, u"pw").size(), 300'000u);
}

TEST(Pieces, ShortTextIsOnePieceAsEncryptDataWrites) {
    Connected connected;
    const std::u16string data = u"short\nletter";
    const auto pieces = EncryptPieces(connected.context(), data, u"pw");
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0], EncryptData(data, u"pw"));
    EXPECT_EQ(JoinPieces(pieces), pieces[0]);
    EXPECT_EQ(EncryptPieces(connected.context(), u"", u"pw"), std::vector<std::u16string>{u"ENCRYPT:"});
    // Kept whole, a text beyond the bound is one search.
    PiecesControl whole;
    whole.maxPartLength = std::u16string::npos;
    std::mt19937 random(5);
    const std::u16string longer = randomText(kMaxPartLength + 40, random);
    EXPECT_EQ(EncryptPieces(connected.context(), longer, u"pw", whole).size(), 1u);
}

TEST(Pieces, ReportsProgressOverEveryPieceAndStops) {
    Connected connected;
    std::mt19937 random(9);
    const std::u16string text = randomText(2'000, random);
    std::vector<PiecesProgress> reports;
    PiecesControl control;
    control.progress = [&](const PiecesProgress& p) { reports.push_back(p); };
    const auto pieces = EncryptPieces(connected.context(), text, u"pw", control);
    const std::size_t count = SplitIntoParts(text).size();
    ASSERT_EQ(pieces.size(), count);
    ASSERT_GE(count, 3u);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().piece, 0u);
    EXPECT_EQ(reports.back().piece, count - 1);
    for (std::size_t i = 1; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].pieces, count);
        EXPECT_GE(reports[i].piece, reports[i - 1].piece);
        EXPECT_GE(reports[i].tried, reports[i - 1].tried);
        EXPECT_LE(reports[i].expectedCountersLeft,
                  static_cast<double>(count) * SearchOdds(kMaxPartLength).expectedCounters());
    }
    // Every piece passes below the limit with near certainty.
    EXPECT_GT(reports.front().log10Chance, -1e-6);
    EXPECT_EQ(DecryptPieces(connected.context(), JoinPieces(pieces), u"pw"), text);

    std::stop_source stop;
    control.stop = stop.get_token();
    control.progress = [&](const PiecesProgress&) { stop.request_stop(); };
    EXPECT_THROW(EncryptPieces(connected.context(), text, u"pw", control), SearchCancelled);
}

}  // namespace
}  // namespace quendavir
