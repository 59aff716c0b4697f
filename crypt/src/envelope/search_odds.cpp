// SPDX-License-Identifier: GPL-3.0-or-later
// The odds of the counter search.
#include <quendavir/crypt.h>

#include <cmath>

namespace quendavir {
namespace {

// log(252/256): a cipher byte is none of the four forbidden ones.
const double kLogByteAllowed = std::log1p(-4.0 / 256.0);

double countersLeft(std::uint64_t tried) noexcept {
    return tried >= static_cast<std::uint64_t>(kSearchLimit) ? 0.0 : static_cast<double>(kSearchLimit - tried);
}

}  // namespace

SearchOdds::SearchOdds(std::size_t length) noexcept
    : length_(length), logPass_(static_cast<double>(length) * kLogByteAllowed) {}

double SearchOdds::expectedCounters() const noexcept {
    return std::exp(-logPass_);
}

double SearchOdds::chance(std::uint64_t tried) const noexcept {
    // 1 - (1 - q)^m = -expm1(m log1p(-q)): exact where q is tiny and 1 - q
    // rounds to 1, and where m log(1 - q) is near 0.
    return -std::expm1(countersLeft(tried) * std::log1p(-std::exp(logPass_)));
}

double SearchOdds::log10Chance(std::uint64_t tried) const noexcept {
    const double left = countersLeft(tried);
    const double p = chance(tried);
    if (p > 1e-290 || left == 0.0) return std::log10(p);
    // Here m q is far below 1, so 1 - (1 - q)^m = m q to double precision,
    // and its log needs no q that a double can hold.
    return (std::log(left) + logPass_) / std::log(10.0);
}

double SearchOdds::expectedCountersLeft(std::uint64_t tried) const noexcept {
    // The mean of min(G, m) for G geometric with q: (1 - (1 - q)^m) / q.
    const double q = std::exp(logPass_);
    if (q == 0.0) return countersLeft(tried);
    return chance(tried) / q;
}

}  // namespace quendavir
