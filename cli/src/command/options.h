// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of quendavir-cli, parsed into what the run needs.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quendavir::cli {

enum class Command { Encode, Decode };

// Where the password comes from. Never from the command line itself: it would
// show in the process list and the shell history.
struct PasswordFromTerminal {};
struct PasswordFromFile {
    std::string path;
};
struct PasswordFromEnvironment {
    std::string name;
};
struct PasswordFromDescriptor {
    int fd;
};
using PasswordSource =
    std::variant<PasswordFromTerminal, PasswordFromFile, PasswordFromEnvironment, PasswordFromDescriptor>;

struct Options {
    bool help = false;
    bool version = false;
    Command command = Command::Encode;
    std::optional<std::string> input;   // FILE; standard input when absent or "-"
    std::optional<std::string> output;  // -o OUT; standard output when absent
    // -o -: standard output even when it is a terminal, control characters and all.
    bool forceStandardOutput = false;
    // How line breaks go between a text file and an encoded text (io/line_breaks.h):
    // by default as the window types them; --crlf adds CRs and drops
    // nothing; --exact changes nothing, both ways.
    bool crlf = false;
    bool exact = false;
    bool pieces = false;          // --pieces: split a long text into pieces
    std::optional<int> codePage;  // --codepage; the locale's when absent
    PasswordSource password;
    // Encoding under an empty password is refused unless asked for: anyone
    // could decode the text. Decoding takes an empty password always.
    bool allowEmptyPassword = false;
};

// Throws Failure with ExitStatus::Usage. `args` excludes the program name.
Options ParseArguments(const std::vector<std::string>& args);

}  // namespace quendavir::cli
