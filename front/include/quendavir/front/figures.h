// SPDX-License-Identifier: GPL-3.0-or-later
// Figures as the words say them, in the user's language: counts, chances
// and durations.
#pragma once

#include <string>

namespace quendavir::front {

// A count: "1,234,567" (the separator is the language's).
std::string FormatCount(double count);
// A chance, from its log10: "46.2 %", "more than 99.99 %", "about 1 in
// 3,400", "about 1 in 10^21".
std::string FormatChance(double log10Chance);
// A duration: "under a second", "about 12 s", "about 4 min", "about 3 hours".
std::string FormatDuration(double seconds);

}  // namespace quendavir::front
