// The folder picker as a user meets it: opens on the working folder, walks the tree, hands out the
// chosen folder, remembers its place per program, and survives a folder that links to itself.
#include "CompanionSettings.h"
#include "FolderPicker.h"
#include "ModalAnswer.h"
#include "SettingsStore.h"
#include "TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>

namespace brivel {
namespace {

namespace fs = std::filesystem;

class FolderPickerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "folder_picker_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }

    void SetUp() override {
        previousFolder_ = QDir::currentPath();
        for (const char* name : {"pictures/2023", "pictures/2024", "music"}) fs::create_directories(dir_.path() / name);
        QDir::setCurrent(Folder());
    }
    void TearDown() override { QDir::setCurrent(previousFolder_); }

    [[nodiscard]] QString Folder(const std::string& relative = {}) const {
        return QString::fromStdString(relative.empty() ? dir_.path().string() : (dir_.path() / relative).string());
    }

    static QTreeWidget* Tree(QWidget* picker) { return picker->findChild<QTreeWidget*>("DirectoryListBox1"); }
    static QString Label(QWidget* picker) { return picker->findChild<QLabel*>("lblFolder")->text(); }
    static void Press(QWidget* picker, const char* button) {
        QTest::mouseClick(picker->findChild<QPushButton*>(button), Qt::LeftButton);
    }
    // The item of a direct child of the current folder, opened the way a user opens it.
    static QTreeWidgetItem* OpenChild(QTreeWidget* tree, const QString& name) {
        QTreeWidgetItem* current = tree->currentItem();
        current->setExpanded(true);
        for (int i = 0; i < current->childCount(); ++i)
            if (current->child(i)->text(0) == name) {
                tree->setCurrentItem(current->child(i));
                return current->child(i);
            }
        return nullptr;
    }

    test::PrivateSettings settings_;
    test::TempDir dir_;
    QString previousFolder_;
};

TEST_F(FolderPickerTest, OpensOnTheWorkingFolderAndHandsOutTheChosenOne) {
    QString shownAtStart;
    test::AnswerModal<TfrmFolderPicker>([&](TfrmFolderPicker* picker) {
        EXPECT_EQ(picker->windowTitle(), QStringLiteral("Select a folder"));
        shownAtStart = Label(picker);
        QTreeWidget* tree = Tree(picker);
        ASSERT_NE(OpenChild(tree, "pictures"), nullptr);
        ASSERT_NE(OpenChild(tree, "2024"), nullptr);
        EXPECT_EQ(Label(picker), Folder("pictures/2024"));
        Press(picker, "btnOk");
    });
    EXPECT_EQ(PickFolder(nullptr, kConverterSettingsKey), Folder("pictures/2024"));
    EXPECT_EQ(shownAtStart, Folder());

    // The next showing in the same run starts where the user left; Cancel hands out nothing.
    test::AnswerModal<TfrmFolderPicker>([&](TfrmFolderPicker* picker) {
        shownAtStart = Label(picker);
        Press(picker, "btnCancel");
    });
    EXPECT_EQ(PickFolder(nullptr, kConverterSettingsKey), QString());
    EXPECT_EQ(shownAtStart, Folder("pictures/2024"));
}

TEST_F(FolderPickerTest, ConfirmedBoundsAreStoredInTheCallersKeyOnly) {
    QRect confirmed;
    test::AnswerModal<TfrmFolderPicker>([&](TfrmFolderPicker* picker) {
        picker->move(30, 40);
        picker->resize(500, 350);
        confirmed = QRect(picker->pos(), picker->size());
        Press(picker, "btnOk");
    });
    ASSERT_FALSE(PickFolder(nullptr, kViewerSettingsKey).isEmpty());
    EXPECT_EQ(TfrmFolderPicker::StoredBounds(kViewerSettingsKey), confirmed);
    // The other program's key still holds nothing: its picker opens at the designed place.
    EXPECT_FALSE(StoredKeyInt(kConverterSettingsKey, "FolderTop").has_value());
    EXPECT_EQ(TfrmFolderPicker::StoredBounds(kConverterSettingsKey), TfrmFolderPicker::DesignedBounds());

    // Moving and cancelling leaves the stored bounds alone.
    test::AnswerModal<TfrmFolderPicker>([&](TfrmFolderPicker* picker) {
        picker->move(90, 90);
        Press(picker, "btnCancel");
    });
    EXPECT_TRUE(PickFolder(nullptr, kViewerSettingsKey).isEmpty());
    EXPECT_EQ(TfrmFolderPicker::StoredBounds(kViewerSettingsKey), confirmed);

    // A later run opens where the user confirmed.
    TfrmFolderPicker nextRun(kViewerSettingsKey, Folder(), TfrmFolderPicker::StoredBounds(kViewerSettingsKey));
    EXPECT_EQ(QRect(nextRun.pos(), nextRun.size()), confirmed);
}

TEST_F(FolderPickerTest, StoredBoundsOffTheScreenAreBroughtBack) {
    const char* key = kConverterSettingsKey;
    ASSERT_TRUE(WriteKeyInt(key, "FolderLeft", 9000));
    ASSERT_TRUE(WriteKeyInt(key, "FolderTop", -4000));
    ASSERT_TRUE(WriteKeyInt(key, "FolderWidth", 640));
    ASSERT_TRUE(WriteKeyInt(key, "FolderHeight", 460));
    TfrmFolderPicker picker(key, Folder(), TfrmFolderPicker::StoredBounds(key));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(QRect(picker.pos(), picker.size()))) << picker.x() << "," << picker.y();
}

TEST_F(FolderPickerTest, TheRootComesWithItsSeparatorAndGoneFoldersFallBack) {
    TfrmFolderPicker picker(kViewerSettingsKey, QStringLiteral("/"), TfrmFolderPicker::DesignedBounds());
    EXPECT_EQ(picker.SelectedFolder(), QStringLiteral("/"));
    EXPECT_EQ(Label(&picker), QStringLiteral("/"));
    picker.GoToFolder(Folder("music/was-here/and-here"));
    EXPECT_EQ(picker.SelectedFolder(), Folder("music"));
    // Choosing the volume again shows its root.
    auto* volumes = picker.findChild<QComboBox*>("DriveComboBox1");
    ASSERT_GT(volumes->count(), 0);
    const int rootIndex = volumes->findData(QStringLiteral("/"));
    ASSERT_GE(rootIndex, 0);
    emit volumes->activated(rootIndex);
    EXPECT_EQ(picker.SelectedFolder(), QStringLiteral("/"));
}

TEST_F(FolderPickerTest, AFolderThatLinksToItselfOpensOneLevelAtATime) {
    fs::create_directory_symlink(dir_.path(), dir_.path() / "music" / "loop");
    TfrmFolderPicker picker(kViewerSettingsKey, Folder("music"), TfrmFolderPicker::DesignedBounds());
    QTreeWidget* tree = Tree(&picker);
    QString expected = Folder("music");
    for (int depth = 0; depth < 8; ++depth) {
        ASSERT_NE(OpenChild(tree, depth % 2 == 0 ? "loop" : "music"), nullptr) << depth;
        expected += depth % 2 == 0 ? "/loop" : "/music";
        EXPECT_EQ(picker.SelectedFolder(), expected);
    }
    // Only the opened folders were listed: the unopened "loop" below has no children yet.
    EXPECT_EQ(tree->currentItem()->childCount(), 0);
    // A link inside the start folder is followed as a path, not resolved.
    TfrmFolderPicker again(kViewerSettingsKey, Folder("music/loop/pictures"), TfrmFolderPicker::DesignedBounds());
    EXPECT_EQ(again.SelectedFolder(), Folder("music/loop/pictures"));
}

}  // namespace
}  // namespace brivel
