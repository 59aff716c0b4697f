// SPDX-License-Identifier: GPL-3.0-or-later
// Line breaks between what a text box holds and what the cipher sees.
//
// A text box of the legacy platform holds a line break as CR LF, so texts
// enciphered there carry CR LF. Each face's box holds its own break (a
// browser's text area LF, a Qt document a paragraph separator): a face turns
// its box's breaks into LF, or hands its own break to DataToBoxText.
#pragma once

#include <string>
#include <string_view>

namespace quendavir::front {

// A box's text as the cipher takes it: each line break (CR LF, a lone CR, a
// lone LF) becomes CR LF; every other character stays.
std::u16string BoxTextToData(std::u16string_view box);

// A converted text for a box: CR LF, and a lone CR or LF, each become
// `lineBreak`; every other character stays.
std::u16string DataToBoxText(std::u16string_view data, char16_t lineBreak = u'\n');
// The same in the text's own memory (the text only shrinks), for a long result.
void DataToBoxTextInPlace(std::u16string& text, char16_t lineBreak = u'\n');

}  // namespace quendavir::front
