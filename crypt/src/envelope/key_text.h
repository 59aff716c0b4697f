// SPDX-License-Identifier: GPL-3.0-or-later
// Key texts and the forbidden-character test, shared by the envelope and the
// straight search that the engine is tested against.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quendavir::detail {

// The counter as it follows the password in a key text: decimal, no leading
// zeros, a minus sign only for a negative counter.
std::string CounterDigits(std::int32_t counter);

// The key text for a counter: the password followed by the counter's digits.
std::u16string KeyText(std::u16string_view password, std::int32_t counter);

// True when a cipher text holds CR, LF, NUL or TAB, which an encoded text may not.
bool HoldsForbiddenCharacter(std::u16string_view cipher) noexcept;

}  // namespace quendavir::detail
