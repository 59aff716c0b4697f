// SPDX-License-Identifier: GPL-3.0-or-later
#include "raw_text_edit.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextOption>

#include <optional>

#include "line_breaks.h"

namespace quendavir::window {

namespace {

// The direction of the first character that has one, as a line edit and a
// browser's dir="auto" take it; none for a text of digits and signs alone.
std::optional<Qt::LayoutDirection> firstStrongDirection(const QTextDocument& document) {
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        for (const QChar c : text) {
            switch (c.direction()) {
                case QChar::DirL: return Qt::LeftToRight;
                case QChar::DirR:
                case QChar::DirAL: return Qt::RightToLeft;
                default: break;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

RawTextEdit::RawTextEdit(QWidget* parent) : QPlainTextEdit(parent) {
    connect(this, &QPlainTextEdit::textChanged, this, &RawTextEdit::followTextDirection);
    followTextDirection();
}

void RawTextEdit::followTextDirection() {
    // A box without letters, empty ones included, the window's direction.
    const Qt::LayoutDirection direction = firstStrongDirection(*document()).value_or(layoutDirection());
    // A line wider than the box, set against the right edge, would start
    // left of where the scroll bar reaches: such a text stays at the left,
    // each line still read in its own direction.
    const bool fits = document()->documentLayout()->documentSize().width() <= viewport()->width();
    const Qt::Alignment alignment = direction == Qt::RightToLeft && fits ? Qt::AlignRight : Qt::AlignLeft;
    QTextOption option = document()->defaultTextOption();
    // Laying a long text out again costs: only when the side changes.
    if (option.alignment() == (alignment | Qt::AlignAbsolute)) return;
    option.setAlignment(alignment | Qt::AlignAbsolute);
    document()->setDefaultTextOption(option);
}

void RawTextEdit::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LayoutDirectionChange) followTextDirection();
    QPlainTextEdit::changeEvent(event);
}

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
