// The settings editor on Wayland, where the compositor places windows: it opens wholly on the screen
// whatever place was stored, and OK keeps the place an X11 session stored instead of overwriting it
// with a position Wayland never reports. Runs in a child on Qt's Wayland platform under a headless
// Weston of its own (WestonChild.h).
#include "CompanionSettings.h"
#include "SettingsForm.h"
#include "SettingsStore.h"
#include "TestSupport.h"
#include "WestonChild.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace brivel {
namespace {

TEST(SettingsWaylandTest, OkKeepsTheStoredPlaceAndTheWindowFitsTheScreen) {
    BRIVEL_RUN_UNDER_WESTON("BRIVEL_SETTINGS_WAYLAND_CHILD", test::WestonBackend::Headless);
    static int argc = 1;
    static char name[] = "settings_form_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    ASSERT_EQ(QGuiApplication::platformName().toStdString(), "wayland");
    test::PrivateSettings settings;
    ASSERT_TRUE(WriteKeyInt(kViewerSettingsKey, "Left", 3000));  // from a larger screen under X11
    ASSERT_TRUE(WriteKeyInt(kViewerSettingsKey, "Top", -2000));

    SettingsFormOptions options;
    options.viewerPath = "/nonexistent/Brivel";
    TForm1 form(std::move(options));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QSize screen = form.screen()->availableGeometry().size();
    EXPECT_LE(form.width(), screen.width());
    EXPECT_LE(form.height(), screen.height());

    auto* ok = form.findChild<QPushButton*>(QStringLiteral("btnOk"));
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(ReadKeyInt(kViewerSettingsKey, "Left", -1), 3000);
    EXPECT_EQ(ReadKeyInt(kViewerSettingsKey, "Top", -1), -2000);
}

}  // namespace
}  // namespace brivel
