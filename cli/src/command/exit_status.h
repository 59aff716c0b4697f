// SPDX-License-Identifier: GPL-3.0-or-later
// The exit statuses of quendavir-cli; scripts rely on them, so they never change.
#pragma once

#include <stdexcept>
#include <string>

namespace quendavir::cli {

enum class ExitStatus : int {
    Success = 0,
    // The text (or the password) cannot be encoded or decoded: a character the
    // code page lacks, input that is not UTF-8, a text too short to decode, an
    // exhausted counter search, a failed cipher step, a password over 30 characters
    // or two typed passwords that differ.
    CannotConvert = 1,
    // The command line is wrong: unknown option, missing value, unknown code page.
    Usage = 2,
    // A file, stream, terminal or the key store could not be read or written.
    InputOutput = 3,
    // Stopped by Ctrl+C (SIGINT) or SIGTERM; 128 + SIGINT, as shells report it.
    Cancelled = 130,
};

// A failure of the tool itself, carrying the status it ends the run with and a
// sentence for the user.
class Failure : public std::runtime_error {
public:
    Failure(ExitStatus status, const std::string& message) : std::runtime_error(message), status_(status) {}
    ExitStatus status() const noexcept { return status_; }

private:
    ExitStatus status_;
};

}  // namespace quendavir::cli
