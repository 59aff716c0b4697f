// SPDX-License-Identifier: GPL-3.0-or-later
// The window's layout for a right-to-left language. Qt mirrors what its
// layouts place, but the window places its controls itself, in twips from
// the left edge, as the legacy window did; in Hebrew and Arabic they belong
// as far from the right edge instead, as a reader of those languages
// expects (the text boxes' scroll bars, the options' frame on the left).
#pragma once

class QWidget;

namespace quendavir::window {

// Moves each child widget of `parent` to the mirror image of where it is,
// about the parent's middle: x becomes width - x - its width. Sizes stay.
void MirrorChildren(QWidget& parent);

}  // namespace quendavir::window
