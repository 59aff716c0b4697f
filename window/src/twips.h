// SPDX-License-Identifier: GPL-3.0-or-later
// Positions and sizes of the window's layout are given in twips, 1440 to the
// inch; the screen's logical resolution turns them into pixels.
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace quendavir::window {

inline constexpr double kTwipsPerInch = 1440.0;

class Twips {
public:
    // Logical dots per inch across and down.
    Twips(double dpiX, double dpiY) : dpiX_(dpiX), dpiY_(dpiY) {}
    // The resolution of the screen the widget is on (the primary screen
    // before it is shown).
    static Twips forWidget(const QWidget& widget);

    int x(int twips) const;
    int y(int twips) const;
    QSize size(int width, int height) const;
    // The same layout drawn `factor` times as large.
    Twips scaled(double factor) const { return Twips(dpiX_ * factor, dpiY_ * factor); }
    // Edges are converted, not the size, so that neighbouring controls that
    // share an edge in twips share it in pixels too.
    QRect rect(int left, int top, int width, int height) const;

private:
    double dpiX_;
    double dpiY_;
};

}  // namespace quendavir::window
