// SPDX-License-Identifier: GPL-3.0-or-later
#include "key_stream_check.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "counter_search.h"
#include "shared/rc4_key.h"
#include "wasm_steps.h"

namespace quendavir::detail {

StreamCheckData::StreamCheckData(std::string_view data)
    : buffer_(kTableValues + 255 + data.size() + 1, 0), size_(data.size()) {
    // The first place at or after the table's room whose value before lies
    // on a 512-byte boundary; the vector's values are 2-byte aligned.
    const auto before = reinterpret_cast<std::uintptr_t>(buffer_.data() + kTableValues - 1);
    first_ = kTableValues + (512 - before % 512) % 512 / 2;
    constexpr std::array<std::uint8_t, 512> classes = StreamClasses();
    std::copy(classes.begin(), classes.end(), reinterpret_cast<std::uint8_t*>(buffer_.data() + first_ - kTableValues));
    std::uint16_t* values = buffer_.data() + first_;
    for (std::size_t k = 0; k < data.size(); ++k) values[k] = static_cast<std::uint8_t>(data[k]);
    values[data.size()] = kEndMark;
}

StreamCheckData::~StreamCheckData() {
    WipeMemory(buffer_.data(), buffer_.size() * sizeof buffer_[0]);
}

namespace {

// One key stream under way. `m` counts the bytes produced; the stream's i is
// m mod 256 and the next data value is values[m - 1]. j and m are 64 bits
// wide so that the x86-64 steps below can use them as indices directly.
struct StreamCursor {
    std::uint8_t* s;
    std::uint64_t j;
    std::uint64_t m;
};

StreamCursor startCursor(std::uint8_t* state) noexcept {
    return {state, 0, 0};
}

// The states still to start, back to back: [next, end).
struct PendingStates {
    std::uint8_t* next;
    const std::uint8_t* end;
};

// A stream stopped at a value of cipher byte XOR data: past the end when it
// is above 255, otherwise at a forbidden byte.
bool passed(std::uint64_t stopValue) noexcept {
    return stopValue >= StreamCheckData::kEndMark;
}

// The same steps in C++, for any processor. The caller's cursors lie in an
// array it indexes, which a compiler keeps in memory: each step would load and
// store j and m there, a store-to-load wait in every step's chain (the
// WebAssembly module spent a third of its search time so). The steps work on
// copies in locals, 32 bits wide (a stream never outgrows the data's length),
// and write them back when the run stops.
struct PortableSteps {
    struct Local {
        std::uint8_t* s;
        std::uint32_t j;
        std::uint32_t m;
    };

    static Local load(const StreamCursor& c) noexcept {
        return {c.s, static_cast<std::uint32_t>(c.j), static_cast<std::uint32_t>(c.m)};
    }

    static void store(StreamCursor& c, const Local& l) noexcept { c = {l.s, l.j, l.m}; }

    static std::uint32_t step(Local& c, const std::uint16_t* values, const std::uint8_t* table) noexcept {
        ++c.m;
        const unsigned i = c.m & 0xffu;
        const unsigned a = c.s[i];
        c.j = (c.j + a) & 0xffu;
        const unsigned b = c.s[c.j];
        c.s[i] = static_cast<std::uint8_t>(b);
        c.s[c.j] = static_cast<std::uint8_t>(a);
        const std::uint32_t value = c.s[(a + b) & 0xffu] ^ values[c.m - 1];
        return table[value] ? value : kRunning;
    }

    // A stream stopped at a forbidden byte takes up the next pending state;
    // true when there was one.
    static bool restart(Local& c, std::uint32_t stopValue, PendingStates& pending) noexcept {
        if (passed(stopValue) || pending.next == pending.end) return false;
        c = {pending.next, 0, 0};
        pending.next += sizeof(Rc4State);
        return true;
    }

    static const std::uint8_t* tableOf(const std::uint16_t* values) noexcept {
        return reinterpret_cast<const std::uint8_t*>(values) - 512;
    }

    static unsigned runThreeUntilOneStops(StreamCursor& x, StreamCursor& y, StreamCursor& z, const std::uint16_t* values,
                                          PendingStates& pending, std::uint64_t& stopValue) noexcept {
        const std::uint8_t* table = tableOf(values);
        Local a = load(x);
        Local b = load(y);
        Local c = load(z);
        PendingStates next = pending;
        std::uint32_t value;
        unsigned stopped;
        for (;;) {
            if ((value = step(a, values, table)) != kRunning && !restart(a, value, next)) {
                stopped = 0;
                break;
            }
            if ((value = step(b, values, table)) != kRunning && !restart(b, value, next)) {
                stopped = 1;
                break;
            }
            if ((value = step(c, values, table)) != kRunning && !restart(c, value, next)) {
                stopped = 2;
                break;
            }
        }
        store(x, a);
        store(y, b);
        store(z, c);
        pending = next;
        stopValue = value;
        return stopped;
    }

    static std::uint64_t runUntilStop(StreamCursor& x, const std::uint16_t* values) noexcept {
        const std::uint8_t* table = tableOf(values);
        Local a = load(x);
        std::uint32_t value;
        while ((value = step(a, values, table)) == kRunning) {
        }
        store(x, a);
        return value;
    }

    static constexpr std::uint32_t kRunning = ~std::uint32_t{0};
};

#if QUENDAVIR_X86_64

// One RC4 output byte of a cursor, checked; jumps to EXIT when it stops the
// stream, leaving cipher byte XOR data in `a`. i, j and a + b wrap through
// byte-wide additions: the upper bits of those registers stay zero, so no
// masking is needed, and j never waits on a masking step.
// The assembly is laid out by hand, an instruction a line.
// clang-format off
#define QUENDAVIR_STREAM_STEP(S, J, M, EXIT)       \
    "incq %q[" M "]\n\t"                           \
    "movzbl %b[" M "], %k[i]\n\t"                  \
    "movzbl (%[" S "],%q[i]), %k[a]\n\t"           \
    "addb %b[a], %b[" J "]\n\t"                    \
    "movzbl (%[" S "],%q[" J "]), %k[b]\n\t"       \
    "movb %b[b], (%[" S "],%q[i])\n\t"             \
    "movb %b[a], (%[" S "],%q[" J "])\n\t"         \
    "addb %b[b], %b[a]\n\t"                        \
    "movzbl (%[" S "],%q[a]), %k[a]\n\t"           \
    "xorw -2(%[values],%q[" M "],2), %w[a]\n\t"    \
    "cmpb $0, -512(%[values],%q[a])\n\t"           \
    "jne " EXIT "\n\t"

// A stream stopped at EXIT: unless it passed (a value above 255) or no state
// is pending, it takes up the next state and the loop goes on, without
// leaving the steps.
#define QUENDAVIR_STREAM_RESTART(S, J, M, EXIT, WHICH)  \
    EXIT ":\n\t"                                       \
    "movl $" WHICH ", %k[i]\n\t"                       \
    "cmpl $0x100, %k[a]\n\t"                           \
    "jae 9f\n\t"                                       \
    "movq (%[pending]), %q[b]\n\t"                     \
    "cmpq 8(%[pending]), %q[b]\n\t"                    \
    "jae 9f\n\t"                                       \
    "movq %q[b], %[" S "]\n\t"                         \
    "addq $256, (%[pending])\n\t"                      \
    "xorl %k[" J "], %k[" J "]\n\t"                    \
    "xorl %k[" M "], %k[" M "]\n\t"                    \
    "jmp 1b\n"

struct X86Steps {
    // Runs three streams side by side; a stream stopped at a forbidden byte
    // takes up the next pending state. Returns which stream stopped with a
    // pass or with no state left to take up, and the value it stopped at in
    // `stopValue`. Each stream's step waits on its own previous one through
    // memory, so three keep the core busy where one leaves it idle most of
    // the time; a fourth would need more registers than there are.
    static unsigned runThreeUntilOneStops(StreamCursor& x, StreamCursor& y, StreamCursor& z,
                                          const std::uint16_t* values, PendingStates& pending,
                                          std::uint64_t& stopValue) noexcept {
        std::uint64_t i;
        std::uint64_t a;
        std::uint64_t b;
        static_assert(offsetof(PendingStates, next) == 0 && offsetof(PendingStates, end) == 8);
        asm volatile(
            "1:\n\t"
            QUENDAVIR_STREAM_STEP("s0", "j0", "m0", "2f")
            QUENDAVIR_STREAM_STEP("s1", "j1", "m1", "3f")
            QUENDAVIR_STREAM_STEP("s2", "j2", "m2", "4f")
            "jmp 1b\n"
            QUENDAVIR_STREAM_RESTART("s0", "j0", "m0", "2", "0")
            QUENDAVIR_STREAM_RESTART("s1", "j1", "m1", "3", "1")
            QUENDAVIR_STREAM_RESTART("s2", "j2", "m2", "4", "2")
            "9:\n"
            : [i] "=&r"(i), [a] "=&r"(a), [b] "=&r"(b), [j0] "+&r"(x.j), [m0] "+&r"(x.m), [j1] "+&r"(y.j),
              [m1] "+&r"(y.m), [j2] "+&r"(z.j), [m2] "+&r"(z.m), [s0] "+&r"(x.s), [s1] "+&r"(y.s), [s2] "+&r"(z.s)
            : [values] "r"(values), [pending] "r"(&pending)
            : "memory", "cc");
        stopValue = a;
        return static_cast<unsigned>(i);
    }

    static std::uint64_t runUntilStop(StreamCursor& x, const std::uint16_t* values) noexcept {
        std::uint64_t i;
        std::uint64_t a;
        std::uint64_t b;
        asm volatile(
            "1:\n\t"
            QUENDAVIR_STREAM_STEP("s0", "j0", "m0", "2f")
            "jmp 1b\n"
            "2:\n"
            : [i] "=&r"(i), [a] "=&r"(a), [b] "=&r"(b), [j0] "+&r"(x.j), [m0] "+&r"(x.m)
            : [s0] "r"(x.s), [values] "r"(values)
            : "memory", "cc");
        return a;
    }
};

#undef QUENDAVIR_STREAM_STEP
#undef QUENDAVIR_STREAM_RESTART
// clang-format on

#endif

template <typename Steps>
bool keyStreamPasses(Rc4State& state, const StreamCheckData& data) noexcept {
    StreamCursor cursor = startCursor(state.s);
    return passed(Steps::runUntilStop(cursor, data.values()));
}

template <typename Steps>
std::size_t firstPassingKeyStream(Rc4State* states, std::size_t count, const StreamCheckData& data) noexcept {
    const std::uint16_t* values = data.values();
    auto* first = reinterpret_cast<std::uint8_t*>(states);
    auto indexOf = [&](const StreamCursor& c) { return static_cast<std::size_t>(c.s - first) / sizeof(Rc4State); };
    std::size_t best = count;
    PendingStates pending{first, first + count * sizeof(Rc4State)};
    StreamCursor cursors[3];
    std::size_t running = 0;
    for (; running < 3 && pending.next != pending.end; ++running, pending.next += sizeof(Rc4State))
        cursors[running] = startCursor(pending.next);

    // While three run, a stopped stream makes way for the next state. Once a
    // stream passes, only states before it still matter.
    if (running == 3) {
        for (;;) {
            std::uint64_t stopValue = 0;
            const unsigned stopped =
                Steps::runThreeUntilOneStops(cursors[0], cursors[1], cursors[2], values, pending, stopValue);
            StreamCursor& cursor = cursors[stopped];
            if (passed(stopValue)) {
                best = std::min(best, indexOf(cursor));
                pending.end = std::min<const std::uint8_t*>(pending.end, first + best * sizeof(Rc4State));
                if (pending.next < pending.end) {
                    cursor = startCursor(pending.next);
                    pending.next += sizeof(Rc4State);
                    continue;
                }
            }
            // This slot is done; the other two finish alone.
            std::swap(cursor, cursors[2]);
            running = 2;
            break;
        }
    }
    for (std::size_t k = 0; k < running; ++k) {
        if (indexOf(cursors[k]) >= best) continue;
        if (passed(Steps::runUntilStop(cursors[k], values))) best = std::min(best, indexOf(cursors[k]));
    }
    return best;
}

#if QUENDAVIR_X86_64
using NativeSteps = X86Steps;
#else
using NativeSteps = PortableSteps;
#endif

}  // namespace

bool KeyStreamPasses(Rc4State& state, const StreamCheckData& data, StreamSteps steps) noexcept {
    return steps == StreamSteps::Native ? keyStreamPasses<NativeSteps>(state, data)
                                        : keyStreamPasses<PortableSteps>(state, data);
}

std::size_t FirstPassingKeyStream(Rc4State* states, std::size_t count, const StreamCheckData& data,
                                  StreamSteps steps) noexcept {
// In the module the native steps are the fixed-slot ones, written out in
// WebAssembly (wasm_steps.h).
#if QUENDAVIR_WASM_STEPS
    if (steps == StreamSteps::Native) steps = StreamSteps::FixedSlots;
#endif
    switch (steps) {
        case StreamSteps::FixedSlots: return FirstPassingKeyStreamInFixedSlots(states, count, data);
        case StreamSteps::Portable: return firstPassingKeyStream<PortableSteps>(states, count, data);
        case StreamSteps::Native: break;
    }
    return firstPassingKeyStream<NativeSteps>(states, count, data);
}

}  // namespace quendavir::detail
