// On Wayland the compositor places windows: a window returning to stored bounds gets the stored size
// (fitted to the screen) and no position, and the stored position is kept for the next X11 session.
// Runs in a child on Qt's Wayland platform under a headless Weston of its own (WestonChild.h).
#include "WindowPlacement.h"
#include "WestonChild.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace brivel {
namespace {

constexpr const char* kMarker = "BRIVEL_WAYLAND_PLACEMENT_CHILD";

TEST(WaylandPlacementTest, StoredSizeIsAppliedFittedAndTheStoredPlaceIsKept) {
    BRIVEL_RUN_UNDER_WESTON(kMarker, test::WestonBackend::Headless);
    static int argc = 1;
    static char name[] = "folder_picker_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    ASSERT_EQ(QGuiApplication::platformName().toStdString(), "wayland");
    EXPECT_FALSE(ProgramPlacesWindows());
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    ASSERT_GT(screen.width(), 400);

    struct Case {
        const char* name;
        QRect stored;
        QSize shown;
    };
    const Case cases[] = {
        {"from a larger screen, far off", QRect(5000, 3000, 300, 200), QSize(300, 200)},
        {"larger than the screen", QRect(-100, -100, 9000, 7000), screen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(120, 90);
        PlaceWindow(&window, c.stored);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(window.size(), c.shown);
        EXPECT_EQ(window.windowHandle()->size(), c.shown);
        EXPECT_EQ(TopLeftToRemember(&window, c.stored.topLeft()), c.stored.topLeft());
    }
}

}  // namespace
}  // namespace brivel
