// SPDX-License-Identifier: GPL-3.0-or-later
// The envelope's steps with the provider context handed in, so that the
// legacy calls (the context of ConnectCSP) and the pieces calls (a
// ProviderContext of their own) share one body.
#pragma once

#include <quendavir/crypt.h>
#include <quendavir/legacy.h>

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

// Cipher on `length` characters at `from`, with the result written to `to`
// (at or before `from`: the text moves towards its start, stretch by
// stretch). Returns false, having reported it, when `context` is 0.
bool CipherRange(provider::HCRYPTPROV context, const char16_t* from, std::size_t length, char16_t* to,
                 std::u16string Key, bool Encrypt, std::stop_token stop);

// Decipher on the encoded text of `length` characters at `text`, in place:
// the decoded text, 8 characters shorter, starts at `text`. Returns its length.
std::size_t DecipherInPlace(provider::HCRYPTPROV context, char16_t* text, std::size_t length,
                            std::u16string_view Password, std::stop_token stop);

// EncryptData with `context`; checks Data and Password first.
std::u16string Encipher(provider::HCRYPTPROV context, std::u16string Data, std::u16string Password,
                        const SearchControl& control);

// DecryptData with `context`, for a Data and Password the caller has checked
// against the code page; leaves the stack to the caller to wipe.
std::u16string Decipher(provider::HCRYPTPROV context, std::u16string Data, std::u16string_view Password,
                        std::stop_token stop);

}  // namespace quendavir::detail
