// Windows put back at a stored place land wholly on the screen, whatever the place was stored on.
#include "WindowPlacement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace brivel {
namespace {

// Places real widgets with PlaceWindow and compares where they end up with the available area of
// the primary screen. The application object must exist before Area() or a QWidget is used, so it
// is created once for the suite. Expected places are computed from the area, so the tests do not
// depend on one screen size.
class WindowPlacementTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QApplication keeps referring to argc and argv as long as it lives, so they are static.
        static int argc = 1;
        static char name[] = "window_placement_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
    static QRect Area() { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

TEST_F(WindowPlacementTest, StoredPlacesOffTheScreenComeBackAndPlacesOnItStay) {
    const QRect area = Area();
    ASSERT_GT(area.width(), 300);
    ASSERT_GT(area.height(), 200);
    const QSize size(200, 100);
    struct Case {
        const char* name;
        QPoint wanted;
        QPoint placed;
    };
    // QRect::right() is left + width - 1, hence the + 1. On an area 800 wide starting at 0,
    // right() is 799 and a window 200 wide is placed at 799 + 1 - 200 = 600.
    const Case cases[] = {
        {"on the screen", area.topLeft() + QPoint(30, 40), area.topLeft() + QPoint(30, 40)},
        {"far right and below, from a larger screen", QPoint(5000, 3000),
         QPoint(area.right() + 1 - size.width(), area.bottom() + 1 - size.height())},
        {"above and left of the screen", QPoint(-4000, -20), area.topLeft()},
        {"half over the right edge", QPoint(area.right() - 50, area.top() + 10),
         QPoint(area.right() + 1 - size.width(), area.top() + 10)},
    };
    for (const Case& c : cases) {
        QWidget window;
        window.resize(size);
        PlaceWindow(&window, c.wanted);
        EXPECT_EQ(window.pos(), c.placed) << c.name;
        EXPECT_EQ(window.size(), size) << c.name;
        EXPECT_TRUE(area.contains(QRect(window.pos(), window.size()))) << c.name;
    }
}

TEST_F(WindowPlacementTest, AWindowLargerThanTheScreenIsMadeToFit) {
    const QRect area = Area();
    QWidget window;
    PlaceWindow(&window, QRect(QPoint(100, 100), area.size() + QSize(400, 300)));
    EXPECT_EQ(QRect(window.pos(), window.size()), area);
}

}  // namespace
}  // namespace brivel
