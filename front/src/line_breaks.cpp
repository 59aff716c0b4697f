// SPDX-License-Identifier: GPL-3.0-or-later
#include <quendavir/front/line_breaks.h>

namespace quendavir::front {

std::u16string BoxTextToData(std::u16string_view box) {
    std::u16string data;
    data.reserve(box.size());
    for (std::size_t i = 0; i < box.size(); ++i) {
        const char16_t c = box[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < box.size() && box[i + 1] == u'\n') ++i;
            data += u"\r\n";
        } else {
            data += c;
        }
    }
    return data;
}

void DataToBoxTextInPlace(std::u16string& text, char16_t lineBreak) {
    // Each line break becomes one character, so the text only shrinks: it is
    // rewritten front to back in its own memory.
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            text[out++] = lineBreak;
        } else {
            text[out++] = c;
        }
    }
    text.resize(out);
}

std::u16string DataToBoxText(std::u16string_view data, char16_t lineBreak) {
    std::u16string box(data);
    DataToBoxTextInPlace(box, lineBreak);
    return box;
}

}  // namespace quendavir::front
