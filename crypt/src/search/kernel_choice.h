// SPDX-License-Identifier: GPL-3.0-or-later
// Which MD5 and key-schedule kernels the search runs. Flags alone do not say
// which is fastest (an AVX-512 scatter is quick on one core and slow on
// another), so once per process every pair this CPU runs is timed on a few
// hundred keys and the fastest is used. QUENDAVIR_SEARCH_KERNELS=MD5+SCHEDULE
// (for instance avx512+portable) forces a pair, for tests and the benchmark.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "md5_lanes.h"
#include "rc4_search_kernel.h"

namespace quendavir::detail {

struct SearchKernels {
    Md5LanesIsa md5;
    Rc4ScheduleIsa schedule;
    friend bool operator==(const SearchKernels&, const SearchKernels&) = default;
};

inline constexpr const char* kSearchKernelsVariable = "QUENDAVIR_SEARCH_KERNELS";

// Every pair, whether this CPU runs it or not.
std::vector<SearchKernels> AllSearchKernels();
bool Supports(SearchKernels kernels) noexcept;

// "portable", "avx2", "avx512"; "md5+schedule" for a pair, as the
// environment variable takes it.
std::string Name(Md5LanesIsa isa);
std::string Name(Rc4ScheduleIsa isa);
std::string Name(SearchKernels kernels);
// The pair a name gives; nothing for an unknown name.
std::optional<SearchKernels> ParseSearchKernels(std::string_view name);

struct KernelTiming {
    SearchKernels kernels;
    double nanosecondsPerKey;  // key texts, MD5, key derivation and schedule
};

struct KernelChoice {
    SearchKernels kernels;
    bool forced = false;                // by the environment variable
    std::vector<KernelTiming> timings;  // when measured: every supported pair
    std::string note;                   // why a forced value was not used, or empty
};

// Times every supported pair, best of a few rounds taken in turn, so that a
// moment of load on the machine does not decide alone.
std::vector<KernelTiming> TimeSearchKernels();

// The choice for a value of the environment variable (null or empty when
// unset): the pair it names when this CPU runs it, else the fastest measured,
// with a note saying why a value was passed over.
KernelChoice ChooseSearchKernels(const char* forced);

// The process's choice, made on first use from the environment variable
// (thread-safe); a note goes to standard error when QUENDAVIR_TRACE is set.
const KernelChoice& ChosenSearchKernels();

}  // namespace quendavir::detail
