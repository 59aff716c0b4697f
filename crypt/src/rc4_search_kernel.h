// RC4 key schedules for the counter search: keys whose last 11 bytes are zero
// (the derived keys), several keys interleaved so their dependency chains
// overlap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rc4_key.h"

namespace quendavir::detail {

struct Rc4State {
    alignas(64) std::uint8_t s[256];
};

// How many key schedules run interleaved.
inline constexpr std::size_t kRc4Interleave = 8;

// The key schedule of `count` keys into `states`. Reads only the first
// kRc4EffectiveKeyBytes of each key: DeriveRc4Key leaves the rest zero.
void ScheduleRc4Keys(const Rc4Key* keys, std::size_t count, Rc4State* states) noexcept;

// The first `size` key-stream bytes; consumes the state. For tests.
void KeyStream(Rc4State& state, std::uint8_t* out, std::size_t size) noexcept;

}  // namespace quendavir::detail
