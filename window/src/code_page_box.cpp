// SPDX-License-Identifier: GPL-3.0-or-later
#include "code_page_box.h"

#include <quendavir/crypt.h>

#include <quendavir/front/words.h>

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace quendavir::window {
namespace {

// The list names each code page by its number and what it writes ("1251
// Cyrillic"), as the page's list does; closed, the box shows the number
// alone, as wide as the numbers need: the column beside the options' frame
// has no room for the names on a small screen. Its text, which a screen
// reader reads, stays the whole name.
class CodePageBox : public QComboBox {
public:
    using QComboBox::QComboBox;

    QSize sizeHint() const override { return forNumbers(QComboBox::sizeHint()); }
    QSize minimumSizeHint() const override { return forNumbers(QComboBox::minimumSizeHint()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        option.currentText = number(currentIndex());
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }

private:
    QString number(int index) const { return index < 0 ? QString() : QString::number(itemData(index).toInt()); }

    // QComboBox's own height; the width of the widest number with what the
    // style adds around it.
    QSize forNumbers(QSize full) const {
        int widest = 0;
        for (int index = 0; index < count(); ++index)
            widest = std::max(widest, fontMetrics().horizontalAdvance(number(index)));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        const QSize contents(widest, std::max(fontMetrics().height(), 14) + 2);
        return {style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, this).width(), full.height()};
    }
};

}  // namespace

QComboBox* MakeCodePageBox(QWidget* parent) {
    auto* box = new CodePageBox(parent);
    // The same numbers the tool's --codepage and the web page's list take,
    // each with the front's name of what it writes.
    for (int number : CodePage::supported()) box->addItem(QString::fromStdString(front::CodePageName(number)), number);
    box->setCurrentIndex(box->findData(SystemCodePage().number()));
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
    QSize words = caption.sizeHint();
    // Some scripts' glyphs (Arabic's, from a fallback font) reach past the
    // advance the size hint counts; the caption is as wide as its ink too.
    QString plain = caption.text();
    plain.remove(QRegularExpression("&(?!&)"));
    words.setWidth(std::max(words.width(), QFontMetrics(caption.font()).boundingRect(plain).width()));
    // A caption longer than the column (in some languages) takes two lines
    // or more, above the box, where the column has the height for them.
    // As narrow as those lines let it be, leaving the rest to the options.
    if (words.width() > column.width()) {
        caption.setWordWrap(true);
        const int height = caption.heightForWidth(column.width());
        // Never narrower than its widest word, which a line does not break.
        int narrow = std::min(caption.minimumSizeHint().width(), column.width());
        int wide = column.width();
        while (narrow < wide) {
            const int middle = (narrow + wide) / 2;
            if (caption.heightForWidth(middle) > height)
                narrow = middle + 1;
            else
                wide = middle;
        }
        words = QSize(wide, height);
    }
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
