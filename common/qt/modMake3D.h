#pragma once
// A two-line three-dimensional border drawn around a control on its container, so that
// the control looks raised or sunken (the setup dialogs' list headings and their strips).
#include <cstdint>

class QPainter;
class QRect;
class QWidget;

namespace vel {

// Style -1 sunken, 0 raised; any other value draws every line black.
//
// Draws the border of `control` (its geometry, in its parent's coordinates) on `surface`,
// normally the control's parent, and keeps it: the surface draws it again after each of
// its own repaints, following the control when it moves. A later call for the same
// control replaces its style.
void Make3DFrame(QWidget* control, QWidget* surface, int16_t style);

// The eight lines of the border of `control` (pixels; one and two pixels outside it),
// drawn with `painter` in the order whose later lines cover the earlier where they cross.
void Make3DFrame(QPainter& painter, const QRect& control, int16_t style);

}  // namespace vel
