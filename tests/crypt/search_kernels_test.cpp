// SPDX-License-Identifier: GPL-3.0-or-later
// The search kernels against nettle: multi-lane MD5 of key texts and the keys
// derived from them, the RC4 key schedule for derived keys, the early-exit key
// stream, the decimal counter.
#include <gtest/gtest.h>
#include <nettle/arcfour.h>
#include <nettle/md5.h>

#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "search/counter_search.h"
#include "search/decimal_counter.h"
#include "search/kernel_choice.h"
#include "search/key_stream_check.h"
#include "search/key_text_lanes.h"
#include "search/md5_lanes.h"
#include "search/rc4_search_kernel.h"
#include "shared/rc4_key.h"

namespace quendavir::detail {

// Kernel names in test reports.
void PrintTo(Md5LanesIsa isa, std::ostream* out) {
    *out << Name(isa);
}
void PrintTo(Rc4ScheduleIsa isa, std::ostream* out) {
    *out << Name(isa);
}
void PrintTo(const SearchKernels& kernels, std::ostream* out) {
    *out << Name(kernels);
}

namespace {

Md5Digest nettleMd5(const std::string& text) {
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, text.size(), reinterpret_cast<const std::uint8_t*>(text.data()));
    Md5Digest digest;
    md5_digest(&ctx, digest.size(), digest.data());
    return digest;
}

std::vector<std::uint8_t> nettleKeyStream(const Rc4Key& key, std::size_t size) {
    arcfour_ctx ctx;
    arcfour_set_key(&ctx, key.size(), key.data());
    std::vector<std::uint8_t> stream(size, 0);
    arcfour_crypt(&ctx, size, stream.data(), stream.data());
    return stream;
}

std::string randomBytes(std::mt19937& rng, std::size_t size) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng() & 0xff);
    return bytes;
}

// Every kernel runs where the CPU has it; on a CPU without it the test is
// skipped with the reason, so a lacking kernel shows in the report.
class Md5Kernel : public ::testing::TestWithParam<Md5LanesIsa> {
protected:
    void SetUp() override {
        if (!Supports(GetParam()))
            GTEST_SKIP() << "this CPU lacks the instruction set of MD5 kernel " << Name(GetParam());
    }
};

class ScheduleKernel : public ::testing::TestWithParam<Rc4ScheduleIsa> {
protected:
    void SetUp() override {
        if (!Supports(GetParam()))
            GTEST_SKIP() << "this CPU lacks the instruction set of key schedule " << Name(GetParam());
    }
};

template <typename Isa>
std::string paramName(const ::testing::TestParamInfo<Isa>& info) {
    return Name(info.param);
}

INSTANTIATE_TEST_SUITE_P(SearchKernels, Md5Kernel,
                         ::testing::Values(Md5LanesIsa::Portable, Md5LanesIsa::Avx2, Md5LanesIsa::Avx512),
                         paramName<Md5LanesIsa>);
INSTANTIATE_TEST_SUITE_P(SearchKernels, ScheduleKernel,
                         ::testing::Values(Rc4ScheduleIsa::Portable, Rc4ScheduleIsa::Avx512), paramName<Rc4ScheduleIsa>);

// Password lengths on both sides of 55 and 64 (one block or two for the last
// part) and of 119 and 128 (a whole block hashed ahead), every digit count,
// every lane.
TEST_P(Md5Kernel, KeyTextDigestsMatchNettleAcrossBlockBoundaries) {
    std::mt19937 rng(7);
    const std::uint32_t counters[] = {0, 7, 42, 999, 12345, 987654, 1234567, 99999998};
    const Md5LanesIsa isa = GetParam();
    for (std::size_t length = 0; length <= 140; ++length) {
        const std::string password = randomBytes(rng, length);
        KeyTextLanes lanes(password);
        for (std::uint32_t first : counters) {
            DecimalCounter counter(first);
            lanes.setDigitCount(counter.size());
            // The lanes written again with later counters: of the same
            // hundred (only the last two digits written) or not.
            for (std::uint32_t offset : {0u, 16u, 50u}) {
                std::vector<std::string> texts;
                for (std::size_t lane = 0; lane < kMd5Lanes; ++lane) {
                    // Same digit count in every lane; counters past the digit
                    // step would change it, so they repeat the first.
                    std::uint32_t value = first + offset + static_cast<std::uint32_t>(lane);
                    DecimalCounter own(value);
                    if (own.size() != counter.size()) own.set(value = first);
                    lanes.setLane(lane, own.digits(), value);
                    texts.push_back(password + std::string(own.digits(), own.size()));
                }
                lanes.hash(Md5LanesFor(isa));
                Rc4Key keys[kMd5Lanes];
                lanes.deriveKeys(keys, kMd5Lanes);
                for (std::size_t lane = 0; lane < kMd5Lanes; ++lane) {
                    const Md5Digest expected = nettleMd5(texts[lane]);
                    ASSERT_EQ(lanes.digest(lane), expected) << "length " << length << " text " << texts[lane];
                    ASSERT_EQ(keys[lane], DeriveRc4Key(expected)) << "length " << length << " text " << texts[lane];
                }
            }
        }
    }
}

TEST(SearchKernels, CompressionOfWholeBlocksMatchesNettle) {
    // Md5Compress starts the key texts of long passwords; a padded single
    // block compares it with a full nettle hash.
    std::mt19937 rng(11);
    for (int round = 0; round < 50; ++round) {
        const std::string text = randomBytes(rng, rng() % 56);
        std::uint8_t block[kMd5BlockBytes] = {};
        std::copy(text.begin(), text.end(), block);
        block[text.size()] = 0x80;
        const std::uint64_t bits = text.size() * 8;
        for (int i = 0; i < 8; ++i) block[56 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
        std::uint32_t state[4] = {kMd5Initial[0], kMd5Initial[1], kMd5Initial[2], kMd5Initial[3]};
        Md5Compress(state, block);
        Md5Digest digest;
        for (int w = 0; w < 4; ++w)
            for (int i = 0; i < 4; ++i) digest[4 * w + i] = static_cast<std::uint8_t>(state[w] >> (8 * i));
        EXPECT_EQ(digest, nettleMd5(text));
    }
}

// Derived keys have 11 zero bytes; the schedules read only the first five.
// Schedules keys of every count from 1 to 70 (whole interleaved groups and
// whole AVX-512 runs, with every remainder; the first keys all zero and all
// 0xFF) and checks each state's key stream against nettle.
template <typename Schedule>
void expectSchedulesMatchNettle(Schedule schedule) {
    std::mt19937 rng(3);
    for (std::size_t count = 1; count <= 70; ++count) {
        std::vector<Rc4Key> keys;
        for (std::size_t k = 0; k < count; ++k) {
            Md5Digest digest;
            for (auto& b : digest) b = static_cast<std::uint8_t>(rng());
            if (k == 0) digest.fill(0);
            if (k == 1) digest.fill(0xff);
            keys.push_back(DeriveRc4Key(digest));
        }
        std::vector<Rc4State> states(count);
        schedule(keys.data(), count, states.data());
        for (std::size_t k = 0; k < count; ++k) {
            std::uint8_t stream[300];
            KeyStream(states[k], stream, sizeof stream);
            const auto expected = nettleKeyStream(keys[k], sizeof stream);
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), stream)) << "count " << count << " key " << k;
        }
    }
}

TEST_P(ScheduleKernel, KeyScheduleAndStreamMatchNettleForDerivedKeys) {
    Rc4Scheduler scheduler(GetParam());
    expectSchedulesMatchNettle(
        [&](const Rc4Key* keys, std::size_t count, Rc4State* states) { scheduler.schedule(keys, count, states); });
}

// The portable schedule's x86-64 steps, its C++ twin and the fixed-slot
// steps of the WebAssembly module.
TEST(SearchKernels, ScalarScheduleStepsMatchNettle) {
    for (ScheduleSteps steps : {ScheduleSteps::Native, ScheduleSteps::Portable, ScheduleSteps::FixedSlots}) {
        SCOPED_TRACE(steps == ScheduleSteps::Native     ? "native steps"
                     : steps == ScheduleSteps::Portable ? "portable steps"
                                                        : "fixed-slot steps");
        expectSchedulesMatchNettle([&](const Rc4Key* keys, std::size_t count, Rc4State* states) {
            ScheduleRc4Keys(keys, count, states, steps);
        });
    }
}

// Short data passes often, long data rarely: both outcomes, at every length.
TEST(SearchKernels, EarlyExitAgreesWithTheWholeCipherText) {
    std::mt19937 rng(5);
    int passed = 0;
    int failed = 0;
    for (int round = 0; round < 3000; ++round) {
        Md5Digest digest;
        for (auto& b : digest) b = static_cast<std::uint8_t>(rng());
        const Rc4Key key = DeriveRc4Key(digest);
        const std::string data = randomBytes(rng, rng() % 400);
        const auto stream = nettleKeyStream(key, data.size());
        bool clean = true;
        for (std::size_t i = 0; i < data.size(); ++i)
            clean = clean && !IsForbiddenByte(static_cast<std::uint8_t>(stream[i] ^ static_cast<std::uint8_t>(data[i])));
        Rc4State state;
        ScheduleRc4Keys(&key, 1, &state);
        const StreamCheckData checkData(data);
        for (StreamSteps steps : {StreamSteps::Native, StreamSteps::Portable}) {
            Rc4State copy = state;
            ASSERT_EQ(KeyStreamPasses(copy, checkData, steps), clean) << "round " << round;
        }
        (clean ? passed : failed)++;
    }
    EXPECT_GT(passed, 100);
    EXPECT_GT(failed, 100);
}

// Streams checked side by side, each failed one replaced by the next state,
// give the same first passing key as one at a time: counts below, at and well
// above the number run side by side, passes early, late and nowhere.
TEST(SearchKernels, StreamsSideBySideFindTheSameFirstPassingKey) {
    std::mt19937 rng(9);
    int found = 0;
    for (int round = 0; round < 3000; ++round) {
        const std::size_t count = 1 + rng() % 70;
        std::vector<Rc4Key> keys(count);
        for (auto& key : keys) {
            Md5Digest digest;
            for (auto& b : digest) b = static_cast<std::uint8_t>(rng());
            key = DeriveRc4Key(digest);
        }
        const StreamCheckData data(randomBytes(rng, rng() % 300));
        std::vector<Rc4State> states(count);
        ScheduleRc4Keys(keys.data(), count, states.data());
        std::vector<Rc4State> copies = states;
        std::size_t expected = count;
        for (std::size_t k = 0; k < count && expected == count; ++k)
            if (KeyStreamPasses(copies[k], data)) expected = k;
        for (StreamSteps steps : {StreamSteps::Native, StreamSteps::Portable, StreamSteps::FixedSlots}) {
            copies = states;
            ASSERT_EQ(FirstPassingKeyStream(copies.data(), count, data, steps), expected)
                << "round " << round << " count " << count << " bytes " << data.size();
        }
        found += expected < count;
    }
    EXPECT_GT(found, 300);
    EXPECT_LT(found, 2700);
}

TEST(SearchKernels, DecimalCounterStepsLikeFormatting) {
    for (std::uint32_t start : {0u, 5u, 95u, 990u, 99'990u, 9'999'990u, 99'999'900u}) {
        DecimalCounter counter(start);
        for (std::uint32_t value = start; value < start + 120; ++value) {
            ASSERT_EQ(std::string(counter.digits(), counter.size()), std::to_string(value));
            counter.increment();
        }
    }
    EXPECT_EQ(NextDigitStep(0), 10u);
    EXPECT_EQ(NextDigitStep(9), 10u);
    EXPECT_EQ(NextDigitStep(10), 100u);
    EXPECT_EQ(NextDigitStep(99'999'998), 100'000'000u);
}

// Every pair's name comes back as that pair; anything else is refused.
TEST(SearchKernelChoice, NamesRoundTripAndOtherNamesAreRefused) {
    for (SearchKernels kernels : AllSearchKernels()) EXPECT_EQ(ParseSearchKernels(Name(kernels)), kernels);
    EXPECT_EQ(ParseSearchKernels("avx2+portable"), (SearchKernels{Md5LanesIsa::Avx2, Rc4ScheduleIsa::Portable}));
    for (const char* name : {"", "portable", "avx512+", "+portable", "AVX512+portable", "avx512+portable ",
                             "portable+portable+portable", "neon+portable"})
        EXPECT_FALSE(ParseSearchKernels(name)) << '"' << name << '"';
}

// Unset and set empty alike.
TEST(SearchKernelChoice, MeasuringTimesEverySupportedPairAndTakesTheFastest) {
    const KernelChoice empty = ChooseSearchKernels("");
    EXPECT_FALSE(empty.forced);
    EXPECT_TRUE(empty.note.empty());
    EXPECT_FALSE(empty.timings.empty());
    const KernelChoice choice = ChooseSearchKernels(nullptr);
    EXPECT_FALSE(choice.forced);
    EXPECT_TRUE(choice.note.empty());
    std::vector<SearchKernels> supported;
    for (SearchKernels kernels : AllSearchKernels())
        if (Supports(kernels)) supported.push_back(kernels);
    std::vector<SearchKernels> timed;
    const KernelTiming* fastest = nullptr;
    for (const KernelTiming& timing : choice.timings) {
        timed.push_back(timing.kernels);
        EXPECT_TRUE(std::isfinite(timing.nanosecondsPerKey) && timing.nanosecondsPerKey > 0) << Name(timing.kernels);
        if (!fastest || timing.nanosecondsPerKey < fastest->nanosecondsPerKey) fastest = &timing;
    }
    EXPECT_EQ(timed, supported);
    ASSERT_NE(fastest, nullptr);
    EXPECT_EQ(choice.kernels, fastest->kernels);
}

// A forced pair is used, unmeasured, when this CPU runs it; a pair it lacks
// or a name that is no pair does not stop the search: the fastest measured
// runs, and the note says why.
TEST(SearchKernelChoice, ForcedPairIsUsedWhenSupportedElseMeasuringDecides) {
    for (SearchKernels kernels : AllSearchKernels()) {
        SCOPED_TRACE(Name(kernels));
        const KernelChoice choice = ChooseSearchKernels(Name(kernels).c_str());
        if (Supports(kernels)) {
            EXPECT_TRUE(choice.forced);
            EXPECT_EQ(choice.kernels, kernels);
            EXPECT_TRUE(choice.timings.empty());
            EXPECT_TRUE(choice.note.empty());
        } else {
            EXPECT_FALSE(choice.forced);
            EXPECT_TRUE(Supports(choice.kernels));
            EXPECT_FALSE(choice.timings.empty());
            EXPECT_NE(choice.note.find("this CPU lacks these kernels"), std::string::npos) << choice.note;
        }
    }
    const KernelChoice unknown = ChooseSearchKernels("sse9+fast");
    EXPECT_FALSE(unknown.forced);
    EXPECT_TRUE(Supports(unknown.kernels));
    EXPECT_FALSE(unknown.timings.empty());
    EXPECT_EQ(unknown.note, "QUENDAVIR_SEARCH_KERNELS=sse9+fast: no such kernels; using the fastest measured");
}

}  // namespace
}  // namespace quendavir::detail
