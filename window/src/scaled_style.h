// SPDX-License-Identifier: GPL-3.0-or-later
// The one instance of a proxy style for each scale the window was drawn at:
// a test opens the window on a few screens, a user on one. Each style lives
// as long as the application, which owns it.
#pragma once

#include <QCoreApplication>
#include <QPointer>

#include <map>

namespace quendavir::window {

template <typename Style>
Style* StyleForScale(double factor) {
    static std::map<double, QPointer<Style>> styles;
    QPointer<Style>& style = styles[factor];
    if (!style) {
        style = new Style(factor);
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

}  // namespace quendavir::window
