// SPDX-License-Identifier: GPL-3.0-or-later
// The warning before a text is encoded under an empty password, which anyone
// could decode.
#pragma once

class QWidget;

namespace quendavir::window {

// Asks on a message box (object name "emptyPasswordQuestion") whose default
// answer is No. True when the user chose to encode anyway.
bool ConfirmEmptyPassword(QWidget* parent);

}  // namespace quendavir::window
