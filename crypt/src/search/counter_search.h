// SPDX-License-Identifier: GPL-3.0-or-later
// The counter search: the smallest counter whose cipher text holds no CR, LF,
// NUL or TAB, as EncryptData must find it, tried many counters at a time.
//
// Map of this library (each file tested against nettle or the straight search):
//   key_text_lanes     batches of key texts: the password's whole MD5 blocks
//                      hashed once, only the counter's changed digits written
//                      per try (decimal_counter.h advances them in place), the
//                      keys taken straight from the MD5 state
//   md5_lanes          MD5 of 16 key texts at once (portable; x86/ AVX2, AVX-512)
//   rc4_search_kernel  RC4 key schedules of many derived keys at once
//                      (interleaved x86-64 steps and a C++ twin; x86/ AVX-512)
//   key_stream_check   key streams run three side by side, each stopped at its
//                      first forbidden byte (x86-64 steps and a C++ twin)
//   key_batch          one batch of counters to key states: key texts, MD5,
//                      key derivation and schedule, as the engine runs them
//                      and as kernel_choice times them
//   search_engine      threads claim blocks of counters; a passing counter is
//                      offered to a shared minimum, and the search ends once
//                      every counter below it has been tried, so the smallest
//                      wins whatever the thread count
//   kernel_choice      which MD5 and schedule kernels run: each pair the CPU
//                      runs is timed once per process and the fastest used,
//                      unless QUENDAVIR_SEARCH_KERNELS forces one
// Instruction-set kernels live in x86/, built on x86-64 only.
//
// The library depends on the public headers' types only (SearchControl,
// RangeOutcome and the errors it throws) and on the key derivation that the
// provider shares (shared/rc4_key.h). It also holds the public
// SearchCounterRange of spread_search.h.
#pragma once

#include <quendavir/legacy.h>
#include <quendavir/spread_search.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "kernel_choice.h"

namespace quendavir::detail {

constexpr bool IsForbiddenByte(std::uint8_t byte) noexcept {
    return byte == 0 || byte == 9 || byte == 10 || byte == 13;
}

// Counters a worker claims at a time.
inline constexpr std::uint32_t kSearchBlock = 4096;
// Counters the calling thread tries alone before starting workers: short
// texts pass within them, and starting threads would cost more than the search.
inline constexpr std::uint32_t kSoloCounters = 256;

// The search EncryptData uses, on code-page bytes, with the kernels chosen
// for this process (ChosenSearchKernels: measured, or forced). Throws ConversionError when no counter below `limit`
// passes and SearchCancelled on a stop request. Only tests pass a smaller limit.
std::int32_t FindCounter(std::string_view password, std::string_view data, const SearchControl& control,
                         std::int32_t limit = kSearchLimit);

// Searches counters 0 .. limit - 1 with the given MD5 and key-schedule
// kernels (which the CPU must support). Throws as FindCounter does. Progress
// is reported from the calling thread only.
std::int32_t SearchCounters(std::string_view password, std::string_view data, const SearchControl& control,
                            std::int32_t limit, SearchKernels kernels);

// Tries counters from .. to - 1 in order on the calling thread, with the
// given kernels, and stops at the first that passes: the public
// SearchCounterRange (spread_search.h) with the kernels chosen, for tests and
// the benchmark that pick the kernels themselves.
RangeOutcome SearchCounterRange(std::string_view password, std::string_view data, std::uint32_t from, std::uint32_t to,
                                SearchKernels kernels);

// Passes progress to SearchControl::progress no more often than every
// kInterval, and always at the end.
class ProgressThrottle {
public:
    static constexpr std::chrono::milliseconds kInterval{100};

    explicit ProgressThrottle(const SearchControl& control) : control_(control) {}
    void update(std::uint64_t tried);
    void finish(std::uint64_t tried);

private:
    const SearchControl& control_;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

}  // namespace quendavir::detail
