// SPDX-License-Identifier: GPL-3.0-or-later
// The odds of the counter search and how they read in messages.
#include <quendavir/crypt.h>

#include <cmath>
#include <cstdio>

namespace quendavir {
namespace {

// log(252/256): a cipher byte is none of the four forbidden ones.
const double kLogByteAllowed = std::log1p(-4.0 / 256.0);

double countersLeft(std::uint64_t tried) noexcept {
    return tried >= static_cast<std::uint64_t>(kSearchLimit) ? 0.0 : static_cast<double>(kSearchLimit - tried);
}

}  // namespace

std::string FormatCount(double value) {
    const std::string digits = std::to_string(static_cast<unsigned long long>(std::llround(value)));
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

namespace {

std::string about(double value, const char* unit) {
    return "about " + FormatCount(value) + " " + unit;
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

std::string FormatChance(double log10Chance) {
    if (log10Chance >= 0.0) return "100 %";
    const double p = std::pow(10.0, log10Chance);
    char text[32];
    if (p > 0.9999) return "more than 99.99 %";
    if (p >= 0.001) {
        std::snprintf(text, sizeof text, "%.3g %%", p * 100.0);
        return text;
    }
    if (log10Chance >= -9.0) return "about 1 in " + FormatCount(std::round(1.0 / p / 100.0) * 100.0);
    if (std::isinf(log10Chance)) return "none";
    std::snprintf(text, sizeof text, "about 1 in 10^%.0f", -log10Chance);
    return text;
}

std::string FormatDuration(double seconds) {
    if (seconds < 1.0) return "under a second";
    if (seconds < 90.0) return about(seconds, "s");
    if (seconds < 90.0 * 60.0) return about(seconds / 60.0, "min");
    if (seconds < 48.0 * 3600.0) return about(seconds / 3600.0, "hours");
    return about(seconds / 86400.0, "days");
}

}  // namespace quendavir
