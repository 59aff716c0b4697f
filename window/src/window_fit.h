// SPDX-License-Identifier: GPL-3.0-or-later
// How large the window is drawn: its layout, given in twips for an 8-point
// font, grows with the desktop's font, and shrinks, font and all, to fit the
// screen it opens on.
#pragma once

#include <QRect>
#include <QSize>

namespace quendavir::window {

// The font size the layout's twips were drawn for.
inline constexpr double kLayoutPoints = 8.0;

struct WindowFit {
    // Multiplies the layout's pixels at the screen's resolution.
    double layout = 1.0;
    // Multiplies the desktop's font size; below 1 only when the window must
    // shrink to fit the screen.
    double font = 1.0;
};

// `client` is the window's client area at the screen's resolution for an
// 8-point font, `available` the screen's area free of panels, `dpiY` its
// logical resolution (for the room the title bar and frame take).
WindowFit FitWindow(double desktopPoints, QSize client, QRect available, double dpiY);

}  // namespace quendavir::window
