// SPDX-License-Identifier: GPL-3.0-or-later
// Ranges of counters, as the web page's workers search them: each range's
// first passing counter, and the smallest over ranges taken in any order, is
// the engine's counter.
#include <gtest/gtest.h>
#include <quendavir/crypt.h>
#include <quendavir/spread_search.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "search/counter_search.h"
#include "test_support.h"

namespace quendavir::detail {
namespace {

TEST(CounterRange, SmallestOverRangesIsTheEnginesCounterAndEachRangeStopsAtItsFirst) {
    const SearchKernels kernels = ChosenSearchKernels().kernels;
    for (const std::string password : {"alpha", "beta", "gamma"}) {
        // About 1 in 540 counters passes for 400 bytes: several ranges of 300 hold one.
        const std::string data(400, 'd');
        const std::int32_t expected = FindCounter(password, data, {});
        std::uint32_t best = ~0u;
        for (int range = 20; range >= 0; --range) {  // 0 .. 6,299, from high to low
            const std::uint32_t from = 300u * static_cast<std::uint32_t>(range);
            const RangeOutcome outcome = SearchCounterRange(password, data, from, from + 300, kernels);
            if (outcome.passing) {
                EXPECT_GE(*outcome.passing, from);
                EXPECT_LT(*outcome.passing, from + 300);
                EXPECT_EQ(outcome.tried, *outcome.passing - from + 1);
                // No counter before it in the range passes.
                if (*outcome.passing > from) {
                    EXPECT_FALSE(SearchCounterRange(password, data, from, *outcome.passing, kernels).passing);
                }
                best = std::min(best, *outcome.passing);
            } else {
                EXPECT_EQ(outcome.tried, 300u);
            }
        }
        ASSERT_LT(expected, 6300) << password;
        EXPECT_EQ(best, static_cast<std::uint32_t>(expected)) << password;
    }
}

TEST(CounterRange, EmptyRangeTriesNothing) {
    const RangeOutcome outcome = SearchCounterRange("pw", "data", 10, 10, ChosenSearchKernels().kernels);
    EXPECT_FALSE(outcome.passing);
    EXPECT_EQ(outcome.tried, 0u);
}

}  // namespace
}  // namespace quendavir::detail

namespace quendavir {
namespace {

// The steps of a worker through the public header alone: the first passing
// counter over ranges in order, encoded with a context of its own, is the
// piece EncryptPieces gives; a counter below it does not pass and is refused.
TEST(SpreadSearch, RangesThenEncodeWithCounterGiveTheEncryptPiecesPiece) {
    const testing::TempKeyStore store;
    const ProviderContext context;
    const std::u16string text(400, u'd');
    const std::string bytes = SystemCodePage().encode(text);
    std::optional<std::uint32_t> first;
    for (std::uint32_t from = 0; !first && from < 6300; from += 300)
        first = SearchCounterRange("lantern", bytes, from, from + 300).passing;
    ASSERT_TRUE(first);
    ASSERT_GT(*first, 0u);  // so that a counter below it exists

    const std::u16string piece = EncodeWithCounter(context, text, u"lantern", static_cast<std::int32_t>(*first));
    EXPECT_EQ(EncryptPieces(context, text, u"lantern"), std::vector<std::u16string>{piece});
    EXPECT_THROW(EncodeWithCounter(context, text, u"lantern", static_cast<std::int32_t>(*first - 1)), CipherError);
}

}  // namespace
}  // namespace quendavir
