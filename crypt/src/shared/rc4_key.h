// SPDX-License-Identifier: GPL-3.0-or-later
// The RC4 key that the provider derives from an MD5 digest, and memory wiping.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quendavir::detail {

inline constexpr std::size_t kMd5DigestSize = 16;
inline constexpr std::size_t kRc4KeySize = 16;
// Key derivation with flags 0 gives a 40-bit key: the first 5 digest bytes,
// followed by the provider's default salt of 11 zero bytes.
inline constexpr std::size_t kRc4EffectiveKeyBytes = 5;

using Md5Digest = std::array<std::uint8_t, kMd5DigestSize>;
using Rc4Key = std::array<std::uint8_t, kRc4KeySize>;

// Inline, like WipeMemory: the counter search derives keys the same way and
// links without the provider.
inline Rc4Key DeriveRc4Key(const Md5Digest& digest) noexcept {
    Rc4Key key{};
    std::copy_n(digest.begin(), kRc4EffectiveKeyBytes, key.begin());
    return key;
}

// Overwrites memory that held a password, a digest or a key, in a way the
// compiler may not drop.
inline void WipeMemory(void* data, std::size_t size) noexcept {
    explicit_bzero(data, size);
}

template <typename T>
void Wipe(T& object) noexcept {
    WipeMemory(&object, sizeof object);
}

// Overwrites the stack below the caller's frame, where the frames of the
// calls it made lie: nettle and the compiler leave copies of a hash context
// (holding the key text) there that no code of ours can name.
[[gnu::noinline]] inline void WipeStackBelow() noexcept {
    constexpr std::size_t kDepth = 32 * 1024;  // far deeper than a cipher step's calls go
    unsigned char area[kDepth];
    WipeMemory(area, sizeof area);
    asm volatile("" : : "r"(area) : "memory");
}

}  // namespace quendavir::detail
