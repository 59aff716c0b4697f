// SPDX-License-Identifier: GPL-3.0-or-later
#include "key_batch.h"

#include <algorithm>

namespace quendavir::detail {

KeyBatch::KeyBatch(std::string_view password, Md5LanesKernel md5, Rc4ScheduleIsa scheduleIsa)
    : keyTexts_(password), md5_(md5), scheduler_(scheduleIsa) {}

KeyBatch::~KeyBatch() {
    // The keys and states left from the last batch are wiped before the memory goes.
    Wipe(keys_);
    Wipe(states_);
}

void KeyBatch::schedule(DecimalCounter& counter, std::uint32_t first, std::size_t count) noexcept {
    // The key texts change length only when the counter's digit count changes, for example from
    // 9999 to 10000.
    if (counter.size() != keyTexts_.digitCount()) keyTexts_.setDigitCount(counter.size());
    for (std::size_t base = 0; base < count; base += kMd5Lanes) {
        // The last MD5 run may be partial; only its `lanes` keys are derived.
        const std::size_t lanes = std::min(kMd5Lanes, count - base);
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            keyTexts_.setLane(lane, counter.digits(), first + static_cast<std::uint32_t>(base + lane));
            counter.increment();
        }
        keyTexts_.hash(md5_);
        keyTexts_.deriveKeys(keys_ + base, lanes);
    }
    // All `count` keys are scheduled together after every MD5 run.
    scheduler_.schedule(keys_, count, states_);
}

}  // namespace quendavir::detail
