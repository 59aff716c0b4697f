// SPDX-License-Identifier: GPL-3.0-or-later
#include "text_positions.h"

namespace quendavir::cli {
namespace {

bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Walks the characters of `text`, giving each the number of characters it
// becomes (`width`), until the transformed position is reached.
template <typename Width>
std::size_t mapBack(std::u16string_view text, std::size_t position, Width width) {
    std::size_t original = 0;
    std::size_t transformed = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isLowSurrogate(text[i])) continue;
        ++original;
        transformed += width(text, i);
        if (transformed >= position) return original;
    }
    return original;
}

}  // namespace

std::u16string WithCrLf(std::u16string_view text) {
    std::u16string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) result += u'\r';
        result += text[i];
    }
    return result;
}

std::size_t PositionBeforeCrLf(std::u16string_view text, std::size_t position) {
    return mapBack(text, position, [](std::u16string_view t, std::size_t i) -> std::size_t {
        return t[i] == u'\n' && (i == 0 || t[i - 1] != u'\r') ? 2 : 1;
    });
}

}  // namespace quendavir::cli
