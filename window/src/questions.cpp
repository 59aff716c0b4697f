// SPDX-License-Identifier: GPL-3.0-or-later
#include "questions.h"

#include <quendavir/front/words.h>

#include <QMessageBox>

namespace quendavir::window {
namespace {

// Escape always answers No, whatever the default.
bool ask(QWidget* parent, QMessageBox::Icon icon, const QString& text, const char* objectName,
         QMessageBox::StandardButton defaultAnswer) {
    // The parent is dereferenced for the title, so it must not be null.
    QMessageBox box(icon, parent->windowTitle(), text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(objectName);
    box.setDefaultButton(defaultAnswer);
    // Escape picks No even where Yes is the default.
    box.setEscapeButton(QMessageBox::No);
    // The box blocks until an answer, and anything other than Yes counts as No.
    return box.exec() == QMessageBox::Yes;
}

}  // namespace

// Here No is the default, so pressing Enter does not encode under an empty password.
bool ConfirmEmptyPassword(QWidget* parent) {
    return ask(parent, QMessageBox::Warning, QString::fromStdString(front::EmptyPasswordQuestion()),
               "emptyPasswordQuestion", QMessageBox::No);
}

// Here Yes is the default, so Enter accepts the offer of pieces.
bool ConfirmPieces(QWidget* parent, const QString& question) {
    return ask(parent, QMessageBox::Question, question, "piecesQuestion", QMessageBox::Yes);
}

bool ConfirmCodePage(QWidget* parent, const QString& question) {
    return ask(parent, QMessageBox::Question, question, "codePageQuestion", QMessageBox::Yes);
}

}  // namespace quendavir::window
