// SPDX-License-Identifier: GPL-3.0-or-later
// The progress line of a long search on a terminal's standard error, redrawn
// in place with a carriage return. It must fit the terminal's width: a line
// that wraps leaves a copy of itself on the screen at every redraw.
#pragma once

#include <quendavir/crypt.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

namespace quendavir::cli {

// The width assumed when the terminal does not tell its own.
inline constexpr std::size_t kDefaultColumns = 80;

// The columns of the terminal on `fd` (TIOCGWINSZ), else the value of
// COLUMNS as `columnsVariable` gives it, else kDefaultColumns.
std::size_t TerminalColumns(int fd, const char* columnsVariable);

// The words of one report that fit a terminal of `columns` columns: at most
// columns - 1 characters, so that the cursor never stands in the last
// column, where some terminals wrap (front::SearchProgressLine).
std::string ProgressWords(const PiecesProgress& progress, double secondsLeft, std::size_t columns);

// Shown only once a search has run long enough for the user to wonder
// (front::kProgressDelay, as in the window and the page), and ended with a
// line break. `columns` is asked at each redraw, so that a resized terminal
// is followed.
class ProgressLine {
public:
    ProgressLine(std::ostream& err, std::function<std::size_t()> columns);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void operator()(const PiecesProgress& progress);

private:
    std::ostream& err_;
    std::function<std::size_t()> columns_;
    std::chrono::steady_clock::time_point start_;
    bool shown_ = false;
    std::size_t width_ = 0;  // of the line drawn last
};

}  // namespace quendavir::cli
