/*
 * Holds the table of ideal strokes and turns step angles into network input. The table is built at
 * compile time from runs of equal angles, and its angles can be passed to the conversion to get
 * the features of a perfect stroke.
 */
#include "GesturePrototypes.h"

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>

namespace brivel {
namespace {

// Runs of equal angles, e.g. {{180, 8}, {0, 8}}: eight steps up, then eight down.
constexpr std::array<float, kStrokeSteps> Runs(std::initializer_list<std::pair<float, int>> runs) {
    // Steps that no run covers stay 0, which means down, so the counts of a row should add up to
    // 16, as in 5 + 6 + 5 for the Z. Steps beyond 16 are dropped.
    std::array<float, kStrokeSteps> angles{};
    std::size_t at = 0;
    for (const auto& [angle, count] : runs)
        for (int i = 0; i < count && at < angles.size(); ++i) angles[at++] = angle;
    return angles;
}

constexpr GesturePrototype kPrototypes[kGestureCount] = {
    {"up", Runs({{180, 16}})},
    {"down", Runs({{0, 16}})},
    {"up, then down", Runs({{180, 8}, {0, 8}})},
    {"down, then up", Runs({{0, 8}, {180, 8}})},
    {"right", Runs({{90, 16}})},
    {"left", Runs({{270, 16}})},
    {"right, then left", Runs({{90, 8}, {270, 8}})},
    {"left, then right", Runs({{270, 8}, {90, 8}})},
    {"down, then right", Runs({{0, 8}, {90, 8}})},
    {"up, then left", Runs({{180, 8}, {270, 8}})},
    {"down, then left", Runs({{0, 8}, {270, 8}})},
    {"up, then right", Runs({{180, 8}, {90, 8}})},
    {"Z: right, down-left, right", Runs({{90, 5}, {310, 6}, {90, 5}})},
    {"down-left diagonal", Runs({{310, 16}})},
    {"up-right diagonal", Runs({{140, 16}})},
};

}  // namespace

std::span<const GesturePrototype, kGestureCount> GesturePrototypes() {
    return kPrototypes;
}

StrokeFeatures FeaturesOfAngles(const std::array<float, kStrokeSteps>& degrees) {
    StrokeFeatures features{};
    for (std::size_t i = 0; i < kStrokeSteps; ++i) {
        const double radians = degrees[i] * std::numbers::pi / 180.0;
        // This must keep the layout of FeaturesOf, with vertical parts in 0 to 15 and horizontal
        // parts in 16 to 31. An angle of 310 gives about 0.64 and -0.77: down and to the left.
        features[i] = static_cast<float>(std::cos(radians));
        features[kStrokeSteps + i] = static_cast<float>(std::sin(radians));
    }
    return features;
}

}  // namespace brivel
