// SPDX-License-Identifier: GPL-3.0-or-later
#include "kernel_choice.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "decimal_counter.h"
#include "key_batch.h"

namespace quendavir::detail {
namespace {

// These orders set the order of AllSearchKernels: MD5 outer, schedule inner, so portable+portable
// comes first among the six pairs.
constexpr Md5LanesIsa kMd5Isas[] = {Md5LanesIsa::Portable, Md5LanesIsa::Avx2, Md5LanesIsa::Avx512};
constexpr Rc4ScheduleIsa kScheduleIsas[] = {Rc4ScheduleIsa::Portable, Rc4ScheduleIsa::Avx512};

// Keys per timed run, and runs per pair: the first round of all pairs only
// warms caches and clocks and is not counted.
constexpr std::size_t kTimedKeys = 4 * KeyBatch::kSize;
// Round 0 is warm-up only, so each pair's time is the best of the remaining five rounds.
constexpr int kRounds = 6;

}  // namespace

std::string Name(Md5LanesIsa isa) {
    switch (isa) {
        case Md5LanesIsa::Avx2: return "avx2";
        case Md5LanesIsa::Avx512: return "avx512";
        case Md5LanesIsa::Portable: break;
    }
    // Portable breaks out to here, as would any value the switch does not name.
    return "portable";
}

std::string Name(Rc4ScheduleIsa isa) {
    switch (isa) {
        case Rc4ScheduleIsa::Avx512: return "avx512";
        case Rc4ScheduleIsa::Portable: break;
    }
    return "portable";
}

namespace {

// What the engine does per key before the key streams, through the engine's
// own batch, for kTimedKeys keys.
double nanosecondsPerKey(SearchKernels kernels) {
    // Counters from 100000 keep six digits while kTimedKeys stays below 900000, which meets
    // schedule's rule that a batch has one digit count.
    constexpr std::uint32_t kFirst = 100'000;
    // KeyBatch holds kSize keys and 256-byte states inline; make_unique keeps them off the stack.
    const auto batch = std::make_unique<KeyBatch>("kernel timing", Md5LanesFor(kernels.md5), kernels.schedule);
    DecimalCounter counter(kFirst);
    const auto start = std::chrono::steady_clock::now();
    // schedule leaves the counter past each batch, so the calls cover kFirst to kFirst +
    // kTimedKeys - 1 in order, matching the `first` passed.
    for (std::size_t first = 0; first < kTimedKeys; first += KeyBatch::kSize)
        batch->schedule(counter, static_cast<std::uint32_t>(kFirst + first), KeyBatch::kSize);
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / kTimedKeys;
}

void trace(const std::string& message) {
    // Any value of QUENDAVIR_TRACE, even an empty one, turns tracing on.
    if (std::getenv("QUENDAVIR_TRACE")) std::fprintf(stderr, "quendavir: %s\n", message.c_str());
}

}  // namespace

std::vector<SearchKernels> AllSearchKernels() {
    std::vector<SearchKernels> all;
    for (Md5LanesIsa md5 : kMd5Isas)
        for (Rc4ScheduleIsa schedule : kScheduleIsas) all.push_back({md5, schedule});
    return all;
}

bool Supports(SearchKernels kernels) noexcept {
    return Supports(kernels.md5) && Supports(kernels.schedule);
}

std::string Name(SearchKernels kernels) {
    return Name(kernels.md5) + "+" + Name(kernels.schedule);
}

std::optional<SearchKernels> ParseSearchKernels(std::string_view name) {
    for (SearchKernels kernels : AllSearchKernels())
        if (Name(kernels) == name) return kernels;
    return std::nullopt;
}

std::vector<KernelTiming> TimeSearchKernels() {
    std::vector<KernelTiming> timings;
    for (SearchKernels kernels : AllSearchKernels())
        if (Supports(kernels)) timings.push_back({kernels, std::numeric_limits<double>::infinity()});
    for (int round = 0; round < kRounds; ++round) {
        for (KernelTiming& timing : timings) {
            const double ns = nanosecondsPerKey(timing.kernels);
            // Round 0 still runs every pair but its time is thrown away.
            if (round > 0) timing.nanosecondsPerKey = std::min(timing.nanosecondsPerKey, ns);
        }
    }
    return timings;
}

KernelChoice ChooseSearchKernels(const char* forced) {
    KernelChoice choice;
    // An empty value counts as unset.
    if (forced && *forced) {
        const auto named = ParseSearchKernels(forced);
        if (named && Supports(*named)) {
            choice.kernels = *named;
            choice.forced = true;
            return choice;
        }
        // For example "avx2+avx512" parses but falls back on a CPU without AVX-512, and
        // "avx512+avx2" matches no pair.
        choice.note = std::string(kSearchKernelsVariable) + "=" + forced +
                      (named ? ": this CPU lacks these kernels" : ": no such kernels") + "; using the fastest measured";
    }
    choice.timings = TimeSearchKernels();
    // The portable pair is always among them.
    const auto fastest =
        std::min_element(choice.timings.begin(), choice.timings.end(),
                         [](const auto& a, const auto& b) { return a.nanosecondsPerKey < b.nanosecondsPerKey; });
    choice.kernels = fastest->kernels;
    return choice;
}

const KernelChoice& ChosenSearchKernels() {
    // A function-local static is built once, even with concurrent callers, so the timing runs only
    // on the first call.
    static const KernelChoice choice = [] {
        KernelChoice made = ChooseSearchKernels(std::getenv(kSearchKernelsVariable));
        if (!made.note.empty()) trace(made.note);
        return made;
    }();
    return choice;
}

}  // namespace quendavir::detail
