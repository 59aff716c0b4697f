// SPDX-License-Identifier: GPL-3.0-or-later
// MD5 and RC4 of the library's own, for builds without nettle (the
// WebAssembly module of the web page). MD5 runs the counter search's
// compression function over whole messages; RC4 is the plain cipher. The
// native tests check both against nettle.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quendavir::detail {

class PortableMd5 {
public:
    static constexpr std::size_t kDigestSize = 16;

    PortableMd5() noexcept { reset(); }
    void reset() noexcept;
    void update(const std::uint8_t* data, std::size_t size) noexcept;
    // Writes the digest of everything given since the last reset, then resets.
    void digest(std::uint8_t out[kDigestSize]) noexcept;

private:
    std::uint32_t state_[4];
    std::uint8_t block_[64];
    std::size_t filled_;
    std::uint64_t length_;
};

class PortableRc4 {
public:
    void setKey(const std::uint8_t* key, std::size_t size) noexcept;
    // XORs the key stream into `in` and writes it to `out` (which may be `in`).
    void crypt(std::uint8_t* out, const std::uint8_t* in, std::size_t size) noexcept;

private:
    std::uint8_t s_[256];
    std::uint8_t i_ = 0;
    std::uint8_t j_ = 0;
};

}  // namespace quendavir::detail
