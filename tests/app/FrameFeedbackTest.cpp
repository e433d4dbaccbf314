// What the frame tells the user about where they are: the title, the list position, the note when the
// list wraps, where the Open dialog starts, and the icons of the toolbar and the program.
#include "CommandTable.h"
#include "FrameFixture.h"
#include "ProgramIcons.h"
#include "RecentFiles.h"
#include "SettingsStore.h"
#include "StatusTexts.h"
#include "ViewerState.h"

#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QToolBar>

#include <filesystem>

namespace brivel {
namespace {

constexpr int kWaitMs = 10000;

bool SameImage(const QIcon& a, const QIcon& b, int size) {
    const QImage left = a.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    return !left.isNull() && left == right;
}

class FrameFeedbackTest : public MainFrameTest {
protected:
    QString Title() const { return frame->windowTitle(); }
    bool PaneBecomes(const std::string& text) {
        return QTest::qWaitFor([&] { return frame->PaneText(kPanePosition).toStdString() == text; }, kWaitMs);
    }
};

TEST_F(FrameFeedbackTest, TheTitleNamesTheFileOrPasteShown) {
    EXPECT_EQ(Title(), "Brivel Viewer");
    const std::string a = WriteImage(dir, "a.png", 10, 10);
    const std::string b = WriteImage(dir, "b b.png", 12, 10);
    UseList({a, b});
    frame->OpenDocument(a);
    EXPECT_EQ(Title(), "a.png - Brivel Viewer");
    Key(Qt::Key_Space);
    EXPECT_EQ(Title(), "b b.png - Brivel Viewer");

    ASSERT_TRUE(WriteSettingInt("ClipboardCounter", 2));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QApplication::clipboard()->setImage(image);
    frame->UpdateCommandStates();
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(TheViewerState().currentPath, "Clipboard3");
    EXPECT_EQ(Title(), "Clipboard3 - Brivel Viewer");
}

TEST_F(FrameFeedbackTest, ThePositionIsShownAsSoonAsAFileIs) {
    // The frame's own folder list: three images and a text file.
    std::filesystem::create_directory(dir.path() / "set");
    WriteImage(dir, "set/1.png", 10, 10);
    const std::string two = WriteImage(dir, "set/2.png", 10, 10);
    const std::string three = WriteImage(dir, "set/3.png", 10, 10);
    test::WriteFile(dir.File("set/notes.txt"), "not an image");

    // As at start-up: the list has not read any folder yet. Space with nothing shown opens the bookmark.
    ASSERT_TRUE(WriteBookmark(three));
    frame->UpdateCommandStates();  // the store is read again, as when a menu opens
    frame->FileList()->MarkForRescan();
    Key(Qt::Key_Space);
    ASSERT_EQ(TheViewerState().currentPath, three);
    EXPECT_TRUE(PaneBecomes("3/3")) << frame->PaneText(kPanePosition).toStdString();

    // The same with a file from the command line.
    frame->FileList()->MarkForRescan();
    frame->OpenDocument(two);
    EXPECT_TRUE(PaneBecomes("2/3")) << frame->PaneText(kPanePosition).toStdString();

    // Open: the list is marked for a rescan, and the new folder is counted before any step.
    std::filesystem::create_directory(dir.path() / "pair");
    WriteImage(dir, "pair/x.png", 10, 10);
    openChoice = WriteImage(dir, "pair/y.png", 10, 10);
    Key(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(TheViewerState().currentPath, openChoice);
    EXPECT_TRUE(PaneBecomes("2/2")) << frame->PaneText(kPanePosition).toStdString();

    // A drop does the same; the steps go on from the counted position.
    frame->DropPaths({QString::fromStdString(three)});
    EXPECT_TRUE(PaneBecomes("3/3")) << frame->PaneText(kPanePosition).toStdString();
    Key(Qt::Key_Backspace);
    EXPECT_EQ(TheViewerState().currentPath, two);
    EXPECT_EQ(frame->PaneText(kPanePosition).toStdString(), "2/3");
}

TEST_F(FrameFeedbackTest, AWrapShowsANoteInTheWindow) {
    const std::string a = WriteImage(dir, "a.png", 200, 100);
    const std::string b = WriteImage(dir, "b.png", 200, 100);
    UseList({a, b});
    frame->OpenDocument(a);
    Key(Qt::Key_Space);  // a to b: no wrap, no note
    EXPECT_FALSE(frame->CueVisible());
    EXPECT_TRUE(frame->CueText().isEmpty());

    Key(Qt::Key_Space);  // past the end
    ASSERT_EQ(TheViewerState().currentPath, a);
    EXPECT_TRUE(frame->CueVisible());
    EXPECT_EQ(frame->CueText(), "Wrapped to the first image");
    // The note lies over the image area, where the user is looking.
    const auto* cue = frame->findChild<QLabel*>(QStringLiteral("transferCue"));
    ASSERT_NE(cue, nullptr);
    EXPECT_TRUE(frame->View()->geometry().contains(cue->geometry())) << cue->x() << "," << cue->y();
    // It goes away by itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame->CueVisible(); }, kWaitMs));

    Key(Qt::Key_Backspace);  // before the start
    ASSERT_EQ(TheViewerState().currentPath, b);
    EXPECT_TRUE(frame->CueVisible());
    EXPECT_EQ(frame->CueText(), "Wrapped to the last image");
}

TEST_F(FrameFeedbackTest, OpenStartsInTheFolderOfTheImageShown) {
    Key(Qt::Key_O, Qt::ControlModifier);  // nothing shown: the dialog's own default
    ASSERT_EQ(openFolders.size(), 1u);
    EXPECT_EQ(openFolders[0], "");

    std::filesystem::create_directory(dir.path() / "photos");
    const std::string photo = WriteImage(dir, "photos/p.png", 10, 10);
    UseList({photo});
    frame->OpenDocument(photo);
    Key(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(openFolders.size(), 2u);
    EXPECT_EQ(std::filesystem::path(openFolders[1]), std::filesystem::path(photo).parent_path());
}

// A private icon theme that has Paste only: a plain green square, unlike any icon Brivel brings.
class ThemedToolbarTest : public FrameFeedbackTest {
protected:
    void UseTheme() {
        const std::filesystem::path theme = themes.path() / "TestTheme";
        std::filesystem::create_directories(theme / "16x16/actions");
        test::WriteFile((theme / "index.theme").string(),
                        "[Icon Theme]\nName=TestTheme\nDirectories=16x16/actions\n\n"
                        "[16x16/actions]\nSize=16\nType=Fixed\n");
        QImage paste(16, 16, QImage::Format_ARGB32);
        paste.fill(QColor(0, 200, 0));
        ASSERT_TRUE(paste.save(QString::fromStdString((theme / "16x16/actions/edit-paste.png").string())));
        savedPaths = QIcon::themeSearchPaths();
        savedName = QIcon::themeName();
        QIcon::setThemeSearchPaths({QString::fromStdString(themes.path().string())});
        QIcon::setThemeName(QStringLiteral("TestTheme"));
    }
    void TearDown() override {
        FrameFeedbackTest::TearDown();
        if (!savedName.isNull()) {
            QIcon::setThemeSearchPaths(savedPaths);
            QIcon::setThemeName(savedName);
        }
    }
    QIcon ToolbarIcon(Cmd id) const { return frame->ActionFor(id)->icon(); }

    test::TempDir themes;
    QStringList savedPaths;
    QString savedName;
};

TEST_F(ThemedToolbarTest, ButtonsTakeTheThemesIconElseBrivelsOwn) {
    UseTheme();
    frame = std::make_unique<CMainFrame>();  // the toolbar is built with the theme in force
    QImage green(16, 16, QImage::Format_ARGB32);
    green.fill(QColor(0, 200, 0));
    EXPECT_EQ(ToolbarIcon(Cmd::Paste).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32), green);
    // The theme has no Cut: Brivel's scissors stand in.
    EXPECT_TRUE(SameImage(ToolbarIcon(Cmd::Cut), BundledIcon("edit-cut"), 16));

    // Every button has an icon of its own, and each one that the theme lacks is Brivel's icon for the
    // button's meaning.
    std::vector<QImage> seen;
    for (const ToolbarButton& button : ToolbarCommands()) {
        if (button.id == Cmd::NoCommand) continue;
        const QIcon icon = ToolbarIcon(button.id);
        ASSERT_FALSE(icon.isNull()) << button.id;
        if (button.id != Cmd::Paste)
            EXPECT_TRUE(SameImage(icon, BundledIcon(button.icon), 16)) << button.icon;
        const QImage image = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        for (const QImage& other : seen)
            EXPECT_NE(image, other) << button.icon << " looks like another button";
        seen.push_back(image);
    }
}

TEST(ProgramIconTest, TheIconIsBrivelsDrawingAtEverySize) {
    static int argc = 1;
    static char name[] = "frame_feedback_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    const QIcon icon = ProgramIcon();
    for (const int size : {16, 32, 48, 256})
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
    const QImage image = icon.pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(64, 64));
    // The blue frame beside the sun, and the sun.
    EXPECT_EQ(QColor(image.pixel(8, 30)).name(), "#2b5797");
    EXPECT_EQ(QColor(image.pixel(22, 24)).name(), "#ffd23f");
    InstallProgramIcon();
    EXPECT_TRUE(SameImage(QApplication::windowIcon(), icon, 48));
}

}  // namespace
}  // namespace brivel
