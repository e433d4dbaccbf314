#pragma once
// One recognizer per view: it records the pointer's path while the right button is held and, on
// release, reduces the path to 16 directions and lets the network name the shape.
#include "GestureDecision.h"
#include "GestureNet.h"
#include "GestureStroke.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace brivel {

enum class GestureState {
    NoNetwork = 0,      // no usable weights: nothing is ever recognised
    Ready = 3,          // waiting, or the last stroke was too short
    Recognised = 4,     // the last stroke was recognised
    NotRecognised = 5,  // the last stroke was ambiguous
};

class GestureRecognizer {
public:
    // With the built-in weights.
    GestureRecognizer();
    // With these weights; a table of the wrong size leaves the recognizer without a network.
    explicit GestureRecognizer(std::span<const float> weights);

    // A new stroke: the recorded points are dropped.
    void BeginStroke();
    void AddPoint(std::int64_t x, std::int64_t y);
    // Classifies the stroke recorded since BeginStroke: the gesture's index (0 .. 14), or -1 when the
    // stroke is too short, ambiguous, or there is no network.
    int Classify();

    [[nodiscard]] GestureState State() const { return state_; }
    [[nodiscard]] const GestureRanking& LastRanking() const { return ranking_; }
    [[nodiscard]] std::size_t PointCount() const { return raw_.size(); }

private:
    std::array<float, kGestureWeightCount> weights_{};
    std::vector<StrokePoint> raw_;
    GestureState state_ = GestureState::NoNetwork;
    GestureRanking ranking_;
};

// The network's answer for a stroke already reduced to its features.
[[nodiscard]] GestureRanking RankStroke(GestureWeights weights, const StrokeFeatures& features);

}  // namespace brivel
