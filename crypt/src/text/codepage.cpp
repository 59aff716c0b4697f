// SPDX-License-Identifier: GPL-3.0-or-later
// Single-byte code pages: tables, conversions, and the choice by locale.
#include <quendavir/crypt.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <memory>

#include "text/codepage_tables.h"

namespace quendavir {
namespace {

// Stays null until SetSystemCodePage stores a page, and SystemCodePage then falls back to 1252. It
// is atomic so one thread can set it while others read it without a lock.
std::atomic<const CodePage*> systemCodePage{nullptr};

// Maps a lowercase language code (the part of a locale before any of "_.@-") to a code-page
// number.
struct LanguageCodePage {
    std::string_view language;
    int codePage;
};

// Languages whose systems the legacy platform gave a code page other than 1252.
constexpr LanguageCodePage kLanguages[] = {
    {"th", 874},  {"cs", 1250}, {"hu", 1250}, {"pl", 1250}, {"ro", 1250}, {"hr", 1250}, {"sk", 1250},
    {"sl", 1250}, {"sq", 1250}, {"ru", 1251}, {"uk", 1251}, {"be", 1251}, {"bg", 1251}, {"mk", 1251},
    {"sr", 1251}, {"kk", 1251}, {"ky", 1251}, {"tt", 1251}, {"mn", 1251}, {"el", 1253}, {"tr", 1254},
    {"az", 1254}, {"uz", 1254}, {"he", 1255}, {"iw", 1255}, {"yi", 1255}, {"ar", 1256}, {"fa", 1256},
    {"ur", 1256}, {"et", 1257}, {"lv", 1257}, {"lt", 1257}, {"vi", 1258},
};

}  // namespace

// Holds both directions of one code page. The reverse table has one entry per UTF-16 unit and
// stores byte + 1 so that 0 can mean "no byte".
struct CodePage::Tables {
    std::array<char16_t, 256> characters;      // byte -> character
    std::array<std::uint16_t, 65536> bytes{};  // character -> byte + 1, 0 where none

    // Bytes are walked in ascending order, so if two bytes mapped to the same character, the
    // higher byte would be the one stored.
    explicit Tables(const std::array<char16_t, 256>& table) : characters(table) {
        for (unsigned b = 0; b < 256; ++b) bytes[characters[b]] = static_cast<std::uint16_t>(b + 1);
    }
};

// Keeps only a pointer to the tables, so the tables must outlive the page. all() gives them static
// storage for that reason.
CodePage::CodePage(int number, const Tables& tables) noexcept : number_(number), tables_(&tables) {}

// Built once, on first use, through thread-safe static initialisation. The index pack makes one
// Tables and one CodePage per compiled table, in table order (ascending by number). Each CodePage
// points into the inner static array, which lives as long as the pages do.
const std::array<CodePage, 10>& CodePage::all() {
    static_assert(detail::kCodePageCount == 10);
    static const auto pages = [] {
        return []<std::size_t... I>(std::index_sequence<I...>) {
            static const std::array<Tables, detail::kCodePageCount> tables{
                Tables(detail::kCodePageTables[I].characters)...};
            return std::array<CodePage, detail::kCodePageCount>{
                CodePage(detail::kCodePageTables[I].number, tables[I])...};
        }
        (std::make_index_sequence<detail::kCodePageCount>());
    }();
    return pages;
}

// In table order, so ascending. This list is what parseNumber accepts and what error messages
// offer.
const std::array<int, 10>& CodePage::supported() noexcept {
    static const std::array<int, 10> numbers = [] {
        std::array<int, 10> n{};
        for (std::size_t i = 0; i < n.size(); ++i) n[i] = detail::kCodePageTables[i].number;
        return n;
    }();
    return numbers;
}

// Numbers joined by ", " with no trailing separator: pages 1250 and 1252 would give "1250, 1252".
const std::string& CodePage::supportedText() {
    static const std::string text = [] {
        std::string list;
        for (int n : supported()) list += (list.empty() ? "" : ", ") + std::to_string(n);
        return list;
    }();
    return text;
}

// from_chars must consume the whole text, so "1251x" stops early and " 1251" or "+1251" fail to
// parse. Each of these gives nullopt, as does empty text.
std::optional<int> CodePage::parseNumber(std::string_view text) noexcept {
    int number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    // Only as the help writes it: "01251" is not taken for 1251.
    if (text != std::to_string(number)) return std::nullopt;
    // A well-formed number that has no table is refused here rather than later by byNumber.
    const auto& numbers = supported();
    if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) return std::nullopt;
    return number;
}

// Linear search over the compiled pages. An unknown number throws, and the message lists the
// supported ones.
const CodePage& CodePage::byNumber(int number) {
    for (const CodePage& page : all()) {
        if (page.number() == number) return page;
    }
    throw UnknownCodePageError(number);
}

// The language is lowercased, but the modifier after '@' is compared exactly. "sr_RS@latin" gives
// language "sr" with modifier "latin" and returns 1250. "ru_RU.UTF-8" gives "ru" and returns 1251.
// "C", "POSIX" and any language not listed return 1252.
int CodePage::numberForLocale(std::string_view locale) {
    const std::size_t end = locale.find_first_of("_.@-");
    std::string language(locale.substr(0, end));
    std::transform(language.begin(), language.end(), language.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::size_t at = locale.find('@');
    const std::string_view modifier = at == std::string_view::npos ? std::string_view{} : locale.substr(at + 1);
    // Serbian, Azerbaijani and Uzbek are written in both scripts; the modifier says which.
    if (language == "sr" && modifier == "latin") return 1250;
    if ((language == "az" || language == "uz") && modifier == "cyrillic") return 1251;
    for (const auto& entry : kLanguages) {
        if (entry.language == language) return entry.codePage;
    }
    return 1252;
}

// Follows the POSIX order LC_ALL, then LC_CTYPE, then LANG. An unset or empty variable is skipped,
// and 1252 is used when none is set.
int CodePage::numberForEnvironment() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return numberForLocale(value);
    }
    return 1252;
}

// Every byte has an entry, so this cannot fail.
char16_t CodePage::toChar(std::uint8_t byte) const noexcept {
    return tables_->characters[byte];
}

std::optional<std::uint8_t> CodePage::toByte(char16_t character) const noexcept {
    const std::uint16_t stored = tables_->bytes[character];
    if (stored == 0) return std::nullopt;
    // Undoes the +1 stored by the Tables constructor.
    return static_cast<std::uint8_t>(stored - 1);
}

namespace {

// Throws for the character at text[i], which has no byte in the code page;
// `position` counts the characters up to it, as the user counts them.
[[noreturn]] void refuse(std::u16string_view text, std::size_t i, TextRole role, int number) {
    // A high surrogate followed by a low one is joined so the error names the whole character. For
    // example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    // Every character before it has a byte, so none of them is half of a
    // pair: units and characters count alike.
    throw UnrepresentableCharacterError(role, c, i + 1, number);
}

}  // namespace

// One byte per UTF-16 unit, so the output has the input's length. It throws at the first unit with
// no byte, naming that unit's position.
std::string CodePage::encode(std::u16string_view text, TextRole role) const {
    std::string bytes(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint16_t stored = tables_->bytes[text[i]];
        if (stored == 0) refuse(text, i, role, number_);
        bytes[i] = static_cast<char>(stored - 1);
    }
    return bytes;
}

// The same test as encode, without building the bytes.
void CodePage::check(std::u16string_view text, TextRole role) const {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (tables_->bytes[text[i]] == 0) refuse(text, i, role, number_);
    }
}

std::u16string CodePage::decode(std::string_view bytes) const {
    std::u16string text(bytes.size(), u'\0');
    // The cast to unsigned char keeps bytes 0x80–0xFF indexing 128–255 instead of going negative.
    for (std::size_t i = 0; i < bytes.size(); ++i) text[i] = tables_->characters[static_cast<unsigned char>(bytes[i])];
    return text;
}

const CodePage& SystemCodePage() noexcept {
    // The acquire load pairs with the release store in SetSystemCodePage.
    const CodePage* page = systemCodePage.load(std::memory_order_acquire);
    if (page) return *page;
    // 1252 is always present; byNumber cannot throw for it.
    return CodePage::byNumber(1252);
}

void SetSystemCodePage(int number) {
    // byNumber throws for an unsupported number before anything is stored, so the previous page
    // stays in use.
    systemCodePage.store(&CodePage::byNumber(number), std::memory_order_release);
}

}  // namespace quendavir
