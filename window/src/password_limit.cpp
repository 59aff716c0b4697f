// SPDX-License-Identifier: GPL-3.0-or-later
#include "password_limit.h"

#include <algorithm>

namespace quendavir::window {

PasswordLimit::PasswordLimit(int maxLength, QObject* parent) : QValidator(parent), maxLength_(maxLength) {}

QValidator::State PasswordLimit::validate(QString& input, int& pos) const {
    const auto length = static_cast<int>(input.size());
    if (length <= maxLength_) return Acceptable;
    // The cursor stands after what was just inserted: its end goes, as
    // QLineEdit's maximum length would drop it, and what was there stays.
    const int excess = length - maxLength_;
    int from = std::max(0, pos - excess);
    input.remove(from, excess);
    // Never half a character: a surrogate pair goes whole.
    if (from > 0 && input[from - 1].isHighSurrogate()) input.remove(--from, 1);
    if (input.size() > maxLength_) input.truncate(maxLength_);
    pos = std::min(from, static_cast<int>(input.size()));
    emit cut(length);
    return Acceptable;
}

}  // namespace quendavir::window
