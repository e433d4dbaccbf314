#pragma once
// Where the selection's handles sit and what the mouse is over: the eight sizing handles lie outside
// the rectangle, each a square of kHandleSize view pixels; inside is the middle, which moves it.
#include <QPoint>
#include <QRect>
#include <Qt>

namespace brivel {

enum class TrackerHit { Nothing, TopLeft, TopRight, BottomRight, BottomLeft, Top, Right, Bottom, Left, Middle };

inline constexpr int kHandleSize = 5;

// A handle's square beside `rect`: the corners diagonally beyond its corners, the side handles centred
// beside their side.
[[nodiscard]] QRect HandleRect(const QRect& rect, TrackerHit handle);

// Whether `rect` shows this handle. The side handles are left out while their side is shorter than
// three handles, where they would crowd the corners; the corners always show.
[[nodiscard]] bool HandleShown(const QRect& rect, TrackerHit handle);

// What `point` is over: a shown handle first, then the middle; Nothing outside, and for an empty rect.
[[nodiscard]] TrackerHit HitTest(const QRect& rect, QPoint point);

// The cursor for what the mouse is over: diagonal, vertical or horizontal sizing over the handles,
// the four-headed move cursor over the middle, the arrow elsewhere.
[[nodiscard]] Qt::CursorShape CursorFor(TrackerHit hit);

// The view rectangle while `handle` is dragged by `delta`: the edges the handle holds move, normalised
// when one was dragged past the opposite edge.
[[nodiscard]] QRect DragHandle(const QRect& start, TrackerHit handle, QPoint delta);

// Which edges a handle holds.
struct HandleEdges {
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
};
[[nodiscard]] HandleEdges EdgesOf(TrackerHit handle);

}  // namespace brivel
