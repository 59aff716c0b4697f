// SPDX-License-Identifier: GPL-3.0-or-later
// Line breaks between the window's boxes and the texts the cipher sees: the
// front's rules (quendavir/front/line_breaks.h) on a Qt document's text,
// which holds a paragraph separator (U+2029) between blocks and a line
// separator (U+2028) for Shift+Enter.
#pragma once

#include <QString>

#include <string>

namespace quendavir::window {

// The text of a box (a document's raw text) as the cipher takes it: every
// line break becomes CR LF, every other character stays.
std::u16string BoxTextToData(const QString& raw);

// A converted text as a box shows it: CR LF, and a lone CR or LF, each
// become one line break; every other character stays.
QString DataToBoxText(std::u16string_view data);

// Raw document text for the clipboard: line breaks as LF, every other
// character, non-breaking spaces included, as it stands.
QString RawTextToClipboard(QString raw);

}  // namespace quendavir::window
