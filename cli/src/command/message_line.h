// SPDX-License-Identifier: GPL-3.0-or-later
// The lines the tool writes to standard error: each starts with the tool's
// name, as most Unix tools' do, so that a script's log tells who said it.
// The one place that holds the name and lays out such a line; the progress
// line (progress_line.h) starts its widest form with the same prefix.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace quendavir::cli {

// An array, not a std::string: the start-up report below must not allocate.
inline constexpr char kMessagePrefix[] = "quendavir-cli: ";

// "quendavir-cli: TEXT\n", for a line another writer shows (the prompt that
// the terminal reader writes once the terminal is ready).
std::string MessageLine(std::string_view text);

// Writes MessageLine(text), then flushes: a message shows before whatever
// the tool waits for next.
void WriteMessage(std::ostream& err, std::string_view text);
// "quendavir-cli: warning: TEXT\n": the run goes on.
void WriteWarning(std::ostream& err, std::string_view text);
// The line after a usage error, which names the way to the options.
void WriteHelpHint(std::ostream& err);

// "quendavir-cli: WHAT: REASON\n" (": REASON" only when REASON is not empty)
// to the process's standard error, for what main() meets before or around
// the run: a stack limit too tight to run in, a signal watcher that could
// not start, memory that ran out. Then memory or threads may be short, so it
// is one fprintf to the unbuffered stderr: no stream, no allocation, no
// exception.
void WriteStartFailure(const char* what, const char* reason) noexcept;

}  // namespace quendavir::cli
