// SPDX-License-Identifier: GPL-3.0-or-later
// The envelope's steps with the provider context handed in, so that the
// legacy calls (the context of ConnectCSP) and the pieces calls (a
// ProviderContext of their own) share one body.
#pragma once

#include <quendavir/crypt.h>

#include <stop_token>
#include <string>
#include <string_view>

#include "provider/provider.h"

namespace quendavir::detail {

// EncryptDecrypt with `context` (0: none, the legacy quiet path). The text is
// enciphered in stretches of a few tens of thousands of characters, in place,
// with `stop` looked at before each: a long text holds no second copy and
// stops within a millisecond or so.
std::u16string Cipher(provider::HCRYPTPROV context, std::u16string Data, std::u16string Key, bool Encrypt,
                      std::stop_token stop = {});

// EncryptData with `context`; checks Data and Password first.
std::u16string Encipher(provider::HCRYPTPROV context, std::u16string Data, std::u16string Password,
                        const SearchControl& control);

// DecryptData with `context`, for a Data and Password the caller has checked
// against the code page; leaves the stack to the caller to wipe.
std::u16string Decipher(provider::HCRYPTPROV context, std::u16string Data, std::u16string_view Password,
                        std::stop_token stop);

}  // namespace quendavir::detail
