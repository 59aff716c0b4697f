// SPDX-License-Identifier: GPL-3.0-or-later
#include "questions.h"

#include <QMessageBox>

namespace quendavir::window {
namespace {

// Escape always answers No, whatever the default.
bool ask(QWidget* parent, QMessageBox::Icon icon, const QString& text, const char* objectName,
         QMessageBox::StandardButton defaultAnswer) {
    QMessageBox box(icon, parent->windowTitle(), text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(objectName);
    box.setDefaultButton(defaultAnswer);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace

bool ConfirmEmptyPassword(QWidget* parent) {
    return ask(parent, QMessageBox::Warning,
               "The password is empty.\n\nAnyone can decode a text encoded without a password. Encode it anyway?",
               "emptyPasswordQuestion", QMessageBox::No);
}

bool ConfirmPieces(QWidget* parent, const QString& message) {
    return ask(parent, QMessageBox::Question,
               message +
                   "\n\nOr encode it as pieces now: each piece is an encoded text of its own, and each decodes "
                   "alone, in the legacy program too. Encode the text as pieces?",
               "piecesQuestion", QMessageBox::Yes);
}

}  // namespace quendavir::window
