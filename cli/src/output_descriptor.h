// SPDX-License-Identifier: GPL-3.0-or-later
// Output names that stand for a descriptor the tool already holds.
#pragma once

#include <optional>
#include <string_view>

namespace quendavir::cli {

// The descriptor that /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N
// names; nothing for any other path. Such a name is written through the open
// descriptor (appending where it was opened to append), never resolved to
// the file behind it, which a rename would replace.
std::optional<int> DescriptorNamedBy(std::string_view path) noexcept;

}  // namespace quendavir::cli
