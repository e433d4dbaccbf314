// The About box shows the build's version and opens the README that ships with the programs.
#include "AboutDlg.h"
#include "ProgramInfo.h"
#include "TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace brivel {
namespace {

TEST(AboutDlgTest, VersionAndReadme) {
    static int argc = 1;
    static char name[] = "about_dialog_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);

    // The README of the build, beside the programs: the source tree's README.
    const std::string readme = ReadmePath(test::ProgramFolder());
    ASSERT_EQ(readme, test::ProgramFolder() + "/README.md");
    EXPECT_EQ(test::ReadFile(readme), test::ReadFile(test::SourceFolder() + "/README.md"));

    std::vector<QUrl> opened;
    CAboutDlg dialog(readme, [&opened](const QUrl& url) { opened.push_back(url); });
    dialog.show();
    const auto* version = dialog.findChild<QLabel*>(QStringLiteral("version"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), QStringLiteral("Brivel Viewer, version ") + QLatin1String(BrivelVersion()));
    EXPECT_NE(QLatin1String(BrivelVersion()), QLatin1String("0.1"));  // no placeholder
    auto* button = dialog.findChild<QPushButton*>(QStringLiteral("readmeButton"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].isLocalFile());
    EXPECT_EQ(opened[0].toLocalFile().toStdString(), readme);

    // Without a README the button is there but leads nowhere, so it cannot be pressed.
    CAboutDlg bare("", [&opened](const QUrl& url) { opened.push_back(url); });
    bare.show();
    auto* disabled = bare.findChild<QPushButton*>(QStringLiteral("readmeButton"));
    ASSERT_NE(disabled, nullptr);
    EXPECT_FALSE(disabled->isEnabled());
    QTest::mouseClick(disabled, Qt::LeftButton);
    EXPECT_EQ(opened.size(), 1u);
}

}  // namespace
}  // namespace brivel
