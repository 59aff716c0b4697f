// SPDX-License-Identifier: GPL-3.0-or-later
#include "command/message_line.h"

#include <quendavir/front/translate.h>

#include <cstdio>

namespace quendavir::cli {

// The whole line is built in one string so that a writer printing it elsewhere puts out prefix,
// text and line break in a single write.
std::string MessageLine(std::string_view text) {
    std::string line(kMessagePrefix);
    line.append(text);
    line += '\n';
    return line;
}

void WriteMessage(std::ostream& err, std::string_view text) {
    err << kMessagePrefix << text << '\n' << std::flush;
}

void WriteWarning(std::ostream& err, std::string_view text) {
    // TRANSLATORS: %1 is a warning's sentence, after "quendavir-cli: ".
    err << kMessagePrefix << front::Fill(front::Tr("warning: %1"), {text}) << '\n' << std::flush;
}

void WriteHelpHint(std::ostream& err) {
    err << front::Tr("Try 'quendavir-cli --help' for the options.") << '\n' << std::flush;
}

void WriteStartFailure(const char* what, const char* reason) noexcept {
    // Neither pointer may be null: both go to %s, and the separator test reads *reason.
    std::fprintf(stderr, "%s%s%s%s\n", kMessagePrefix, what, *reason ? ": " : "", reason);
}

}  // namespace quendavir::cli
