// SPDX-License-Identifier: GPL-3.0-or-later
#include "option_frame.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include <algorithm>

namespace quendavir::window {
namespace {

// The width the frame needs for its caption: where the style draws it, with
// as much room after it as before. Asked of the style, not of the frame's
// size hint, which would polish the frame before the window is shown.
int captionWidth(const QGroupBox& frame) {
    QStyleOptionGroupBox option;
    option.initFrom(&frame);
    option.text = frame.title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    // Measured from the left; a right-to-left frame is its mirror image.
    option.direction = Qt::LeftToRight;
    const QRect caption = frame.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &frame);
    return caption.right() + 1 + caption.left();
}

// The room between two options one under the other.
int optionSpacing(const QGroupBox& frame) {
    return std::max(2, frame.style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, &frame));
}

}  // namespace

bool OptionsFit(const QGroupBox& frame, std::span<QRadioButton* const> options) {
    // QGroupBox keeps its caption out of its contents rectangle.
    const QRect inside = frame.contentsRect();
    for (std::size_t i = 0; i < options.size(); ++i) {
        const QRect at = options[i]->geometry();
        const QSize needs = options[i]->sizeHint();
        if (!inside.contains(at) || at.width() < needs.width() || at.height() < needs.height()) return false;
        for (std::size_t j = i + 1; j < options.size(); ++j)
            if (at.intersects(options[j]->geometry())) return false;
    }
    return true;
}

int FrameWidthLacking(const QGroupBox& frame, std::span<QRadioButton* const> options) {
    int lacking = captionWidth(frame) - frame.width();
    for (const QRadioButton* option : options)
        lacking = std::max(lacking, option->sizeHint().width() - option->width());
    return std::max(0, lacking);
}

int FrameHeightLacking(const QGroupBox& frame, std::span<QRadioButton* const> options) {
    if (options.empty() || OptionsFit(frame, options)) return 0;
    const QMargins margins = frame.contentsMargins();
    int height = margins.top() + margins.bottom() + optionSpacing(frame) * static_cast<int>(options.size() - 1);
    for (const QRadioButton* option : options) height += option->sizeHint().height();
    return std::max(0, height - frame.height());
}

void FitOptions(QGroupBox& frame, std::span<QRadioButton* const> options, const QRect& room) {
    if (options.empty()) return;
    // A frame's margins (its caption's height) come with its style's polish:
    // before it, its inside is all of it, and options below a tall caption
    // would seem to fit.
    frame.ensurePolished();
    // First where the layout put them: an option that needs more room
    // widens, and the frame grows to the left into the free space beside
    // the button; an option lower than its indicator grows about its middle.
    int wider = 0;
    for (const QRadioButton* option : options) wider = std::max(wider, option->sizeHint().width() - option->width());
    for (QRadioButton* option : options) {
        const int taller = std::max(0, option->sizeHint().height() - option->height());
        option->setGeometry(option->geometry().adjusted(0, -taller / 2, wider, taller - taller / 2));
    }
    // The frame's caption, longer in some languages than the options',
    // widens the frame too.
    const int growth = std::max(wider, captionWidth(frame) - frame.width());
    if (growth > 0) {
        QRect at = frame.geometry();
        at.setLeft(std::max(room.left(), at.left() - growth));
        frame.setGeometry(at);
    }
    if (OptionsFit(frame, options)) return;

    // They overlap each other or the caption: one under the other, the
    // frame as large as they need within the room it has.
    const int spacing = optionSpacing(frame);
    int width = 0;
    int height = spacing * static_cast<int>(options.size() - 1);
    for (const QRadioButton* option : options) {
        width = std::max(width, option->sizeHint().width());
        height += option->sizeHint().height();
    }
    const QMargins margins = frame.contentsMargins();
    const int frameWidth = std::max(margins.left() + width + margins.right(), captionWidth(frame));
    const int frameHeight = margins.top() + height + margins.bottom();
    QRect at = frame.geometry();
    if (at.width() < frameWidth) at.setLeft(std::max(room.left(), at.right() + 1 - frameWidth));
    if (at.height() < frameHeight) {
        at.setBottom(std::min(room.bottom(), at.top() + frameHeight - 1));
        if (at.height() < frameHeight) at.setTop(std::max(room.top(), at.bottom() + 1 - frameHeight));
    }
    frame.setGeometry(at);

    // The inside shared evenly: the same gap above, between and below.
    const QRect inside = frame.contentsRect();
    const int free = std::max(0, inside.height() - (height - spacing * static_cast<int>(options.size() - 1)));
    const int gap = free / static_cast<int>(options.size() + 1);
    int top = inside.top() + gap;
    for (QRadioButton* option : options) {
        const QSize needs = option->sizeHint();
        const int left =
            std::clamp(option->x(), inside.left(), std::max(inside.left(), inside.right() + 1 - needs.width()));
        const int right = std::min(inside.right(), std::max(option->geometry().right(), left + needs.width() - 1));
        option->setGeometry(QRect(QPoint(left, top), QPoint(right, top + needs.height() - 1)));
        top += needs.height() + gap;
    }
}

}  // namespace quendavir::window
