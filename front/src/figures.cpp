// SPDX-License-Identifier: GPL-3.0-or-later
#include <quendavir/front/figures.h>
#include <quendavir/front/translate.h>

#include <cmath>
#include <cstdio>

namespace quendavir::front {
namespace {

// snprintf writes a C-locale point; the language may want a comma.
std::string withDecimalSeparator(std::string text) {
    // TRANSLATORS: the decimal separator in figures such as 46.2 %.
    const std::string separator = Tr(".");
    std::string out;
    for (char c : text) c == '.' ? out += separator : out += c;
    return out;
}

}  // namespace

std::string FormatCount(double value) {
    const std::string digits = std::to_string(static_cast<unsigned long long>(std::llround(value)));
    // TRANSLATORS: the separator of thousands in figures such as 1,234,567.
    const std::string separator = Tr(",");
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += separator;
        text += digits[i];
    }
    return text;
}

std::string FormatChance(double log10Chance) {
    // Filled though they hold no figure to fill: "%%" is a percent sign, which
    // a language that writes it first needs before a digit ("%%100").
    if (log10Chance >= 0.0) return Fill(Tr("100 %"), {});
    const double p = std::pow(10.0, log10Chance);
    if (p > 0.9999) return Fill(Tr("more than 99.99 %"), {});
    char text[32];
    if (p >= 0.001) {
        std::snprintf(text, sizeof text, "%.3g", p * 100.0);
        // TRANSLATORS: a chance in per cent; %1 is a figure such as 46.2.
        return Fill(Tr("%1 %"), {withDecimalSeparator(text)});
    }
    // TRANSLATORS: a small chance; %1 is a figure such as 3,400.
    if (log10Chance >= -9.0) return Fill(Tr("about 1 in %1"), {FormatCount(std::round(1.0 / p / 100.0) * 100.0)});
    // TRANSLATORS: a chance of nothing at all.
    if (std::isinf(log10Chance)) return Tr("none");
    std::snprintf(text, sizeof text, "%.0f", -log10Chance);
    // TRANSLATORS: a tiny chance, 1 in 10 to the power %1.
    return Fill(Tr("about 1 in 10^%1"), {text});
}

std::string FormatDuration(double seconds) {
    if (seconds < 1.0) return Tr("under a second");
    if (seconds < 90.0) return Fill(Tr("about %1 s"), {FormatCount(seconds)});
    if (seconds < 90.0 * 60.0) return Fill(Tr("about %1 min"), {FormatCount(seconds / 60.0)});
    if (seconds < 48.0 * 3600.0) return Fill(Tr("about %1 hours"), {FormatCount(seconds / 3600.0)});
    return Fill(Tr("about %1 days"), {FormatCount(seconds / 86400.0)});
}

}  // namespace quendavir::front
