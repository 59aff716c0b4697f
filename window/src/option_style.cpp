// SPDX-License-Identifier: GPL-3.0-or-later
#include "option_style.h"

#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>

namespace quendavir::window {
namespace {

// An indicator smaller than this is hard to see and to hit.
constexpr int kLeastIndicator = 5;

}  // namespace

// The scale applies only to the radio indicators and to the gap between indicator and caption;
// every other metric is the base style's.
int OptionStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    const int size = QProxyStyle::pixelMetric(metric, option, widget);
    switch (metric) {
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            // Scaled by factor_, but never below the smaller of the style's own size and
            // kLeastIndicator: size 13 at 0.5 gives lround(6.5) = 7, while at 0.3 it gives 4,
            // raised to 5.
            return std::max(std::min(size, kLeastIndicator), static_cast<int>(std::lround(size * factor_)));
        // Without a floor, this gap can round down to 0.
        case PM_RadioButtonLabelSpacing: return static_cast<int>(std::lround(size * factor_));
        default: return size;
    }
}

void OptionStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
    if (element == PE_FrameGroupBox && option) {
        QStyleOptionFrame frame;
        // Copies only the base QStyleOption part (rect, state, palette, font metrics); the frame
        // fields are set below.
        frame.QStyleOption::operator=(*option);
        // Moving the top down by half a line of the caption's font puts the top line through the
        // caption's middle.
        frame.rect.setTop(frame.rect.top() + option->fontMetrics.height() / 2);
        frame.lineWidth = 1;
        frame.frameShape = QFrame::StyledPanel;
        QProxyStyle::drawPrimitive(PE_Frame, &frame, painter, widget);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

// Each factor gets its own instance, so a repeated factor returns the same pointer.
OptionStyle* OptionStyle::forScale(double factor) {
    return StyleForScale<OptionStyle>(factor);
}

}  // namespace quendavir::window
