#include "rc4_search_kernel.h"

#include <cstring>
#include <utility>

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

// One schedule step at position p for G keys, each of whose states lies
// 256 bytes after the previous one: j += s[p] + key byte; swap s[p], s[j].
template <std::size_t... G>
inline __attribute__((always_inline)) void scheduleStep(std::uint8_t* base, unsigned p, unsigned* j,
                                                        const unsigned* keyByte, std::index_sequence<G...>) noexcept {
    (
        [&] {
            std::uint8_t* s = base + G * 256;
            const unsigned si = s[p];
            j[G] = (j[G] + si + keyByte[G]) & 0xffu;
            s[p] = s[j[G]];
            s[j[G]] = static_cast<std::uint8_t>(si);
        }(),
        ...);
}

// G schedules in lock step: each step of one key waits for its previous step
// through memory, so interleaving keeps the load and store ports busy. The
// states are addressed from one base pointer with constant offsets, which
// leaves registers for the G indices j. Eight beat two, four and sixteen in
// the benchmark on this machine.
template <std::size_t G>
inline void scheduleGroup(const Rc4Key* keys, Rc4State* states) noexcept {
    unsigned keyBytes[kRc4EffectiveKeyBytes][G];
    unsigned zero[G] = {};
    unsigned j[G] = {};
    for (std::size_t g = 0; g < G; ++g) {
        for (std::size_t b = 0; b < kRc4EffectiveKeyBytes; ++b) keyBytes[b][g] = keys[g][b];
        std::memcpy(states[g].s, kIdentity.s, sizeof kIdentity.s);
    }
    auto* base = reinterpret_cast<std::uint8_t*>(states);
    constexpr auto lanes = std::make_index_sequence<G>{};
    for (unsigned i = 0; i < 256; i += kRc4KeySize) {
        for (unsigned r = 0; r < kRc4EffectiveKeyBytes; ++r) scheduleStep(base, i + r, j, keyBytes[r], lanes);
        // Key bytes 5..15 are zero and add nothing.
        for (unsigned r = kRc4EffectiveKeyBytes; r < kRc4KeySize; ++r) scheduleStep(base, i + r, j, zero, lanes);
    }
    WipeMemory(keyBytes, sizeof keyBytes);
}

}  // namespace

void ScheduleRc4Keys(const Rc4Key* keys, std::size_t count, Rc4State* states) noexcept {
    std::size_t k = 0;
    for (; k + kRc4Interleave <= count; k += kRc4Interleave) scheduleGroup<kRc4Interleave>(keys + k, states + k);
    for (; k < count; ++k) scheduleGroup<1>(keys + k, states + k);
}

namespace {

// A key stream being checked against the data, resumable.
struct StreamCheck {
    std::uint8_t* s;
    unsigned i = 1;
    unsigned j = 0;
    unsigned a;  // s[i], read ahead

    explicit StreamCheck(Rc4State& state) : s(state.s), a(state.s[1]) {}

    // One key-stream byte against one data byte; false when their XOR is
    // forbidden.
    inline bool step(std::uint8_t data) noexcept {
        // The next position is read before this step's stores, so the
        // processor need not guess whether they hit it; the one case where
        // they do is fixed below.
        const unsigned iNext = (i + 1) & 0xffu;
        unsigned aNext = s[iNext];
        j = (j + a) & 0xffu;
        const unsigned b = s[j];
        s[i] = static_cast<std::uint8_t>(b);
        s[j] = static_cast<std::uint8_t>(a);
        const unsigned cipher = s[(a + b) & 0xffu] ^ data;
        if (__builtin_expect(j == iNext, 0)) aNext = a;
        a = aNext;
        i = iNext;
        // Bits 0, 9, 10 and 13: NUL, TAB, LF, CR. Computed without a branch
        // on the random cipher byte; only the caller's exit branches.
        return !((0x2601u >> (cipher & 15u)) & (cipher < 16u));
    }

    bool rest(const std::uint8_t* data, std::size_t from, std::size_t size) noexcept {
        for (std::size_t k = from; k < size; ++k)
            if (!step(data[k])) return false;
        return true;
    }
};

}  // namespace

bool KeyStreamPasses(Rc4State& state, std::string_view data) noexcept {
    StreamCheck check(state);
    return check.rest(reinterpret_cast<const std::uint8_t*>(data.data()), 0, data.size());
}

std::size_t FirstPassingKeyStream(Rc4State* states, std::size_t count, std::string_view data) noexcept {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    const std::size_t size = data.size();
    std::size_t k = 0;
    // Two streams side by side, each a chain of dependent loads, until one
    // fails; the other goes on alone.
    for (; k + 2 <= count; k += 2) {
        StreamCheck first(states[k]);
        StreamCheck second(states[k + 1]);
        std::size_t n = 0;
        bool firstClean = true;
        bool secondClean = true;
        for (; n < size; ++n) {
            firstClean = first.step(bytes[n]);
            secondClean = second.step(bytes[n]);
            if (!(firstClean & secondClean)) break;
        }
        if (firstClean && first.rest(bytes, n + 1, size)) return k;
        if (secondClean && second.rest(bytes, n + 1, size)) return k + 1;
    }
    for (; k < count; ++k)
        if (KeyStreamPasses(states[k], data)) return k;
    return count;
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
