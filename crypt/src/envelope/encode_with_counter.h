// SPDX-License-Identifier: GPL-3.0-or-later
// The last step of EncryptData on its own, for a search run elsewhere: the
// public EncodeWithCounter (spread_search.h) runs it with a ProviderContext's
// handle, EncryptData with the legacy session's.
#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>

#include "provider/provider.h"

namespace quendavir::detail {

// The header of `counter`, then Data enciphered under Password + counter with
// `context` (0: none, the legacy quiet path). Throws CipherError when that
// cipher text holds CR, LF, NUL or TAB (the counter does not pass), and as
// EncryptDecrypt does.
std::u16string EncodeWithCounter(provider::HCRYPTPROV context, std::u16string Data, std::u16string_view Password,
                                 std::int32_t counter, std::stop_token stop = {});

}  // namespace quendavir::detail
