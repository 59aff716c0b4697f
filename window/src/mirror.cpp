// SPDX-License-Identifier: GPL-3.0-or-later
#include "mirror.h"

#include <QStyle>
#include <QWidget>

namespace quendavir::window {

void MirrorChildren(QWidget& parent) {
    for (QWidget* child : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Dialogs and other windows are placed by the window manager.
        if (child->isWindow()) continue;
        child->setGeometry(QStyle::visualRect(Qt::RightToLeft, parent.rect(), child->geometry()));
    }
}

}  // namespace quendavir::window
