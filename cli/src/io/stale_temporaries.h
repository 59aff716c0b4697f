// SPDX-License-Identifier: GPL-3.0-or-later
// Temporary files an earlier run left beside its output when it was killed.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace quendavir::cli {

// How old a temporary file must be before it counts as left behind: a live
// run names its temporary file only for a few system calls (or, on a file
// system without unnamed files, rewrites it as it goes).
inline constexpr std::chrono::minutes kStaleAfter{10};

// What the tool's temporary names hold besides the output's: no other
// program, nor a user naming a backup (".out.backup" is six letters too),
// makes such a name by chance.
inline constexpr std::string_view kTemporaryMark = "quendavir-";
// How many random letters or digits end a temporary name.
inline constexpr std::size_t kTemporarySuffix = 6;

// The name the tool gives the temporary file of output `stem`, with six
// letters or digits in place of the X: ".STEM.quendavir-XXXXXX".
std::string TemporaryNamePattern(std::string_view stem);

// Removes from `folder` the files that are provably temporary files of this
// tool for the output named `stem`: a name of that pattern, and a regular
// file with one link, unchanged for kStaleAfter, that is either as the tool
// makes it (owned by this user, mode 0600) or as it leaves it just before
// the rename that replaces OUT (the owner and permission bits that OUT,
// named `output` in `folder`, has). Without the mark in the name, a file is
// never the tool's, whatever else it matches. Anything else, and every
// error, is left alone. Returns how many it removed.
int RemoveStaleTemporaries(const std::filesystem::path& folder, std::string_view stem,
                           const std::filesystem::path& output) noexcept;

// True for a name the tool gives the temporary file of output `stem`.
bool IsTemporaryName(std::string_view name, std::string_view stem) noexcept;

}  // namespace quendavir::cli
