// SPDX-License-Identifier: GPL-3.0-or-later
// The library's own MD5 and RC4, which the WebAssembly module's provider runs
// in place of nettle, against nettle: messages of every length around the
// block and padding boundaries, fed whole and in uneven slices, and RC4
// streams of several keys continued across calls.
#include <gtest/gtest.h>
#include <nettle/arcfour.h>
#include <nettle/md5.h>

#include <cstdint>
#include <random>
#include <vector>

#include "portable/portable_cipher.h"

namespace quendavir::detail {
namespace {

std::vector<std::uint8_t> randomBytes(std::mt19937& random, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

TEST(PortableCipher, Md5MatchesNettleForEveryLengthUpToThreeBlocks) {
    std::mt19937 random(21);
    for (std::size_t size = 0; size <= 200; ++size) {
        const auto message = randomBytes(random, size);
        std::uint8_t expected[MD5_DIGEST_SIZE];
        md5_ctx reference;
        md5_init(&reference);
        md5_update(&reference, message.size(), message.data());
        md5_digest(&reference, sizeof expected, expected);

        PortableMd5 whole;
        whole.update(message.data(), message.size());
        std::uint8_t actual[PortableMd5::kDigestSize];
        whole.digest(actual);
        EXPECT_EQ(std::vector<std::uint8_t>(actual, actual + 16), std::vector<std::uint8_t>(expected, expected + 16))
            << size << " bytes whole";

        // In slices of 1, 2, 3, ... bytes, after a digest that reset it.
        std::size_t at = 0;
        for (std::size_t slice = 1; at < size; ++slice) {
            const std::size_t take = std::min(slice, size - at);
            whole.update(message.data() + at, take);
            at += take;
        }
        whole.digest(actual);
        EXPECT_EQ(std::vector<std::uint8_t>(actual, actual + 16), std::vector<std::uint8_t>(expected, expected + 16))
            << size << " bytes in slices";
    }
}

TEST(PortableCipher, Rc4MatchesNettleAcrossCalls) {
    std::mt19937 random(40);
    for (const std::size_t keySize : {1u, 5u, 16u, 256u}) {
        const auto key = randomBytes(random, keySize);
        const auto data = randomBytes(random, 1000);
        arcfour_ctx reference;
        arcfour_set_key(&reference, key.size(), key.data());
        std::vector<std::uint8_t> expected(data.size());
        arcfour_crypt(&reference, data.size(), expected.data(), data.data());

        PortableRc4 rc4;
        rc4.setKey(key.data(), key.size());
        std::vector<std::uint8_t> actual = data;  // in place, in two calls
        rc4.crypt(actual.data(), actual.data(), 333);
        rc4.crypt(actual.data() + 333, actual.data() + 333, actual.size() - 333);
        EXPECT_EQ(actual, expected) << keySize << "-byte key";
    }
}

}  // namespace
}  // namespace quendavir::detail
