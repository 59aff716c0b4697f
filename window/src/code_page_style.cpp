// SPDX-License-Identifier: GPL-3.0-or-later
#include "code_page_style.h"

#include <QStyleOptionComboBox>

#include <algorithm>
#include <cmath>

namespace quendavir::window {
namespace {

// An arrow narrower than this is hard to see and to hit.
constexpr int kLeastArrow = 7;

int scaled(int size, double factor) {
    return static_cast<int>(std::lround(size * factor));
}

}  // namespace

QSize CodePageStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                                      const QWidget* widget) const {
    const QSize full = QProxyStyle::sizeFromContents(type, option, contents, widget);
    if (type != CT_ComboBox) return full;
    // The number's own width and height stay; what the style adds around
    // them (margins, frame, arrow) shrinks with the font.
    const QSize added = (full - contents).expandedTo(QSize(0, 0));
    return contents + QSize(std::max(scaled(added.width(), factor_), kLeastArrow + 2), scaled(added.height(), factor_));
}

int CodePageStyle::arrowWidth(const QStyleOptionComplex* option, const QWidget* widget) const {
    const int full = QProxyStyle::subControlRect(CC_ComboBox, option, SC_ComboBoxArrow, widget).width();
    return std::min(full, std::max(kLeastArrow, scaled(full, factor_)));
}

QRect CodePageStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                                    const QWidget* widget) const {
    const QRect full = QProxyStyle::subControlRect(control, option, part, widget);
    if (control != CC_ComboBox || !option) return full;
    // The arrow keeps to the box's right edge; the number takes the rest.
    const QRect box = option->rect;
    const int arrow = arrowWidth(option, widget);
    switch (part) {
        case SC_ComboBoxArrow: return QRect(box.right() + 1 - arrow, full.top(), arrow, full.height());
        case SC_ComboBoxEditField: {
            const int inset = std::max(1, scaled(full.left() - box.left(), factor_));
            return QRect(QPoint(box.left() + inset, full.top()), QPoint(box.right() - arrow, full.bottom()));
        }
        default: return full;
    }
}

CodePageStyle* CodePageStyle::forScale(double factor) {
    return StyleForScale<CodePageStyle>(factor);
}

}  // namespace quendavir::window
