// The gesture path from points to a decision: normalising a stroke to 17 points, its 16 directions,
// the network's weight layout, the decision rule, the recognizer's states, and the committed weight
// table recognising the 15 shapes drawn as pointer paths.
#include "GestureDecision.h"
#include "GestureNet.h"
#include "GesturePrototypes.h"
#include "GestureRecognizer.h"
#include "GestureStroke.h"
#include "GestureWeights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace brivel {
namespace {

std::vector<StrokePoint> Line(int count, int step) {
    std::vector<StrokePoint> points;
    for (int i = 0; i < count; ++i) points.push_back({i * step, 0});
    return points;
}

// ---- Normalisation ----

TEST(StrokeNormalisation, TooFewPointsIsNoStroke) {
    EXPECT_FALSE(NormaliseStroke(Line(7, 10)).has_value());
    EXPECT_FALSE(NormaliseStroke({}).has_value());
    EXPECT_TRUE(NormaliseStroke(Line(8, 10)).has_value());
}

TEST(StrokeNormalisation, SeventeenPointsAreUsedUnchanged) {
    std::vector<StrokePoint> raw;
    for (int i = 0; i < 17; ++i) raw.push_back({i * i, 100 - 3 * i});
    const auto points = NormaliseStroke(raw);
    ASSERT_TRUE(points);
    EXPECT_TRUE(std::equal(points->begin(), points->end(), raw.begin()));
}

TEST(StrokeNormalisation, ShortStrokeSplitsTheFirstLongestStepAtIntegerMidpoints) {
    // Seven steps of 10: each split halves the first longest step; the last two splits meet steps of
    // 5 and round the odd sums down.
    const auto points = NormaliseStroke(Line(8, 10));
    ASSERT_TRUE(points);
    std::vector<int> xs;
    for (const StrokePoint& p : *points) xs.push_back(p.x);
    const std::vector<int> expected = {0, 2, 5, 7, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70};
    EXPECT_EQ(xs, expected);
}

TEST(StrokeNormalisation, MergingTakesTheClosestPairAndTheFirstOnTies) {
    // Steps 4, 1, 4, 1: the first step of 1 merges first, its midpoint replacing the second point.
    std::vector<StrokePoint> points = {{0, 0}, {4, 0}, {5, 0}, {9, 0}, {10, 0}};
    ReduceByMerging(points, 4);
    const std::vector<StrokePoint> once = {{0, 0}, {4, 0}, {9, 0}, {10, 0}};
    EXPECT_EQ(points, once);
    // Truncating division: (-3 + 0) / 2 is -1, not -2.
    std::vector<StrokePoint> negative = {{-3, -7}, {0, 0}, {100, 100}};
    ReduceByMerging(negative, 2);
    const std::vector<StrokePoint> merged = {{-1, -3}, {100, 100}};
    EXPECT_EQ(negative, merged);
}

// Strokes the heap merge must reduce exactly as the plain scan does: random walks, many equal
// distances (a lattice with repeated points), a long straight run, and extreme coordinates.
struct MergeCase {
    const char* name;
    int count;
    int spread;  // the largest move of one step in each direction
    bool extreme;
};

void PrintTo(const MergeCase& c, std::ostream* out) {
    *out << c.name;
}

class MergeAgreement : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeAgreement, HeapMergeEqualsPlainMerge) {
    const MergeCase& c = GetParam();
    std::mt19937 random(static_cast<std::uint32_t>(c.count * 31 + c.spread));
    std::vector<StrokePoint> points;
    std::int64_t x = 0, y = 0;
    for (int i = 0; i < c.count; ++i) {
        if (c.extreme) {
            x = (random() & 1) ? kStrokeCoordinateLimit : -kStrokeCoordinateLimit;
            y = static_cast<std::int64_t>(random() % 3) - 1;
        } else if (c.spread > 0) {
            x += static_cast<int>(random() % static_cast<unsigned>(2 * c.spread + 1)) - c.spread;
            y += static_cast<int>(random() % static_cast<unsigned>(2 * c.spread + 1)) - c.spread;
        } else {
            x += 3;
        }
        points.push_back(ClampStrokePoint(x, y));
    }
    for (std::size_t target : {std::size_t{17}, std::size_t{1}}) {
        std::vector<StrokePoint> fast = points, plain = points;
        ReduceByMerging(fast, target);
        ReduceByMergingPlain(plain, target);
        ASSERT_EQ(fast.size(), target);
        EXPECT_EQ(fast, plain) << c.name << " to " << target;
    }
}

INSTANTIATE_TEST_SUITE_P(Strokes, MergeAgreement,
                         ::testing::Values(MergeCase{"just_over", 18, 5, false},
                                           MergeCase{"walk", 300, 7, false},
                                           MergeCase{"lattice_ties", 800, 1, false},
                                           MergeCase{"straight_equal_steps", 500, 0, false},
                                           MergeCase{"long_walk", 4000, 20, false},
                                           MergeCase{"extreme_coordinates", 200, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Directions ----

struct StepCase {
    const char* name;
    StrokePoint to;
    float vertical;
    float horizontal;
};

void PrintTo(const StepCase& c, std::ostream* out) {
    *out << c.name;
}

class StepDirection : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepDirection, VerticalAndHorizontalParts) {
    const StepCase& c = GetParam();
    std::array<StrokePoint, kStrokePoints> points{};
    points[1] = c.to;
    const StrokeFeatures features = FeaturesOf(points);
    EXPECT_FLOAT_EQ(features[0], c.vertical);
    EXPECT_FLOAT_EQ(features[kStrokeSteps], c.horizontal);
    // Steps 2 .. 16 go from c.to back to the origin and stay there: a repeated point counts as down.
    EXPECT_FLOAT_EQ(features[2], 1.0f);
    EXPECT_FLOAT_EQ(features[kStrokeSteps + 2], 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Steps, StepDirection,
                         ::testing::Values(StepCase{"right", {5, 0}, 0, 1}, StepCase{"left", {-5, 0}, 0, -1},
                                           StepCase{"down", {0, 7}, 1, 0}, StepCase{"up", {0, -7}, -1, 0},
                                           StepCase{"same_pixel", {0, 0}, 1, 0},
                                           StepCase{"down_right", {3, 4}, 0.8f, 0.6f},
                                           StepCase{"up_left", {-3, -4}, -0.8f, -0.6f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StepDirection, RoundingAboveOneGivesNoNaN) {
    // In single precision this step's vertical part comes out a hair above 1.
    std::array<StrokePoint, kStrokePoints> points{};
    points[1] = {-1, 16778367};
    const StrokeFeatures features = FeaturesOf(points);
    ASSERT_GT(features[0], 1.0f);
    EXPECT_TRUE(std::isfinite(features[kStrokeSteps]));
    EXPECT_EQ(features[kStrokeSteps], 0.0f);
}

// ---- Network and decision ----

TEST(GestureNetwork, WeightsAreBiasFirstThenOnePerInputNeuronByNeuron) {
    std::vector<float> weights(kGestureWeightCount, 0.0f);
    weights[0 * 33 + 0] = 2.0f;                              // hidden 0: bias
    weights[1 * 33 + 1 + 2] = 3.0f;                          // hidden 1: from input 2
    weights[kGestureHiddenWeights + 4 * 33 + 0] = -1.0f;     // output 4: bias
    weights[kGestureHiddenWeights + 4 * 33 + 1 + 1] = 2.0f;  // output 4: from hidden 1
    GestureInput input{};
    input[2] = 0.5f;
    GestureHidden hidden{};
    const GestureOutputs outputs =
        RunGestureNet(GestureWeights(weights.data(), kGestureWeightCount), input, &hidden);
    EXPECT_FLOAT_EQ(hidden[0], 1.0f / (1.0f + std::exp(-1.0f)));  // 2 x bias input 0.5
    EXPECT_FLOAT_EQ(hidden[1], 1.0f / (1.0f + std::exp(-1.5f)));  // 3 x 0.5
    EXPECT_FLOAT_EQ(hidden[2], 0.5f);
    const float sum4 = -0.5f + 2.0f * hidden[1];
    EXPECT_FLOAT_EQ(outputs[4], 1.0f / (1.0f + std::exp(-sum4)));
    for (std::size_t o = 0; o < kGestureOutputs; ++o)
        if (o != 4) EXPECT_FLOAT_EQ(outputs[o], 0.5f) << o;
}

struct DecisionCase {
    const char* name;
    std::vector<std::pair<int, float>> outputs;  // index, value; the rest are 0
    int decided;
    int second;
};

void PrintTo(const DecisionCase& c, std::ostream* out) {
    *out << c.name;
}

class GestureDecisionRule : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(GestureDecisionRule, BestMustHaveMoreThanAQuarterAndLeadByMoreThanAQuarter) {
    const DecisionCase& c = GetParam();
    GestureOutputs outputs{};
    for (const auto& [index, value] : c.outputs) outputs[static_cast<std::size_t>(index)] = value;
    const GestureRanking ranking = RankGestureOutputs(outputs);
    EXPECT_EQ(DecideGesture(ranking), c.decided);
    EXPECT_EQ(ranking.index[1], c.second);
}

INSTANTIATE_TEST_SUITE_P(Outputs, GestureDecisionRule,
                         ::testing::Values(DecisionCase{"clear", {{6, 0.9f}, {2, 0.1f}}, 6, 2},
                                           // 0.6 / 1.0 leads 0.4 by only 0.2.
                                           DecisionCase{"lead_too_small", {{6, 0.6f}, {2, 0.4f}}, -1, 2},
                                           // 0.3 of 1.2: share 0.25 exactly is not enough.
                                           DecisionCase{"share_at_quarter",
                                                        {{1, 0.3f},
                                                         {0, 0.1f},
                                                         {2, 0.1f},
                                                         {3, 0.1f},
                                                         {4, 0.1f},
                                                         {5, 0.1f},
                                                         {7, 0.1f},
                                                         {8, 0.1f},
                                                         {9, 0.1f},
                                                         {10, 0.1f}},
                                                        -1,
                                                        0},
                                           DecisionCase{"tie_takes_first", {{3, 0.5f}, {9, 0.5f}}, -1, 9},
                                           DecisionCase{"all_zero", {}, -1, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The recognizer ----

void AddPath(GestureRecognizer& recognizer, const std::vector<StrokePoint>& path) {
    for (const StrokePoint& p : path) recognizer.AddPoint(p.x, p.y);
}

// A stroke drawn along the 16 angles of a shape, `perStep` pointer samples per step of `stepLength`
// pixels, starting at (400, 300).
std::vector<StrokePoint> PathOfAngles(const std::array<float, kStrokeSteps>& angles, double stepLength,
                                      int perStep) {
    std::vector<StrokePoint> path;
    double x = 400, y = 300;
    path.push_back({400, 300});
    for (float angle : angles) {
        const double radians = angle * std::numbers::pi / 180.0;
        for (int i = 0; i < perStep; ++i) {
            x += std::sin(radians) * stepLength / perStep;
            y += std::cos(radians) * stepLength / perStep;
            path.push_back({static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))});
        }
    }
    return path;
}

TEST(GestureRecognizerStates, ShortRecognisedAndAmbiguousStrokes) {
    GestureRecognizer recognizer;
    EXPECT_EQ(recognizer.State(), GestureState::Ready);
    recognizer.BeginStroke();
    AddPath(recognizer, Line(7, 10));  // a click that moved a little
    EXPECT_EQ(recognizer.Classify(), -1);
    EXPECT_EQ(recognizer.State(), GestureState::Ready);

    recognizer.BeginStroke();
    EXPECT_EQ(recognizer.PointCount(), 0u);
    AddPath(recognizer, PathOfAngles(GesturePrototypes()[4].angles, 20, 4));
    EXPECT_EQ(recognizer.Classify(), 4);
    EXPECT_EQ(recognizer.State(), GestureState::Recognised);

    // All weights 0: every output is 0.5, each with a fifteenth of the sum.
    GestureRecognizer undecided(std::vector<float>(kGestureWeightCount, 0.0f));
    undecided.BeginStroke();
    AddPath(undecided, PathOfAngles(GesturePrototypes()[4].angles, 20, 4));
    EXPECT_EQ(undecided.Classify(), -1);
    EXPECT_EQ(undecided.State(), GestureState::NotRecognised);
    EXPECT_NEAR(undecided.LastRanking().share[0], 1.0f / 15, 1e-6);
}

TEST(GestureRecognizerStates, WithoutANetworkNothingIsEverRecognised) {
    GestureRecognizer recognizer(std::vector<float>(10, 1.0f));
    EXPECT_EQ(recognizer.State(), GestureState::NoNetwork);
    recognizer.BeginStroke();
    AddPath(recognizer, Line(3, 10));  // a short stroke must not make it look ready
    EXPECT_EQ(recognizer.Classify(), -1);
    recognizer.BeginStroke();
    AddPath(recognizer, PathOfAngles(GesturePrototypes()[4].angles, 20, 4));
    EXPECT_EQ(recognizer.Classify(), -1);
    EXPECT_EQ(recognizer.State(), GestureState::NoNetwork);
}

TEST(BuiltInWeights, RecogniseEachPrototypeFromItsAngles) {
    for (std::size_t g = 0; g < kGestureCount; ++g) {
        const GestureRanking ranking =
            RankStroke(BuiltInGestureWeights(), FeaturesOfAngles(GesturePrototypes()[g].angles));
        EXPECT_EQ(DecideGesture(ranking), static_cast<int>(g)) << GesturePrototypes()[g].shape;
    }
}

// Each shape drawn as a pointer path: few samples per step (a fast hand), many (a slow one), short
// and long strokes. Paths with more than 17 points are reduced by merging, short ones split.
struct DrawnCase {
    double stepLength;
    int perStep;
};

void PrintTo(const DrawnCase& c, std::ostream* out) {
    *out << c.stepLength << " px steps, " << c.perStep << " samples each";
}

class DrawnPrototype : public ::testing::TestWithParam<DrawnCase> {};

TEST_P(DrawnPrototype, EachShapeIsRecognisedAsItself) {
    const DrawnCase& c = GetParam();
    GestureRecognizer recognizer;
    for (std::size_t g = 0; g < kGestureCount; ++g) {
        recognizer.BeginStroke();
        AddPath(recognizer, PathOfAngles(GesturePrototypes()[g].angles, c.stepLength, c.perStep));
        EXPECT_EQ(recognizer.Classify(), static_cast<int>(g))
            << GesturePrototypes()[g].shape << ": best " << recognizer.LastRanking().index[0] << " share "
            << recognizer.LastRanking().share[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Speeds, DrawnPrototype,
                         ::testing::Values(DrawnCase{12, 1}, DrawnCase{20, 4}, DrawnCase{30, 10},
                                           DrawnCase{8, 3}, DrawnCase{60, 40}));

// Hand-drawn strokes: each shape drawn at a random size, turned by a random angle, with uneven speed
// along the way and some tremor at every sample. Reports the share recognised at each noise level.
struct HandCase {
    const char* name;
    double turnDegrees;  // the whole stroke turned by up to +- half of this
    double tremor;       // each sample moved by up to +- half of this, in pixels
    double minimumRight;
    double maximumWrong;
};

void PrintTo(const HandCase& c, std::ostream* out) {
    *out << c.name;
}

class NoisyStrokes : public ::testing::TestWithParam<HandCase> {};

TEST_P(NoisyStrokes, MostAreRecognisedAndFewAsAWrongShape) {
    const HandCase& c = GetParam();
    std::mt19937 random(2024);
    auto unit = [&random] { return static_cast<double>(random()) / 4294967296.0; };
    GestureRecognizer recognizer;
    int right = 0, wrong = 0, undecided = 0;
    const int perShape = 200;
    for (std::size_t g = 0; g < kGestureCount; ++g) {
        for (int n = 0; n < perShape; ++n) {
            const double step = 6 + unit() * 24;  // a stroke of 100 .. 480 pixels
            const double turn = (unit() - 0.5) * c.turnDegrees;
            double x = 500, y = 400;
            recognizer.BeginStroke();
            recognizer.AddPoint(500, 400);
            for (float angle : GesturePrototypes()[g].angles) {
                const double radians = (angle + turn) * std::numbers::pi / 180.0;
                const int samples = 1 + static_cast<int>(unit() * 6);
                for (int i = 0; i < samples; ++i) {
                    x += std::sin(radians) * step / samples;
                    y += std::cos(radians) * step / samples;
                    recognizer.AddPoint(std::lround(x + (unit() - 0.5) * c.tremor),
                                        std::lround(y + (unit() - 0.5) * c.tremor));
                }
            }
            const int result = recognizer.Classify();
            if (result == static_cast<int>(g))
                ++right;
            else if (result < 0)
                ++undecided;
            else
                ++wrong;
        }
    }
    const double total = static_cast<double>(perShape * kGestureCount);
    RecordProperty("accuracy", std::to_string(right / total));
    std::printf("%s: %.1f %% recognised, %.1f %% undecided, %.1f %% taken for another shape\n", c.name,
                100 * right / total, 100 * undecided / total, 100 * wrong / total);
    EXPECT_GE(right / total, c.minimumRight);
    EXPECT_LE(wrong / total, c.maximumWrong);
}

INSTANTIATE_TEST_SUITE_P(Hands, NoisyStrokes,
                         ::testing::Values(HandCase{"steady", 20, 4, 0.97, 0.01},
                                           HandCase{"shaky", 40, 12, 0.9, 0.03}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brivel
