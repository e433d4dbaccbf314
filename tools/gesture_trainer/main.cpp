// Trains the gesture network and writes its weight table as C++ source:
//
//   gesture_trainer --output viewer/input/GestureWeights.cpp [--seed N] [--iterations N]
//
// Without --output the table goes to standard output. Fails (status 1) when the trained network does
// not recognise all 15 prototypes, so a bad table is never written.
#include "GestureTraining.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace brivel;
using namespace brivel::training;

namespace {

int Usage() {
    std::fprintf(stderr, "usage: gesture_trainer [--output FILE] [--seed N] [--iterations N]\n");
    return 2;
}

bool ParseNumber(const char* text, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value > 0;
}

}  // namespace

int main(int argc, char** argv) {
    TrainingOptions options;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (i + 1 >= argc) return Usage();
        long number = 0;
        if (argument == "--output") {
            output = argv[++i];
        } else if (argument == "--seed" && ParseNumber(argv[i + 1], number)) {
            options.seed = static_cast<std::uint32_t>(number);
            ++i;
        } else if (argument == "--iterations" && ParseNumber(argv[i + 1], number)) {
            options.iterations = number;
            ++i;
        } else {
            return Usage();
        }
    }

    GestureTrainer trainer(options);
    trainer.Run();
    const GestureWeights weights(trainer.Weights().data(), kGestureWeightCount);
    const bool complete = RecognisesAllPrototypes(weights);
    std::fprintf(stderr, "prototypes recognised: %s; noisy samples (up to 45 degrees) recognised: %.1f %%\n",
                 complete ? "all 15" : "NOT all", 100.0 * NoisyAccuracy(weights, options.seed + 1, 20000));
    if (!complete) return 1;

    const std::string source = WeightTableSource(trainer.Weights(), options, RegenerateCommand(options));
    if (output.empty()) {
        std::fwrite(source.data(), 1, source.size(), stdout);
        return 0;
    }
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    file << source;
    file.close();
    if (!file) {
        std::fprintf(stderr, "could not write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
