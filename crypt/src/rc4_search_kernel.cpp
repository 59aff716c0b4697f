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

static_assert(sizeof(Rc4State) == 256, "states lie back to back, 256 bytes apart");

// G schedules in lock step: each step of one key waits for its previous step
// through memory, so interleaving keeps the load and store ports busy. The
// states are addressed from one base pointer with constant offsets, which
// leaves registers for the G indices j.
template <std::size_t G>
inline void scheduleGroup(const Rc4Key* keys, Rc4State* states) noexcept {
    std::uint8_t key[G][kRc4EffectiveKeyBytes];
    unsigned j[G];
    for (std::size_t g = 0; g < G; ++g) {
        std::memcpy(key[g], keys[g].data(), kRc4EffectiveKeyBytes);
        std::memcpy(states[g].s, kIdentity.s, sizeof kIdentity.s);
        j[g] = 0;
    }
    auto* base = reinterpret_cast<std::uint8_t*>(states);
    for (unsigned i = 0; i < 256; i += kRc4KeySize) {
#pragma GCC unroll 16
        for (unsigned r = 0; r < kRc4KeySize; ++r) {
#pragma GCC unroll 16
            for (std::size_t g = 0; g < G; ++g) {
                std::uint8_t* s = base + g * 256;
                const std::uint8_t si = s[i + r];
                // Key bytes 5..15 are zero and add nothing.
                j[g] = (j[g] + si + (r < kRc4EffectiveKeyBytes ? key[g][r] : 0u)) & 0xffu;
                s[i + r] = s[j[g]];
                s[j[g]] = si;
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
    if (data.empty()) return true;
    std::uint8_t* s = state.s;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    unsigned i = 1;
    unsigned j = 0;
    unsigned a = s[1];
    for (std::size_t k = 0; k < data.size(); ++k) {
        // The next position is read before this step's stores, so the
        // processor need not guess whether they hit it; the one case where
        // they do is fixed below.
        const unsigned iNext = (i + 1) & 0xffu;
        unsigned aNext = s[iNext];
        j = (j + a) & 0xffu;
        const unsigned b = s[j];
        s[i] = static_cast<std::uint8_t>(b);
        s[j] = static_cast<std::uint8_t>(a);
        const unsigned cipher = s[(a + b) & 0xffu] ^ bytes[k];
        // Bits 0, 9, 10 and 13: NUL, TAB, LF, CR. Computed without a branch
        // on the random cipher byte; only a forbidden byte branches.
        if ((0x2601u >> (cipher & 15u)) & (cipher < 16u)) return false;
        if (__builtin_expect(j == iNext, 0)) aNext = a;
        a = aNext;
        i = iNext;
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
