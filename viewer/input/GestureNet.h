#pragma once
// The gesture network: 32 inputs (the 16 vertical parts, then the 16 horizontal parts of a stroke),
// 32 hidden neurons, 15 outputs (one per gesture shape), the logistic function on both layers.
//
// Weight layout: for each layer after the inputs, for each of its neurons in order, first the bias
// weight, then one weight per neuron of the layer before, in order. The hidden layer takes
// 33 x 32 = 1056 values, the output layer 33 x 15 = 495.
#include <array>
#include <cstddef>
#include <span>

namespace brivel {

inline constexpr std::size_t kGestureInputs = 32;
inline constexpr std::size_t kGestureHidden = 32;
inline constexpr std::size_t kGestureOutputs = 15;
inline constexpr std::size_t kGestureHiddenWeights = (kGestureInputs + 1) * kGestureHidden;
inline constexpr std::size_t kGestureWeightCount =
    kGestureHiddenWeights + (kGestureHidden + 1) * kGestureOutputs;
static_assert(kGestureWeightCount == 1551);

// What the bias weight is multiplied by, and the factor on every input value.
inline constexpr float kGestureBiasInput = 0.5f;
inline constexpr float kGestureInputScale = 1.0f;

using GestureInput = std::array<float, kGestureInputs>;
using GestureHidden = std::array<float, kGestureHidden>;
using GestureOutputs = std::array<float, kGestureOutputs>;
using GestureWeights = std::span<const float, kGestureWeightCount>;

[[nodiscard]] float Logistic(float sum);

// One layer: for each output neuron, the bias weight times the bias input plus the sum of weight times
// input (accumulated in double), through the logistic function. `weights` holds
// outputs.size() x (inputs.size() + 1) values in the layout above.
void RunGestureLayer(std::span<const float> weights, std::span<const float> inputs, std::span<float> outputs);

// The whole network. `hidden`, when given, receives the hidden layer's outputs (for training).
[[nodiscard]] GestureOutputs RunGestureNet(GestureWeights weights, const GestureInput& input,
                                           GestureHidden* hidden = nullptr);

}  // namespace brivel
