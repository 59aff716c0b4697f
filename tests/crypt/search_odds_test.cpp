// SPDX-License-Identifier: GPL-3.0-or-later
// The odds of the counter search against their formula and against counters
// actually tried, and how they read.
#include <gtest/gtest.h>
#include <quendavir/legacy.h>

#include <cmath>

#include "envelope/key_text.h"
#include "test_support.h"

namespace quendavir {
namespace {

constexpr long double kLimit = kSearchLimit;

long double passChance(std::size_t length) {
    return std::pow(252.0L / 256.0L, static_cast<long double>(length));
}

TEST(SearchOdds, AgreesWithTheFormulaInLongDouble) {
    // Lengths where the plain formula still holds in long double: rounding
    // 1 - q there costs q at most a millionth of its value.
    for (std::size_t length : {0u, 1u, 100u, 600u, 1100u, 1200u, 1500u}) {
        SCOPED_TRACE(length);
        const SearchOdds odds(length);
        const long double q = passChance(length);
        const long double chance = 1.0L - std::pow(1.0L - q, kLimit);
        EXPECT_NEAR(odds.expectedCounters() / static_cast<double>(1.0L / q), 1.0, 1e-12);
        EXPECT_NEAR(odds.chance(), static_cast<double>(chance), 1e-6 * static_cast<double>(chance));
        EXPECT_NEAR(odds.log10Chance(), static_cast<double>(std::log10(chance)), 1e-6);
        const long double left = (1.0L - std::pow(1.0L - q, kLimit - 1000)) / q;
        EXPECT_NEAR(odds.expectedCountersLeft(1000) / static_cast<double>(left), 1.0, 1e-6);
    }
    EXPECT_NEAR(SearchOdds(1200).chance(), 0.46, 0.01);  // about half the texts of 1,200 characters fail
    EXPECT_LT(SearchOdds(1500).chance(), 0.01);
}

TEST(SearchOdds, HoldsForTextsFarBeyondOnePiece) {
    const double log10Limit = std::log10(static_cast<double>(kSearchLimit));
    const double log10Byte = std::log10(252.0 / 256.0);
    for (std::size_t length : {4200u, 10'000u, 100'000u, 10'000'000u}) {
        SCOPED_TRACE(length);
        const SearchOdds odds(length);
        // m q is tiny here, so the chance is m q.
        EXPECT_NEAR(odds.log10Chance(), log10Limit + static_cast<double>(length) * log10Byte,
                    1e-9 * static_cast<double>(length));
        EXPECT_GE(odds.chance(), 0.0);
        EXPECT_LT(odds.chance(), 1e-20);
        // A search that cannot pass tries every counter.
        EXPECT_NEAR(odds.expectedCountersLeft(), static_cast<double>(kSearchLimit), 1.0);
    }
    EXPECT_TRUE(std::isinf(SearchOdds(100'000).expectedCounters()));
    EXPECT_EQ(SearchOdds(100'000).chance(), 0.0);
}

TEST(SearchOdds, FallsAsCountersAreTriedInVain) {
    const SearchOdds odds(1200);
    EXPECT_GT(odds.chance(0), odds.chance(50'000'000));
    EXPECT_GT(odds.expectedCountersLeft(0), odds.expectedCountersLeft(50'000'000));
    EXPECT_EQ(odds.chance(kSearchLimit), 0.0);
    EXPECT_EQ(odds.expectedCountersLeft(kSearchLimit), 0.0);
    EXPECT_TRUE(std::isinf(odds.log10Chance(kSearchLimit)));
    // The empty text passes at the first counter.
    EXPECT_EQ(SearchOdds(0).chance(), 1.0);
    EXPECT_EQ(SearchOdds(0).expectedCountersLeft(), 1.0);
}

TEST(SearchOdds, MatchesThePassRateOfCountersTried) {
    testing::Connected connected;
    constexpr std::size_t kLength = 100;
    constexpr int kCounters = 20'000;
    std::u16string data;
    for (std::size_t i = 0; i < kLength; ++i) data += static_cast<char16_t>(u'a' + i % 26);
    int passed = 0;
    for (int counter = 0; counter < kCounters; ++counter) {
        if (!detail::HoldsForbiddenCharacter(EncryptDecrypt(data, detail::KeyText(u"pw", counter), true))) ++passed;
    }
    const double q = 1.0 / SearchOdds(kLength).expectedCounters();
    const double sigma = std::sqrt(q * (1 - q) / kCounters);
    EXPECT_NEAR(static_cast<double>(passed) / kCounters, q, 4 * sigma);
}

TEST(SearchOdds, TimeLeftAtTheSearchsOwnRate) {
    PiecesProgress progress;
    progress.expectedCountersLeft = 8e6;
    EXPECT_DOUBLE_EQ(SecondsLeft(progress, 0.0), 8e6 / kTypicalCountersPerSecond);
    progress.tried = 1'000'000;
    EXPECT_DOUBLE_EQ(SecondsLeft(progress, 0.5), 4.0);  // 2 million per second
    EXPECT_DOUBLE_EQ(SecondsLeft(progress, 0.0), 8e6 / kTypicalCountersPerSecond);
}

}  // namespace
}  // namespace quendavir
