// The frame on a real X server (Xvfb, Qt's xcb platform) driven with real key presses and mouse
// clicks made by XTest, as a user's keyboard and mouse make them. The offscreen suites send Qt key
// events that carry whatever modifiers the test writes; here the keys pass through the xcb keyboard
// (which, for one, never hands the keypad modifier to the shortcuts) and the window system's own
// handling of fullscreen. Each test runs again in a child under xvfb-run (XvfbChild.h).
#include "CommandTable.h"
#include "FrameFixture.h"
#include "SettingsStore.h"
#include "StatusTexts.h"
#include "ViewerState.h"
#include "XTestInput.h"
#include "XvfbChild.h"
#include "ZoomMath.h"

#include <QClipboard>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <X11/keysym.h>

namespace brivel {
namespace {

constexpr const char* kMarker = "BRIVEL_REAL_KEYS_CHILD";
constexpr int kWaitMs = 10000;  // generous for a loaded machine; every wait ends at its condition

#define RUN_UNDER_XVFB() BRIVEL_RUN_UNDER_XVFB(kMarker)

class RealKeysTest : public MainFrameTest {
protected:
    // The frame as the base fixture makes it, with every question and dialog answered by the test,
    // and the X input focus given to it (without a window manager nobody else does).
    void SetUp() override {
        if (!test::InXvfbChild(kMarker)) return;
        ViewerState& state = TheViewerState();
        state.currentPath.clear();
        state.zoom = state.lockedZoom = 1.0f;
        state.fullscreen = state.lockZoom = false;
        state.infoLevel = 0;
        frame = std::make_unique<CMainFrame>();
        FramePrompts& prompts = frame->Prompts();
        prompts.error = [this](const QString& text) { errors.push_back(text.toStdString()); };
        prompts.question = [](const QString&) { return false; };
        prompts.openFile = [](const QStringList&, const QString&) { return QString(); };
        prompts.openFiles = [](const QStringList&, const QString&, bool) { return QStringList(); };
        prompts.saveFile = [](const QStringList&, const QString&, const QString&, int&) { return QString(); };
        prompts.about = [this] { ++aboutShown; };
        prompts.message = [](const QString&) {};
        prompts.openUrl = [](const QUrl&) {};
        prompts.destination = [](const QString&, const QString&, const QString&) { return QString(); };
        frame->resize(1000, 700);
        ASSERT_TRUE(input.Available()) << "no XTest on this X server";
        ASSERT_TRUE(Activate());
    }
    void TearDown() override {
        if (test::InXvfbChild(kMarker)) MainFrameTest::TearDown();
    }

    // Shows the frame (Esc closes it) and gives it the keyboard.
    bool Activate() {
        if (!frame->isVisible()) {
            frame->show();
            if (!QTest::qWaitForWindowExposed(frame.get(), kWaitMs)) return false;
        }
        if (QApplication::activeWindow() == frame.get()) return true;
        input.Focus(frame->winId());
        return QTest::qWaitForWindowActive(frame.get(), kWaitMs);
    }

    bool WaitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kWaitMs); }

    // Fullscreen as the window system shows it: the window covers the screen and the image's view
    // has all of it, with no scroll bar.
    bool FullscreenWithoutScrollBars() const {
        const QRect screen = frame->screen()->geometry();
        const CVelloView* view = frame->View();
        return TheViewerState().fullscreen && frame->geometry() == screen &&
               view->viewport()->size() == screen.size() && !view->horizontalScrollBar()->isVisible() &&
               !view->verticalScrollBar()->isVisible();
    }

    std::string ScrollBarsDescription() const {
        const CVelloView* view = frame->View();
        QString text = QStringLiteral("window %1,%2 %3x%4, viewport %5x%6, bars %7 %8")
                           .arg(frame->geometry().x())
                           .arg(frame->geometry().y())
                           .arg(frame->geometry().width())
                           .arg(frame->geometry().height())
                           .arg(view->viewport()->width())
                           .arg(view->viewport()->height())
                           .arg(view->horizontalScrollBar()->isVisible())
                           .arg(view->verticalScrollBar()->isVisible());
        return text.toStdString();
    }

    test::XTestInput input;
};

// Every key of the command table, typed every way a user types it, reaches its row's command. Every
// item is enabled first, so that each key is seen to arrive; whether the command may then run is its
// enabling rule's business, tested offscreen.
TEST_F(RealKeysTest, EveryKeyOfTheCommandTableReachesItsCommand) {
    RUN_UNDER_XVFB();
    QSignalSpy spy(frame.get(), &CMainFrame::commandTriggered);
    std::vector<std::string> missed;
    int typed = 0;
    for (const CommandInfo& command : AllCommands()) {
        for (const KeyChord& key : command.keys) {
            if (!key.IsSet()) continue;
            const auto ways = test::XTestInput::WaysToType(key.modifiers, key.key);
            ASSERT_FALSE(ways.empty()) << "no X key for Qt key " << key.key << " of " << command.id;
            for (const test::XKeyPresses& way : ways) {
                ASSERT_TRUE(Activate()) << "before " << test::XTestInput::Describe(way);
                for (const CommandInfo& other : AllCommands()) frame->ActionFor(other.id)->setEnabled(true);
                spy.clear();
                ASSERT_TRUE(input.Type(way))
                    << test::XTestInput::Describe(way) << " has no key on this server";
                ++typed;
                const bool arrived = WaitFor([&] { return !spy.isEmpty(); });
                const Cmd got = arrived ? spy.at(0).at(0).value<Cmd>() : Cmd::NoCommand;
                if (got != command.id)
                    missed.push_back(
                        test::XTestInput::Describe(way) + " for " +
                        std::to_string(CommandNumber(command.id)) +
                        (arrived ? " ran " + std::to_string(CommandNumber(got)) : " ran nothing"));
                // A key that went nowhere most likely means the window lost the keyboard: stop early.
                ASSERT_LT(missed.size(), 8u) << ::testing::PrintToString(missed);
            }
        }
    }
    EXPECT_TRUE(missed.empty()) << ::testing::PrintToString(missed);
    EXPECT_GE(typed, 95);  // at least one way for every key of the table
}

// With an image shown, every key whose command may run in that state runs it. Each key starts from the
// same state: the first JPEG shown, windowed, edited once (for Undo), with a selection, an image on the
// clipboard and the external commands set. The dialogs some commands open are closed at once (they
// are tested offscreen); the animation keys and Google Maps need other files and only show that they
// arrive (above).
TEST_F(RealKeysTest, EveryKeyRunsItsCommandWhereItsRuleAllows) {
    RUN_UNDER_XVFB();
    auto writeJpeg = [this](const std::string& name) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        const std::string path = dir.File(name);
        EXPECT_TRUE(image.save(QString::fromStdString(path), "JPG"));
        return path;
    };
    const std::string first = writeJpeg("a.jpg");
    UseList({first, writeJpeg("b.jpg")});
    for (int n = 1; n <= 9; ++n)
        ASSERT_TRUE(WriteRegistryText(SettingsRoot::CurrentUser, kViewerSettingsKey,
                                      ("External" + std::to_string(n)).c_str(), "/bin/true"));
    QImage offered(5, 4, QImage::Format_RGB32);
    offered.fill(Qt::red);
    QTimer closer;  // closes any dialog a command opens
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
    });
    closer.start(20);
    QSignalSpy spy(frame.get(), &CMainFrame::commandRan);
    std::vector<std::string> missed;
    std::vector<Cmd> ran;
    for (const CommandInfo& command : AllCommands()) {
        for (const KeyChord& key : command.keys) {
            if (!key.IsSet()) continue;
            for (const test::XKeyPresses& way : test::XTestInput::WaysToType(key.modifiers, key.key)) {
                frame->LeaveFullscreen();
                ASSERT_TRUE(Activate()) << "before " << test::XTestInput::Describe(way);
                if (!std::filesystem::exists(first)) writeJpeg("a.jpg");  // moved or deleted by the last key
                frame->OpenFile(first);
                ASSERT_TRUE(frame->RunCommand(Cmd::Negative));
                frame->View()->SetSelection(2, 2, 20, 20);
                QApplication::clipboard()->setImage(offered);
                if (!EvaluateCommand(command, frame->CurrentContext(true)).enabled) continue;
                frame->UpdateCommandStates();
                spy.clear();
                ASSERT_TRUE(input.Type(way)) << test::XTestInput::Describe(way);
                const Cmd id = command.id;
                const bool done = WaitFor([&] {
                    for (const QList<QVariant>& signal : spy)
                        if (signal.at(0).value<Cmd>() == id) return true;
                    return false;
                });
                if (!done)
                    missed.push_back(test::XTestInput::Describe(way) + " for " +
                                     std::to_string(CommandNumber(id)));
                else
                    ran.push_back(id);
                ASSERT_LT(missed.size(), 8u) << ::testing::PrintToString(missed);
            }
        }
    }
    EXPECT_TRUE(missed.empty()) << ::testing::PrintToString(missed);
    // The state lets most of the table run: the commands of the image, the selection and the file.
    for (Cmd id :
         {Cmd::ZoomIn, Cmd::Crop, Cmd::Paste, Cmd::RotateLeft, Cmd::NextOrFrame, Cmd::Fullscreen, Cmd::Copy,
          Cmd::DeleteFile, Cmd::Exit, Cmd::Undo, Cmd::JpegRotate90, Cmd::LosslessCrop, Cmd::External1})
        EXPECT_NE(std::find(ran.begin(), ran.end(), id), ran.end()) << id;
}

// The pad's + zooms in and its - zooms out, as the status pane shows.
TEST_F(RealKeysTest, ThePadsPlusAndMinusZoom) {
    RUN_UNDER_XVFB();
    const std::string path = WriteImage(dir, "a.png", 64, 48);
    UseList({path});
    frame->OpenFile(path);
    ViewerState& state = TheViewerState();
    ASSERT_FLOAT_EQ(state.zoom, 1.0f);
    float expected = 1.0f;
    for (int press = 0; press < 3; ++press) {
        ASSERT_TRUE(input.Type({XK_KP_Add}));
        expected *= kZoomStep;
        ASSERT_TRUE(WaitFor([&] { return std::abs(state.zoom - expected) < 1e-4f; }))
            << "press " << press << ": zoom " << state.zoom;
    }
    EXPECT_EQ(frame->PaneText(kPaneZoom).toStdString(), ZoomText(state.zoom));
    ASSERT_TRUE(input.Type({XK_KP_Subtract}));
    expected /= kZoomStep;
    EXPECT_TRUE(WaitFor([&] { return std::abs(state.zoom - expected) < 1e-4f; })) << state.zoom;
}

// Fullscreen fits the image to the screen, so the view has no scroll bars: after Enter, after a step,
// and after a double click, for an image smaller and one larger than the screen.
TEST_F(RealKeysTest, FullscreenShowsNoScrollBarsWhenTheImageFits) {
    RUN_UNDER_XVFB();
    const std::string small = WriteImage(dir, "a.png", 640, 480);
    const std::string large = WriteImage(dir, "b.png", 4000, 3000);
    UseList({small, large});
    ViewerState& state = TheViewerState();
    for (const std::string& first : {small, large}) {
        SCOPED_TRACE(first);
        frame->OpenFile(first);
        ASSERT_TRUE(Activate());
        ASSERT_TRUE(input.Type({XK_Return}));
        EXPECT_TRUE(WaitFor([&] { return FullscreenWithoutScrollBars(); }))
            << "Enter: " << ScrollBarsDescription();

        ASSERT_TRUE(input.Type({XK_space}));  // the other image, fitted in its turn
        EXPECT_TRUE(WaitFor([&] { return state.currentPath != first && FullscreenWithoutScrollBars(); }))
            << "Space: " << ScrollBarsDescription();

        ASSERT_TRUE(input.Type({XK_Escape}));
        ASSERT_TRUE(WaitFor([&] { return !state.fullscreen && frame->menuBar()->isVisible(); }));
        ASSERT_TRUE(Activate());
        const QWidget* port = frame->View()->viewport();
        const QPoint centre = port->mapToGlobal(port->rect().center());
        input.Click(centre.x(), centre.y(), 2);
        EXPECT_TRUE(WaitFor([&] { return FullscreenWithoutScrollBars(); }))
            << "double click: " << ScrollBarsDescription();
        ASSERT_TRUE(input.Type({XK_Escape}));
        ASSERT_TRUE(WaitFor([&] { return !state.fullscreen; }));
    }
}

// A file whose decoder aborts, then one whose decoder starts a shell: the window shows the
// placeholder for each, stays up, and the real Space key goes on to the next file.
TEST_F(RealKeysTest, ADecoderThatDiesTakesNothingDown) {
    RUN_UNDER_XVFB();
    ASSERT_TRUE(WriteRegistryText(SettingsRoot::CurrentUser, kViewerSettingsKey, "PluginsPath",
                                  (test::ProgramFolder() + "/../tests/hostile_plugins").c_str()));
    const std::string marker = dir.File("marker");
    test::WriteFile(dir.File("a.hab"), "none\n");
    test::WriteFile(dir.File("b.hexe"), marker + "\n");
    const std::string good = WriteImage(dir, "c.png", 12, 10);
    UseList({dir.File("a.hab"), dir.File("b.hexe"), good});
    frame->OpenDocument(dir.File("a.hab"));
    EXPECT_FALSE(frame->View()->HasPixels());
    const test::XKeyPresses space = test::XTestInput::WaysToType(0, Qt::Key_Space).front();
    ASSERT_TRUE(input.Type(space));
    ASSERT_TRUE(WaitFor([&] { return TheViewerState().currentPath == dir.File("b.hexe"); }));
    EXPECT_FALSE(frame->View()->HasPixels());
    ASSERT_TRUE(Activate());
    ASSERT_TRUE(input.Type(space));
    ASSERT_TRUE(WaitFor([&] { return frame->View()->HasPixels(); }));
    EXPECT_EQ(TheViewerState().currentPath, good);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

}  // namespace
}  // namespace brivel
