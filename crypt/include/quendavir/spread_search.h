// SPDX-License-Identifier: GPL-3.0-or-later
// quendavir crypto library: the counter search in steps, for a program that
// spreads it over workers sharing no memory (the web page, whose workers are
// separate WebAssembly modules without threads).
//
// Such a program hands out ranges of counters in increasing order, runs
// SearchCounterRange on each, takes the smallest passing counter once every
// range below it is done, and makes the encoded text from it with
// EncodeWithCounter: together, what EncryptPieces does for one part. The
// parts, their odds and their refusals come from crypt.h (SplitIntoParts,
// SearchOdds, CodePage).
#pragma once

#include <quendavir/crypt.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quendavir {

// What one range of counters gave: the first passing counter in it, if any,
// and how many counters were tried up to and including it.
struct RangeOutcome {
    std::optional<std::uint32_t> passing;
    std::uint64_t tried = 0;
};

// Tries counters from .. to - 1 in order on the calling thread and stops at
// the first whose cipher text of `data` under `password` + counter holds no
// CR, LF, NUL or TAB. `data` and `password` are code-page bytes
// (CodePage::encode). Runs the kernels chosen for this process, and wipes the
// stack it used before returning. Throws nothing of its own; an empty range
// tries nothing.
RangeOutcome SearchCounterRange(std::string_view password, std::string_view data, std::uint32_t from, std::uint32_t to);

// The encoded text of Data under Password with the given counter: its header,
// then the cipher text, under `context`. Throws CipherError when the counter
// does not pass (its cipher text holds CR, LF, NUL or TAB) or a cipher step
// fails,
// UnrepresentableCharacterError for a character outside the code page, and
// std::out_of_range for a counter outside 0 .. kSearchLimit.
std::u16string EncodeWithCounter(const ProviderContext& context, std::u16string Data, std::u16string_view Password,
                                 std::int32_t counter);

// Overwrites `size` bytes at `data` (a buffer that held a text or a
// password) in a way the compiler may not drop. Throws nothing.
void WipeBuffer(void* data, std::size_t size) noexcept;

}  // namespace quendavir
