/*
 * Clamps a wanted window rectangle into a work area, size before position, and leaves out the
 * corner where the placement rule grants only the size.
 */
#include "WindowBounds.h"

#include <algorithm>

namespace brivel {

QRect FitIntoArea(const QRect& wanted, const QRect& area) {
    if (area.isEmpty()) return wanted;
    const int width = std::clamp(wanted.width(), 1, area.width());
    const int height = std::clamp(wanted.height(), 1, area.height());
    // Both bounds of each clamp are valid because the size now fits the area.
    const int left = std::clamp(wanted.left(), area.left(), area.left() + area.width() - width);
    // QRect's bottom() is top + height - 1, hence the sum: in an area 1000 high from 0, a window
    // 400 high gets a top of at most 600.
    const int top = std::clamp(wanted.top(), area.top(), area.top() + area.height() - height);
    return QRect(left, top, width, height);
}

AppliedBounds BoundsToApply(const QRect& wanted, const QRect& area, PlacementRule rule) {
    const QRect fitted = FitIntoArea(wanted, area);
    AppliedBounds bounds{std::nullopt, fitted.size()};
    if (rule == PlacementRule::PlaceAndSize) bounds.topLeft = fitted.topLeft();
    return bounds;
}

}  // namespace brivel
