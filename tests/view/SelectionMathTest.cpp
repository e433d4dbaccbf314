// The selection's conversions and the clamping of typed rectangles.
#include "SelectionMath.h"

#include <gtest/gtest.h>

#include <climits>

namespace brivel {
namespace {

TEST(SelectionMathTest, TypedRectanglesAreClampedIn64Bits) {
    const struct {
        long long top, left, right, bottom;
        std::optional<ImageRect> expected;
    } cases[] = {
        {1, 1, 640, 480, ImageRect{0, 0, 640, 480}},        // Select All
        {10, 20, 119, 59, ImageRect{19, 9, 119, 59}},       // Top 10, Left 20, Width 100, Height 50
        {-5, 0, 5000, 5000, ImageRect{0, 0, 640, 480}},     // beyond every edge
        {1, 1, 1, 480, std::nullopt},                       // no width
        {300, 1, 640, 200, std::nullopt},                   // top below bottom
        {1, 1, 1LL + INT_MAX + INT_MAX, 480, ImageRect{0, 0, 640, 480}},  // a size that wraps 32 bits
        {LLONG_MIN / 2, 1, 640, 2, ImageRect{0, 0, 640, 2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SelectionFromInclusive(c.top, c.left, c.right, c.bottom, 640, 480), c.expected)
            << c.top << "," << c.left << "," << c.right << "," << c.bottom;
}

TEST(SelectionMathTest, ConversionsRoundToTheNearestPixel) {
    EXPECT_EQ(ImageToDisplay(20, 0.5), 10);
    EXPECT_EQ(DisplayToImage(10, 0.5), 20);
    EXPECT_EQ(ImageToDisplay(3, 0.312), 1);  // 0.936 rounds up
    EXPECT_EQ(DisplayToImage(1, 0.312), 3);  // 3.205 rounds down
    EXPECT_EQ(ImageToDisplay(101, 1.0), 101);
}

}  // namespace
}  // namespace brivel
