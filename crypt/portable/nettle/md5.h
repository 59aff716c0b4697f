// SPDX-License-Identifier: GPL-3.0-or-later
// In a build without nettle this header stands in for nettle's: the
// provider's MD5 calls run the library's own code (portable_cipher.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "../portable_cipher.h"

using md5_ctx = quendavir::detail::PortableMd5;

inline void md5_init(md5_ctx* context) noexcept {
    context->reset();
}
inline void md5_update(md5_ctx* context, std::size_t size, const std::uint8_t* data) noexcept {
    context->update(data, size);
}
// As nettle's: the whole digest (size is always the digest size here), then a reset.
inline void md5_digest(md5_ctx* context, std::size_t, std::uint8_t* digest) noexcept {
    context->digest(digest);
}
