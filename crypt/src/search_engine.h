// The fast counter search: the same smallest passing counter as the straight
// search, found with multi-lane MD5, RC4 key schedules of many keys at once,
// key streams checked side by side with an early exit at the first forbidden
// byte, and every core.
#pragma once

#include <quendavir/crypt.h>

#include <cstdint>
#include <string_view>

#include "md5_lanes.h"
#include "rc4_search_kernel.h"

namespace quendavir::detail {

// Counters a worker claims at a time.
inline constexpr std::uint32_t kSearchBlock = 4096;
// Counters the calling thread tries alone before starting workers: short
// texts pass within them, and starting threads would cost more than the search.
inline constexpr std::uint32_t kSoloCounters = 256;

// Searches counters 0 .. limit - 1 with the given MD5 and key-schedule
// kernels (which the CPU must support). Throws ConversionError when none
// passes and SearchCancelled on a stop request. Progress is reported from the
// calling thread only.
std::int32_t SearchCounters(std::string_view password, std::string_view data, const SearchControl& control,
                            std::int32_t limit, Md5LanesIsa md5Isa, Rc4ScheduleIsa scheduleIsa);

}  // namespace quendavir::detail
