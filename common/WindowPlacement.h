#pragma once
// Where every window of the companions that comes back to a stored place is put. Stored bounds may
// come from a larger screen or another arrangement of screens; a window put there would open out of
// reach, so each goes through this one rule.
#include <QRect>

class QWidget;

namespace brivel {

// The work area of the screen that holds the centre of `bounds`, else of the primary screen; empty
// when there is no screen at all.
[[nodiscard]] QRect WorkAreaFor(const QRect& bounds);

// Puts the window at `wanted` (top-left corner and size) brought wholly onto that work area
// (FitIntoArea): it is moved, and made smaller only where the area is smaller than it.
void PlaceWindow(QWidget* window, const QRect& wanted);
// As above, keeping the window's own size.
void PlaceWindow(QWidget* window, const QPoint& wantedTopLeft);

}  // namespace brivel
