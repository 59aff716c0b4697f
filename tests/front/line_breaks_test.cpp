// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <quendavir/front/box_positions.h>
#include <quendavir/front/line_breaks.h>

namespace quendavir::front {
namespace {

TEST(FrontLineBreaks, EveryBreakOfABoxBecomesCrLfAndComesBackAsTheBoxsBreak) {
    struct Case {
        std::u16string box, data;
    };
    const Case cases[] = {
        {u"", u""},
        {u"a\nb", u"a\r\nb"},
        {u"a\r\nb", u"a\r\nb"},                    // not doubled
        {u"a\rb", u"a\r\nb"},                      // a lone CR
        {u"\n\n", u"\r\n\r\n"},                    // empty lines kept
        {u"a\r\r\nb", u"a\r\n\r\nb"},              // CR, then CR LF
        {u"tab\there\u2028", u"tab\there\u2028"},  // other characters stay
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BoxTextToData(c.box), c.data);
        std::u16string back = c.data;
        DataToBoxTextInPlace(back);
        EXPECT_EQ(BoxTextToData(back), c.data);
    }
    EXPECT_EQ(DataToBoxText(u"a\r\nb\rc\nd", u'\u2029'), u"a\u2029b\u2029c\u2029d");
}

TEST(FrontBoxPositions, CountALineBreakOnceAndSkipWhatDecodingDrops) {
    const std::u16string data = u"ab\r\ncd";
    EXPECT_EQ(BoxPosition(data, 5, false), 4u);            // 'c': the cipher counted CR and LF
    EXPECT_EQ(BoxPosition(data, 3, true), 4u);             // 'c' after CR LF were dropped
    EXPECT_EQ(BoxPosition(u"\U0001F600x", 2, false), 2u);  // a surrogate pair is one character
    EXPECT_EQ(BoxPosition(data, 99, false), 99u);          // beyond the text: as given
}

}  // namespace
}  // namespace quendavir::front
