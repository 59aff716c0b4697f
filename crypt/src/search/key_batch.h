// SPDX-License-Identifier: GPL-3.0-or-later
// One batch of counters made into RC4 key states: key texts, MD5, key
// derivation and schedule. The engine runs it before checking the key
// streams, and kernel_choice times it to pick the kernels, so both measure
// and run the same steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "decimal_counter.h"
#include "key_text_lanes.h"
#include "md5_lanes.h"
#include "rc4_search_kernel.h"
#include "shared/rc4_key.h"

namespace quendavir::detail {

class KeyBatch {
public:
    // Counters per batch: several MD5 runs, so that the key streams checked
    // side by side seldom run out of states to take up.
    static constexpr std::size_t kSize = 4 * kMd5Lanes;

    KeyBatch(std::string_view password, Md5LanesKernel md5, Rc4ScheduleIsa scheduleIsa);
    ~KeyBatch();
    KeyBatch(const KeyBatch&) = delete;
    KeyBatch& operator=(const KeyBatch&) = delete;

    // The key states of the `count` counters from `first` (at most kSize, all
    // of one digit count); `counter` holds `first` and is left past them.
    void schedule(DecimalCounter& counter, std::uint32_t first, std::size_t count) noexcept;

    // The states of the last schedule(); checking a key stream consumes its state.
    Rc4State* states() noexcept { return states_; }

private:
    KeyTextLanes keyTexts_;
    Md5LanesKernel md5_;
    Rc4Scheduler scheduler_;
    Rc4Key keys_[kSize];
    Rc4State states_[kSize];
};

}  // namespace quendavir::detail
