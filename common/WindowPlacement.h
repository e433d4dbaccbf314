#pragma once
// Where every window of the companions that comes back to a stored place is put. Stored bounds may
// come from a larger screen or another arrangement of screens; a window put there would open out of
// reach, so each goes through this one rule. On Wayland the compositor places windows: there only
// the stored size is applied, and the stored place is kept for the next X11 session instead of being
// overwritten with a position that means nothing.
#include <QPoint>
#include <QRect>

class QWidget;

namespace brivel {

// The work area of the screen that holds the centre of `bounds`, else of the primary screen; empty
// when there is no screen at all.
[[nodiscard]] QRect WorkAreaFor(const QRect& bounds);

// Whether this session's window system lets the program place its windows (PlacementRuleFor the
// running platform).
[[nodiscard]] bool ProgramPlacesWindows();

// Puts the window at `wanted` (top-left corner and size) brought wholly onto that work area
// (FitIntoArea): it is moved, and made smaller only where the area is smaller than it. Where the
// program cannot place windows, only the fitted size is applied.
void PlaceWindow(QWidget* window, const QRect& wanted);
// As above, keeping the window's own size.
void PlaceWindow(QWidget* window, const QPoint& wantedTopLeft);

// The top-left corner to store for the window: where it is, or `stored` where the program cannot
// know that.
[[nodiscard]] QPoint TopLeftToRemember(const QWidget* window, const QPoint& stored);

}  // namespace brivel
