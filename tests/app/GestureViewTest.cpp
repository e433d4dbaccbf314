// Right-button strokes sent as mouse events to the real view: a stroke to the right steps to the next
// image, to the left back, up toggles fullscreen (with the pointer shown while stroking), down then
// left turns the image unless an animation plays, the diagonals zoom and up then down reloads; clicks, and strokes with gestures switched off, do
// nothing, and the right button opens no menu.
#include "CommandTable.h"
#include "FrameFixture.h"
#include "SettingsSchema.h"

#include <QAction>
#include <QMouseEvent>

namespace brivel {
namespace {

class GestureViewTest : public MainFrameTest {
protected:
    void SetUp() override {
        TheViewerState().useGestures = true;
        MainFrameTest::SetUp();
    }
    void TearDown() override {
        MainFrameTest::TearDown();
        TheViewerState().useGestures = true;
    }

    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QWidget* port = frame->View()->viewport();
        QMouseEvent event(type, QPointF(at), QPointF(port->mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(port, &event);
    }

    // Presses the right button at `from`, moves through `moves` points of each leg, releases, and lets
    // the posted command run. `duringStroke` runs while the button is still down.
    void Stroke(QPoint from, std::vector<QPoint> legs, int moves = 12,
                std::function<void()> duringStroke = {}) {
        Send(QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton);
        QPoint at = from;
        for (const QPoint& leg : legs) {
            const QPoint start = at;
            for (int i = 1; i <= moves; ++i) {
                at = start + leg * i / moves;
                Send(QEvent::MouseMove, at, Qt::NoButton, Qt::RightButton);
            }
        }
        if (duringStroke) duringStroke();
        Send(QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
        QApplication::processEvents();
    }

    void ThreeFiles() {
        a = WriteImage(dir, "a.png", 60, 40);
        b = WriteImage(dir, "b.png", 60, 40);
        c = WriteImage(dir, "c.png", 60, 40);
        UseList({a, b, c});
        frame->OpenFile(a);
    }

    std::string a, b, c;
};

TEST_F(GestureViewTest, StrokesRightAndLeftStepThroughTheFiles) {
    ThreeFiles();
    ViewerState& state = TheViewerState();
    Stroke({100, 200}, {{300, 0}});
    EXPECT_EQ(state.currentPath, b);
    EXPECT_EQ(frame->View()->Gestures().Recognizer().State(), GestureState::Recognised);
    Stroke({100, 200}, {{300, 0}});
    EXPECT_EQ(state.currentPath, c);
    Stroke({400, 200}, {{-300, 0}});
    EXPECT_EQ(state.currentPath, b);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);  // no context menu on the way
    EXPECT_TRUE(errors.empty());
}

TEST_F(GestureViewTest, AClickOrAStrokeWithGesturesOffDoesNothing) {
    ThreeFiles();
    ViewerState& state = TheViewerState();
    Stroke({100, 200}, {{4, 0}}, 4);  // a right click that wobbled a little: 4 points
    EXPECT_EQ(state.currentPath, a);
    EXPECT_EQ(frame->View()->Gestures().Recognizer().State(), GestureState::Ready);

    ASSERT_TRUE(frame->RunCommand(Cmd::UseGestures));
    EXPECT_FALSE(state.useGestures);
    EXPECT_FALSE(frame->ActionFor(Cmd::UseGestures)->isChecked());
    EXPECT_EQ(ReadTextSetting("UseGestures"), "false");
    Stroke({100, 200}, {{300, 0}});
    EXPECT_EQ(state.currentPath, a);
    EXPECT_EQ(frame->View()->Gestures().Recognizer().PointCount(),
              4u);  // still the click's: nothing recorded

    ASSERT_TRUE(frame->RunCommand(Cmd::UseGestures));
    EXPECT_EQ(ReadTextSetting("UseGestures"), "true");
    Stroke({100, 200}, {{300, 0}});
    EXPECT_EQ(state.currentPath, b);
}

TEST_F(GestureViewTest, UpTogglesFullscreenWithThePointerShownWhileStroking) {
    ThreeFiles();
    ViewerState& state = TheViewerState();
    Stroke({300, 500}, {{0, -300}});
    ASSERT_TRUE(state.fullscreen);
    QWidget* port = frame->View()->viewport();
    ASSERT_EQ(port->cursor().shape(), Qt::BlankCursor);  // a small image in fullscreen hides the pointer
    Qt::CursorShape during = Qt::BlankCursor;
    Stroke({300, 500}, {{0, -300}}, 12, [&] { during = port->cursor().shape(); });
    EXPECT_EQ(during, Qt::ArrowCursor);
    EXPECT_FALSE(state.fullscreen);
}

TEST_F(GestureViewTest, DownThenLeftTurnsTheImageButNotAPlayingAnimation) {
    ThreeFiles();
    Stroke({400, 100}, {{0, 250}, {-250, 0}});
    EXPECT_EQ(frame->View()->Pixels().width, 40);
    EXPECT_EQ(frame->View()->Pixels().height, 60);

    const std::string gif = dir.File("anim.gif");
    ASSERT_EQ(test::RunProgram("/usr/bin/convert",
                               {"-delay", "10", "-size", "16x12", "xc:red", "xc:lime", "-loop", "0", gif}),
              0);
    frame->OpenFile(gif);
    ASSERT_TRUE(TheViewerState().animationPresent);
    Stroke({400, 100}, {{0, 250}, {-250, 0}});
    EXPECT_EQ(frame->View()->Pixels().width, 16);
    EXPECT_TRUE(TheViewerState().animationPresent);
}

// The diagonals double or halve the zoom; up then down reads the file again from disk.
TEST_F(GestureViewTest, DiagonalsDoubleAndHalveTheZoomAndUpThenDownReloads) {
    ThreeFiles();
    ViewerState& state = TheViewerState();
    const float start = state.zoom;
    Stroke({100, 400}, {{250, -250}});
    EXPECT_FLOAT_EQ(state.zoom, start * 2);
    Stroke({400, 100}, {{-250, 250}});
    EXPECT_FLOAT_EQ(state.zoom, start);

    (void)WriteImage(dir, "a.png", 30, 20);  // the shown file changes on disk
    Stroke({300, 400}, {{0, -250}, {0, 250}});
    EXPECT_EQ(state.currentPath, a);
    EXPECT_EQ(frame->View()->Pixels().width, 30);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace brivel
