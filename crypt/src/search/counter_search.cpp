// SPDX-License-Identifier: GPL-3.0-or-later
#include "counter_search.h"

#include "kernel_choice.h"
#include "shared/rc4_key.h"

namespace quendavir::detail {

// Without a progress callback nothing is timed or reported.
void ProgressThrottle::update(std::uint64_t tried) {
    if (!control_.progress) return;
    const auto now = std::chrono::steady_clock::now();
    // last_ starts when the throttle is built, so the first report comes at least kInterval later;
    // calls inside the interval are dropped, and the next report carries the latest count.
    if (now - last_ < kInterval) return;
    last_ = now;
    control_.progress(tried);
}

void ProgressThrottle::finish(std::uint64_t tried) {
    // No interval check here, so the final count always reaches the callback.
    if (control_.progress) control_.progress(tried);
}

std::int32_t FindCounter(std::string_view password, std::string_view data, const SearchControl& control,
                         std::int32_t limit) {
    return SearchCounters(password, data, control, limit, ChosenSearchKernels().kernels);
}

}  // namespace quendavir::detail

namespace quendavir {

RangeOutcome SearchCounterRange(std::string_view password, std::string_view data, std::uint32_t from, std::uint32_t to) {
    const RangeOutcome outcome =
        detail::SearchCounterRange(password, data, from, to, detail::ChosenSearchKernels().kernels);
    // The search's frames below this one held key texts and key states.
    detail::WipeStackBelow();
    // The outcome was copied into this frame before the wipe, so it survives it.
    return outcome;
}

}  // namespace quendavir
