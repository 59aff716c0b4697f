// SPDX-License-Identifier: GPL-3.0-or-later
// The code page control: the code pages the format carries, by number,
// under a caption, in the column the legacy layout leaves free between the
// password box and Go on the left and the options' frame on the right.
// Choosing one sets the code page for the conversions that follow.
#pragma once

#include <QRect>

class QComboBox;
class QLabel;
class QWidget;

namespace quendavir::window {

// A list of every supported code page, named by its number and what it
// writes (the front's CodePageName), showing the one in use by its number.
QComboBox* MakeCodePageBox(QWidget* parent);

// The number the box shows.
int ChosenCodePage(const QComboBox& box);
// Shows `number`, as a user's choice would (the box's change signals fire);
// false when the box does not list it.
bool ChooseCodePage(QComboBox& box, int number);

// Puts the box at the left of `column`, as wide as its numbers need, level
// with `row` (Go's) or as near as the column lets it, and the caption just
// above it, both inside the column. Returns the rectangle the two take, for the
// options' frame to keep clear of.
QRect PlaceCodePage(QLabel& caption, QComboBox& box, const QRect& column, const QRect& row);

// Once the options' frame has taken what it needs: moves the box and its
// caption right, to the middle of what is left between `left` and `right`;
// never left of where they are.
void CentreCodePage(QLabel& caption, QComboBox& box, int left, int right);

}  // namespace quendavir::window
