#include "GestureStroke.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>

namespace brivel {
namespace {

std::int64_t SquaredDistance(const StrokePoint& a, const StrokePoint& b) {
    const std::int64_t dx = std::int64_t{b.x} - a.x;
    const std::int64_t dy = std::int64_t{b.y} - a.y;
    return dx * dx + dy * dy;
}

// Each coordinate (a + b) / 2 with the division truncating, as integer division does.
StrokePoint Midpoint(const StrokePoint& a, const StrokePoint& b) {
    return {static_cast<std::int32_t>((std::int64_t{a.x} + b.x) / 2),
            static_cast<std::int32_t>((std::int64_t{a.y} + b.y) / 2)};
}

// A step between two neighbours still in the stroke, as the heap holds it. Steps are named by the
// original index of their first point: merging keeps the order of the points that remain, so the
// smallest such index is also the first step in the stroke as it stands, and ties fall the same way
// as in the plain scan.
struct HeapStep {
    std::int64_t squaredLength;
    std::uint32_t first;
    std::uint32_t version;  // the first point's step version when pushed; older entries are stale
    bool operator>(const HeapStep& other) const {
        if (squaredLength != other.squaredLength) return squaredLength > other.squaredLength;
        return first > other.first;
    }
};

}  // namespace

StrokePoint ClampStrokePoint(std::int64_t x, std::int64_t y) {
    return {static_cast<std::int32_t>(
                std::clamp<std::int64_t>(x, -kStrokeCoordinateLimit, kStrokeCoordinateLimit)),
            static_cast<std::int32_t>(
                std::clamp<std::int64_t>(y, -kStrokeCoordinateLimit, kStrokeCoordinateLimit))};
}

void ReduceByMergingPlain(std::vector<StrokePoint>& points, std::size_t target) {
    target = std::max<std::size_t>(target, 1);
    while (points.size() > target) {
        std::size_t best = 0;
        std::int64_t bestLength = SquaredDistance(points[0], points[1]);
        for (std::size_t i = 1; i + 1 < points.size(); ++i) {
            const std::int64_t length = SquaredDistance(points[i], points[i + 1]);
            if (length < bestLength) {
                bestLength = length;
                best = i;
            }
        }
        points[best + 1] = Midpoint(points[best], points[best + 1]);
        points.erase(points.begin() + static_cast<std::ptrdiff_t>(best));
    }
}

void ReduceByMerging(std::vector<StrokePoint>& points, std::size_t target) {
    target = std::max<std::size_t>(target, 1);
    const std::size_t count = points.size();
    if (count <= target) return;
    constexpr std::uint32_t kNone = UINT32_MAX;
    // The stroke as a doubly linked list over the original indices.
    std::vector<std::uint32_t> previous(count), next(count), version(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        previous[i] = i == 0 ? kNone : static_cast<std::uint32_t>(i - 1);
        next[i] = i + 1 == count ? kNone : static_cast<std::uint32_t>(i + 1);
    }
    std::vector<HeapStep> initial;
    initial.reserve(count - 1);
    for (std::uint32_t i = 0; i + 1 < count; ++i)
        initial.push_back({SquaredDistance(points[i], points[i + 1]), i, 0});
    std::priority_queue<HeapStep, std::vector<HeapStep>, std::greater<>> heap(std::greater<>{},
                                                                              std::move(initial));

    std::uint32_t head = 0;
    std::size_t remaining = count;
    while (remaining > target) {
        const HeapStep step = heap.top();
        heap.pop();
        const std::uint32_t a = step.first;
        if (step.version != version[a] || next[a] == kNone) continue;  // stale: the step changed since
        const std::uint32_t b = next[a];
        const std::uint32_t before = previous[a];
        points[b] = Midpoint(points[a], points[b]);
        // `a` leaves the stroke; its own step goes with it.
        ++version[a];
        next[a] = kNone;
        previous[b] = before;
        if (before == kNone) {
            head = b;
        } else {
            next[before] = b;
            ++version[before];
            heap.push({SquaredDistance(points[before], points[b]), before, version[before]});
        }
        if (next[b] != kNone) {
            ++version[b];
            heap.push({SquaredDistance(points[b], points[next[b]]), b, version[b]});
        }
        --remaining;
    }
    std::vector<StrokePoint> reduced;
    reduced.reserve(remaining);
    for (std::uint32_t i = head; i != kNone; i = next[i]) reduced.push_back(points[i]);
    points = std::move(reduced);
}

void ExtendBySplitting(std::vector<StrokePoint>& points, std::size_t target) {
    if (points.empty()) return;
    while (points.size() < target) {
        if (points.size() == 1) {
            points.push_back(points.front());
            continue;
        }
        std::size_t longest = 0;
        std::int64_t longestLength = SquaredDistance(points[0], points[1]);
        for (std::size_t i = 1; i + 1 < points.size(); ++i) {
            const std::int64_t length = SquaredDistance(points[i], points[i + 1]);
            if (length > longestLength) {
                longestLength = length;
                longest = i;
            }
        }
        points.insert(points.begin() + static_cast<std::ptrdiff_t>(longest + 1),
                      Midpoint(points[longest], points[longest + 1]));
    }
}

std::optional<std::array<StrokePoint, kStrokePoints>> NormaliseStroke(std::span<const StrokePoint> raw) {
    if (raw.size() < kMinimumStrokePoints) return std::nullopt;
    std::vector<StrokePoint> work;
    work.reserve(raw.size());
    for (const StrokePoint& point : raw) work.push_back(ClampStrokePoint(point.x, point.y));
    if (work.size() > kStrokePoints)
        ReduceByMerging(work, kStrokePoints);
    else
        ExtendBySplitting(work, kStrokePoints);
    std::array<StrokePoint, kStrokePoints> points;
    std::copy(work.begin(), work.end(), points.begin());
    return points;
}

StrokeFeatures FeaturesOf(const std::array<StrokePoint, kStrokePoints>& points) {
    StrokeFeatures features{};
    for (std::size_t i = 0; i < kStrokeSteps; ++i) {
        const std::int64_t dx = std::int64_t{points[i + 1].x} - points[i].x;
        const std::int64_t dy = std::int64_t{points[i + 1].y} - points[i].y;
        float vertical = 1.0f;
        float horizontal = 0.0f;
        if (dx != 0 || dy != 0) {
            const float length = std::sqrt(static_cast<float>(dx * dx + dy * dy));
            vertical = static_cast<float>(dy) / length;
            // Rounding can leave |vertical| a hair above 1; the square root must not see a negative.
            horizontal = std::sqrt(std::max(0.0f, 1.0f - vertical * vertical));
            if (dx < 0) horizontal = -horizontal;
        }
        features[i] = vertical;
        features[kStrokeSteps + i] = horizontal;
    }
    return features;
}

}  // namespace brivel
