/*
 * Runs the network forward through one routine used for both layers: the hidden layer's outputs
 * become the output layer's inputs. No state is kept between calls.
 */
#include "GestureNet.h"

#include <cassert>
#include <cmath>

namespace brivel {

float Logistic(float sum) {
    return 1.0f / (1.0f + std::exp(-sum));
}

void RunGestureLayer(std::span<const float> weights, std::span<const float> inputs,
                     std::span<float> outputs) {
    // One extra slot per neuron holds its bias weight: with 32 inputs the stride is 33, so neuron
    // 2 starts at weight 66.
    const std::size_t stride = inputs.size() + 1;
    assert(weights.size() == outputs.size() * stride);
    for (std::size_t neuron = 0; neuron < outputs.size(); ++neuron) {
        const float* w = weights.data() + neuron * stride;
        double sum = static_cast<double>(w[0]) * kGestureBiasInput;
        for (std::size_t i = 0; i < inputs.size(); ++i)
            sum += static_cast<double>(w[i + 1]) * inputs[i] * kGestureInputScale;
        outputs[neuron] = Logistic(static_cast<float>(sum));
    }
}

GestureOutputs RunGestureNet(GestureWeights weights, const GestureInput& input, GestureHidden* hidden) {
    GestureHidden middle{};
    GestureOutputs outputs{};
    RunGestureLayer(weights.first<kGestureHiddenWeights>(), input, middle);
    // The 495 weights left after the hidden layer's 1056 are 15 rows of 33.
    RunGestureLayer(weights.subspan<kGestureHiddenWeights>(), middle, outputs);
    if (hidden) *hidden = middle;
    return outputs;
}

}  // namespace brivel
