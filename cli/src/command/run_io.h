// SPDX-License-Identifier: GPL-3.0-or-later
// What a run of quendavir-cli talks to. main.cpp wires the process's own
// streams, environment, terminal and signals; tests wire their own.
#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <stop_token>
#include <string>

namespace quendavir::cli {

struct Io {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    // Whether the streams are terminals: a terminal gets no control
    // characters on out, and progress lines on err.
    bool inIsTerminal = false;  // then the user is told how to end the text
    bool outIsTerminal = false;
    bool errIsTerminal = false;
    // The width of the terminal on err, asked at each redraw of the progress
    // line; when absent, 80 columns.
    std::function<std::size_t()> errColumns{};
    // The value of an environment variable, or nothing when it is unset.
    std::function<std::optional<std::string>(const std::string& name)> environment{};
    // Asks for a password without echo and returns what was typed (UTF-8,
    // without the line break). Empty when there is no terminal to ask on.
    // Throws Failure or SearchCancelled.
    std::function<std::string(const std::string& prompt)> askPassword{};
    // Reads the text from standard input when it is a terminal, pastes as
    // data (ReadTextFromTerminal), showing the prompt once the terminal is
    // ready; when absent, `in` is read as it comes.
    std::function<std::string(const std::string& prompt)> readTerminalText{};
    // Whether descriptor fd was open when the tool started, so the caller may
    // name it (--password-fd, -o /dev/fd/N), rather than one the tool opened
    // itself: its signal pipe, or the placeholder that holds a standard
    // stream the caller closed, so that -o /dev/stderr after 2>&- is an
    // error, never a write into that placeholder. When absent, every
    // descriptor counts as the caller's.
    std::function<bool(int fd)> callerDescriptor{};
    // A stop request cancels the run (exit status 130).
    std::stop_token stop{};
    // Worker threads of the counter search; 0 uses every core.
    unsigned threads = 0;
};

}  // namespace quendavir::cli
