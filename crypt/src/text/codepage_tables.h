// SPDX-License-Identifier: GPL-3.0-or-later
// The code-page tables compiled from codepages/*.txt.
#pragma once

#include <array>
#include <cstddef>

namespace quendavir::detail {

struct CodePageTable {
    int number;
    std::array<char16_t, 256> characters;  // byte -> UTF-16 character
};

inline constexpr std::size_t kCodePageCount = 10;
// Ascending by number.
extern const std::array<CodePageTable, kCodePageCount> kCodePageTables;

}  // namespace quendavir::detail
