// SPDX-License-Identifier: GPL-3.0-or-later
#include "output_descriptor.h"

#include <charconv>
#include <climits>

namespace quendavir::cli {

std::optional<int> DescriptorNamedBy(std::string_view path) noexcept {
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    // The first folder that matches decides: "/dev/fd/3" gives 3, while "/dev/fd/", "/dev/fd/3x",
    // "/dev/fd/+3" or "/dev/fd/-1" give nothing rather than trying the next folder.
    for (std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
        if (!path.starts_with(folder)) continue;
        const std::string_view digits = path.substr(folder.size());
        int descriptor = -1;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), descriptor);
        // from_chars reads "-1" into an int, hence the sign test.
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || descriptor < 0)
            return std::nullopt;
        return descriptor;
    }
    return std::nullopt;
}

}  // namespace quendavir::cli
