// SPDX-License-Identifier: GPL-3.0-or-later
// The frame of the Encode and Decode options. The layout's twips place the
// options for an 8-point font and a small indicator; a larger font, a style's
// larger indicator, or a window shrunk to a small screen (its font shrinks,
// the indicators do not) leave them less room than they need.
#pragma once

#include <QRect>

#include <span>

class QGroupBox;
class QRadioButton;

namespace quendavir::window {

// Gives each option at least the size its caption and indicator need and
// keeps the options inside the frame, below its caption, one under the
// other. Where they fit where the layout put them they stay there; else the
// frame grows, to the left and down (then up), never beyond `room` (in the
// frame's parent's coordinates), and the options share its inside evenly.
void FitOptions(QGroupBox& frame, std::span<QRadioButton* const> options, const QRect& room);

// How much wider than it is the frame would have to be for its caption and
// its options' captions; 0 where they fit.
int FrameWidthLacking(const QGroupBox& frame, std::span<QRadioButton* const> options);

// How much taller than it is the frame would have to be for its options one
// under the other below its caption; 0 where they fit.
int FrameHeightLacking(const QGroupBox& frame, std::span<QRadioButton* const> options);

// True when each option is inside the frame's contents (below its caption),
// as large as it needs, and no two overlap.
bool OptionsFit(const QGroupBox& frame, std::span<QRadioButton* const> options);

}  // namespace quendavir::window
