// SPDX-License-Identifier: GPL-3.0-or-later
// The words in another language: what a translator gives, what is left
// English, how figures are filled in and read.
#include <gtest/gtest.h>
#include <quendavir/front/figures.h>
#include <quendavir/front/translate.h>
#include <quendavir/front/words.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>

namespace quendavir::front {
namespace {

// A catalogue of a few words, set for one test and taken away after it.
class Catalogue {
public:
    // The lambda looks the English text up in words_ and returns an empty string when it is
    // absent; Tr treats an empty answer as no translation. It captures `this`, so the translator
    // is only valid while this object lives.
    explicit Catalogue(std::map<std::string, std::string> words) : words_(std::move(words)) {
        SetTranslator([this](const char* english) {
            const auto found = words_.find(english);
            return found == words_.end() ? std::string() : found->second;
        });
    }
    // Resetting to an empty function removes the lambda before words_ is destroyed, so later tests
    // see plain English and no dangling `this`.
    ~Catalogue() { SetTranslator({}); }
    // Copying is deleted because the installed lambda points at the original object, and a copy's
    // destructor would clear it a second time.
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

private:
    std::map<std::string, std::string> words_;
};

// %N takes the Nth value, 1-based, and may repeat in any order. %% gives one %. A number with no
// value (%9), a % before a space and a trailing % are left as written.
TEST(Translate, FillPutsValuesWhereThePatternSays) {
    const std::tuple<std::string, std::string> cases[] = {
        {"%1 of %2", "3 of 7"},
        {"%2, then %1, and %1 again", "7, then 3, and 3 again"},
        {"100 %, 50%% and %9 stay", "100 %, 50% and %9 stay"},
        {"ends with %", "ends with %"},
    };
    for (const auto& [pattern, filled] : cases) EXPECT_EQ(Fill(pattern, {"3", "7"}), filled) << pattern;
}

TEST(Translate, AMissingOrEmptyTranslationStaysEnglish) {
    // No catalogue is set yet, so the English comes back unchanged.
    EXPECT_EQ(Tr("Password"), "Password");
    const Catalogue catalogue({{"Password", "Passwort"}, {"Result", ""}});
    EXPECT_EQ(Tr("Password"), "Passwort");
    EXPECT_EQ(Tr("Result"), "Result");
    EXPECT_EQ(Tr("Text"), "Text");
}

// A single & marks the access key and is removed; && stands for a literal &; a trailing & has
// nothing to mark and stays. AccessKey returns the marked character as a string, a multibyte one
// such as Ü included, or an empty string when only && appears.
TEST(Translate, CaptionsLoseOnlyTheirAccessKeyMarker) {
    EXPECT_EQ(WithoutAccessKey("&Encode"), "Encode");
    EXPECT_EQ(WithoutAccessKey("Code &page"), "Code page");
    EXPECT_EQ(WithoutAccessKey("Salt && pepper"), "Salt & pepper");
    EXPECT_EQ(WithoutAccessKey("trailing &"), "trailing &");
    EXPECT_EQ(AccessKey("Code &page"), "p");
    EXPECT_EQ(AccessKey("&&x &Ünter"), "Ü");
    EXPECT_EQ(AccessKey("none && none"), "");
}

// FormatChance takes the base-10 logarithm of a chance. 0 means certain, shown as "100 %".
// Negative infinity means no chance. For 1/3456, "1 in N" is rounded to two significant figures,
// giving 3,500. At -20.7, 10^20.7 is shown as the power 10^21.
TEST(Figures, ReadInEnglish) {
    const std::pair<double, std::string> chances[] = {
        {0.0, "100 %"},
        {std::log10(1 - 1e-9), "more than 99.99 %"},
        {std::log10(0.462), "46.2 %"},
        {std::log10(0.00345), "0.345 %"},
        {std::log10(1.0 / 3456.0), "about 1 in 3,500"},
        {-20.7, "about 1 in 10^21"},
        {-INFINITY, "none"},
    };
    for (const auto& [log10Chance, text] : chances) EXPECT_EQ(FormatChance(log10Chance), text);
    // Each duration picks its unit and rounds: 12.4 s gives 12, and 150 s, 2.5 minutes, rounds up
    // to 3 min.
    const std::pair<double, std::string> durations[] = {
        {0.4, "under a second"},       {12.4, "about 12 s"},          {150.0, "about 3 min"},
        {4 * 3600.0, "about 4 hours"}, {5 * 86400.0, "about 5 days"},
    };
    for (const auto& [seconds, text] : durations) EXPECT_EQ(FormatDuration(seconds), text);
    EXPECT_EQ(FormatCount(0), "0");
    EXPECT_EQ(FormatCount(999), "999");
    EXPECT_EQ(FormatCount(1000), "1,000");
    EXPECT_EQ(FormatCount(99'999'999), "99,999,999");
}

// The catalogue swaps "," and "." so FormatCount and FormatChance use them as separators in
// reverse. The pattern "%%%1" fills as a literal % and then the value: "46,2" becomes "%46,2".
TEST(Figures, ReadInTheLanguageOfTheCatalogue) {
    const Catalogue german({{",", "."},
                            {".", ","},
                            {"about 1 in %1", "etwa 1 zu %1"},
                            {"about %1 min", "etwa %1 Min."},
                            {"100 %", "%%100"},
                            {"%1 %", "%%%1"},
                            {"Copied %1 characters.", "Kopierte Zeichen: %1."}});
    EXPECT_EQ(FormatCount(99'999'999), "99.999.999");
    EXPECT_EQ(FormatChance(std::log10(0.462)), "%46,2");  // the sign first, as Turkish writes it
    EXPECT_EQ(FormatChance(0.0), "%100");
    EXPECT_EQ(FormatChance(std::log10(1.0 / 3456.0)), "etwa 1 zu 3.500");
    EXPECT_EQ(FormatDuration(150.0), "etwa 3 Min.");
    EXPECT_EQ(CopiedNote(1234), "Kopierte Zeichen: 1.234.");
}

}  // namespace
}  // namespace quendavir::front
