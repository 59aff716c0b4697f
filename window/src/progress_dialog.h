// SPDX-License-Identifier: GPL-3.0-or-later
// The progress dialog of a long conversion. Its text wraps, and the dialog is
// never wider or taller than the screen leaves room for, so its Cancel stays
// on the screen at any scale and font size (a long search's text runs to
// some 200 characters a line).
#pragma once

#include <QProgressDialog>

class QLabel;

namespace quendavir::window {

class ProgressDialog : public QProgressDialog {
    Q_OBJECT
public:
    explicit ProgressDialog(QWidget* parent);
    // QProgressDialog sizes itself to this whenever its text changes.
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The room the screen's free area leaves for the dialog inside the
    // window manager's frame; empty when there is no screen.
    QSize room() const;
    // Moves the dialog back onto the screen's free area after it grew.
    void keepOnScreen();

    QLabel* label_ = nullptr;
};

}  // namespace quendavir::window
