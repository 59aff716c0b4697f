// SPDX-License-Identifier: GPL-3.0-or-later
#include "code_page_box.h"

#include <quendavir/crypt.h>

#include <QComboBox>
#include <QLabel>

#include <algorithm>

namespace quendavir::window {

QComboBox* MakeCodePageBox(QWidget* parent) {
    auto* box = new QComboBox(parent);
    // A number is all a line shows: the same numbers the tool's --codepage
    // and the web page's list take.
    for (int number : CodePage::supported()) box->addItem(QString::number(number), number);
    box->setCurrentIndex(box->findData(SystemCodePage().number()));
    // Room for the widest number, whatever the one shown.
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

int ChosenCodePage(const QComboBox& box) {
    return box.currentData().toInt();
}

bool ChooseCodePage(QComboBox& box, int number) {
    const int index = box.findData(number);
    if (index < 0) return false;
    box.setCurrentIndex(index);
    return true;
}

QRect PlaceCodePage(QLabel& caption, QComboBox& box, const QRect& column, const QRect& row) {
    // As wide as the numbers need, leaving the rest of the column to the
    // options' frame, which may need it on a small screen. As tall as the
    // style draws it (a style draws a box lower than that cut off), where
    // the column holds it and the caption.
    const QSize words = caption.sizeHint();
    const int width = box.sizeHint().width();
    const int height = std::min(box.sizeHint().height(), column.height() - words.height());
    // Level with the button; where the box is taller than the button's
    // room, as low as the column lets it be.
    int top = row.center().y() - (height - 1) / 2;
    top = std::max(std::min(top, column.bottom() + 1 - height), column.top() + words.height());
    box.setGeometry(column.left(), top, width, height);
    caption.setGeometry(column.left(), top - words.height(), words.width(), words.height());
    return box.geometry().united(caption.geometry());
}

void CentreCodePage(QLabel& caption, QComboBox& box, int left, int right) {
    const QRect both = box.geometry().united(caption.geometry());
    const int shift = std::max(0, (left + (right - left + 1 - both.width()) / 2) - both.left());
    box.move(box.pos() + QPoint(shift, 0));
    caption.move(caption.pos() + QPoint(shift, 0));
}

}  // namespace quendavir::window
