#pragma once
// A mouse stroke reduced to the shape the gesture network reads: exactly 17 points, so 16 steps, each
// turned into a unit direction (its vertical and its horizontal part).
//
// Long strokes shrink by merging the two closest neighbours again and again; short ones grow by
// splitting the longest step. Merging is done with a heap, so a stroke of tens of thousands of points
// reduces in O(n log n); ReduceByMergingPlain is the quadratic reference it must agree with exactly.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace brivel {

// A pointer position in view coordinates (y grows downwards).
struct StrokePoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    constexpr bool operator==(const StrokePoint&) const = default;
};

inline constexpr std::size_t kStrokeSteps = 16;
inline constexpr std::size_t kStrokePoints = kStrokeSteps + 1;
// Strokes with fewer recorded points than this are clicks, not gestures.
inline constexpr std::size_t kMinimumStrokePoints = kStrokePoints / 2;

// Coordinates are kept within this bound when recorded, so that squared distances and coordinate sums
// never overflow 64 bits. Real pointer positions are far inside it.
inline constexpr std::int32_t kStrokeCoordinateLimit = (1 << 30) - 1;
[[nodiscard]] StrokePoint ClampStrokePoint(std::int64_t x, std::int64_t y);

// The 16 step directions: vertical parts first, then horizontal parts (the network's input order).
using StrokeFeatures = std::array<float, 2 * kStrokeSteps>;

// Reduces `points` (each within the coordinate limit) in place to `target` points: the neighbours with the
// smallest distance (the first such pair on ties) become one point at their integer midpoint, which takes the
// place of the second.
void ReduceByMerging(std::vector<StrokePoint>& points, std::size_t target);
// The same, by scanning every pair for every merge. Kept as the reference for tests and benchmarks.
void ReduceByMergingPlain(std::vector<StrokePoint>& points, std::size_t target);

// Grows `points` in place to `target` points by inserting the integer midpoint of the longest step
// (the first on ties). Needs at least one point.
void ExtendBySplitting(std::vector<StrokePoint>& points, std::size_t target);

// The stroke as exactly 17 points (coordinates clamped to the limit first), or nothing when it has
// fewer than 8.
[[nodiscard]] std::optional<std::array<StrokePoint, kStrokePoints>> NormaliseStroke(
    std::span<const StrokePoint> raw);

// The unit direction of each step. A step of length 0 counts as straight down.
[[nodiscard]] StrokeFeatures FeaturesOf(const std::array<StrokePoint, kStrokePoints>& points);

}  // namespace brivel
