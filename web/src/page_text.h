// SPDX-License-Identifier: GPL-3.0-or-later
// What the page's boxes and its progress area show, worded as the window
// words it.
#pragma once

#include <quendavir/crypt.h>

#include <string>
#include <string_view>

#include "conversion.h"

namespace quendavir::web {

// A text area's value (line breaks as LF; the browser turns CR LF and a lone
// CR into LF) as the cipher takes it: every line break becomes CR LF.
std::u16string BoxTextToData(std::u16string_view box);

// A converted text for a text area: CR LF, and a lone CR or LF, each become one LF.
std::u16string DataToBoxText(std::u16string_view data);
// The same in the text's own memory, for a long result.
void DataToBoxTextInPlace(std::u16string& text);

// The progress area's text, as the window's progress dialog has it.
std::u16string ProgressText(const PiecesProgress& progress, double seconds);

// The note above the lower box after a run; empty for none.
std::u16string Note(const window::ConversionOutcome& outcome, window::Mode mode);

}  // namespace quendavir::web
