// SPDX-License-Identifier: GPL-3.0-or-later
#include "twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace quendavir::window {

Twips Twips::forWidget(const QWidget& widget) {
    const QScreen* screen = widget.screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    // With no screen at all, 96 DPI is assumed both ways, so 1440 twips become 96 pixels.
    if (!screen) return Twips(96.0, 96.0);
    return Twips(screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY());
}

int Twips::x(int twips) const {
    // This rounds to the nearest pixel: at 96 DPI, 100 twips is 6.67, which gives 7.
    return static_cast<int>(std::lround(twips * dpiX_ / kTwipsPerInch));
}

int Twips::y(int twips) const {
    return static_cast<int>(std::lround(twips * dpiY_ / kTwipsPerInch));
}

QSize Twips::size(int width, int height) const {
    return QSize(x(width), y(height));
}

QRect Twips::rect(int left, int top, int width, int height) const {
    const int l = x(left);
    const int t = y(top);
    // At 96 DPI, left 100 and width 100 give x(100) = 7 and x(200) = 13, a width of 6, so the next
    // control at 200 twips starts at pixel 13.
    return QRect(l, t, x(left + width) - l, y(top + height) - t);
}

}  // namespace quendavir::window
