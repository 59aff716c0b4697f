// SPDX-License-Identifier: GPL-3.0-or-later
// A counter kept as its decimal digits, so that the next key text needs one
// digit changed, not the number formatted anew.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>

namespace quendavir::detail {

class DecimalCounter {
public:
    static constexpr std::size_t kMaxDigits = 10;

    explicit DecimalCounter(std::uint32_t value = 0) { set(value); }

    void set(std::uint32_t value) noexcept {
        size_ = static_cast<std::size_t>(std::to_chars(digits_, digits_ + kMaxDigits, value).ptr - digits_);
    }

    // Adds one; 9, 99, ... grow by a digit.
    void increment() noexcept {
        std::size_t i = size_;
        while (i > 0 && digits_[i - 1] == '9') digits_[--i] = '0';
        if (i > 0) {
            ++digits_[i - 1];
        } else {
            digits_[size_++] = '0';
            digits_[0] = '1';
        }
    }

    const char* digits() const noexcept { return digits_; }
    std::size_t size() const noexcept { return size_; }

private:
    char digits_[kMaxDigits] = {};
    std::size_t size_ = 0;
};

// The smallest number above `value` with one more digit: 10, 100, ...
constexpr std::uint64_t NextDigitStep(std::uint64_t value) noexcept {
    std::uint64_t step = 10;
    while (step <= value) step *= 10;
    return step;
}

}  // namespace quendavir::detail
