#include "GestureTraining.h"

#include "GestureDecision.h"

#include <cmath>
#include <cstdio>

namespace brivel::training {

TrainingSample MakeSample(TrainingRandom& random, long k, long iterations) {
    TrainingSample sample;
    sample.gesture = static_cast<int>(random.Below(kGestureCount));
    const double spread = 45.0 * std::exp(-2.0 * static_cast<double>(k) / static_cast<double>(iterations));
    const auto& prototype = GesturePrototypes()[static_cast<std::size_t>(sample.gesture)];
    for (std::size_t i = 0; i < kStrokeSteps; ++i) {
        double angle = prototype.angles[i];
        if (random.Next() % 100 > 50) {
            angle += random.Between(-spread, spread);
            angle = std::fmod(angle + 360.0, 360.0);
        }
        sample.angles[i] = static_cast<float>(angle);
    }
    sample.input = FeaturesOfAngles(sample.angles);
    return sample;
}

GestureTrainer::GestureTrainer(const TrainingOptions& options)
    : options_(options),
      random_(options.seed),
      weights_(kGestureWeightCount),
      lastChange_(kGestureWeightCount, 0.0f) {
    for (float& weight : weights_)
        weight = static_cast<float>(random_.Between(-options.initialRange, options.initialRange));
}

void GestureTrainer::Learn(const TrainingSample& sample) {
    GestureHidden hidden{};
    const GestureOutputs outputs =
        RunGestureNet(GestureWeights(weights_.data(), kGestureWeightCount), sample.input, &hidden);

    // The error terms: output (y - t) y (1 - y); hidden y (1 - y) times the weighted output terms.
    std::array<float, kGestureOutputs> outputTerm{};
    for (std::size_t o = 0; o < kGestureOutputs; ++o) {
        const float target = static_cast<int>(o) == sample.gesture ? 1.0f : 0.0f;
        outputTerm[o] = (outputs[o] - target) * outputs[o] * (1.0f - outputs[o]);
    }
    float* outputWeights = weights_.data() + kGestureHiddenWeights;
    std::array<float, kGestureHidden> hiddenTerm{};
    for (std::size_t h = 0; h < kGestureHidden; ++h) {
        double sum = 0.0;
        for (std::size_t o = 0; o < kGestureOutputs; ++o)
            sum += static_cast<double>(outputWeights[o * (kGestureHidden + 1) + 1 + h]) * outputTerm[o];
        hiddenTerm[h] = static_cast<float>(sum) * hidden[h] * (1.0f - hidden[h]);
    }

    // Each weight moves against its gradient, plus a share of its previous move.
    auto update = [this](std::size_t index, float gradient) {
        const float change = -options_.learningRate * gradient + options_.momentum * lastChange_[index];
        weights_[index] += change;
        lastChange_[index] = change;
    };
    for (std::size_t o = 0; o < kGestureOutputs; ++o) {
        const std::size_t base = kGestureHiddenWeights + o * (kGestureHidden + 1);
        update(base, outputTerm[o] * kGestureBiasInput);
        for (std::size_t h = 0; h < kGestureHidden; ++h) update(base + 1 + h, outputTerm[o] * hidden[h]);
    }
    for (std::size_t h = 0; h < kGestureHidden; ++h) {
        const std::size_t base = h * (kGestureInputs + 1);
        update(base, hiddenTerm[h] * kGestureBiasInput);
        for (std::size_t i = 0; i < kGestureInputs; ++i)
            update(base + 1 + i, hiddenTerm[h] * sample.input[i] * kGestureInputScale);
    }
}

void GestureTrainer::Run() {
    for (long k = 0; k < options_.iterations; ++k) Learn(MakeSample(random_, k, options_.iterations));
}

bool RecognisesAllPrototypes(GestureWeights weights) {
    for (std::size_t g = 0; g < kGestureCount; ++g) {
        const GestureInput input = FeaturesOfAngles(GesturePrototypes()[g].angles);
        if (DecideGesture(RankGestureOutputs(RunGestureNet(weights, input))) != static_cast<int>(g))
            return false;
    }
    return true;
}

double NoisyAccuracy(GestureWeights weights, std::uint32_t seed, int count) {
    TrainingRandom random(seed);
    int right = 0;
    for (int i = 0; i < count; ++i) {
        const TrainingSample sample = MakeSample(random, 0, 1);
        if (DecideGesture(RankGestureOutputs(RunGestureNet(weights, sample.input))) == sample.gesture)
            ++right;
    }
    return count > 0 ? static_cast<double>(right) / count : 0.0;
}

std::string RegenerateCommand(const TrainingOptions& options) {
    std::string command =
        "build/tools/gesture_trainer/gesture_trainer --output viewer/input/GestureWeights.cpp";
    if (options == TrainingOptions{})
        return "cmake --build build --target regenerate_gesture_weights\n//   (which runs " + command + ")";
    return command + " --seed " + std::to_string(options.seed) + " --iterations " +
           std::to_string(options.iterations);
}

std::string WeightTableSource(const std::vector<float>& weights, const TrainingOptions& options,
                              const std::string& command) {
    std::string text;
    char line[160];
    text += "// The trained weights of the gesture network. Written by tools/gesture_trainer; do not edit.\n";
    text += "// Regenerate with:\n//   " + command + "\n";
    std::snprintf(line, sizeof line,
                  "// seed %u, %ld iterations, learning rate %g, momentum %g, start range %g\n", options.seed,
                  options.iterations, static_cast<double>(options.learningRate),
                  static_cast<double>(options.momentum), static_cast<double>(options.initialRange));
    text += line;
    text += "#include \"GestureWeights.h\"\n\nnamespace brivel {\nnamespace {\n\n";
    text += "// clang-format off\nconstexpr float kWeights[kGestureWeightCount] = {\n";
    for (std::size_t i = 0; i < weights.size(); ++i) {
        if (i % 6 == 0) text += "   ";
        // Nine significant digits give back the same float when read.
        std::snprintf(line, sizeof line, " %.9gf,", static_cast<double>(weights[i]));
        text += line;
        if (i % 6 == 5 || i + 1 == weights.size()) text += "\n";
    }
    text += "};\n// clang-format on\n\n}  // namespace\n\n";
    text +=
        "GestureWeights BuiltInGestureWeights() { return GestureWeights(kWeights); }\n\n}  // namespace "
        "brivel\n";
    return text;
}

}  // namespace brivel::training
