// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_fit.h"

#include <algorithm>

namespace quendavir::window {

WindowFit FitWindow(double desktopPoints, QSize client, QRect available, double dpiY) {
    const double grow = desktopPoints > 0 ? desktopPoints / kLayoutPoints : 1.0;
    if (client.isEmpty() || available.isEmpty()) return {grow, 1.0};
    // The window manager adds a title bar and a frame around the client
    // area; half an inch down and a sixth across leaves room for common ones.
    const double frameHeight = dpiY / 2.0;
    const double frameWidth = dpiY / 6.0;
    const double roomDown = (available.height() - frameHeight) / (client.height() * grow);
    const double roomAcross = (available.width() - frameWidth) / (client.width() * grow);
    const double shrink = std::clamp(std::min(roomDown, roomAcross), 0.1, 1.0);
    return {grow * shrink, shrink};
}

}  // namespace quendavir::window
