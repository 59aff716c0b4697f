// SPDX-License-Identifier: GPL-3.0-or-later
#include "raw_text_edit.h"

#include <QMimeData>
#include <QTextDocumentFragment>

#include "line_breaks.h"

namespace quendavir::window {

RawTextEdit::RawTextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

QString RawTextEdit::rawText() const {
    return document()->toRawText();
}

void RawTextEdit::setTopMargin(int pixels) {
    setViewportMargins(0, pixels, 0, 0);
}

QMimeData* RawTextEdit::createMimeDataFromSelection() const {
    auto* mime = new QMimeData;
    mime->setText(RawTextToClipboard(textCursor().selection().toRawText()));
    return mime;
}

}  // namespace quendavir::window
