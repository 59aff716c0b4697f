// SPDX-License-Identifier: GPL-3.0-or-later
// A multi-line text box that gives back exactly the characters it was given.
//
// QPlainTextEdit's plain-text export and its copy turn a non-breaking space
// into a space and line separators into LF. An encoded text may hold any
// character of the code page, so the box reads and copies the document's raw
// text instead. Pasting needs no help: it keeps every character, control
// characters included, and turns CR LF, CR and LF into line breaks.
//
// Each paragraph reads in its own text's direction (Qt's default); the box
// sets its text against the side that direction starts from, whatever the
// window's language: an Arabic text at the right even in the English window,
// an encoded text at the left even in the Arabic one.
#pragma once

#include <QPlainTextEdit>

namespace quendavir::window {

class RawTextEdit : public QPlainTextEdit {
public:
    explicit RawTextEdit(QWidget* parent = nullptr);

    // The document's characters, line breaks as U+2029 between blocks.
    QString rawText() const;
    // Room at the top of the box, above the text, for a notice bar.
    void setTopMargin(int pixels);

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void changeEvent(QEvent* event) override;

private:
    void followTextDirection();
};

}  // namespace quendavir::window
