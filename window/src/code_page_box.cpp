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
    // button, or as its number's line and frame need where the font is too
    // tall for the button; the box's own size hint asks for room for an
    // icon it never shows, more than a window shrunk to a small screen has.
    const int width = box.sizeHint().width();
    const int height = std::max(row.height(), std::min(box.sizeHint().height(), box.fontMetrics().height() + 4));
    // Level with the button; a box taller than it grows about its middle.
    const int top = row.center().y() - (height - 1) / 2;
    box.setGeometry(column.left(), top, width, height);
    const QSize words = caption.sizeHint();
    caption.setGeometry(column.left(), top - words.height(), words.width(), words.height());
    return box.geometry().united(caption.geometry());
}

}  // namespace quendavir::window
