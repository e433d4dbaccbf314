/*
 * Collects a stroke's points and, when asked, passes them through normalising, feature extraction,
 * the network and the decision. The state and the last ranking are kept for callers to read
 * afterwards.
 */
#include "GestureRecognizer.h"

#include "GestureWeights.h"

#include <algorithm>

namespace brivel {

GestureRanking RankStroke(GestureWeights weights, const StrokeFeatures& features) {
    static_assert(std::tuple_size_v<StrokeFeatures> == kGestureInputs);
    return RankGestureOutputs(RunGestureNet(weights, features));
}

GestureRecognizer::GestureRecognizer() : GestureRecognizer(BuiltInGestureWeights()) {}

GestureRecognizer::GestureRecognizer(std::span<const float> weights) {
    // Returning here leaves the state at NoNetwork, which no later call changes.
    if (weights.size() != kGestureWeightCount) return;
    std::copy(weights.begin(), weights.end(), weights_.begin());
    state_ = GestureState::Ready;
}

void GestureRecognizer::BeginStroke() {
    raw_.clear();
    if (state_ != GestureState::NoNetwork) state_ = GestureState::Ready;
}

void GestureRecognizer::AddPoint(std::int64_t x, std::int64_t y) {
    raw_.push_back(ClampStrokePoint(x, y));
}

int GestureRecognizer::Classify() {
    // Cleared before the early returns, so that a stroke that is too short does not leave the
    // previous stroke's ranking behind.
    ranking_ = GestureRanking{};
    // Without a network every stroke stays unrecognised; a short stroke must not make it look ready.
    if (state_ == GestureState::NoNetwork) return -1;
    const auto points = NormaliseStroke(raw_);
    if (!points) {
        state_ = GestureState::Ready;
        return -1;
    }
    // The recorded points are left as they are, so they pile up across strokes unless BeginStroke
    // is called.
    ranking_ = RankStroke(GestureWeights(weights_), FeaturesOf(*points));
    const int gesture = DecideGesture(ranking_);
    state_ = gesture >= 0 ? GestureState::Recognised : GestureState::NotRecognised;
    return gesture;
}

}  // namespace brivel
