// SPDX-License-Identifier: GPL-3.0-or-later
// In a build without nettle this header stands in for nettle's: the
// provider's RC4 calls run the library's own code (portable_cipher.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "../portable_cipher.h"

using arcfour_ctx = quendavir::detail::PortableRc4;

inline void arcfour_set_key(arcfour_ctx* context, std::size_t size, const std::uint8_t* key) noexcept {
    context->setKey(key, size);
}
inline void arcfour_crypt(arcfour_ctx* context, std::size_t size, std::uint8_t* out, const std::uint8_t* in) noexcept {
    context->crypt(out, in, size);
}
