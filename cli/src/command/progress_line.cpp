// SPDX-License-Identifier: GPL-3.0-or-later
#include "command/progress_line.h"

#include <quendavir/front/encoding_plan.h>
#include <quendavir/front/words.h>

#include <sys/ioctl.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "command/message_line.h"

namespace quendavir::cli {

std::size_t TerminalColumns(int fd, const char* columnsVariable) {
    // TIOCGWINSZ fails when `fd` is not a terminal. A ws_col of 0 means the terminal gives no
    // width, so the next source is tried.
    if (winsize size{}; ::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    if (columnsVariable != nullptr) {
        std::size_t columns = 0;
        const char* end = columnsVariable + std::strlen(columnsVariable);
        const auto [stop, error] = std::from_chars(columnsVariable, end, columns);
        // COLUMNS must be digits only and above zero: "120" gives 120, while "120x" or "0" fall
        // through to kDefaultColumns.
        if (error == std::errc() && stop == end && columns > 0) return columns;
    }
    return kDefaultColumns;
}

std::string ProgressWords(const PiecesProgress& progress, double secondsLeft, std::size_t columns) {
    // A width of 0 stays 0 instead of wrapping around below zero.
    return front::SearchProgressLine(progress, secondsLeft, columns > 0 ? columns - 1 : 0, kMessagePrefix);
}

ProgressLine::ProgressLine(std::ostream& err, std::function<std::size_t()> columns)
    : err_(err), columns_(std::move(columns)), start_(std::chrono::steady_clock::now()) {}

ProgressLine::~ProgressLine() {
    // Ends the drawn line so that the next message starts on a line of its own.
    if (shown_) err_ << '\n' << std::flush;
}

void ProgressLine::operator()(const PiecesProgress& progress) {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
    // Reports before the delay draw nothing; once drawn, every later report redraws.
    if (!shown_ && elapsed < front::kProgressDelay) return;
    shown_ = true;
    const std::size_t columns = columns_ ? columns_() : kDefaultColumns;
    std::string line = ProgressWords(progress, SecondsLeft(progress, elapsed.count()), columns);
    const std::size_t length = line.size();
    // Blanks out what is left of a longer line drawn before, within the width.
    const std::size_t blank = std::min(width_, columns > 0 ? columns - 1 : 0);
    line.append(std::max(length, blank) - length, ' ');
    // The unpadded length is kept; the padding spaces need no blanking later.
    width_ = length;
    err_ << '\r' << line << std::flush;
}

}  // namespace quendavir::cli
