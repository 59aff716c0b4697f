// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_breaks.h"

#include <quendavir/front/line_breaks.h>

namespace quendavir::window {

std::u16string BoxTextToData(const QString& raw) {
    // Separators become LF first, so the front's rules see ordinary line breaks and turn each into
    // CR LF.
    return front::BoxTextToData(RawTextToClipboard(raw).toStdU16String());
}

QString DataToBoxText(std::u16string_view data) {
    // Each break comes back as a paragraph separator, so it starts a new block in the box.
    return QString::fromStdU16String(front::DataToBoxText(data, QChar::ParagraphSeparator));
}

QString RawTextToClipboard(QString raw) {
    for (QChar& c : raw) {
        // Shift+Enter breaks and block breaks both become LF, so each kind copies the same way.
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = u'\n';
    }
    return raw;
}

}  // namespace quendavir::window
