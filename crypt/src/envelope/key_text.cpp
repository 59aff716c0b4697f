// SPDX-License-Identifier: GPL-3.0-or-later
#include "key_text.h"

#include <quendavir/crypt.h>

namespace quendavir::detail {

std::string CounterDigits(std::int32_t counter) {
    return std::to_string(counter);
}

std::u16string KeyText(std::u16string_view password, std::int32_t counter) {
    const std::string digits = CounterDigits(counter);
    std::u16string text;
    // Sized once: a string that grows leaves the password in the memory it gives up.
    text.reserve(password.size() + digits.size());
    text.assign(password);
    for (char digit : digits) text += static_cast<char16_t>(digit);
    return text;
}

bool HoldsForbiddenCharacter(std::u16string_view cipher) noexcept {
    for (char16_t c : cipher) {
        if (IsTransportCharacter(c)) return true;
    }
    return false;
}

}  // namespace quendavir::detail
