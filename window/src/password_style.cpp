// SPDX-License-Identifier: GPL-3.0-or-later
#include "password_style.h"

#include <QApplication>
#include <QPointer>

namespace quendavir::window {

int PasswordStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* returnData) const {
    // Every character of a password box is drawn as '?'; any other hint goes to the base style.
    if (hint == SH_LineEdit_PasswordCharacter) return u'?';
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

PasswordStyle* PasswordStyle::instance() {
    // The QPointer turns null if the application deletes the style, so a later call makes a new
    // one.
    static QPointer<PasswordStyle> style;
    if (!style) {
        style = new PasswordStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

}  // namespace quendavir::window
