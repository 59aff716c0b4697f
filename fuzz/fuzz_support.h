// SPDX-License-Identifier: GPL-3.0-or-later
// What the fuzz targets share: a provider context in a throw-away key store,
// and a check that aborts with a message, so the fuzzer records the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <quendavir/crypt.h>

namespace quendavir::fuzz {

// Points XDG_DATA_HOME at a fresh temporary folder and connects once.
void ConnectInTemporaryKeyStore();
// A provider context of the fuzzer's own in that key store, for the pieces
// calls; made on first use, after ConnectInTemporaryKeyStore.
const ProviderContext& Context();

[[noreturn]] void Fail(std::string_view what);

inline void Check(bool condition, std::string_view what) {
    if (!condition) Fail(what);
}

// Reads the fuzzer's bytes front to back.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::string_view bytes(std::size_t n) {
        n = std::min(n, size_ - pos_);
        std::string_view out(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return out;
    }
    std::string_view rest() { return bytes(size_ - pos_); }
    // The rest read as UTF-16 code units, little-endian: any unit, surrogates included.
    std::u16string restAsUtf16();

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace quendavir::fuzz
