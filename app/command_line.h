// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own options. Qt's options (-platform, -style, ...) are left
// to QApplication, which takes them out of the argument list.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quendavir::app {

struct CommandLine {
    bool help = false;
    bool version = false;
    // Quit as soon as the window is shown: checks that the program starts.
    bool startAndQuit = false;
    // --codepage N, checked against the supported code pages.
    std::optional<int> codePage;
    // Everything that is not ours, in order.
    std::vector<std::string> others;
};

// A command line the program cannot run with; what() says why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// args excludes the program name. Throws UsageError for a --codepage without
// a number or with a number that is not one of the supported code pages.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The first of `others` that is neither one of Qt's own options (-platform
// NAME, -style=NAME, --reverse, ...) nor such an option's value: an unknown
// argument, told before QApplication starts, so that it is a usage error
// even without a display.
std::optional<std::string> FirstUnknownArgument(const std::vector<std::string>& others);

// Why no window can be opened, told before QApplication starts: Qt itself
// aborts (status 134) with its own words when its platform finds no display.
// Looks at Qt's -platform and -display options among `others` and at the
// environment through `variable` (QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY;
// null or empty when unset). Empty when the platform may well start: an
// X display or a Wayland socket is named, or another platform is chosen,
// which Qt then tries itself.
std::string MissingDisplay(const std::vector<std::string>& others, const char* (*variable)(const char* name));

std::string HelpText(std::string_view program);

}  // namespace quendavir::app
