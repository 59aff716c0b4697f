// SPDX-License-Identifier: GPL-3.0-or-later
// The progress line fits the terminal's width at every size of its numbers,
// so that a redraw overwrites it instead of scrolling the screen.
#include "command/progress_line.h"

#include <quendavir/front/figures.h>

#include <sstream>
#include <thread>

#include "cli_harness.h"

namespace quendavir::cli::testing {
namespace {

// The lines a terminal was shown: what lies between carriage returns and line breaks.
std::vector<std::string> drawnLines(const std::string& err) {
    std::vector<std::string> lines(1);
    for (char c : err) {
        if (c == '\r' || c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

TEST(ProgressLine, FitsEveryWidthAndDropsWordsInTurn) {
    const std::uint64_t counts[] = {0, 1'234, 12'345'678, 99'999'999};
    const std::size_t widths[] = {200, 100, 80, 60, 40, 30, 20, 12, 5, 1, 0};
    for (const std::size_t pieces : {1u, 34u}) {
        for (const std::uint64_t tried : counts) {
            const PiecesProgress progress{
                .piece = pieces - 1, .pieces = pieces, .tried = tried, .expectedCountersLeft = 0, .log10Chance = -0.3};
            const std::string full = ProgressWords(progress, 4'000.0, 1'000);
            std::size_t longest = full.size();
            for (const std::size_t width : widths) {
                SCOPED_TRACE(std::to_string(pieces) + " pieces, " + std::to_string(tried) + " tried, " +
                             std::to_string(width) + " columns");
                const std::string words = ProgressWords(progress, 4'000.0, width);
                EXPECT_LE(words.size() + 1, std::max<std::size_t>(width, 1)) << words;
                EXPECT_LE(words.size(), longest) << "narrower, yet longer";
                longest = words.size();
                // What is said, in order of what goes last: the time left, the counters, the chance.
                const auto says = [&words](const std::string& what) { return words.find(what) != std::string::npos; };
                if (width >= 30) {
                    EXPECT_TRUE(says("left")) << words;
                }
                if (width >= 60) {
                    EXPECT_TRUE(says(front::FormatCount(static_cast<double>(tried)))) << words;
                }
                if (width >= 80) {
                    EXPECT_TRUE(says("chance 50.1 %")) << words;
                    EXPECT_EQ(says("of 34") || says("/34"), pieces > 1) << words;
                }
            }
            EXPECT_EQ(full.rfind("quendavir-cli: searching", 0), 0u) << full;
        }
    }
    // Counters of 8 digits on 80 columns, the width most terminals open with.
    const std::string eightDigits = ProgressWords(
        {.piece = 11, .pieces = 34, .tried = 12'345'678, .expectedCountersLeft = 0, .log10Chance = -0.3}, 4'000.0, 80);
    EXPECT_EQ(eightDigits, "piece 12/34: 12,345,678 tried, chance 50.1 %, about 67 min left");
    EXPECT_EQ(
        ProgressWords({.piece = 0, .pieces = 1, .tried = 12'345'678, .expectedCountersLeft = 0, .log10Chance = -0.3},
                      4'000.0, 80),
        "searching: 12,345,678 counters tried, chance 50.1 %, about 67 min left");
}

TEST(ProgressLine, ABlankingNeverPassesTheWidth) {
    std::ostringstream err;
    std::size_t columns = 120;
    {
        ProgressLine line(err, [&columns] { return columns; });
        std::this_thread::sleep_for(std::chrono::milliseconds(520));
        line({.piece = 0, .pieces = 3, .tried = 99'999'999, .expectedCountersLeft = 1e9, .log10Chance = -0.3});
        columns = 40;  // the terminal narrowed
        line({.piece = 0, .pieces = 3, .tried = 99'999'999, .expectedCountersLeft = 1e9, .log10Chance = -0.3});
    }
    const auto lines = drawnLines(err.str());
    ASSERT_EQ(lines.size(), 4u);  // before the first \r, two redraws, after the final \n
    EXPECT_GT(lines[1].size(), 40u);
    EXPECT_EQ(lines[2].size(), 39u);
}

// Through the tool: a long search on a terminal of 40 columns draws no line
// of 40 characters or more.
TEST_F(CliTest, ProgressFitsTheTerminal) {
    std::stop_source source;
    stop = source.get_token();
    errIsTerminal = true;
    errColumns = 40;
    std::jthread stopper([&source] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1'200));
        source.request_stop();
    });
    const Outcome outcome = Convert("encode", "password", kLongSearch, {"-o", Path("out").string()});
    EXPECT_EQ(outcome.status, 130);
    EXPECT_NE(outcome.err.find(" left"), std::string::npos) << outcome.err;
    for (const std::string& line : drawnLines(outcome.err)) {
        if (line.starts_with("quendavir-cli: cancelled")) continue;  // a message, not the progress line
        EXPECT_LT(line.size(), 40u) << line;
    }
}

}  // namespace
}  // namespace quendavir::cli::testing
