// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 conversion and the character checks of decoded and pasted texts.
#include <gtest/gtest.h>

#include "test_support.h"

namespace quendavir {
namespace {

// The round trip runs on seven code units: a, é, €, the U+1F600 surrogate pair and an embedded NUL
// before z. The pointer-and-count constructor is needed because a bare literal would end at that
// NUL.
TEST(Text, Utf8RoundTripsAndRefusesMalformedInput) {
    const std::u16string text = u"a\u00e9\u20ac\U0001F600\0z";
    const std::u16string withNul(text.data(), 7);
    EXPECT_EQ(ToUtf16(ToUtf8(withNul)), withNul);
    EXPECT_EQ(ToUtf8(u"\u20ac"), "\xe2\x82\xac");
    const std::pair<std::string, std::size_t> bad[] = {
        {"ok\xff", 2},           {"\xc0\xaf", 0},      // invalid byte, overlong
        {"ab\xe2\x82", 2},       {"\xed\xa0\x80", 0},  // truncated, surrogate
        {"\xf4\x90\x80\x80", 0},                       // past U+10FFFF
    };
    for (const auto& [bytes, offset] : bad) {
        try {
            ToUtf16(bytes);
            // FAIL returns from the test, so the first malformed input that is accepted ends the
            // loop there.
            FAIL() << "accepted malformed UTF-8";
        } catch (const InvalidUtf8Error& e) {
            EXPECT_EQ(e.offset(), offset);
            // The message counts bytes from 1.
            EXPECT_NE(std::string(e.what()).find("at byte " + std::to_string(offset + 1) + ")"), std::string::npos);
        }
    }
}

TEST(Text, TransportCharactersAreDropped) {
    // The explicit count of 15 keeps the NUL before c; CR, LF, tab and NUL all go, and every other
    // character stays in order.
    EXPECT_EQ(DropTransportCharacters(std::u16string(u"ENCRY\r\nPT:\tab\0c", 15)), u"ENCRYPT:abc");
}

TEST(Text, ControlCharactersOtherThanLineBreaksAndTabsAreNoticed) {
    EXPECT_FALSE(HasControlCharacters(u"line one\r\nline\ttwo\n"));
    for (char16_t c : {u'\0', u'\x1b', u'\x7f', u'\u0081', u'\u009f'})
        EXPECT_TRUE(HasControlCharacters(std::u16string(u"text") + c)) << int(c);
    // U+00A0 lies just past the C1 controls checked above and counts as text, as does the euro
    // sign.
    EXPECT_FALSE(HasControlCharacters(u"\u00a0\u20ac"));
}

}  // namespace
}  // namespace quendavir
