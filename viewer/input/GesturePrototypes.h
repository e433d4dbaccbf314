#pragma once
// The 15 gesture shapes the network tells apart, each as the directions of its 16 steps in degrees.
// An angle t is a step whose horizontal part is sin t and whose vertical part is cos t in view
// coordinates (y grows downwards): 0 is down, 90 right, 180 up, 270 left.
#include "GestureStroke.h"

#include <array>
#include <cstddef>
#include <span>

namespace brivel {

inline constexpr std::size_t kGestureCount = 15;

struct GesturePrototype {
    const char* shape;  // for people: "up, then down"
    std::array<float, kStrokeSteps> angles;
};

[[nodiscard]] std::span<const GesturePrototype, kGestureCount> GesturePrototypes();

// The network input of 16 step angles in degrees: their cosines (vertical parts), then their sines
// (horizontal parts).
[[nodiscard]] StrokeFeatures FeaturesOfAngles(const std::array<float, kStrokeSteps>& degrees);

}  // namespace brivel
