// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"

#include <quendavir/crypt.h>

#include <algorithm>
#include <iterator>
#include <optional>

namespace quendavir::app {
namespace {

// Matched two ways in ParseCommandLine: as a whole argument, with the value in the next argument,
// or as a prefix followed by '=' with the value inline.
constexpr std::string_view kCodePageOption = "--codepage";

// Any value that CodePage::parseNumber rejects becomes a UsageError that lists the supported
// pages, so callers of ParseCommandLine only ever see one exception type.
int parseCodePage(std::string_view value) {
    const std::optional<int> number = CodePage::parseNumber(value);
    if (!number)
        throw UsageError("unknown code page \"" + std::string(value) + "\"; --codepage takes one of " +
                         CodePage::supportedText());
    return *number;
}

// QGuiApplication's and QApplication's options, without their dash, and
// whether each takes a value (as the next argument, or after '=').
struct QtOption {
    // The option without its leading dash or dashes.
    std::string_view name;
    bool takesValue;
};
// Both FirstUnknownArgument and MissingDisplay search this table linearly by exact name, so a
// prefix such as "-plat" matches nothing.
constexpr QtOption kQtOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"geometry", true},
    {"qwindowicon", true},     {"icon", true},
    {"qwindowtitle", true},    {"title", true},
    {"session", true},         {"name", true},
    {"display", true},         {"style", true},
    {"stylesheet", true},      {"qmljsdebugger", true},
    {"reverse", false},        {"widgetcount", false},
    {"testability", false},    {"nograb", false},
    {"dograb", false},         {"sync", false},
};

}  // namespace

// Skips each option's value as it goes. For example, {"-style", "fusion", "-x"}: -style takes a
// value and has no '=', so "fusion" is skipped and "-x" is returned because it is not in the
// table.
std::optional<std::string> FirstUnknownArgument(const std::vector<std::string>& others) {
    for (std::size_t i = 0; i < others.size(); ++i) {
        std::string_view arg = others[i];
        // Qt takes its options with one dash or two.
        if (!arg.starts_with('-')) return others[i];
        // A lone "-" leaves an empty name, which no entry matches, so it is returned.
        arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
        const std::size_t equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        const auto option = std::find_if(std::begin(kQtOptions), std::end(kQtOptions),
                                         [name](const QtOption& o) { return o.name == name; });
        if (option == std::end(kQtOptions)) return others[i];
        // A flag given a value, such as "--reverse=1", counts as unknown.
        if (equals != std::string_view::npos && !option->takesValue) return others[i];
        // The next argument is taken as the value even if it starts with a dash; when the option
        // is last, i passes the end and the loop stops without error.
        if (option->takesValue && equals == std::string_view::npos) ++i;  // the value
    }
    return std::nullopt;
}

// Walks the arguments in order, so a later --codepage overrides an earlier one; help and version
// are only recorded here, and acting on them is left to the caller.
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
            if (i + 1 == args.size())
                throw UsageError("--codepage needs a number: one of " + CodePage::supportedText());
            // Consumes the next argument whatever it is: "--codepage --help" fails as an unknown
            // code page rather than showing help.
            line.codePage = parseCodePage(args[++i]);
        } else if (arg.starts_with(std::string(kCodePageOption) + "=")) {
            // "--codepage=1251": the prefix is 10 characters plus '=', so substr(11) yields
            // "1251".
            line.codePage = parseCodePage(arg.substr(kCodePageOption.size() + 1));
        } else {
            line.others.emplace_back(arg);
        }
    }
    return line;
}

// Returns a reason that no window can open, or an empty string to go ahead.
std::string MissingDisplay(const std::vector<std::string>& others, const char* (*variable)(const char* name)) {
    // A variable that is null or empty counts as unset.
    const auto set = [variable](const char* name) {
        const char* value = variable(name);
        return value != nullptr && *value != '\0';
    };
    // The environment's platform is the starting point; each -platform option found below replaces
    // it, so the last one wins.
    std::string platform = set("QT_QPA_PLATFORM") ? variable("QT_QPA_PLATFORM") : "";
    bool displayOption = false;
    for (std::size_t i = 0; i < others.size(); ++i) {
        std::string_view arg = others[i];
        if (!arg.starts_with('-')) continue;
        arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
        const std::size_t equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        const auto option = std::find_if(std::begin(kQtOptions), std::end(kQtOptions),
                                         [name](const QtOption& o) { return o.name == name; });
        // Options that take no value cannot name a platform or display.
        if (option == std::end(kQtOptions) || !option->takesValue) continue;
        // The value follows '=' or is the next argument, and is never an
        // option of its own (-style -display names a style).
        std::string value;
        if (equals != std::string_view::npos)
            value = arg.substr(equals + 1);
        else if (i + 1 < others.size())
            value = others[++i];
        if (name == "platform") platform = value;
        // Any -display counts as an X display, whatever its value.
        if (name == "display") displayOption = true;
    }
    // The platform's name may carry its settings after a colon (xcb:...).
    const std::string_view plugin = std::string_view(platform).substr(0, platform.find(':'));
    const bool x11 = set("DISPLAY") || displayOption;
    // With no platform chosen, Qt picks one itself, so either an X display or a Wayland display is
    // enough.
    if (plugin.empty() && !x11 && !set("WAYLAND_DISPLAY")) return "neither DISPLAY nor WAYLAND_DISPLAY is set";
    // xcb is X11 only, so a Wayland display does not help here.
    if (plugin == "xcb" && !x11) return "the platform is xcb and DISPLAY is not set";
    // Any other named platform (offscreen, wayland, ...) is left for Qt to try.
    return {};
}

// The supported code pages are inserted from CodePage::supportedText, so the help text always
// matches what parseCodePage accepts.
std::string HelpText(std::string_view program) {
    const std::string name(program);
    return "Usage: " + name +
           " [--codepage N] [--start-and-quit]\n"
           "\n"
           "Opens the window that enciphers a text under a password into a one-line\n"
           "encoded text, and deciphers such a text back.\n"
           "\n"
           "Options:\n"
           "  --codepage N  the single-byte code page that texts are enciphered in, until\n"
           "                another is chosen in the window's Code page list: one of\n"
           "                " +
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
