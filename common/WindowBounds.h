#pragma once
// Stored window bounds may come from a larger screen or another arrangement of screens; a window put
// there would open out of reach. These rules bring such bounds back onto the screen.
#include <QPoint>
#include <QRect>
#include <QSize>

#include "WindowSystem.h"

#include <optional>

namespace brivel {

// `wanted` shrunk to fit `area` where it is larger, then moved by the least amount that puts it
// wholly inside `area`. An empty area leaves `wanted` as it is.
[[nodiscard]] QRect FitIntoArea(const QRect& wanted, const QRect& area);

// What to give a window that returns to stored bounds: a top-left corner only under PlaceAndSize,
// and a size that always fits the area, so the window can be wholly on the screen wherever the
// compositor puts it.
struct AppliedBounds {
    std::optional<QPoint> topLeft;
    QSize size;
};
[[nodiscard]] AppliedBounds BoundsToApply(const QRect& wanted, const QRect& area, PlacementRule rule);

}  // namespace brivel
