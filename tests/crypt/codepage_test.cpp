// SPDX-License-Identifier: GPL-3.0-or-later
// Code pages: the tables, conversions and the choice by locale.
#include <gtest/gtest.h>
#include <quendavir/legacy.h>

#include <set>

#include "test_support.h"

namespace quendavir {
namespace {

using testing::LoadVectors;
using testing::Text;

TEST(CodePage, EveryTableMapsAll256BytesToDistinctCharactersAndBack) {
    for (int number : CodePage::supported()) {
        SCOPED_TRACE(number);
        const CodePage& page = CodePage::byNumber(number);
        std::set<char16_t> seen;
        for (int b = 0; b < 256; ++b) {
            const char16_t c = page.toChar(static_cast<std::uint8_t>(b));
            seen.insert(c);
            // ASSERT ends this page's loop at the first byte that does not map back to itself.
            ASSERT_EQ(page.toByte(c), b);
        }
        // 256 distinct characters from 256 bytes means no two bytes share a character, so toByte
        // has exactly one answer for each.
        EXPECT_EQ(seen.size(), 256u);
        for (int b = 0; b < 128; ++b) EXPECT_EQ(page.toChar(static_cast<std::uint8_t>(b)), b) << "ASCII is shared";
    }
}

TEST(CodePage, Windows1252KeepsItsUndefinedBytes) {
    const CodePage& page = CodePage::byNumber(1252);
    // These five bytes have no assigned character in 1252; the table maps each to the character of
    // the same value, which keeps all 256 distinct.
    for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(page.toChar(static_cast<std::uint8_t>(b)), b);
    EXPECT_EQ(page.toChar(0x80), u'\u20AC');
    EXPECT_EQ(page.toChar(0x9F), u'\u0178');
    // U+0080 has no byte because 0x80 already holds the euro sign.
    EXPECT_EQ(page.toByte(u'\u0080'), std::nullopt);
    // é is 0xE9 and € is 0x80, and decode reverses encode.
    EXPECT_EQ(page.encode(u"caf\u00e9 \u20ac"), "caf\xe9 \x80");
    EXPECT_EQ(page.decode("caf\xe9 \x80"), u"caf\u00e9 \u20ac");
}

TEST(CodePage, UnknownNumberListsTheSupportedOnes) {
    EXPECT_THROW(CodePage::byNumber(1200), UnknownCodePageError);
    // SetSystemCodePage refuses an unsupported number with the same error as byNumber.
    EXPECT_THROW(SetSystemCodePage(932), UnknownCodePageError);
    try {
        CodePage::byNumber(437);
    } catch (const UnknownCodePageError& e) {
        EXPECT_STREQ(
            e.what(),
            "Code page 437 is not supported; use one of 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258.");
    }
}

// A command-line number is taken only as the help writes it.
TEST(CodePage, ParsesNumbersOnlyAsWritten) {
    EXPECT_EQ(CodePage::parseNumber("1251"), 1251);
    EXPECT_EQ(CodePage::parseNumber("874"), 874);
    // Leading zeros, signs, spaces, decimals, hex, the empty string and the unsupported 437 all
    // give std::nullopt.
    for (const char* text : {"01251", "001252", "+1251", " 1251", "1251 ", "1251.0", "0x4E3", "", "437", "0874"})
        EXPECT_EQ(CodePage::parseNumber(text), std::nullopt) << '"' << text << '"';
}

TEST(CodePage, FollowsTheLanguageOfTheLocale) {
    const std::pair<const char*, int> cases[] = {
        {"pl_PL.UTF-8", 1250},
        {"ru_RU.UTF-8", 1251},
        {"el_GR", 1253},
        {"ja_JP.UTF-8", 1252},
        {"C", 1252},
        {"POSIX", 1252},
        {"C.UTF-8", 1252},
        {"th_TH", 874},
        {"tr_TR.UTF-8", 1254},
        {"he_IL", 1255},
        {"ar_EG.UTF-8", 1256},
        {"lt_LT", 1257},
        {"vi_VN", 1258},
        {"de_DE@euro", 1252},
        {"sr_RS@latin", 1250},
        {"sr_RS", 1251},
        {"uz_UZ@cyrillic", 1251},
        {"zh_CN.GB18030", 1252},
        {"ko_KR.EUC-KR", 1252},
        {"", 1252},
    };
    // The language picks the page, and the @latin or @cyrillic modifier can override it for
    // Serbian and Uzbek; languages without a supported page, as well as C, POSIX and the empty
    // locale, fall back to 1252.
    for (const auto& [locale, number] : cases) EXPECT_EQ(CodePage::numberForLocale(locale), number) << locale;
}

TEST(CodePage, EnvironmentOrderIsLcAllThenLcCtypeThenLang) {
    using testing::ScopedEnv;
    ScopedEnv lang("LANG", "ru_RU.UTF-8");
    {
        ScopedEnv all("LC_ALL", "el_GR.UTF-8");
        ScopedEnv ctype("LC_CTYPE", "pl_PL.UTF-8");
        // LC_ALL wins over LC_CTYPE and LANG: el_GR gives 1253.
        EXPECT_EQ(CodePage::numberForEnvironment(), 1253);
    }
    {
        ScopedEnv all("LC_ALL", "");
        ScopedEnv ctype("LC_CTYPE", "pl_PL.UTF-8");
        // An empty LC_ALL is passed over, so LC_CTYPE's pl_PL gives 1250.
        EXPECT_EQ(CodePage::numberForEnvironment(), 1250);
    }
    ScopedEnv all("LC_ALL", std::nullopt);
    ScopedEnv ctype("LC_CTYPE", std::nullopt);
    // With LC_ALL and LC_CTYPE given std::nullopt, LANG alone decides: ru_RU gives 1251.
    EXPECT_EQ(CodePage::numberForEnvironment(), 1251);
}

// Restores code page 1252 as the system's after a test that changed it.
struct SystemCodePageGuard {
    ~SystemCodePageGuard() { SetSystemCodePage(1252); }
};

TEST(CodePage, EveryCodePageVectorEncodesAndDecodes) {
    // The guard restores 1252 when the test ends, whichever page the last vector set.
    SystemCodePageGuard guard;
    testing::Connected connected;
    for (const auto& v : LoadVectors("envelope-codepages.jsonl")) {
        const int number = v.at("codepage").get<int>();
        SCOPED_TRACE(number);
        // EncryptData and DecryptData encode through the system code page, so each vector's page
        // must be set before they are called.
        SetSystemCodePage(number);
        const std::u16string data = Text(v, "data");
        EXPECT_EQ(CodePage::byNumber(number).encode(data), testing::FromHex(v.at("data_hex").get<std::string>()));
        EXPECT_EQ(EncryptData(data, Text(v, "password")), Text(v, "encoded"));
        EXPECT_EQ(DecryptData(Text(v, "encoded"), Text(v, "password")), data);
    }
}

TEST(CodePage, RefusalNamesTheCodePageInUse) {
    SystemCodePageGuard guard;
    testing::Connected connected;
    SetSystemCodePage(1251);
    EXPECT_NO_THROW(EncryptData(u"\u043f\u0440\u0438\u0432\u0435\u0442", u"pw"));
    try {
        // Greek alpha has no byte in 1251, while the Cyrillic text above fits; the error reports
        // the page and the 1-based position of the character.
        EncryptData(u"\u03b1", u"pw");
        // FAIL is reached only if EncryptData returned without throwing.
        FAIL();
    } catch (const UnrepresentableCharacterError& e) {
        EXPECT_EQ(e.codePage(), 1251);
        EXPECT_STREQ(e.what(),
                     "The text holds \"\u03b1\" (U+03B1) at position 1, which cannot be written in code page 1251.");
    }
}

}  // namespace
}  // namespace quendavir
