// SPDX-License-Identifier: GPL-3.0-or-later
// The password box's limit of characters. QLineEdit's own maximum length
// drops the rest of a longer paste without a word, and the user would encode
// under a password other than the one pasted; this limit cuts the same way
// (what was there stays, the inserted text loses its end) and says so.
#pragma once

#include <QValidator>

namespace quendavir::window {

class PasswordLimit : public QValidator {
    Q_OBJECT
public:
    PasswordLimit(int maxLength, QObject* parent);
    int maxLength() const noexcept { return maxLength_; }
    // Cuts `input` to the limit, dropping the characters just before the
    // cursor (the end of what was inserted), and reports the cut.
    State validate(QString& input, int& pos) const override;

signals:
    // An edit was cut to the limit: `wanted` characters, `maxLength()` kept.
    void cut(int wanted) const;

private:
    int maxLength_;
};

}  // namespace quendavir::window
