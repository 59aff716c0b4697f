// SPDX-License-Identifier: GPL-3.0-or-later
#include "empty_password_question.h"

#include <QMessageBox>

namespace quendavir::window {

bool ConfirmEmptyPassword(QWidget* parent) {
    QMessageBox box(QMessageBox::Warning, parent->windowTitle(),
                    "The password is empty.\n\nAnyone can decode a text encoded without a password. "
                    "Encode it anyway?",
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName("emptyPasswordQuestion");
    // Enter and Escape both answer No, so the text is encoded without a password only after an
    // explicit Yes.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    // Blocks until answered; a closed box returns no Yes, so it counts as No.
    return box.exec() == QMessageBox::Yes;
}

}  // namespace quendavir::window
