// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"

#include <quendavir/crypt.h>

#include <optional>

namespace quendavir::app {
namespace {

constexpr std::string_view kCodePageOption = "--codepage";

int parseCodePage(std::string_view value) {
    const std::optional<int> number = CodePage::parseNumber(value);
    if (!number)
        throw UsageError("unknown code page \"" + std::string(value) + "\"; --codepage takes one of " +
                         CodePage::supportedText());
    return *number;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            line.help = true;
        } else if (arg == "--version") {
            line.version = true;
        } else if (arg == "--start-and-quit") {
            line.startAndQuit = true;
        } else if (arg == kCodePageOption) {
            if (i + 1 == args.size()) throw UsageError("--codepage needs a number: one of " + CodePage::supportedText());
            line.codePage = parseCodePage(args[++i]);
        } else if (arg.starts_with(std::string(kCodePageOption) + "=")) {
            line.codePage = parseCodePage(arg.substr(kCodePageOption.size() + 1));
        } else {
            line.others.emplace_back(arg);
        }
    }
    return line;
}

std::string HelpText(std::string_view program) {
    const std::string name(program);
    return "Usage: " + name +
           " [--codepage N] [--start-and-quit]\n"
           "\n"
           "Opens the window that enciphers a text under a password into a one-line\n"
           "encoded text, and deciphers such a text back.\n"
           "\n"
           "Options:\n"
           "  --codepage N  the single-byte code page that texts are enciphered in:\n"
           "                one of " +
           CodePage::supportedText() +
           ".\n"
           "                By default it follows the language of the locale (LC_ALL,\n"
           "                then LC_CTYPE, then LANG): 1250 for Polish, 1251 for Russian,\n"
           "                1253 for Greek and so on, 1252 for other languages. Japanese,\n"
           "                Chinese and Korean locales fall back to 1252 because the\n"
           "                encoded-text format cannot carry multi-byte code pages.\n"
           "  --start-and-quit\n"
           "                opens the window and quits as soon as it is shown, with\n"
           "                exit status 0: checks that the program starts on this display\n"
           "  -h, --help    shows this text\n"
           "  --version     shows the version\n"
           "\n"
           "Qt's own options, such as -platform or -style, are accepted as well.\n"
           "\n"
           "Strength: the key has 40 bits, found by trial in days on a PC whatever the\n"
           "password; see \"How strong is it\" in README.md (share/doc/quendavir).\n";
}

}  // namespace quendavir::app
