#pragma once
// Stored window bounds may come from a larger screen or another arrangement of screens; a window put
// there would open out of reach. These rules bring such bounds back onto the screen.
#include <QRect>

namespace brivel {

// `wanted` shrunk to fit `area` where it is larger, then moved by the least amount that puts it
// wholly inside `area`. An empty area leaves `wanted` as it is.
[[nodiscard]] QRect FitIntoArea(const QRect& wanted, const QRect& area);

}  // namespace brivel
