// The rule that brings stored window bounds back for the window system of the session: the place
// where the program may choose it, the size always, and never a window that cannot be wholly seen.
#include "WindowBounds.h"

#include <gtest/gtest.h>

namespace brivel {
namespace {

TEST(PlacementRuleTest, OnlyWaylandsPluginsTakeThePlaceAway) {
    struct Case {
        const char* platform;
        PlacementRule rule;
    };
    const Case cases[] = {
        {"xcb", PlacementRule::PlaceAndSize},
        {"wayland", PlacementRule::SizeOnly},
        {"wayland-egl", PlacementRule::SizeOnly},
        {"wayland-xcomposite-glx", PlacementRule::SizeOnly},
        {"offscreen", PlacementRule::PlaceAndSize},
        {"minimal", PlacementRule::PlaceAndSize},
        {"", PlacementRule::PlaceAndSize},
        {"waylan", PlacementRule::PlaceAndSize},
    };
    for (const Case& c : cases) EXPECT_EQ(PlacementRuleFor(c.platform), c.rule) << c.platform;
}

// Whatever was stored, the window fits: placed by the program, it lies inside the area; placed by the
// compositor, it is no larger than the area, and the stored size is kept where it fits.
TEST(PlacementRuleTest, NoStoredBoundsGiveAWindowOffTheScreen) {
    const QRect areas[] = {{0, 0, 800, 600}, {1920, 0, 1280, 1024}, {0, 32, 1024, 736}};
    const QRect stored[] = {
        {226, 188, 640, 460},   {10, 20, 300, 200},     {5000, 5000, 640, 460}, {-300, -50, 640, 460},
        {100, 100, 2000, 1500}, {100, 100, -5, 0},      {-9000, 40, 4000, 100}, {1700, 900, 640, 460},
    };
    for (const QRect& area : areas) {
        for (const QRect& wanted : stored) {
            SCOPED_TRACE(::testing::Message() << "area " << area.x() << "," << area.y() << " " << area.width()
                                              << "x" << area.height() << " wanted " << wanted.x() << ","
                                              << wanted.y() << " " << wanted.width() << "x" << wanted.height());
            const AppliedBounds placed = BoundsToApply(wanted, area, PlacementRule::PlaceAndSize);
            ASSERT_TRUE(placed.topLeft.has_value());
            EXPECT_TRUE(area.contains(QRect(*placed.topLeft, placed.size)));
            EXPECT_EQ(QRect(*placed.topLeft, placed.size), FitIntoArea(wanted, area));

            const AppliedBounds sized = BoundsToApply(wanted, area, PlacementRule::SizeOnly);
            EXPECT_FALSE(sized.topLeft.has_value());
            EXPECT_EQ(sized.size, placed.size);  // the same size either way
            EXPECT_GE(sized.size.width(), 1);
            EXPECT_GE(sized.size.height(), 1);
            EXPECT_LE(sized.size.width(), area.width());
            EXPECT_LE(sized.size.height(), area.height());
            if (wanted.width() <= area.width() && wanted.height() <= area.height() && !wanted.isEmpty())
                EXPECT_EQ(sized.size, wanted.size());
        }
    }
}

}  // namespace
}  // namespace brivel
