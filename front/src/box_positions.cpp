// SPDX-License-Identifier: GPL-3.0-or-later
#include <quendavir/front/box_positions.h>

#include <quendavir/crypt.h>

namespace quendavir::front {
namespace {

bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

std::size_t BoxPosition(std::u16string_view data, std::size_t position, bool transportDropped) {
    std::size_t seen = 0;   // characters the cipher counted
    std::size_t shown = 0;  // characters the box shows
    for (std::size_t i = 0; i < data.size(); ++i) {
        const char16_t c = data[i];
        if (isLowSurrogate(c)) continue;  // the rest of a character already counted
        if (!(c == u'\n' && i > 0 && data[i - 1] == u'\r')) ++shown;
        if (transportDropped && IsTransportCharacter(c)) continue;
        if (++seen == position) return shown;
    }
    return position;  // not within the text: left as the library gave it
}

}  // namespace quendavir::front
