// SPDX-License-Identifier: GPL-3.0-or-later
// The options' indicators shrink with the window. Where the window shrinks,
// font and all, to fit a small screen, a style's indicators keep their size
// in pixels and no longer fit the room the layout gives each option (at
// QT_SCALE_FACTOR=2 and 144 DPI on a 1,280 x 720 screen, two indicators are
// taller than the options' frame); drawn to the same scale as the font, they
// keep their size beside the caption's letters.
#pragma once

#include <QProxyStyle>

#include "scaled_style.h"

namespace quendavir::window {

class OptionStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    // The frame of a group box as a plain frame whose top line runs through
    // the middle of the caption: Fusion draws its own below the height of an
    // indicator at full size (room for a check box in the caption), which
    // at these sizes is lower than the first option's top.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

    // The instance for a window whose font was shrunk by `factor` (below 1),
    // owned by the application: a widget does not own its style, and the
    // style must outlive every widget that uses it.
    static OptionStyle* forScale(double factor);

private:
    friend OptionStyle* StyleForScale<OptionStyle>(double factor);
    explicit OptionStyle(double factor) : factor_(factor) {}

    double factor_;
};

}  // namespace quendavir::window
