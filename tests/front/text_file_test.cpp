// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <quendavir/front/line_breaks.h>
#include <quendavir/front/text_file.h>
#include <quendavir/front/words.h>

#include <string>
#include <string_view>

namespace quendavir::front {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// Each case hands raw bytes and a code page number to TextOfFile and checks both the decoded text
// and the encoding it reports. The code page matters only when neither a byte order mark nor valid
// UTF-8 decides the bytes. So the UTF-8 case with its mark under 1251 still reports Utf8, and the
// same three bytes give different letters under 1251 and 1252.
TEST(FrontTextFile, AFileIsReadByItsMarkThenAsUtf8ThenAsTheCodePagesBytes) {
    // `what` names the case in failure output; `codePage` is looked up with CodePage::byNumber.
    struct Case {
        const char* what;
        std::string_view bytes;
        int codePage;
        std::u16string text;
        FileEncoding encoding;
    };
    // The order these cases show is mark first, then strict UTF-8, then the code page, one
    // character per byte. A truncated sequence or an overlong NUL fails UTF-8, so "\xC0\x80"
    // becomes two code page characters rather than one NUL. Empty input reports Utf8.
    const Case cases[] = {
        {"empty", ""sv, 1252, u"", FileEncoding::Utf8},
        {"UTF-8, control characters kept", "a\r\nb\rc\nd\te\0f\x01\x1b\x7f"sv, 1252, u"a\r\nb\rc\nd\te\0f\x01\x1b\x7f"s,
         FileEncoding::Utf8},
        {"UTF-8 with its mark", "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9\r\n"sv, 1251, u"\u00e9t\u00e9\r\n", FileEncoding::Utf8},
        {"a mark alone", "\xEF\xBB\xBF"sv, 1252, u"", FileEncoding::Utf8},
        {"UTF-16 LE",
         "\xFF\xFE"
         "a\0\r\0\n\0\x16\x04\0\0=\xD8\0\xDE"sv,
         1252, u"a\r\n\u0416\0\U0001F600"s, FileEncoding::Utf16LittleEndian},
        {"UTF-16 BE", "\xFE\xFF\0a\x04\x16\0\t"sv, 1252, u"a\u0416\t", FileEncoding::Utf16BigEndian},
        // Half a character at the end is told, not dropped; a lone surrogate stays.
        {"UTF-16 LE, odd length", "\xFF\xFE\x00\xD8z"sv, 1252, u"\xD800\uFFFD", FileEncoding::Utf16LittleEndian},
        {"a UTF-16 mark alone", "\xFF\xFE"sv, 1252, u"", FileEncoding::Utf16LittleEndian},
        {"1251 bytes", "\xCF\xF0\xE8\xE2\xE5\xF2,\r\n\xEC\xE8\xF0"sv, 1251,
         u"\u041f\u0440\u0438\u0432\u0435\u0442,\r\n\u043c\u0438\u0440", FileEncoding::CodePage},
        {"the same bytes under 1252", "\xCF\xF0\xE8"sv, 1252, u"\u00cf\u00f0\u00e8", FileEncoding::CodePage},
        // A UTF-8 mark before bytes that are not UTF-8: the mark is the code page's three characters.
        {"a UTF-8 mark, then not UTF-8", "\xEF\xBB\xBF\xFF"sv, 1252, u"\u00ef\u00bb\u00bf\u00ff",
         FileEncoding::CodePage},
        {"UTF-8 cut short", "abc\xC3"sv, 1252, u"abc\u00c3", FileEncoding::CodePage},
        {"an overlong NUL", "\xC0\x80"sv, 1252, u"\u00c0\u20ac", FileEncoding::CodePage},
    };
    for (const Case& c : cases) {
        const FileText read = TextOfFile(c.bytes, CodePage::byNumber(c.codePage));
        // The `<< c.what` label says which case failed, since the loop runs them all in one test.
        EXPECT_EQ(read.text, c.text) << c.what;
        EXPECT_EQ(read.encoding, c.encoding) << c.what;
    }
}

// All 256 byte values in one file are not valid UTF-8 and begin with no mark, so every supported
// code page must decode them. Encoding the result again must give back the same bytes, so every
// byte, even one a code page leaves unassigned, needs a character that maps back to it.
TEST(FrontTextFile, EveryByteOfACodePageFileIsKept) {
    std::string bytes;
    // The bytes run in order from 0 to 255; the leading 0x00 rules out every mark, and lone
    // continuation bytes such as 0x80 rule out UTF-8.
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    for (int number : CodePage::supported()) {
        const CodePage& page = CodePage::byNumber(number);
        const FileText read = TextOfFile(bytes, page);
        // ASSERT ends this test here on a wrong encoding, since comparing the re-encoded bytes
        // would then say nothing.
        ASSERT_EQ(read.encoding, FileEncoding::CodePage) << number;
        EXPECT_EQ(page.encode(read.text), bytes) << number;
    }
}

// FileOfBoxText writes UTF-8 without a mark and makes every break CR LF. Reading that file back
// always goes down the UTF-8 path, so the 1252 passed when reopening never takes effect.
TEST(FrontTextFile, ABoxIsSavedAsUtf8WithCrLfAndOpensAsTheTextTheCipherSaw) {
    struct Case {
        std::u16string box;
        std::string_view file;
        // This is the expected text, which differs from `box` only in its breaks and in what UTF-8
        // cannot encode.
        std::u16string opened;  // the saved file opened again
    };
    // The lone surrogate 0xD800 is saved as the three-byte replacement character, so reopening
    // gives U+FFFD, not the surrogate.
    const Case cases[] = {
        {u"", ""sv, u""},
        {u"a\nb\r\nc\rd\te\0f"s, "a\r\nb\r\nc\r\nd\te\0f"sv, u"a\r\nb\r\nc\r\nd\te\0f"s},
        {u"\u0416\u00e9\U0001F600", "\xD0\x96\xC3\xA9\xF0\x9F\x98\x80"sv, u"\u0416\u00e9\U0001F600"},  // no mark
        {u"\xD800x", "\xEF\xBF\xBDx"sv, u"\uFFFDx"},  // UTF-8 cannot hold a lone surrogate
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileOfBoxText(c.box), c.file);
        // Opened again, it is what the cipher took from the box (but for what UTF-8 cannot hold).
        EXPECT_EQ(TextOfFile(FileOfBoxText(c.box), CodePage::byNumber(1252)).text, c.opened);
    }
}

// These are the English texts shown when no translator is set; the file notes are checked only for
// phrases so their wording can change around them.
TEST(FrontWords, TheFileButtonsAndNotesSayHowAFileIsReadAndSaved) {
    EXPECT_EQ(OpenFileCaption(), "Open file");
    EXPECT_EQ(SaveResultCaption(), "Save result");
    EXPECT_NE(OpenFileDescription().find("UTF-16 with a byte order mark"), std::string::npos);
    EXPECT_NE(SaveResultDescription().find("CR LF"), std::string::npos);
    EXPECT_EQ(ResultFileName(Mode::Encode), "encoded.txt");
    EXPECT_EQ(ResultFileName(Mode::Decode), "decoded.txt");
    // The count is written with thousands separators and "character" in the singular for 1; the
    // code page number is not shown unless the encoding is CodePage.
    EXPECT_EQ(OpenedNote("a.txt", 1, FileEncoding::Utf8, 1252), "Opened \"a.txt\": 1 character, read as UTF-8.");
    EXPECT_EQ(OpenedNote("b.txt", 1234, FileEncoding::Utf16BigEndian, 1252),
              "Opened \"b.txt\": 1,234 characters, read as UTF-16 (big endian).");
    // Bytes read as a code page say which, as its list names it, and why.
    EXPECT_EQ(OpenedNote("c.txt", 3, FileEncoding::CodePage, 1251),
              "Opened \"c.txt\": 3 characters, read as code page 1251 Cyrillic, as it is not UTF-8.");
    // Both byte figures are printed with thousands separators; the size given is one byte above
    // the limit passed.
    EXPECT_EQ(FileTooLargeMessage("big.txt", 100663297, 100663296),
              "The file \"big.txt\" holds 100,663,297 bytes, more than 100,663,296, the most this page opens.");
    // The reason string is appended unchanged after the colon.
    EXPECT_EQ(FileUnreadableMessage("gone.txt", "NotFoundError"),
              "The file \"gone.txt\" could not be read: NotFoundError");
}

}  // namespace
}  // namespace quendavir::front
