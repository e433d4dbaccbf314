// The selection's arithmetic: conversions between image and view pixels, the rectangles a drag
// leaves, the aspect ratios, the typed rectangles of the custom dialog, and the handles.
#include "CustomSelection.h"
#include "SelectionMath.h"
#include "TrackerHandles.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace brivel {

// Found by argument-dependent lookup, so failures print rectangles readably.
static std::ostream& operator<<(std::ostream& out, const ImageRect& r) {
    return out << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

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
    // Left of the image the rounding goes the same way as inside it, so equal view distances give
    // equal image distances.
    EXPECT_EQ(DisplayToImage(-3, 2.0), -1);   // -1.5 rounds up, as 1.5 does
    EXPECT_EQ(DisplayToImage(3, 2.0) - DisplayToImage(-3, 2.0), 3);
    EXPECT_EQ(DisplayToImage(INT_MAX, 1e-6), INT_MAX);  // held at the end of the range
    EXPECT_EQ(DisplayToImage(INT_MIN, 1e-6), INT_MIN);
}

TEST(SelectionMathTest, DisplayRectangleFollowsTheImageRectangle) {
    EXPECT_EQ(DisplayRectOf({20, 10, 80, 50}, 1.0), QRect(20, 10, 60, 40));
    EXPECT_EQ(DisplayRectOf({20, 10, 80, 50}, 0.5), QRect(10, 5, 30, 20));
    EXPECT_EQ(DisplayRectOf({20, 10, 80, 50}, 2.0), QRect(40, 20, 120, 80));
    EXPECT_TRUE(DisplayRectOf({5, 5, 5, 9}, 1.0).isEmpty());
}

TEST(SelectionMathTest, RubberBandBecomesImagePixelsClampedIntoTheImage) {
    const struct {
        QPoint from, to;
        double scale;
        std::optional<ImageRect> expected;
    } cases[] = {
        {{20, 10}, {80, 50}, 1.0, ImageRect{20, 10, 80, 50}},
        {{80, 50}, {20, 10}, 1.0, ImageRect{20, 10, 80, 50}},   // drawn up and to the left
        {{80, 10}, {20, 50}, 1.0, ImageRect{20, 10, 80, 50}},   // turned over one way
        {{10, 5}, {40, 25}, 0.5, ImageRect{20, 10, 80, 50}},    // half size on screen
        {{150, 60}, {400, 300}, 1.0, ImageRect{150, 60, 200, 100}},  // past the image's corner
        {{-30, -30}, {10, 10}, 1.0, ImageRect{0, 0, 10, 10}},
        {{20, 20}, {20, 20}, 1.0, std::nullopt},                // a click
        {{20, 20}, {60, 20}, 1.0, std::nullopt},                // no height
        {{250, 20}, {300, 60}, 1.0, std::nullopt},              // beside the image
    };
    for (const auto& c : cases)
        EXPECT_EQ(RubberBandImageRect(c.from, c.to, c.scale, 200, 100), c.expected)
            << c.from.x() << "," << c.from.y() << " -> " << c.to.x() << "," << c.to.y() << " at " << c.scale;
}

TEST(SelectionMathTest, MovingShiftsByTheDistanceInImagePixels) {
    const ImageRect image{20, 20, 60, 40};
    const QRect display = DisplayRectOf(image, 0.5);
    // Ten view pixels at half size are twenty image pixels.
    EXPECT_EQ(MovedImageRect(image, display.topLeft(), display.topLeft() + QPoint(10, 0), 0.5),
              (ImageRect{40, 20, 80, 40}));
    EXPECT_EQ(MovedImageRect(image, display.topLeft(), display.topLeft() + QPoint(0, -15), 0.5),
              (ImageRect{20, -10, 60, 10}));  // past the top edge: kept, readers clamp
    // At a zoom where image positions do not survive the round trip the size still does.
    const ImageRect odd{4, 4, 17, 9};
    const QRect oddDisplay = DisplayRectOf(odd, 0.312);
    const ImageRect moved = MovedImageRect(odd, oddDisplay.topLeft(), oddDisplay.topLeft() + QPoint(3, 2), 0.312);
    EXPECT_EQ(moved.Width(), 13);
    EXPECT_EQ(moved.Height(), 5);
    EXPECT_EQ(MovedImageRect(odd, oddDisplay.topLeft(), oddDisplay.topLeft(), 0.312), odd);
}

TEST(SelectionMathTest, ResizingMovesOnlyTheEdgesOfTheHandle) {
    const ImageRect image{4, 4, 17, 9};  // at 0.312 these edges do not survive a round trip
    const QRect display = DisplayRectOf(image, 0.312);
    const struct {
        TrackerHit handle;
        QPoint delta;
        ImageRect expected;
    } cases[] = {
        {TrackerHit::Right, {3, 0}, {4, 4, 27, 9}},          // 3 / 0.312 = 9.6 -> 10 image pixels
        {TrackerHit::Bottom, {0, 3}, {4, 4, 17, 18}},        // view rows 3 -> 6 are image rows 10 -> 19
        {TrackerHit::TopLeft, {-1, -1}, {1, 1, 17, 9}},
        {TrackerHit::Left, {0, 0}, {4, 4, 17, 9}},           // a click on a handle changes nothing
        {TrackerHit::Right, {-10, 0}, {-15, 4, 4, 9}},       // dragged past the left edge: turned over
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResizedImageRect(image, display, c.handle, c.delta, 0.312), c.expected)
            << static_cast<int>(c.handle) << " by " << c.delta.x() << "," << c.delta.y();
    EXPECT_EQ(ResizedImageRect({20, 10, 80, 50}, QRect(20, 10, 60, 40), TrackerHit::BottomRight, {20, 20}, 1.0),
              (ImageRect{20, 10, 100, 70}));
}

TEST(SelectionMathTest, AspectRatiosTakeTheLargestWholeMultiple) {
    const struct {
        ImageRect selection;
        int horizontal, vertical;
        int imageWidth, imageHeight;
        std::optional<ImageRect> expected;
    } cases[] = {
        {{0, 0, 100, 60}, 16, 9, 200, 200, ImageRect{0, 0, 96, 54}},     // n = min(6.67 -> 7, 6.25 -> 6)
        {{0, 0, 10, 3}, 1, 1, 200, 200, ImageRect{0, 0, 3, 3}},
        {{10, 20, 110, 94}, 4, 3, 200, 200, ImageRect{10, 20, 110, 95}}, // 24.7 rounds to 25: a row past
        {{0, 0, 200, 74}, 4, 3, 200, 74, ImageRect{0, 0, 96, 72}},       // ... but never past the image
        {{5, 5, 55, 45}, 10, 8, 200, 200, ImageRect{5, 5, 55, 45}},      // already 10:8
        {{0, 0, 150, 100}, 15, 10, 200, 200, ImageRect{0, 0, 150, 100}},
        {{0, 0, 5, 3}, 16, 9, 200, 200, std::nullopt},                   // smaller than one step
    };
    for (const auto& c : cases)
        EXPECT_EQ(AspectRatioRect(c.selection, c.horizontal, c.vertical, c.imageWidth, c.imageHeight), c.expected)
            << c.selection << " " << c.horizontal << ":" << c.vertical;
}

TEST(SelectionMathTest, TheColourIsReadAtTheCentre) {
    EXPECT_EQ(SelectionCentre({0, 0, 3, 3}), QPoint(1, 1));
    EXPECT_EQ(SelectionCentre({0, 0, 4, 4}), QPoint(2, 2));
    EXPECT_EQ(SelectionCentre({10, 20, 11, 21}), QPoint(10, 20));
}

TEST(CustomSelectionTest, TypedTextsReadAsDecimalNumbers) {
    const struct {
        std::string text;
        long long expected;
    } cases[] = {
        {"10", 10}, {"  42", 42}, {"+7", 7}, {"-5", -5}, {"120 px", 120}, {"abc", 0}, {"", 0}, {"0x10", 0},
        {"999999999999999999999999999999", LLONG_MAX}, {"-999999999999999999999999999999", LLONG_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseTypedNumber(c.text), c.expected) << '"' << c.text << '"';
}

TEST(CustomSelectionTest, BoundsOfTheTypedRectangle) {
    EXPECT_EQ(CustomSelectionBounds(10, 20, 100, 50), (InclusiveBounds{10, 20, 119, 59}));
    const InclusiveBounds typed = CustomSelectionBounds(10, 20, 100, 50);
    EXPECT_EQ(SelectionFromInclusive(typed.top, typed.left, typed.right, typed.bottom, 640, 480),
              (ImageRect{19, 9, 119, 59}));
    // Sizes at the ends of the range saturate instead of wrapping round to a small or negative edge.
    const InclusiveBounds huge = CustomSelectionBounds(10, 20, LLONG_MAX, LLONG_MAX);
    EXPECT_EQ(huge.right, LLONG_MAX - 1);  // held at the end, then the - 1
    EXPECT_EQ(SelectionFromInclusive(huge.top, huge.left, huge.right, huge.bottom, 640, 480),
              (ImageRect{19, 9, 640, 480}));
    EXPECT_EQ(CustomSelectionBounds(LLONG_MIN, LLONG_MIN, 0, 0).right, LLONG_MIN);
    const InclusiveBounds unreadable = CustomSelectionBounds(1, 1, 0, 0);  // "abc" in both sizes
    EXPECT_EQ(SelectionFromInclusive(unreadable.top, unreadable.left, unreadable.right, unreadable.bottom, 640, 480),
              std::nullopt);
}

TEST(TrackerHandlesTest, HitTestFindsHandlesOutsideAndTheMiddleInside) {
    const QRect rect(20, 10, 60, 40);  // columns 20..79, rows 10..49
    const struct {
        QPoint point;
        TrackerHit expected;
    } cases[] = {
        {{15, 5}, TrackerHit::TopLeft},     {{19, 9}, TrackerHit::TopLeft},
        {{80, 5}, TrackerHit::TopRight},    {{84, 9}, TrackerHit::TopRight},
        {{80, 50}, TrackerHit::BottomRight}, {{84, 54}, TrackerHit::BottomRight},
        {{15, 54}, TrackerHit::BottomLeft},
        {{47, 7}, TrackerHit::Top},         {{47, 52}, TrackerHit::Bottom},
        {{17, 27}, TrackerHit::Left},       {{82, 31}, TrackerHit::Right},
        {{20, 10}, TrackerHit::Middle},     {{79, 49}, TrackerHit::Middle},
        {{85, 50}, TrackerHit::Nothing},    {{30, 7}, TrackerHit::Nothing},   // between handles
        {{14, 5}, TrackerHit::Nothing},     {{200, 200}, TrackerHit::Nothing},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HitTest(rect, c.point), c.expected) << c.point.x() << "," << c.point.y();
    EXPECT_EQ(HitTest(QRect(), QPoint(0, 0)), TrackerHit::Nothing);
}

TEST(TrackerHandlesTest, SmallRectanglesKeepOnlyTheirCorners) {
    const QRect narrow(20, 10, 10, 40);  // too narrow for the top and bottom handles
    EXPECT_FALSE(HandleShown(narrow, TrackerHit::Top));
    EXPECT_TRUE(HandleShown(narrow, TrackerHit::Left));
    EXPECT_EQ(HitTest(narrow, HandleRect(narrow, TrackerHit::Top).center()), TrackerHit::Nothing);
    EXPECT_EQ(HitTest(narrow, HandleRect(narrow, TrackerHit::TopLeft).center()), TrackerHit::TopLeft);
}

TEST(TrackerHandlesTest, CursorsAndDraggedHandles) {
    EXPECT_EQ(CursorFor(TrackerHit::TopLeft), Qt::SizeFDiagCursor);
    EXPECT_EQ(CursorFor(TrackerHit::BottomLeft), Qt::SizeBDiagCursor);
    EXPECT_EQ(CursorFor(TrackerHit::Top), Qt::SizeVerCursor);
    EXPECT_EQ(CursorFor(TrackerHit::Right), Qt::SizeHorCursor);
    EXPECT_EQ(CursorFor(TrackerHit::Middle), Qt::SizeAllCursor);
    const QRect rect(20, 10, 60, 40);
    EXPECT_EQ(DragHandle(rect, TrackerHit::BottomRight, {20, 20}), QRect(20, 10, 80, 60));
    EXPECT_EQ(DragHandle(rect, TrackerHit::Top, {50, 5}), QRect(20, 15, 60, 35));  // x ignored
    EXPECT_EQ(DragHandle(rect, TrackerHit::Left, {70, 0}), QRect(80, 10, 10, 40));  // turned over
}

}  // namespace
}  // namespace brivel
