/*
 * Holds the geometry of the selection's handles in view pixels: where each square lies, whether
 * there is room for it, what a point hits and how a drag reshapes the rectangle. Hit testing uses
 * the same placement and visibility functions that are available for drawing, so a hidden handle
 * cannot be grabbed. One table of moved edges per handle drives the reshaping. Nothing here keeps
 * state.
 */
#include "TrackerHandles.h"

#include <algorithm>
#include <cstdlib>

namespace brivel {

QRect HandleRect(const QRect& rect, TrackerHit handle) {
    constexpr int s = kHandleSize;
    const int left = rect.x() - s;
    // Right and bottom are exclusive, so the squares sit just outside the rectangle and leave its
    // own pixels free for the middle.
    const int right = rect.x() + rect.width();  // the first column past the rectangle
    const int top = rect.y() - s;
    const int bottom = rect.y() + rect.height();
    const int midX = rect.x() + (rect.width() - s) / 2;
    const int midY = rect.y() + (rect.height() - s) / 2;
    switch (handle) {
    case TrackerHit::TopLeft: return {left, top, s, s};
    case TrackerHit::TopRight: return {right, top, s, s};
    case TrackerHit::BottomRight: return {right, bottom, s, s};
    case TrackerHit::BottomLeft: return {left, bottom, s, s};
    case TrackerHit::Top: return {midX, top, s, s};
    case TrackerHit::Right: return {right, midY, s, s};
    case TrackerHit::Bottom: return {midX, bottom, s, s};
    case TrackerHit::Left: return {left, midY, s, s};
    case TrackerHit::Nothing:
    case TrackerHit::Middle: break;
    }
    return {};
}

bool HandleShown(const QRect& rect, TrackerHit handle) {
    switch (handle) {
    case TrackerHit::Top:
    // From three handle sizes on, the centred square has at least one handle size of space on
    // either side, which separates it from the corner handles.
    case TrackerHit::Bottom: return rect.width() >= 3 * kHandleSize;
    case TrackerHit::Left:
    case TrackerHit::Right: return rect.height() >= 3 * kHandleSize;
    case TrackerHit::TopLeft:
    case TrackerHit::TopRight:
    case TrackerHit::BottomRight:
    case TrackerHit::BottomLeft: return true;
    case TrackerHit::Nothing:
    case TrackerHit::Middle: break;
    }
    return false;
}

TrackerHit HitTest(const QRect& rect, QPoint point) {
    if (rect.isEmpty()) return TrackerHit::Nothing;
    constexpr TrackerHit kHandles[] = {TrackerHit::TopLeft, TrackerHit::TopRight, TrackerHit::BottomRight,
                                       TrackerHit::BottomLeft, TrackerHit::Top, TrackerHit::Right,
                                       TrackerHit::Bottom, TrackerHit::Left};
    // Handles are tried before the middle, corners first. They lie outside the rectangle, so a
    // point beyond its edge can still hit; a point on none of them counts as the middle only if it
    // is inside.
    for (TrackerHit handle : kHandles)
        if (HandleShown(rect, handle) && HandleRect(rect, handle).contains(point)) return handle;
    return rect.contains(point) ? TrackerHit::Middle : TrackerHit::Nothing;
}

Qt::CursorShape CursorFor(TrackerHit hit) {
    switch (hit) {
    case TrackerHit::TopLeft:
    case TrackerHit::BottomRight: return Qt::SizeFDiagCursor;
    case TrackerHit::TopRight:
    case TrackerHit::BottomLeft: return Qt::SizeBDiagCursor;
    case TrackerHit::Top:
    case TrackerHit::Bottom: return Qt::SizeVerCursor;
    case TrackerHit::Left:
    case TrackerHit::Right: return Qt::SizeHorCursor;
    case TrackerHit::Middle: return Qt::SizeAllCursor;
    case TrackerHit::Nothing: break;
    }
    return Qt::ArrowCursor;
}

// The flags are in the order left, top, right, bottom.
HandleEdges EdgesOf(TrackerHit handle) {
    switch (handle) {
    case TrackerHit::TopLeft: return {true, true, false, false};
    case TrackerHit::TopRight: return {false, true, true, false};
    case TrackerHit::BottomRight: return {false, false, true, true};
    case TrackerHit::BottomLeft: return {true, false, false, true};
    case TrackerHit::Top: return {false, true, false, false};
    case TrackerHit::Right: return {false, false, true, false};
    case TrackerHit::Bottom: return {false, false, false, true};
    case TrackerHit::Left: return {true, false, false, false};
    // Moving all four edges together shifts the rectangle without resizing it.
    case TrackerHit::Middle: return {true, true, true, true};
    case TrackerHit::Nothing: break;
    }
    return {};
}

QRect DragHandle(const QRect& start, TrackerHit handle, QPoint delta) {
    const HandleEdges edges = EdgesOf(handle);
    int left = start.x();
    int top = start.y();
    int right = start.x() + start.width();
    int bottom = start.y() + start.height();
    if (edges.left) left += delta.x();
    if (edges.right) right += delta.x();
    if (edges.top) top += delta.y();
    if (edges.bottom) bottom += delta.y();
    // Taking the smaller edge and the absolute difference turns the rectangle over when an edge
    // passes its opposite: x 10, width 20, left handle moved by 25 gives edges 35 and 30, so x 30
    // and width 5.
    return QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                 QSize(std::abs(right - left), std::abs(bottom - top)));
}

}  // namespace brivel
