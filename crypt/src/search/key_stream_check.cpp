#include "key_stream_check.h"

#include <algorithm>
#include <utility>

#include "counter_search.h"
#include "provider/rc4_key.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUENDAVIR_X86_64_STREAM_STEPS 1
#else
#define QUENDAVIR_X86_64_STREAM_STEPS 0
#endif

namespace quendavir::detail {

StreamCheckData::StreamCheckData(std::string_view data)
    : buffer_(kTableValues + data.size() + 1, 0), size_(data.size()) {
    auto* table = reinterpret_cast<std::uint8_t*>(buffer_.data());
    for (unsigned value = 0; value < 256; ++value)
        if (IsForbiddenByte(static_cast<std::uint8_t>(value))) table[value] = kForbidden;
    std::fill(table + 256, table + 512, kEnd);
    std::uint16_t* values = buffer_.data() + kTableValues;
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
    std::size_t index;  // which state
};

StreamCursor startCursor(Rc4State* states, std::size_t index) noexcept {
    return {states[index].s, 0, 0, index};
}

// A stream stopped at a value of cipher byte XOR data: past the end when it
// is above 255, otherwise at a forbidden byte.
bool passed(std::uint64_t stopValue) noexcept {
    return stopValue >= StreamCheckData::kEndMark;
}

// The same steps in C++, for any processor.
struct PortableSteps {
    static std::uint64_t step(StreamCursor& c, const std::uint16_t* values) noexcept {
        const auto* table = reinterpret_cast<const std::uint8_t*>(values) - 512;
        ++c.m;
        const unsigned i = c.m & 0xffu;
        const unsigned a = c.s[i];
        c.j = (c.j + a) & 0xffu;
        const unsigned b = c.s[c.j];
        c.s[i] = static_cast<std::uint8_t>(b);
        c.s[c.j] = static_cast<std::uint8_t>(a);
        const std::uint64_t value = c.s[(a + b) & 0xffu] ^ values[c.m - 1];
        return table[value] ? value : kRunning;
    }

    static unsigned runThreeUntilOneStops(StreamCursor& x, StreamCursor& y, StreamCursor& z,
                                          const std::uint16_t* values, std::uint64_t& stopValue) noexcept {
        for (;;) {
            if ((stopValue = step(x, values)) != kRunning) return 0;
            if ((stopValue = step(y, values)) != kRunning) return 1;
            if ((stopValue = step(z, values)) != kRunning) return 2;
        }
    }

    static std::uint64_t runUntilStop(StreamCursor& x, const std::uint16_t* values) noexcept {
        for (;;) {
            const std::uint64_t value = step(x, values);
            if (value != kRunning) return value;
        }
    }

    static constexpr std::uint64_t kRunning = ~std::uint64_t{0};
};

#if QUENDAVIR_X86_64_STREAM_STEPS

// One RC4 output byte of a cursor, checked; jumps to EXIT when it stops the
// stream, leaving cipher byte XOR data in `a`. i, j and a + b wrap through
// byte-wide additions: the upper bits of those registers stay zero, so no
// masking is needed, and j never waits on a masking step.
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

struct X86Steps {
    // Runs three streams side by side until one stops; returns which, and the
    // value it stopped at in `stopValue`. Each stream's step waits on its own
    // previous one through memory, so three keep the core busy where one
    // leaves it idle most of the time; a fourth would need more registers
    // than there are.
    static unsigned runThreeUntilOneStops(StreamCursor& x, StreamCursor& y, StreamCursor& z,
                                          const std::uint16_t* values, std::uint64_t& stopValue) noexcept {
        std::uint64_t i;
        std::uint64_t a;
        std::uint64_t b;
        asm volatile(
            "1:\n\t"
            QUENDAVIR_STREAM_STEP("s0", "j0", "m0", "2f")
            QUENDAVIR_STREAM_STEP("s1", "j1", "m1", "3f")
            QUENDAVIR_STREAM_STEP("s2", "j2", "m2", "4f")
            "jmp 1b\n"
            "2:\n\tmovl $0, %k[i]\n\tjmp 5f\n"
            "3:\n\tmovl $1, %k[i]\n\tjmp 5f\n"
            "4:\n\tmovl $2, %k[i]\n"
            "5:\n"
            : [i] "=&r"(i), [a] "=&r"(a), [b] "=&r"(b), [j0] "+&r"(x.j), [m0] "+&r"(x.m), [j1] "+&r"(y.j),
              [m1] "+&r"(y.m), [j2] "+&r"(z.j), [m2] "+&r"(z.m)
            : [s0] "r"(x.s), [s1] "r"(y.s), [s2] "r"(z.s), [values] "r"(values)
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

#endif

template <typename Steps>
bool keyStreamPasses(Rc4State& state, const StreamCheckData& data) noexcept {
    StreamCursor cursor = startCursor(&state, 0);
    return passed(Steps::runUntilStop(cursor, data.values()));
}

template <typename Steps>
std::size_t firstPassingKeyStream(Rc4State* states, std::size_t count, const StreamCheckData& data) noexcept {
    const std::uint16_t* values = data.values();
    std::size_t best = count;
    std::size_t next = 0;
    StreamCursor cursors[3];
    std::size_t running = 0;
    while (running < 3 && next < count) cursors[running++] = startCursor(states, next++);

    // While three run, a stopped stream makes way for the next state. Once a
    // stream passes, only states before it still matter.
    if (running == 3) {
        for (;;) {
            std::uint64_t stopValue = 0;
            const unsigned stopped =
                Steps::runThreeUntilOneStops(cursors[0], cursors[1], cursors[2], values, stopValue);
            StreamCursor& cursor = cursors[stopped];
            if (passed(stopValue)) best = std::min(best, cursor.index);
            if (next < std::min(count, best)) {
                cursor = startCursor(states, next++);
                continue;
            }
            // This slot is done; the other two finish alone.
            std::swap(cursor, cursors[2]);
            running = 2;
            break;
        }
    }
    for (std::size_t k = 0; k < running; ++k) {
        if (cursors[k].index >= best) continue;
        if (passed(Steps::runUntilStop(cursors[k], values))) best = std::min(best, cursors[k].index);
    }
    return best;
}

#if QUENDAVIR_X86_64_STREAM_STEPS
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
    return steps == StreamSteps::Native ? firstPassingKeyStream<NativeSteps>(states, count, data)
                                        : firstPassingKeyStream<PortableSteps>(states, count, data);
}

}  // namespace quendavir::detail
