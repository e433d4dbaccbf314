// The trainer of the gesture network: its samples follow the noise rule, a seed gives the same
// network every time, and the committed weight table is exactly what the trainer writes.
#include "GestureTraining.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brivel::training {
namespace {

// The difference between two angles in degrees, folded into 0 .. 180.
double AngleDistance(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

TEST(TrainingSamples, AnglesStayOrMoveWithinTheShrinkingSpreadAndWrap) {
    TrainingRandom random(7);
    const long iterations = 1000;
    for (long k : {0L, 500L, 999L}) {
        const double spread = 45.0 * std::exp(-2.0 * k / iterations);
        int kept = 0, total = 0;
        std::array<int, kGestureCount> classes{};
        for (int n = 0; n < 3000; ++n) {
            const TrainingSample sample = MakeSample(random, k, iterations);
            ASSERT_GE(sample.gesture, 0);
            ASSERT_LT(sample.gesture, static_cast<int>(kGestureCount));
            ++classes[static_cast<std::size_t>(sample.gesture)];
            const auto& prototype = GesturePrototypes()[static_cast<std::size_t>(sample.gesture)].angles;
            for (std::size_t i = 0; i < kStrokeSteps; ++i) {
                const float angle = sample.angles[i];
                ASSERT_GE(angle, 0.0f);
                ASSERT_LT(angle, 360.0f);
                ASSERT_LE(AngleDistance(angle, prototype[i]), spread + 1e-3);
                kept += angle == prototype[i];
                ++total;
                EXPECT_FLOAT_EQ(sample.input[i], static_cast<float>(std::cos(angle * M_PI / 180.0)));
                EXPECT_FLOAT_EQ(sample.input[kStrokeSteps + i],
                                static_cast<float>(std::sin(angle * M_PI / 180.0)));
            }
        }
        // 51 of 100 remainders (0 .. 50) keep the angle.
        EXPECT_NEAR(static_cast<double>(kept) / total, 0.51, 0.02) << "iteration " << k;
        for (int count : classes) EXPECT_GT(count, 100);  // every gesture is drawn
    }
}

TEST(GestureTraining, TheSameSeedTrainsTheSameNetwork) {
    TrainingOptions options;
    options.iterations = 3000;
    GestureTrainer first(options), second(options);
    first.Run();
    second.Run();
    EXPECT_EQ(first.Weights(), second.Weights());
    options.seed += 1;
    GestureTrainer other(options);
    other.Run();
    EXPECT_NE(first.Weights(), other.Weights());
}

// The full training run (about a second): the committed GestureWeights.cpp must be its output, so the
// table in the program is the one the committed trainer and seed produce.
TEST(GestureTraining, TheCommittedTableIsWhatTheTrainerWrites) {
#ifdef BRIVEL_SANITIZED_BUILD
    // Ten times slower there, and nothing the short run above does not already cover for memory errors.
    GTEST_SKIP() << "the full training run is checked in the normal build";
#endif
    const TrainingOptions options;
    GestureTrainer trainer(options);
    trainer.Run();
    EXPECT_TRUE(RecognisesAllPrototypes(GestureWeights(trainer.Weights().data(), kGestureWeightCount)));
    const std::string expected = WeightTableSource(trainer.Weights(), options, RegenerateCommand(options));
    const std::string committed = test::ReadFile(test::SourceFolder() + "/viewer/input/GestureWeights.cpp");
    EXPECT_TRUE(committed == expected)
        << "regenerate with: cmake --build build --target regenerate_gesture_weights";
}

}  // namespace
}  // namespace brivel::training
