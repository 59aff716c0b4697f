// SPDX-License-Identifier: GPL-3.0-or-later
// Counters per second of the search on one thread with the portable kernels,
// as the web page's workers run it (ranges of counters, bench/web/range_rate.js
// measures the WebAssembly module the same way): the native side of
// scripts/bench-web. Prints {"counters": N, "seconds": S}.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "search/counter_search.h"
#include "search/kernel_choice.h"

int main(int argc, char* argv[]) {
    using namespace quendavir::detail;
    const std::uint64_t counters = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2'000'000;
    // The same text as the WebAssembly side: 1,000 letters from a fixed sequence.
    std::string text;
    std::uint32_t state = 1;
    while (text.size() < 1000) {
        state = state * 1103515245u + 12345u;
        text += static_cast<char>('a' + (state >> 16) % 26);
    }
    const std::string password = "benchmark";
    const SearchKernels portable = *ParseSearchKernels("portable+portable");
    constexpr std::uint32_t kRange = 8192;  // as the page hands out
    // Warm-up, not timed, as on the WebAssembly side.
    for (std::uint32_t from = 0; from < 400'000; from += kRange)
        SearchCounterRange(password, text, from, from + kRange, portable);
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t tried = 0;
    std::uint32_t from = 1'000'000;
    while (tried < counters) {
        const quendavir::RangeOutcome outcome = SearchCounterRange(password, text, from, from + kRange, portable);
        tried += outcome.tried;
        from = outcome.passing ? *outcome.passing + 1 : from + kRange;
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("{\"counters\": %llu, \"seconds\": %.6f}\n", static_cast<unsigned long long>(tried), seconds.count());
    return 0;
}
