// SPDX-License-Identifier: GPL-3.0-or-later
// The encoded text against vectors made with the legacy platform's own provider.
#include <gtest/gtest.h>
#include <quendavir/legacy.h>

#include <cstdio>

#include "test_support.h"

namespace quendavir {
namespace {

using testing::Connected;
using testing::LoadVectors;
using testing::Text;

// Each vector pairs a text and password with the encoded text and its counter, and encoding,
// reading the counter back from the header, and decoding must all agree with it.
TEST(Envelope, EncodesAndDecodesEveryKnownAnswer) {
    Connected connected;
    for (const auto& v : LoadVectors("envelope.jsonl")) {
        const std::u16string data = Text(v, "data");
        const std::u16string password = Text(v, "password");
        const std::u16string encoded = Text(v, "encoded");
        // The trace names the vector's counter and text length, so a failure inside the loop
        // points to the vector that caused it.
        SCOPED_TRACE("counter " + std::to_string(v.at("counter").get<int>()) + ", " + std::to_string(data.size()) +
                     " characters");
        EXPECT_EQ(EncryptData(data, password), encoded);
        EXPECT_EQ(HeaderToCounter(encoded), v.at("counter").get<int>());
        EXPECT_EQ(DecryptData(encoded, password), data);
    }
}

// These headers need not be ones CounterToHeader writes: HeaderToCounter reads any eight
// characters, and decoding still uses the counter it gives.
TEST(Envelope, DecodesAnyEightCharactersAsHeader) {
    Connected connected;
    for (const auto& v : LoadVectors("decode-any-header.jsonl")) {
        const std::u16string encoded = Text(v, "encoded");
        EXPECT_EQ(HeaderToCounter(encoded), v.at("counter").get<int>());
        EXPECT_EQ(DecryptData(encoded, Text(v, "password")), Text(v, "data"));
    }
}

TEST(Envelope, HeaderTable) {
    // Each decimal digit of the counter shifts one header character. 1 moves the last ':' to ';',
    // 10 moves the 'T' before it to 'U', and 123 adds 1, 2 and 3 to the last three characters of
    // "ENCRYPT:", giving "QV=".
    const std::pair<std::int32_t, std::u16string> table[] = {
        {0, u"ENCRYPT:"},  {1, u"ENCRYPT;"},   {10, u"ENCRYPU:"},
        {12, u"ENCRYPU<"}, {123, u"ENCRYQV="}, {99'999'998, u"NWL[bY]B"},
    };
    for (const auto& [counter, header] : table) {
        EXPECT_EQ(CounterToHeader(counter), header);
        EXPECT_EQ(HeaderToCounter(header), counter);
    }
}

TEST(Envelope, HeaderRoundTripsOverTheCounterRange) {
    // A spread over the whole range: every digit in every position, both ends.
    for (std::int64_t c = 0; c <= 99'999'998; c += 99'991) {
        const auto counter = static_cast<std::int32_t>(c);
        const std::u16string header = CounterToHeader(counter);
        ASSERT_EQ(header.size(), 8u);
        // For every counter in the range, each header character must lie between ':' and 'b'.
        for (char16_t ch : header) ASSERT_TRUE(ch >= u':' && ch <= u'b');
        ASSERT_EQ(HeaderToCounter(header), counter);
    }
    // The loop's last counter is 1000 × 99,991 = 99,991,000, so the top of the range is checked
    // here on its own.
    EXPECT_EQ(HeaderToCounter(CounterToHeader(99'999'998)), 99'999'998);
    // A negative counter has no header and throws instead.
    EXPECT_THROW(CounterToHeader(-1), std::out_of_range);
}

TEST(Envelope, HeaderExtremesStayWithin32Bits) {
    // Headers outside the digits' range still give a counter. These two extremes, one of them
    // negative, show that the result stays a signed 32-bit value.
    EXPECT_EQ(HeaderToCounter(u"\u00ff\u00ff\u00ff\u00ff\u00ff\u00ff\u00ff\u00ff"), 2'057'715'407);
    EXPECT_EQ(HeaderToCounter(std::u16string(8, u'\0')), -775'617'898);
}

TEST(Envelope, RoundTripsAndWrongPasswordGivesOtherTextOfSameLength) {
    Connected connected;
    const std::u16string data = u"Meet me at the caf\u00e9\r\nat 5 \u20ac\0with a NUL";
    const std::u16string encoded = EncryptData(data, u"secret");
    // Encoding adds only the eight header characters and gives one encoded character for each
    // character of data.
    EXPECT_EQ(encoded.size(), data.size() + 8);
    // Carriage return, line feed, tab and NUL never appear in the encoded text.
    for (char16_t c : encoded) EXPECT_TRUE(c != u'\r' && c != u'\n' && c != u'\t' && c != u'\0');
    // Encoding is repeatable: the same text and password give the same encoded text again.
    EXPECT_EQ(EncryptData(data, u"secret"), encoded);
    EXPECT_EQ(DecryptData(encoded, u"secret"), data);
    // A password differing only in case decodes without error, into text of the right length but
    // different content.
    const std::u16string wrong = DecryptData(encoded, u"Secret");
    EXPECT_EQ(wrong.size(), data.size());
    EXPECT_NE(wrong, data);
}

TEST(Envelope, EmptyTextEncodesToTheBareHeader) {
    Connected connected;
    // Empty data encodes to the header for counter 0 alone, and that header decodes back to empty.
    EXPECT_EQ(EncryptData(u"", u"pw"), u"ENCRYPT:");
    EXPECT_EQ(DecryptData(u"ENCRYPT:", u"pw"), u"");
}

TEST(Envelope, WithoutContextGivesTheLegacyResults) {
    testing::TempKeyStore store;
    std::vector<std::string> messages;
    SetErrorSink([&](std::string_view m) { messages.emplace_back(m); });
    // Without a connection, EncryptData returns the bare header and DecryptData returns an empty
    // text. Each reports through the error sink instead of throwing.
    EXPECT_EQ(EncryptData(u"any text", u"pw"), u"ENCRYPT:");
    EXPECT_EQ(DecryptData(u"ENCRYPT;abcdef", u"pw"), u"");
    // The sink is cleared before the check so that it no longer refers to the local vector once
    // the test ends.
    SetErrorSink({});
    EXPECT_EQ(messages, (std::vector<std::string>{"Not connected to CSP", "Not connected to CSP"}));
}

TEST(Envelope, TooShortTextIsRefused) {
    Connected connected;
    // Lengths 0, 1 and 7 all fall short of the eight header characters, and each must throw
    // TextTooShortError carrying that length.
    for (std::u16string text : {u"", u"E", u"ENCRYPT"}) {
        try {
            DecryptData(text, u"pw");
            FAIL() << "no error for " << text.size() << " characters";
        } catch (const TextTooShortError& e) {
            EXPECT_EQ(e.length(), text.size());
            EXPECT_NE(std::string(e.what()).find("too short"), std::string::npos);
        }
    }
}

TEST(Envelope, UnrepresentableCharacterIsRefusedWithItsPosition) {
    Connected connected;
    struct Case {
        std::u16string data, password;
        TextRole role;
        char32_t character;
        std::size_t position;
    };
    const Case cases[] = {
        {u"abc\u0436d", u"pw", TextRole::Data, 0x436, 4},
        {u"text", u"p\u0142w", TextRole::Password, 0x142, 2},
        {u"\U0001F600", u"pw", TextRole::Data, 0x1F600, 1},
        {u"ok \u0080", u"pw", TextRole::Data, 0x80, 4},  // a C1 control 1252 has no byte for
    };
    for (const auto& c : cases) {
        try {
            EncryptData(c.data, c.password);
            FAIL() << "no error";
        } catch (const UnrepresentableCharacterError& e) {
            EXPECT_EQ(e.role(), c.role);
            EXPECT_EQ(e.character(), c.character);
            EXPECT_EQ(e.position(), c.position);
            EXPECT_EQ(e.codePage(), 1252);
            EXPECT_NE(std::string(e.what()).find("cannot be written in code page 1252"), std::string::npos);
            // A text's character is named by its code; a password's is never shown.
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c.character));
            // The code, such as "U+0436", must appear in the message for data and be absent for a
            // password.
            EXPECT_EQ(std::string(e.what()).find(code) == std::string::npos, c.role == TextRole::Password) << e.what();
        }
    }
    // Decoding checks both the encoded text and the password against the code page.
    EXPECT_THROW(DecryptData(u"ENCRYPT:\u0436", u"pw"), UnrepresentableCharacterError);
    EXPECT_THROW(DecryptData(u"ENCRYPT:abc", u"\u0436"), UnrepresentableCharacterError);
}

}  // namespace
}  // namespace quendavir
