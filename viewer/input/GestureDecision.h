#pragma once
// How the network's outputs become a decision: the three strongest outputs with their shares of the
// sum of all outputs, and the rule that accepts the best only when it stands out clearly.
#include "GestureNet.h"

#include <array>

namespace brivel {

struct GestureRanking {
    std::array<int, 3> index{-1, -1, -1};  // best first
    std::array<float, 3> share{};          // each output's share of the sum of all 15
};

// The best share must exceed this, and exceed the second best by more than this.
inline constexpr float kGestureMinimumShare = 0.25f;
inline constexpr float kGestureMinimumLead = 0.25f;

// Takes the largest output three times (the first on ties), each time setting it aside.
[[nodiscard]] GestureRanking RankGestureOutputs(const GestureOutputs& outputs);

// The recognised gesture's index, or -1 when the ranking is ambiguous.
[[nodiscard]] int DecideGesture(const GestureRanking& ranking);

}  // namespace brivel
