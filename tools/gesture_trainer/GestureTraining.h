#pragma once
// Training of the gesture network: noisy copies of the 15 prototypes, back-propagation with momentum
// on the squared error, and the weight table written as C++ source for the viewer.
//
// Every random number comes from std::mt19937, whose output the C++ standard fixes, mapped to ranges
// by our own arithmetic (the standard distributions differ between libraries), so a seed gives the
// same table everywhere.
#include "GestureNet.h"
#include "GesturePrototypes.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace brivel::training {

class TrainingRandom {
public:
    explicit TrainingRandom(std::uint32_t seed) : engine_(seed) {}
    std::uint32_t Next() { return static_cast<std::uint32_t>(engine_()); }
    // Uniform in [0, 1), from the 32 bits of one draw.
    double Unit() { return Next() * (1.0 / 4294967296.0); }
    // Uniform in [low, high).
    double Between(double low, double high) { return low + (high - low) * Unit(); }
    // Uniform in 0 .. count - 1 (count > 0), by scaling rather than by remainder.
    std::uint32_t Below(std::uint32_t count) {
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(Next()) * count) >> 32);
    }

private:
    std::mt19937 engine_;
};

struct TrainingSample {
    int gesture = 0;
    std::array<float, kStrokeSteps> angles{};
    GestureInput input{};
};

// One sample at iteration `k` of `iterations`: a random gesture, each of its angles kept as it is
// when a draw modulo 100 is 50 or less, otherwise moved by up to +-45 * e^(-2k/K) degrees and
// wrapped into 0 .. 360.
[[nodiscard]] TrainingSample MakeSample(TrainingRandom& random, long k, long iterations);

struct TrainingOptions {
    bool operator==(const TrainingOptions&) const = default;
    std::uint32_t seed = 15;
    long iterations = 400000;
    float learningRate = 0.2f;
    float momentum = 0.8f;
    float initialRange = 0.5f;  // starting weights uniform in +-this
};

class GestureTrainer {
public:
    explicit GestureTrainer(const TrainingOptions& options);
    // One step of back-propagation towards 1 for the sample's gesture and 0 for every other output.
    void Learn(const TrainingSample& sample);
    // The whole run of options.iterations samples.
    void Run();
    [[nodiscard]] const std::vector<float>& Weights() const { return weights_; }

private:
    TrainingOptions options_;
    TrainingRandom random_;
    std::vector<float> weights_;
    std::vector<float> lastChange_;  // the previous step of each weight, for the momentum
};

// Whether the network recognises each of the 15 prototypes as itself under the viewer's decision rule.
[[nodiscard]] bool RecognisesAllPrototypes(GestureWeights weights);

// The share of `count` fresh samples with the largest noise (iteration 0) recognised as their gesture.
[[nodiscard]] double NoisyAccuracy(GestureWeights weights, std::uint32_t seed, int count);

// How to regenerate the table trained with these options, for the head of the generated file.
[[nodiscard]] std::string RegenerateCommand(const TrainingOptions& options);

// The C++ source of GestureWeights.cpp for these weights. `command` is how to regenerate it.
[[nodiscard]] std::string WeightTableSource(const std::vector<float>& weights, const TrainingOptions& options,
                                            const std::string& command);

}  // namespace brivel::training
