// SPDX-License-Identifier: GPL-3.0-or-later
// The built tool in the user's language: the words come from the catalogue
// that LANGUAGE, LC_ALL, LC_MESSAGES and LANG choose, as glibc chooses it
// (also for a LANG that names a locale this machine lacks), a word the
// catalogue lacks stays English, and the figures and the converted text are
// the same in every language.
#include <fcntl.h>
#include <libintl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <quendavir/front/translate.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace quendavir::testing {
namespace {

namespace fs = std::filesystem;

struct Ran {
    int status;
    std::string out;
    std::string err;
};

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Runs `tool` with `args` in exactly `environment` (nothing inherited, so the
// runner's own LANG cannot choose), with `input` on standard input.
Ran runTool(const fs::path& tool, std::vector<std::string> args, std::vector<std::string> environment,
            const std::string& input, const fs::path& scratch) {
    const fs::path in = scratch / "in", out = scratch / "out", err = scratch / "err";
    std::ofstream(in, std::ios::binary) << input;
    args.insert(args.begin(), tool.string());
    std::vector<char*> argv, envp;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        ::dup2(::open(in.c_str(), O_RDONLY), 0);
        ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), readAll(out), readAll(err)};
}

const std::string kPrefix = "quendavir-cli: ";
const std::string kHelpHint = "Try 'quendavir-cli --help' for the options.\n";
// Three characters: too short to be an encoded text.
const std::string kShortText = "abc";

// The tool installed as a package lays it out: bin/quendavir-cli beside
// share/locale, here with the made-up language "xx" (tests/cli/locale/xx.po)
// as its only catalogue, and a key store of its own.
class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root_.path() / "bin");
        fs::create_directories(root_.path() / "share/locale/xx/LC_MESSAGES");
        fs::create_directories(root_.path() / "data");
        fs::copy_file(QUENDAVIR_CLI_PATH, tool());
        fs::copy_file(QUENDAVIR_TEST_XX_CATALOGUE, root_.path() / "share/locale/xx/LC_MESSAGES/quendavir.mo");
    }
    fs::path tool() const { return root_.path() / "bin/quendavir-cli"; }

    Ran run(const fs::path& program, const std::vector<std::string>& args, std::vector<std::string> environment,
            const std::string& input = "") {
        environment.push_back("HOME=" + root_.path().string());
        environment.push_back("XDG_DATA_HOME=" + (root_.path() / "data").string());
        environment.push_back("P=password");
        return runTool(program, args, environment, input, root_.path());
    }
    Ran run(const std::vector<std::string>& args, std::vector<std::string> environment, const std::string& input = "") {
        return run(tool(), args, std::move(environment), input);
    }

    TempDir root_;
};

TEST_F(LanguageTest, TheEnvironmentChoosesTheCatalogue) {
    const std::string usageInXx = kPrefix + "SAY WHAT TO DO: ENCODE OR DECODE\n" + kHelpHint;
    const std::string usageInEnglish = kPrefix + "say what to do: encode or decode\n" + kHelpHint;
    const struct {
        std::vector<std::string> environment;
        std::string err;
    } cases[] = {
        // LANGUAGE chooses under any locale but C, and may list languages in turn.
        {{"LANGUAGE=xx", "LC_ALL=C.UTF-8"}, usageInXx},
        {{"LANGUAGE=yy:xx", "LANG=C.UTF-8"}, usageInXx},
        // glibc speaks English under the C locale, LANGUAGE or not.
        {{"LANGUAGE=xx", "LC_ALL=C"}, usageInEnglish},
        {{}, usageInEnglish},
        // A locale this machine has not generated still names the language,
        // the first of LC_ALL, LC_MESSAGES and LANG that is set.
        {{"LANG=xx_YY.UTF-8"}, usageInXx},
        {{"LC_MESSAGES=xx_YY.UTF-8", "LANG=C.UTF-8"}, usageInXx},
        {{"LC_ALL=xx", "LANG=zz_ZZ.UTF-8"}, usageInXx},
        {{"LC_ALL=zz_ZZ.UTF-8", "LANG=xx_YY.UTF-8"}, usageInEnglish},
        // ...unless the user's LANGUAGE says otherwise.
        {{"LANGUAGE=zz", "LANG=xx_YY.UTF-8"}, usageInEnglish},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& entry : c.environment) shown += entry + " ";
        const Ran ran = run({}, c.environment);
        EXPECT_EQ(ran.status, 2) << shown;
        EXPECT_EQ(ran.err, c.err) << shown;
        EXPECT_EQ(ran.out, "") << shown;
    }
}

TEST_F(LanguageTest, LibraryErrorsAreWordedInTheLanguageAsUtf8) {
    // The locale's character set is ASCII (its locale is missing), and the
    // catalogue's "ŝ" still comes out as UTF-8. The library's error is the
    // front's words, in the tool's style: no final period; its capital is the
    // language's to keep (only English is lowered).
    const Ran ran = run({"decode", "--password-env", "P"}, {"LANG=xx_YY.UTF-8"}, kShortText);
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, kPrefix + "Tro mallonga teksto, ŝajne: 3 signoj\n");
}

// An encode refused with figures (a count, a chance) and a decoding of a
// known vector: the same bytes whatever the locale, its decimal comma too.
// A word with figures that the catalogue lacks is English.
TEST_F(LanguageTest, FiguresAndTextsAreTheSameInEveryLocale) {
    const auto vector = LoadVectors("envelope.jsonl").at(1);
    const std::string encoded = vector.at("encoded").get<std::string>() + "\n";
    const std::string password = "P=" + vector.at("password").get<std::string>();
    const std::string decodedText = vector.at("data").get<std::string>() + "\n";
    // A chance below the 1 % at which encode refuses, said with a decimal point.
    const std::string tooLong(1600, 'x');

    // A locale whose decimal point is a comma, made here: the machine may have none.
    const fs::path locales = root_.path() / "locales";
    fs::create_directories(locales);
    const std::string make = "localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    const bool haveGerman = std::system(make.c_str()) == 0;

    std::vector<std::vector<std::string>> environments = {{"LANGUAGE=xx", "LC_ALL=C.UTF-8"}, {"LANG=xx_YY.UTF-8"}};
    if (haveGerman) environments.push_back({"LOCPATH=" + locales.string(), "LC_ALL=de_DE.UTF-8"});
    const Ran refusedInC = run({"encode", "--codepage", "1252", "--password-env", "P"}, {"LC_ALL=C"}, tooLong);
    ASSERT_EQ(refusedInC.status, 1);
    ASSERT_NE(refusedInC.err.find("1,600"), std::string::npos) << refusedInC.err;
    ASSERT_NE(refusedInC.err.find("chance of 0."), std::string::npos) << refusedInC.err;
    const Ran decodedInC = run({"decode", "--codepage", "1252", "--password-env", "P"}, {"LC_ALL=C", password}, encoded);
    ASSERT_EQ(decodedInC.out, decodedText) << decodedInC.err;
    for (auto environment : environments) {
        const std::string shown = environment.back();
        const Ran refused = run({"encode", "--codepage", "1252", "--password-env", "P"}, environment, tooLong);
        EXPECT_EQ(refused.status, 1) << shown;
        EXPECT_EQ(refused.err, refusedInC.err) << shown;
        environment.push_back(password);
        const Ran decoded = run({"decode", "--codepage", "1252", "--password-env", "P"}, environment, encoded);
        EXPECT_EQ(decoded.status, 0) << shown << decoded.err;
        EXPECT_EQ(decoded.out, decodedText) << shown;
    }
    if (!haveGerman) GTEST_SKIP() << "localedef could not make de_DE.UTF-8: the decimal comma is untried";
}

// The translation `english` has in the built catalogue of `language`, read
// as the tool reads it; empty when there is none yet.
std::string builtTranslation(const char* language, const char* english) {
    ScopedEnv languageList("LANGUAGE", std::string(language));
    const char* before = std::setlocale(LC_MESSAGES, nullptr);
    const std::string saved = before ? before : "C";
    std::setlocale(LC_MESSAGES, "C.UTF-8");
    ::bindtextdomain("quendavir", QUENDAVIR_BUILD_LOCALEDIR);
    ::bind_textdomain_codeset("quendavir", "UTF-8");
    const char* translated = ::dgettext("quendavir", english);
    std::string result = translated == english ? std::string() : std::string(translated);
    std::setlocale(LC_MESSAGES, saved.c_str());
    return result;
}

// The text after a message's first character, which the tool may write in
// lower case.
std::string afterFirstCharacter(const std::string& text) {
    std::size_t next = 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
    return text.substr(std::min(next, text.size()));
}

// The real catalogues, built from po/: each translation the tool is asked for
// is the one the catalogue holds. Skipped while a language's translation of
// these words is yet to come.
TEST(BuiltCatalogues, TheToolSaysTheirWords) {
    std::vector<std::string> untranslated;
    for (const char* language : {"de", "ru"}) {
        SCOPED_TRACE(language);
        const std::string usage = builtTranslation(language, "say what to do: encode or decode");
        const std::string tooShort = builtTranslation(
            language,
            "The text is too short to be an encoded text: it has %1 characters, and an encoded text has at least 8.");
        if (usage.empty() || tooShort.empty()) {
            untranslated.push_back(language);
            continue;
        }
        const TempDir scratch;
        const std::vector<std::string> environment = {"LANGUAGE=" + std::string(language), "LC_ALL=C.UTF-8",
                                                      "HOME=" + scratch.path().string(),
                                                      "XDG_DATA_HOME=" + scratch.path().string(), "P=password"};
        const Ran usageError = runTool(QUENDAVIR_CLI_PATH, {}, environment, "", scratch.path());
        EXPECT_EQ(usageError.status, 2);
        EXPECT_EQ(usageError.err.substr(0, usageError.err.find('\n')), kPrefix + usage);

        const Ran refused =
            runTool(QUENDAVIR_CLI_PATH, {"decode", "--password-env", "P"}, environment, kShortText, scratch.path());
        std::string expected = front::Fill(tooShort, {"3"});
        if (expected.ends_with('.')) expected.pop_back();
        EXPECT_EQ(refused.status, 1);
        ASSERT_TRUE(refused.err.starts_with(kPrefix)) << refused.err;
        EXPECT_EQ(afterFirstCharacter(refused.err.substr(kPrefix.size())), afterFirstCharacter(expected) + "\n");
    }
    if (!untranslated.empty()) {
        std::string languages;
        for (const auto& language : untranslated) languages += " " + language;
        GTEST_SKIP() << "no translation of these words yet in" << languages;
    }
}

}  // namespace
}  // namespace quendavir::testing
