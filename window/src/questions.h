// SPDX-License-Identifier: GPL-3.0-or-later
// The window's yes-or-no questions: the warning before a text is encoded
// under an empty password, which anyone could decode, and the offer to encode
// as pieces a text whose single search failed, and the offer to switch to a
// code page that holds a refused text.
#pragma once

#include <QString>

class QWidget;

namespace quendavir::window {

// Asks on a message box (object name "emptyPasswordQuestion") whose default
// answer is No. True when the user chose to encode anyway.
bool ConfirmEmptyPassword(QWidget* parent);

// Asks `question` (why the search failed, and the offer of pieces) on a
// message box (object name "piecesQuestion") whose default answer is Yes.
// True for Yes.
bool ConfirmPieces(QWidget* parent, const QString& question);

// Asks `question` (the refused character, and the offer of the code page
// that holds the text) on a message box (object name "codePageQuestion")
// whose default answer is Yes. True for Yes.
bool ConfirmCodePage(QWidget* parent, const QString& question);

}  // namespace quendavir::window
