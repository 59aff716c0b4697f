// SPDX-License-Identifier: GPL-3.0-or-later
#include "portable_cipher.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "search/md5_lanes.h"
#include "shared/rc4_key.h"

namespace quendavir::detail {

// Loads the MD5 starting state from kMd5Initial and clears both counts, so the next update begins
// a new message.
void PortableMd5::reset() noexcept {
    std::memcpy(state_, kMd5Initial, sizeof state_);
    filled_ = 0;
    length_ = 0;
}

void PortableMd5::update(const std::uint8_t* data, std::size_t size) noexcept {
    // length_ counts every byte ever given, padding included, which is why digest reads it before
    // it pads.
    length_ += size;
    while (size > 0) {
        // Fills the 64-byte block; each block that becomes full is compressed at once and the
        // block starts over.
        const std::size_t take = std::min(size, sizeof block_ - filled_);
        std::memcpy(block_ + filled_, data, take);
        filled_ += take;
        data += take;
        size -= take;
        if (filled_ == sizeof block_) {
            Md5Compress(state_, block_);
            filled_ = 0;
        }
    }
}

void PortableMd5::digest(std::uint8_t out[kDigestSize]) noexcept {
    const std::uint64_t bits = length_ * 8;
    static constexpr std::uint8_t kPadding[64] = {0x80};
    // Pads with 0x80 and zeros until 56 bytes of a block are used: with 60 filled it adds 60
    // bytes, making 120, so one block is compressed and 56 remain.
    update(kPadding, filled_ < 56 ? 56 - filled_ : 120 - filled_);
    std::uint8_t lengthBytes[8];
    // The bit length goes in least significant byte first, completing the last block.
    for (std::size_t i = 0; i < 8; ++i) lengthBytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    update(lengthBytes, sizeof lengthBytes);
    // Each state word is written out least significant byte first.
    for (std::size_t i = 0; i < kDigestSize; ++i) out[i] = static_cast<std::uint8_t>(state_[i / 4] >> (8 * (i % 4)));
    Wipe(block_);
    reset();
}

void PortableRc4::setKey(const std::uint8_t* key, std::size_t size) noexcept {
    for (unsigned k = 0; k < 256; ++k) s_[k] = static_cast<std::uint8_t>(k);
    std::uint8_t j = 0;
    for (unsigned k = 0; k < 256; ++k) {
        // The key repeats every `size` bytes across the 256 steps.
        j = static_cast<std::uint8_t>(j + s_[k] + key[k % size]);
        std::swap(s_[k], s_[j]);
    }
    i_ = 0;
    j_ = 0;
}

void PortableRc4::crypt(std::uint8_t* out, const std::uint8_t* in, std::size_t size) noexcept {
    for (std::size_t n = 0; n < size; ++n) {
        // Each byte steps i and j, swaps the two entries, and XORs in the entry at their sum.
        i_ = static_cast<std::uint8_t>(i_ + 1);
        j_ = static_cast<std::uint8_t>(j_ + s_[i_]);
        std::swap(s_[i_], s_[j_]);
        out[n] = static_cast<std::uint8_t>(in[n] ^ s_[static_cast<std::uint8_t>(s_[i_] + s_[j_])]);
    }
}

}  // namespace quendavir::detail
