// The main frame driven as a user drives it: keys, commands, drops and dialogs (answered by the test).
#include "CommandTable.h"
#include "FrameFixture.h"
#include "MainFrame.h"
#include "RecentFiles.h"
#include "SettingsStore.h"
#include "StatusTexts.h"
#include "TestSupport.h"
#include "ViewerCommand.h"
#include "ViewerState.h"
#include "ZoomMath.h"
#include "ViewerSettings.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace brivel {
namespace {

// Drives a real main frame with key clicks, direct commands, drops and posted events, then reads
// the result from the shared viewer state, the status panes, the actions and the settings store.
// Two helpers first check the menus against the command tables. Most tests install a list through
// UseList before opening a file, so that stepping does not depend on the folder; one leaves the
// frame its own list. Messages and questions land in the fixture's errors and questions, which
// grow during a test, so later checks see the earlier entries as well.
std::vector<QAction*> ItemsOf(QMenu* menu) {
    std::vector<QAction*> items;
    for (QAction* action : menu->actions()) items.push_back(action);
    return items;
}

// Walks the table and the real menu side by side: items advances through the table up to its End
// entry, index through the actions. Submenus are compared by recursion, with the path so far in
// where for the messages. A fatal failure leaves just the current call, not the calling test.
void CompareMenu(QMenu* menu, const MenuItem* items, const std::string& where) {
    const std::vector<QAction*> actions = ItemsOf(menu);
    std::size_t index = 0;
    for (; items->kind != MenuItemKind::End; ++items) {
        // One table entry stands for however many recent-file actions there are, so it consumes
        // actions while their ids lie in the recent range and may consume none.
        if (items->kind == MenuItemKind::RecentFiles) {
            // the recent-file entries (or the placeholder) stand here
            while (index < actions.size() && actions[index]->data().value<Cmd>() >= Cmd::RecentFirst &&
                   actions[index]->data().value<Cmd>() <= Cmd::RecentLast)
                ++index;
            continue;
        }
        ASSERT_LT(index, actions.size()) << where;
        // Advanced before the checks, so the item number in a message counts from 1.
        QAction* action = actions[index++];
        switch (items->kind) {
        case MenuItemKind::Separator: EXPECT_TRUE(action->isSeparator()) << where << " item " << index; break;
        case MenuItemKind::SubMenu:
            ASSERT_NE(action->menu(), nullptr) << where;
            EXPECT_EQ(action->text().toStdString(), items->title);
            CompareMenu(action->menu(), items->items, where + "/" + items->title);
            break;
        case MenuItemKind::Command: {
            const CommandInfo* command = FindCommand(items->id);
            EXPECT_EQ(action->data().value<Cmd>(), items->id) << where;
            // Qt shows the part of a menu text after a tab in the shortcut column. A command with
            // an empty label gets no tab at all.
            std::string text = command->caption;
            if (*command->label) text += std::string("\t") + command->label;
            EXPECT_EQ(action->text().toStdString(), text);
            EXPECT_EQ(action->statusTip().toStdString(), command->prompt);
            break;
        }
        default: break;
        }
    }
    // Catches surplus actions at the end of the menu, which the walk along the table would not
    // notice.
    EXPECT_EQ(index, actions.size()) << where;
}

TEST_F(MainFrameTest, MenuTreeFollowsTheTable) {
    const QList<QAction*> menus = frame->menuBar()->actions();
    const auto table = MenuBar();
    // Fatal, because the loop below indexes both sequences with the same i.
    ASSERT_EQ(static_cast<std::size_t>(menus.size()), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(menus[static_cast<int>(i)]->text().toStdString(), table[i].title);
        CompareMenu(menus[static_cast<int>(i)]->menu(), table[i].items, table[i].title);
    }
    // The toolbar: hidden with an empty store, its buttons from the table.
    EXPECT_FALSE(frame->ToolBar()->isVisible());
    std::vector<Cmd> buttons;
    // Separators are mapped to NoCommand, so their positions are compared along with the buttons.
    for (QAction* action : frame->ToolBar()->actions())
        buttons.push_back(action->isSeparator() ? Cmd::NoCommand : action->data().value<Cmd>());
    std::vector<Cmd> toolbar;
    for (const ToolbarButton& button : ToolbarCommands()) toolbar.push_back(button.id);
    EXPECT_EQ(buttons, toolbar);
    EXPECT_EQ(frame->ActionFor(Cmd::NextImage)->toolTip().toStdString(), "Next Image");
    EXPECT_EQ(frame->statusBar()->currentMessage().toStdString(), "Ready");
}

// Sends each chord of the command table to the window and expects exactly one signal with the
// matching id. A chord claimed by two actions, or one handled twice, would break the count of one.
TEST_F(MainFrameTest, EveryShortcutReachesItsCommand) {
    QSignalSpy spy(frame.get(), &CMainFrame::commandTriggered);
    int keys = 0;
    for (const CommandInfo& command : AllCommands()) {
        for (const KeyChord& key : command.keys) {
            // A command has a fixed set of key slots, and unused ones are skipped.
            if (!key.IsSet()) continue;
            // Enable every item, so that each key is seen to arrive; the rule check happens after.
            for (const CommandInfo& other : AllCommands()) frame->ActionFor(other.id)->setEnabled(true);
            // The spy collects signals over its whole life, so it is emptied for each key.
            spy.clear();
            QTest::keyClick(frame.get(), static_cast<Qt::Key>(key.key), Qt::KeyboardModifiers(static_cast<int>(key.modifiers)));
            ASSERT_EQ(spy.count(), 1) << "key of " << command.id;
            EXPECT_EQ(spy.at(0).at(0).value<Cmd>(), command.id);
            ++keys;
            // A hidden window would not receive the following keys, so it is shown and activated
            // again before the loop goes on.
            if (!frame->isVisible()) {  // Esc and Q close the window
                frame->show();
                QApplication::setActiveWindow(frame.get());
                ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
            }
        }
    }
    EXPECT_EQ(keys, 95);  // every key of the accelerator table
}

// The states are read after an explicit UpdateCommandStates, since writing the bookmark straight
// to the store does not go through the frame.
TEST_F(MainFrameTest, EnablingFollowsTheShownFile) {
    frame->UpdateCommandStates();
    EXPECT_FALSE(frame->ActionFor(Cmd::Fullscreen)->isEnabled());
    EXPECT_FALSE(frame->ActionFor(Cmd::NextOrFrame)->isEnabled());
    EXPECT_TRUE(frame->ActionFor(Cmd::Open)->isEnabled());
    // The path need not exist: a stored bookmark is enough to enable the command, and with no file
    // shown it is what Space would open.
    WriteBookmark("/nowhere/a.png");
    frame->UpdateCommandStates();
    EXPECT_TRUE(frame->ActionFor(Cmd::NextOrFrame)->isEnabled());
    EXPECT_TRUE(frame->ActionFor(Cmd::OpenBookmark)->isEnabled());

    const std::string photo = WriteImage(dir, "a.png", 64, 48);
    frame->OpenDocument(photo);
    frame->UpdateCommandStates();
    for (Cmd id : {Cmd::First, Cmd::Fullscreen, Cmd::OriginalSize, Cmd::ZoomIn, Cmd::Information,
                   Cmd::RotateLeft, Cmd::SaveAs, Cmd::Bookmark})
        EXPECT_TRUE(frame->ActionFor(id)->isEnabled()) << id;
    EXPECT_FALSE(frame->ActionFor(Cmd::Undo)->isEnabled());          // no undo copy yet
    EXPECT_FALSE(frame->ActionFor(Cmd::JpegRotate90)->isEnabled());  // not a JPEG name
    EXPECT_FALSE(frame->ActionFor(Cmd::Cut)->isEnabled());
    // A disabled command does not run, even when asked directly.
    EXPECT_FALSE(frame->RunCommand(Cmd::Undo));
}

TEST_F(MainFrameTest, ZoomAndFitFactors) {
    UseList({});
    const std::string photo = WriteImage(dir, "wide.png", 400, 300);
    frame->OpenDocument(photo);
    // A reference to the shared state, so the checks below see each change without fetching it
    // again.
    ViewerState& state = TheViewerState();
    EXPECT_FLOAT_EQ(state.zoom, 1.0f);
    EXPECT_EQ(frame->PaneText(kPaneSize).toStdString(), "400 x 300");
    EXPECT_EQ(frame->PaneText(kPaneZoom).toStdString(), "Z:100%");
    EXPECT_EQ(frame->PaneText(kPanePath).toStdString(), photo);
    EXPECT_EQ(frame->View()->DisplaySize(), QSize(400, 300));

    ASSERT_TRUE(frame->RunCommand(Cmd::FitScreen));
    const QSize area = frame->WorkArea();
    // The expected factor is computed by the same function, from the work area the frame reports,
    // so the test holds for whatever screen size it runs on.
    const float fit = FitFactor({kFitScreen, 400, 300, static_cast<double>(area.width()),
                                 static_cast<double>(area.height()), false, FitWidthFactor(), FitHeightFactor()});
    EXPECT_FLOAT_EQ(state.zoom, fit);
    // The height is rounded to the nearest pixel: a factor of 1.335 would give 400.5, plus 0.5 is
    // 401. The width is also brought to a multiple of four.
    EXPECT_EQ(frame->View()->DisplaySize().height(), static_cast<int>(300 * fit + 0.5));
    EXPECT_EQ(frame->View()->DisplaySize().width() % 4, 0);

    Key(Qt::Key_Equal);
    EXPECT_FLOAT_EQ(state.zoom, fit * kZoomStep);
    // A manual zoom step also updates the locked factor, even while Lock Zoom is off.
    EXPECT_FLOAT_EQ(state.lockedZoom, state.zoom);
    Key(Qt::Key_Minus, Qt::KeypadModifier);
    // Stepping up and down again in floating point need not return the exact start value, hence
    // the tolerance.
    EXPECT_NEAR(state.zoom, fit, 1e-6);
    Key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(frame->PaneText(kPaneZoom).toStdString(), ZoomText(state.zoom));

    Key(Qt::Key_0, Qt::ControlModifier);  // Original Size
    EXPECT_FLOAT_EQ(state.zoom, 1.0f);
    EXPECT_EQ(frame->View()->DisplaySize(), QSize(400, 300));

    // The private command message: NoCommand and Nothing do nothing, ZoomIn zooms in.
    QCoreApplication::postEvent(frame.get(), new ViewerCommandEvent(Cmd::Nothing, 0));
    QCoreApplication::postEvent(frame.get(), new ViewerCommandEvent(Cmd::NoCommand, 0));
    QApplication::processEvents();
    EXPECT_FLOAT_EQ(state.zoom, 1.0f);
    // The caller names no window here; the frame still receives the command, and from 100 % one
    // step gives exactly kZoomStep.
    ASSERT_TRUE(PostViewerCommand(Cmd::ZoomIn, 0));
    QApplication::processEvents();
    EXPECT_FLOAT_EQ(state.zoom, kZoomStep);

    // Lock Zoom with fit to width: the next image is fitted too; unlocked, the next opens at 100 %.
    const std::string other = WriteImage(dir, "other.png", 200, 100);
    Key(Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(state.lockZoom);
    EXPECT_TRUE(frame->ActionFor(Cmd::LockZoom)->isChecked());
    Key(Qt::Key_W, Qt::ControlModifier);
    frame->OpenDocument(other);
    // The fit is computed anew for 200 x 100; carrying over the factor of the 400-pixel image
    // would give a different number.
    EXPECT_FLOAT_EQ(state.zoom, FitFactor({kFitWidth, 200, 100, static_cast<double>(area.width()),
                                           static_cast<double>(area.height()), false, FitWidthFactor(), FitHeightFactor()}));
    Key(Qt::Key_L, Qt::ShiftModifier);
    EXPECT_FALSE(state.lockZoom);
    frame->OpenDocument(photo);
    EXPECT_FLOAT_EQ(state.zoom, 1.0f);
}

// Fit to Image on a tiny image shrinks the window only down to the width at which the status panes
// stand side by side, each as wide as its sample text needs.
TEST_F(MainFrameTest, FitToImageKeepsTheStatusBarReadable) {
    const std::string path = WriteImage(dir, "small.png", 101, 50);
    UseList({path});
    frame->OpenFile(path);
    Key(Qt::Key_I, Qt::ControlModifier);
    // Resizing a window takes effect through the event loop, so the test waits instead of reading
    // the width at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->width() < 1000; }));  // fitted, as narrow as allowed
    QStatusBar* bar = frame->statusBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->width() == frame->width(); }));
    std::vector<QWidget*> panes;
    for (const StatusPaneInfo& pane : StatusPanes()) {
        // The pane widgets are found by object name, "pane" followed by the pane's id.
        auto* label = bar->findChild<QWidget*>(QStringLiteral("pane%1").arg(pane.id));
        ASSERT_NE(label, nullptr) << pane.id;
        EXPECT_GE(label->width(), label->minimumWidth()) << pane.id;
        EXPECT_TRUE(bar->rect().contains(label->geometry())) << pane.id;
        // Comparing with the panes already visited tests each pair once.
        for (const QWidget* other : panes)
            EXPECT_FALSE(label->geometry().intersects(other->geometry())) << pane.id;
        panes.push_back(label);
    }
}

TEST_F(MainFrameTest, FullscreenAndEsc) {
    UseList({});
    frame->OpenDocument(WriteImage(dir, "small.png", 100, 80));
    ViewerState& state = TheViewerState();
    Key(Qt::Key_Return);
    EXPECT_TRUE(state.fullscreen);
    EXPECT_FALSE(frame->menuBar()->isVisible());
    const QSize screen = frame->ScreenSize();
    // In fullscreen the reference size is the whole screen and not the work area used in the
    // window.
    const float fit = FitFactor({kFitScreen, 100, 80, static_cast<double>(screen.width()),
                                 static_cast<double>(screen.height()), true, 0.97, 0.9});
    EXPECT_FLOAT_EQ(state.zoom, fit);
    // The image fits the screen, so the cursor is hidden.
    EXPECT_EQ(frame->View()->viewport()->cursor().shape(), Qt::BlankCursor);
    // The first Esc leaves fullscreen and keeps the window; the second, in the normal window,
    // closes it.
    Key(Qt::Key_Escape);
    EXPECT_FALSE(state.fullscreen);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->menuBar()->isVisible());
    Key(Qt::Key_Escape);
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(MainFrameTest, NavigationWrapsAndFlashes) {
    const std::string a = WriteImage(dir, "a.png", 10, 10);
    const std::string b = WriteImage(dir, "b.png", 20, 10);
    const std::string c = WriteImage(dir, "c.png", 30, 10);
    // Given out of order on purpose: the list sorts to a, b, c, so b is 2/3. The different widths
    // make the files different images.
    UseList({c, a, b});
    frame->OpenDocument(a);
    EXPECT_EQ(TheViewerState().currentPath, a);
    Key(Qt::Key_Space);
    EXPECT_EQ(TheViewerState().currentPath, b);
    EXPECT_EQ(frame->PaneText(kPanePosition).toStdString(), "2/3");
    Key(Qt::Key_Space);
    EXPECT_EQ(frame->FlashCount(), 0);
    Key(Qt::Key_Space);  // past the end: the first again, and a flash
    EXPECT_EQ(TheViewerState().currentPath, a);
    EXPECT_EQ(frame->FlashCount(), 1);
    Key(Qt::Key_Backspace);  // before the first: the last
    EXPECT_EQ(TheViewerState().currentPath, c);
    EXPECT_EQ(frame->FlashCount(), 2);
    Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(TheViewerState().currentPath, a);
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(TheViewerState().currentPath, c);
    EXPECT_EQ(frame->PaneText(kPanePosition).toStdString(), "3/3");
    Key(Qt::Key_F5, Qt::ControlModifier);  // Refresh File List marks the list
    // The cast holds because UseList installed a SortedFileList; the frame itself hands out the
    // general list type.
    EXPECT_EQ(static_cast<SortedFileList*>(frame->FileList())->rescans, 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(MainFrameTest, StepsThroughARealFolder) {
    // The frame's own list: the folder of the dropped file, other files ignored; without
    // "DisableNumericSort" set to "false" the order is the plain one (img1, img10, img2).
    const std::string img2 = WriteImage(dir, "img2.png", 10, 10);
    const std::string img10 = WriteImage(dir, "img10.png", 12, 10);
    const std::string img1 = WriteImage(dir, "img1.png", 14, 10);
    test::WriteFile(dir.File("notes.txt"), "not an image");
    frame->DropPaths({QString::fromStdString(img2)});
    ASSERT_EQ(TheViewerState().currentPath, img2);
    // img2 is last in the plain order, so one step wraps to img1, shows 1/3 and flashes once.
    Key(Qt::Key_Space);
    EXPECT_EQ(TheViewerState().currentPath, img1);
    EXPECT_EQ(frame->PaneText(kPanePosition).toStdString(), "1/3");
    EXPECT_EQ(frame->FlashCount(), 1);
    Key(Qt::Key_Space);
    EXPECT_EQ(TheViewerState().currentPath, img10);
    EXPECT_EQ(frame->PaneText(kPanePosition).toStdString(), "2/3");
    EXPECT_EQ(frame->FlashCount(), 1);
    Key(Qt::Key_M);  // random steps stay inside the list
    const std::string random = TheViewerState().currentPath;
    EXPECT_TRUE(random == img1 || random == img2 || random == img10) << random;
    Key(Qt::Key_M, Qt::ControlModifier);  // and Previous Random retraces the step
    EXPECT_EQ(TheViewerState().currentPath, img10);

    // An image list file replaces the folder: entries relative to its own folder.
    std::filesystem::create_directory(dir.path() / "lists");
    test::WriteFile(dir.File("lists/set.lst"), "../img10.png\n../img2.png\n:end\n../img1.png\n");
    frame->OpenFile(dir.File("lists/set.lst"));
    // The line ":end" stops the reading, so img1 after it is not counted.
    EXPECT_EQ(frame->FileList()->Count(), 2);
    // Just the file name is compared, since the stored path may still contain the "../" from the
    // list.
    EXPECT_EQ(std::filesystem::path(TheViewerState().currentPath).filename(), "img10.png");
}

TEST_F(MainFrameTest, MediaKeysStepThroughTheList) {
    const std::string a = WriteImage(dir, "a.png", 10, 10);
    const std::string b = WriteImage(dir, "b.png", 20, 10);
    UseList({a, b});
    frame->OpenDocument(a);
    // The view has the focus: it posts the step to the frame.
    QTest::keyClick(frame->View(), Qt::Key_MediaNext);
    QApplication::processEvents();
    EXPECT_EQ(TheViewerState().currentPath, b);
    QTest::keyClick(frame->View(), Qt::Key_Back);
    QApplication::processEvents();
    EXPECT_EQ(TheViewerState().currentPath, a);
    // Without the view, the frame runs them itself.
    QTest::keyClick(frame.get(), Qt::Key_Forward);
    EXPECT_EQ(TheViewerState().currentPath, b);
    QTest::keyClick(frame.get(), Qt::Key_MediaPrevious);
    EXPECT_EQ(TheViewerState().currentPath, a);
}

TEST_F(MainFrameTest, FirstOnAnEmptyListSaysSo) {
    const std::string a = WriteImage(dir, "a.png", 10, 10);
    UseList({});
    frame->OpenDocument(a);
    Key(Qt::Key_Home, Qt::ControlModifier);
    // The picture on screen stays; the message is the only effect checked besides that.
    EXPECT_EQ(errors, (std::vector<std::string>{"No image to show"}));
    EXPECT_EQ(TheViewerState().currentPath, a);
}

TEST_F(MainFrameTest, ImageListFileOpensItsFirstEntry) {
    const std::string a = WriteImage(dir, "a.png", 10, 10);
    const std::string b = WriteImage(dir, "b.png", 10, 10);
    SortedFileList& list = UseList({});
    // The list is told to return b before a, while the file names a first. Opening b shows that
    // the frame takes the first entry the list reports and does not read the file itself.
    list.listEntries = {b, a};
    test::WriteFile(dir.File("set.lst"), a + "\n" + b + "\n");
    frame->OpenFile(dir.File("set.lst"));
    EXPECT_EQ(list.loadedLists, std::vector<std::string>{dir.File("set.lst")});
    EXPECT_EQ(TheViewerState().currentPath, b);
}

TEST_F(MainFrameTest, DropsOpenTheFirstSupportedFile) {
    SortedFileList& list = UseList({});
    const std::string photo = WriteImage(dir, "photo.png", 30, 20);
    test::WriteFile(dir.File("notes.txt"), "text");
    frame->DropPaths({QString::fromStdString(dir.File("notes.txt"))});
    // A drop without a supported file opens nothing and gives no message, as the single error at
    // the end confirms.
    EXPECT_TRUE(TheViewerState().currentPath.empty());
    frame->DropPaths({QString::fromStdString(dir.File("notes.txt")), QString::fromStdString(photo)});
    EXPECT_EQ(TheViewerState().currentPath, photo);
    // One rescan in total: the rejected drop caused none.
    EXPECT_EQ(list.rescans, 1);
    // An image list without existing entries.
    test::WriteFile(dir.File("empty.lst"), "");
    frame->DropPaths({QString::fromStdString(dir.File("empty.lst"))});
    EXPECT_EQ(errors, (std::vector<std::string>{"No image to show"}));
}

TEST_F(MainFrameTest, UnreadableFileShowsThePlaceholder) {
    UseList({});
    test::WriteFile(dir.File("broken.png"), "not an image at all");
    frame->OpenDocument(dir.File("broken.png"));
    EXPECT_FALSE(frame->View()->HasPixels());
    // The placeholder is one pixel, but its display width is brought up to a multiple of four,
    // which gives 4 x 1.
    EXPECT_EQ(frame->View()->DisplaySize(), QSize(4, 1));
    EXPECT_EQ(frame->PaneText(kPaneSize).toStdString(), "1 x 1");
    EXPECT_TRUE(errors.empty());
    frame->UpdateCommandStates();
    EXPECT_FALSE(frame->ActionFor(Cmd::RotateLeft)->isEnabled());
}

TEST_F(MainFrameTest, SaveDialogDecisions) {
    UseList({});
    const std::string photo = WriteImage(dir, "photo.png", 30, 20);
    frame->OpenDocument(photo);
    std::string offeredName, offeredFolder;
    std::string choice;
    int choiceFilter = 1;
    int dialogs = 0;
    // The locals are captured by reference, so each step below changes choice or choiceFilter and
    // leaves the hook in place. Writing to filter imitates a user picking that file type.
    frame->Prompts().saveFile = [&](const QStringList& filters, const QString& folder, const QString& name, int& filter) {
        ++dialogs;
        EXPECT_GE(filters.size(), 6);
        offeredName = name.toStdString();
        offeredFolder = folder.toStdString();
        filter = choiceFilter;
        return QString::fromStdString(choice);
    };
    // Reads a signature out of a written file. A missing or too short file yields an empty string,
    // so the comparison fails cleanly instead of reading past the end.
    auto magic = [](const std::string& path, std::size_t offset, std::size_t length) {
        const std::string bytes = std::filesystem::exists(path) ? test::ReadFile(path) : std::string();
        return bytes.size() >= offset + length ? bytes.substr(offset, length) : std::string();
    };

    choice = dir.File("x.png");
    choiceFilter = 2;  // the lossless WebP entry, but the typed .png wins
    Key(Qt::Key_S);
    EXPECT_EQ(dialogs, 1);
    // A PNG starts with one non-text byte followed by "PNG", hence offset 1.
    EXPECT_EQ(magic(dir.File("x.png"), 1, 3), "PNG");
    EXPECT_EQ(offeredName, "photo");
    EXPECT_EQ(offeredFolder, "");  // Save as leaves the folder to the system
    // The chosen filter is remembered although the typed extension decided the format.
    EXPECT_EQ(ReadSettingInt("SaveFilterIndex", 0), 2);
    EXPECT_EQ(frame->RecentFiles().Entries().front(), dir.File("x.png"));

    choice = dir.File("y");
    choiceFilter = 1;
    Key(Qt::Key_S, Qt::ControlModifier);  // Save (source folder)
    // No extension was typed, so the filter supplies .webp. A WebP file has "RIFF", four size
    // bytes and then "WEBP", hence offset 8.
    EXPECT_EQ(magic(dir.File("y.webp"), 8, 4), "WEBP");
    EXPECT_EQ(offeredFolder, dir.path().string());

    // The file exists now: No keeps it, Yes writes it again.
    test::WriteFile(dir.File("y.webp"), "old");
    answer = false;
    Key(Qt::Key_S, Qt::ControlModifier);
    // The question concerns y.webp although the dialog returned y, so the extension is added
    // before the check for an existing file.
    EXPECT_EQ(questions, (std::vector<std::string>{"Overwrite existing file?"}));
    EXPECT_EQ(test::ReadFile(dir.File("y.webp")), "old");
    answer = true;
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(magic(dir.File("y.webp"), 8, 4), "WEBP");

    // Cancelling stores nothing.
    choice.clear();
    choiceFilter = 3;
    Key(Qt::Key_S);
    EXPECT_EQ(dialogs, 5);
    // The cancelled dialog did set the filter to 3, but the stored index is still 1 from the last
    // save.
    EXPECT_EQ(ReadSettingInt("SaveFilterIndex", 0), 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(MainFrameTest, BookmarkQuestionAndSpaceWithoutAFile) {
    const std::string photo = WriteImage(dir, "keep.png", 10, 10);
    UseList({photo});
    frame->OpenDocument(photo);
    ASSERT_TRUE(frame->RunCommand(Cmd::Bookmark));
    EXPECT_EQ(ReadBookmark(), photo);

    // With no file shown, Space opens the bookmark.
    auto fresh = std::make_unique<CMainFrame>();
    // After the swap, fresh holds the old frame and reset destroys it, so the new one is in place
    // before the old one goes.
    frame.swap(fresh);
    fresh.reset();
    // The viewer state outlives the frame and would still name the old file.
    TheViewerState().currentPath.clear();
    UseList({photo});
    // The prompts belong to the frame, so the new one needs its list and its question hook set
    // again.
    frame->Prompts().question = [this](const QString& text) { questions.push_back(text.toStdString()); return answer; };
    frame->show();
    QApplication::setActiveWindow(frame.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    // Enables the Space command, which with no file shown depends on the stored bookmark.
    frame->UpdateCommandStates();
    Key(Qt::Key_Space);
    EXPECT_EQ(TheViewerState().currentPath, photo);

    // The bookmarked file vanished: No keeps the bookmark, Yes clears it.
    std::filesystem::remove(photo);
    answer = false;
    ASSERT_TRUE(frame->RunCommand(Cmd::OpenBookmark));
    EXPECT_EQ(questions, (std::vector<std::string>{"Bookmark was not found, clear the bookmark?"}));
    EXPECT_EQ(ReadBookmark(), photo);
    EXPECT_TRUE(frame->ActionFor(Cmd::OpenBookmark)->isEnabled());
    answer = true;
    ASSERT_TRUE(frame->RunCommand(Cmd::OpenBookmark));
    // After Yes both the stored text and the action follow at once, without a call to
    // UpdateCommandStates.
    EXPECT_EQ(ReadBookmark(), "");
    EXPECT_FALSE(frame->ActionFor(Cmd::OpenBookmark)->isEnabled());
}

TEST_F(MainFrameTest, RecentFilesInTheFileMenu) {
    UseList({});
    std::vector<std::string> paths;
    for (int i = 0; i < 10; ++i) paths.push_back(WriteImage(dir, "r" + std::to_string(i) + ".png", 8, 8));
    for (const std::string& path : paths) frame->OpenDocument(path);
    std::vector<std::string> shown;
    for (QAction* action : frame->FileMenu()->actions()) {
        const Cmd id = action->data().value<Cmd>();
        if (id >= Cmd::RecentFirst && id <= Cmd::RecentLast) shown.push_back(action->text().toStdString());
    }
    // Ten files were opened and eight entries remain, newest first: r9 stands at 1 and r2 at 8,
    // while r0 and r1 have dropped out.
    ASSERT_EQ(shown.size(), 8u);
    EXPECT_EQ(shown.front(), "&1 " + RecentFileList::DisplayName(paths[9]));
    EXPECT_EQ(shown.back(), "&8 " + RecentFileList::DisplayName(paths[2]));

    ASSERT_TRUE(frame->RunCommand(Cmd::ClearRecent));
    for (QAction* action : frame->FileMenu()->actions()) {
        const Cmd id = action->data().value<Cmd>();
        EXPECT_FALSE(id >= Cmd::RecentFirst && id <= Cmd::RecentLast) << action->text().toStdString();
    }
    // Clearing empties the store immediately, without waiting for the window to close.
    EXPECT_EQ(ReadSettingText(kRecentFilesKey, "File1", kPathTextCapacity, ""), "");
    // Files opened afterwards are recorded for the next start, not shown now.
    frame->OpenDocument(paths[0]);
    // The store is read after closing, when the newly opened file has to be recorded as the first
    // entry.
    frame->close();
    EXPECT_EQ(ReadSettingText(kRecentFilesKey, "File1", kPathTextCapacity, ""), paths[0]);
}

TEST_F(MainFrameTest, OverlayShowsTheCameraAndPosition) {
    const std::string corpora = test::CorporaFolder();
    const std::string photo = corpora + "/exif-samples/jpg/gps/DSCN0010.jpg";
    // The folder text is tested first; without the photo the test is skipped rather than failed.
    if (corpora.empty() || !std::filesystem::exists(photo)) GTEST_SKIP() << "corpus photo not present";
    UseList({});
    frame->OpenDocument(photo);
    EXPECT_TRUE(frame->ActionFor(Cmd::GoogleMaps)->isEnabled());  // Google Maps needs a position
    Key(Qt::Key_I);
    // Two presses raise the info level to 2, the level whose detail lines are examined here.
    Key(Qt::Key_I);
    EXPECT_EQ(TheViewerState().infoLevel, 2);
    std::vector<std::string> lines;
    for (const OverlayLine& line : DetailLines(frame->View()->CurrentOverlayFacts())) lines.push_back(line.text);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "NIKON"), lines.end());
    // rfind with position 0 can match just at the start, so it serves as a prefix test.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Lat: ", 0) == 0; }));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("R: ", 0) == 0; }));
}

TEST_F(MainFrameTest, ClosingStoresTheBars) {
    frame->RunCommand(Cmd::ToggleStatusBar);
    EXPECT_FALSE(frame->statusBar()->isVisible());
    frame->close();
    EXPECT_EQ(ReadSettingText("StatusVisible", kFlagTextCapacity, ""), "false");
    // The toolbar was hidden from the start, yet its state is written too.
    EXPECT_EQ(ReadSettingText("ToolbarVisible", kFlagTextCapacity, ""), "false");
}

TEST_F(MainFrameTest, CompanionsMissingAreReported) {
    // The test program folder holds no companions.
    frame->RunCommand(Cmd::Settings);
    frame->RunCommand(Cmd::BatchConvert);
    EXPECT_EQ(errors, (std::vector<std::string>{"Could not launch BrivelSettings", "Could not launch BrivelConvert"}));
    Key(Qt::Key_F1);
    EXPECT_EQ(aboutShown, 1);
}

}  // namespace
}  // namespace brivel
