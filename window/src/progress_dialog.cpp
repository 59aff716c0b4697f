// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress_dialog.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace quendavir::window {
namespace {

const QScreen* screenOf(const QWidget& widget) {
    return widget.screen() ? widget.screen() : QGuiApplication::primaryScreen();
}

}  // namespace

ProgressDialog::ProgressDialog(QWidget* parent) : QProgressDialog(parent) {
    label_ = new QLabel(this);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::Alignment(style()->styleHint(QStyle::SH_ProgressDialog_TextLabelAlignment, nullptr, this)));
    setLabel(label_);
}

QSize ProgressDialog::room() const {
    const QScreen* screen = screenOf(*this);
    if (!screen) return {};
    // The frame the window manager adds, once known; before, the allowance
    // the main window makes for it (a sixth of an inch across, half down).
    QSize frame = frameGeometry().size() - size();
    if (!isVisible() || frame.isEmpty()) {
        const double dpi = screen->logicalDotsPerInchY();
        frame = QSize(static_cast<int>(dpi / 6.0), static_cast<int>(dpi / 2.0));
    }
    return (screen->availableGeometry().size() - frame).expandedTo(QSize(1, 1));
}

QSize ProgressDialog::sizeHint() const {
    // QProgressDialog's own hint takes the label's width as it is, and the
    // label's hint of a wrapped text may still be wider than the screen.
    const QSize natural = QProgressDialog::sizeHint();
    const QSize space = room();
    if (space.isEmpty()) return natural;
    const QStyle* s = style();
    const int margins = s->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, this) +
                        s->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, this);
    const int width = std::min(natural.width(), space.width());
    const int labelHeight = label_->heightForWidth(std::max(1, width - margins));
    const int height = natural.height() - label_->sizeHint().height() + std::max(labelHeight, 0);
    return {width, std::min(height, space.height())};
}

void ProgressDialog::resizeEvent(QResizeEvent* event) {
    QProgressDialog::resizeEvent(event);
    if (isVisible()) keepOnScreen();
}

void ProgressDialog::keepOnScreen() {
    const QScreen* screen = screenOf(*this);
    if (!screen) return;
    const QRect free = screen->availableGeometry();
    QRect frame = frameGeometry();
    if (free.contains(frame)) return;
    frame.moveLeft(std::max(free.left(), std::min(frame.left(), free.right() + 1 - frame.width())));
    frame.moveTop(std::max(free.top(), std::min(frame.top(), free.bottom() + 1 - frame.height())));
    move(frame.topLeft());
}

}  // namespace quendavir::window
