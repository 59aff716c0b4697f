// SPDX-License-Identifier: GPL-3.0-or-later
// The code page box shrinks with the window. Where the window shrinks, font
// and all, to fit a small screen, a style's drop-down arrow and margins keep
// their size in pixels: at QT_SCALE_FACTOR=2 and 144 DPI on a 1,280 x 720
// screen the box alone is wider than the column it has beside the options'
// frame. Drawn to the same scale as the font, its arrow and margins keep
// their size beside the numbers, as the options' indicators do (OptionStyle).
#pragma once

#include <QProxyStyle>

#include "scaled_style.h"

namespace quendavir::window {

class CodePageStyle : public QProxyStyle {
public:
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget = nullptr) const override;

    // The instance for a window whose font was shrunk by `factor` (below 1),
    // owned by the application, which outlives every widget that uses it.
    static CodePageStyle* forScale(double factor);

private:
    friend CodePageStyle* StyleForScale<CodePageStyle>(double factor);
    explicit CodePageStyle(double factor) : factor_(factor) {}
    // The arrow's width at full size, scaled; never below what stays visible.
    int arrowWidth(const QStyleOptionComplex* option, const QWidget* widget) const;

    double factor_;
};

}  // namespace quendavir::window
