// SPDX-License-Identifier: GPL-3.0-or-later
// The password box shows every character as "?", whatever the desktop's style
// would draw.
#pragma once

#include <QProxyStyle>

namespace quendavir::window {

class PasswordStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

    // One instance for the application, owned by it: a widget does not own
    // its style, and the style must outlive every widget that uses it.
    static PasswordStyle* instance();
};

}  // namespace quendavir::window
