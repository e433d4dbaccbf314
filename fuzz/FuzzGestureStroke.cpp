// A pointer path of any shape and size through the gesture path: every 8 bytes are one point (two
// 32-bit coordinates, any values). The heap merge must agree with the plain scan, and the features
// and the network's ranking must stay finite.
#include "GestureRecognizer.h"
#include "GestureStroke.h"
#include "GestureWeights.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brivel;
    std::vector<StrokePoint> raw;
    for (std::size_t at = 0; at + 8 <= size; at += 8) {
        std::int32_t x = 0, y = 0;
        std::memcpy(&x, data + at, 4);
        std::memcpy(&y, data + at + 4, 4);
        raw.push_back({x, y});
    }
    // Small coordinates make many equal distances, where the two merges could part ways on ties.
    const bool small = size % 2 == 1;
    std::vector<StrokePoint> clamped;
    for (const StrokePoint& p : raw)
        clamped.push_back(small ? StrokePoint{p.x % 5, p.y % 5} : ClampStrokePoint(p.x, p.y));
    if (clamped.size() > kStrokePoints) {
        std::vector<StrokePoint> fast = clamped, plain = clamped;
        ReduceByMerging(fast, kStrokePoints);
        ReduceByMergingPlain(plain, kStrokePoints);
        if (fast != plain) std::abort();
    }
    const auto points = NormaliseStroke(clamped);
    if (clamped.size() < kMinimumStrokePoints) {
        if (points) std::abort();
        return 0;
    }
    if (!points) std::abort();
    const StrokeFeatures features = FeaturesOf(*points);
    for (float value : features)
        if (!std::isfinite(value)) std::abort();
    const GestureRanking ranking = RankStroke(BuiltInGestureWeights(), features);
    for (float share : ranking.share)
        if (!std::isfinite(share) || share < 0.0f || share > 1.0f) std::abort();
    return 0;
}
