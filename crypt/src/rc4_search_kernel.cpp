#include "rc4_search_kernel.h"

#include <cstring>

namespace quendavir::detail {
namespace {

constexpr Rc4State identityState() {
    Rc4State state{};
    for (unsigned i = 0; i < 256; ++i) state.s[i] = static_cast<std::uint8_t>(i);
    return state;
}

constexpr Rc4State kIdentity = identityState();

static_assert(kRc4EffectiveKeyBytes == 5 && kRc4KeySize == 16,
              "the schedule below is unrolled for a 16-byte key with 5 non-zero bytes");

// G schedules in lock step: each step of one key depends on its previous
// step through memory, so interleaving keeps the load and store ports busy.
template <std::size_t G>
inline void scheduleGroup(const Rc4Key* keys, Rc4State* states) noexcept {
    std::uint8_t key[G][kRc4EffectiveKeyBytes];
    unsigned j[G];
    std::uint8_t* s[G];
    for (std::size_t g = 0; g < G; ++g) {
        std::memcpy(key[g], keys[g].data(), kRc4EffectiveKeyBytes);
        std::memcpy(states[g].s, kIdentity.s, sizeof kIdentity.s);
        j[g] = 0;
        s[g] = states[g].s;
    }
    for (unsigned i = 0; i < 256; i += kRc4KeySize) {
#pragma GCC unroll 16
        for (unsigned r = 0; r < kRc4KeySize; ++r) {
#pragma GCC unroll 8
            for (std::size_t g = 0; g < G; ++g) {
                const std::uint8_t si = s[g][i + r];
                // Key bytes 5..15 are zero and add nothing.
                j[g] = (j[g] + si + (r < kRc4EffectiveKeyBytes ? key[g][r] : 0u)) & 0xffu;
                s[g][i + r] = s[g][j[g]];
                s[g][j[g]] = si;
            }
        }
    }
    std::memset(key, 0, sizeof key);
}

}  // namespace

void ScheduleRc4Keys(const Rc4Key* keys, std::size_t count, Rc4State* states) noexcept {
    std::size_t k = 0;
    for (; k + kRc4Interleave <= count; k += kRc4Interleave) scheduleGroup<kRc4Interleave>(keys + k, states + k);
    for (; k < count; ++k) scheduleGroup<1>(keys + k, states + k);
}

bool KeyStreamPasses(Rc4State& state, std::string_view data) noexcept {
    std::uint8_t* s = state.s;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    unsigned i = 0;
    unsigned j = 0;
    for (std::size_t k = 0; k < data.size(); ++k) {
        i = (i + 1) & 0xffu;
        const unsigned a = s[i];
        j = (j + a) & 0xffu;
        const unsigned b = s[j];
        s[i] = static_cast<std::uint8_t>(b);
        s[j] = static_cast<std::uint8_t>(a);
        const unsigned cipher = s[(a + b) & 0xffu] ^ bytes[k];
        // Bits 0, 9, 10 and 13: NUL, TAB, LF, CR. One compare is rarely true.
        if (cipher < 14 && ((0x2601u >> cipher) & 1u)) return false;
    }
    return true;
}

void KeyStream(Rc4State& state, std::uint8_t* out, std::size_t size) noexcept {
    std::uint8_t* s = state.s;
    unsigned i = 0;
    unsigned j = 0;
    for (std::size_t k = 0; k < size; ++k) {
        i = (i + 1) & 0xffu;
        const unsigned a = s[i];
        j = (j + a) & 0xffu;
        const unsigned b = s[j];
        s[i] = static_cast<std::uint8_t>(b);
        s[j] = static_cast<std::uint8_t>(a);
        out[k] = s[(a + b) & 0xffu];
    }
}

}  // namespace quendavir::detail
