// A virtual SDL pad, and a virtual classic joystick, driving the real frame through its joystick
// thread: stepping, zooming, fullscreen and exit from buttons, scrolling from the pad's directions,
// a held button acting once, and "Use Joystick" switching it all off and on.
#include "CommandTable.h"
#include "FrameFixture.h"
#include "ModalAnswer.h"
#include "SettingsSchema.h"
#include "SettingsStore.h"

#include <QAction>
#include <QDialog>
#include <QMenuBar>
#include <QScrollBar>

#include <SDL2/SDL.h>

namespace brivel {
namespace {

class GamepadFrameTest : public MainFrameTest {
protected:
    // Called before the frame exists: the thread picks its device when it starts.
    virtual void AttachDevice() {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "virtual pad";
        index_ = SDL_JoystickAttachVirtualEx(&desc);
    }

    void SetUp() override {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        TheViewerState().useJoystick = true;
        AttachDevice();
        ASSERT_GE(index_, 0) << SDL_GetError();
        device_ = SDL_JoystickOpen(index_);
        ASSERT_NE(device_, nullptr);
        MainFrameTest::SetUp();
    }

    void TearDown() override {
        MainFrameTest::TearDown();  // the thread ends with the frame
        if (device_) SDL_JoystickClose(device_);
        if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
        SDL_Quit();
        TheViewerState().useJoystick = true;
    }

    void Hold(int button, bool down) { SDL_JoystickSetVirtualButton(device_, button, down ? 1 : 0); }

    // A press the thread sees (it reads every 60 ms), then a release it sees too.
    template <typename Done>
    void Press(int button, Done done) {
        Hold(button, true);
        QTRY_VERIFY_WITH_TIMEOUT(done(), 3000);
        Hold(button, false);
        QTest::qWait(150);
    }

    void ThreeFiles() {
        a = WriteImage(dir, "a.png", 40, 30);
        b = WriteImage(dir, "b.png", 40, 30);
        c = WriteImage(dir, "c.png", 40, 30);
        UseList({a, b, c});
        frame->OpenFile(a);
    }

    int index_ = -1;
    SDL_Joystick* device_ = nullptr;
    std::string a, b, c;
};

TEST_F(GamepadFrameTest, ButtonsStepZoomGoFullscreenAndExit) {
    ThreeFiles();
    ViewerState& state = TheViewerState();
    Press(SDL_CONTROLLER_BUTTON_B, [&] { return state.currentPath == b; });  // next image
    Press(SDL_CONTROLLER_BUTTON_B, [&] { return state.currentPath == c; });
    Press(SDL_CONTROLLER_BUTTON_A, [&] { return state.currentPath == b; });  // previous file
    const float zoom = state.zoom;
    Press(SDL_CONTROLLER_BUTTON_X, [&] { return state.zoom > zoom; });  // zoom in
    const float zoomedIn = state.zoom;
    Press(SDL_CONTROLLER_BUTTON_Y, [&] { return state.zoom < zoomedIn; });  // zoom out
    Press(SDL_CONTROLLER_BUTTON_RIGHTSTICK, [&] { return state.fullscreen; });
    EXPECT_FALSE(frame->menuBar()->isVisible());
    Press(SDL_CONTROLLER_BUTTON_LEFTSTICK, [&] { return !state.fullscreen; });  // leaves fullscreen first
    EXPECT_TRUE(frame->isVisible());
    Press(SDL_CONTROLLER_BUTTON_LEFTSTICK, [&] { return !frame->isVisible(); });  // then closes
    EXPECT_TRUE(errors.empty());
}

TEST_F(GamepadFrameTest, AHeldButtonActsOnceAndHeldDirectionsScrollEveryTurn) {
    ThreeFiles();
    ViewerState& state = TheViewerState();
    Hold(SDL_CONTROLLER_BUTTON_B, true);
    QTRY_COMPARE_WITH_TIMEOUT(state.currentPath, b, 3000);
    QTest::qWait(400);  // several more turns with the button still down
    EXPECT_EQ(state.currentPath, b);
    Hold(SDL_CONTROLLER_BUTTON_B, false);

    // A large image at 100 % scrolls; the stick and the pad's direction repeat while held.
    const std::string large = WriteImage(dir, "large.png", 4000, 3000);
    frame->OpenFile(large);
    QScrollBar* horizontal = frame->View()->horizontalScrollBar();
    QScrollBar* vertical = frame->View()->verticalScrollBar();
    ASSERT_GT(horizontal->maximum(), 0);
    Hold(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    QTRY_VERIFY_WITH_TIMEOUT(horizontal->value() > 0, 3000);
    const int once = horizontal->value();
    QTRY_VERIFY_WITH_TIMEOUT(horizontal->value() >= 3 * once, 3000);
    Hold(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);

    // Left stick down (SDL's positive vertical), then a small deflection inside the dead zone.
    SDL_JoystickSetVirtualAxis(device_, SDL_CONTROLLER_AXIS_LEFTY, 32767);
    QTRY_VERIFY_WITH_TIMEOUT(vertical->value() > 0, 3000);
    SDL_JoystickSetVirtualAxis(device_, SDL_CONTROLLER_AXIS_LEFTY, -32768);  // full up
    QTRY_COMPARE_WITH_TIMEOUT(vertical->value(), 0, 3000);
    SDL_JoystickSetVirtualAxis(device_, SDL_CONTROLLER_AXIS_LEFTY, 6400);
    SDL_JoystickSetVirtualAxis(device_, SDL_CONTROLLER_AXIS_RIGHTX, -6400);
    const int settled = horizontal->value();
    QTest::qWait(300);
    EXPECT_EQ(vertical->value(), 0);
    EXPECT_EQ(horizontal->value(), settled);
}

TEST_F(GamepadFrameTest, UseJoystickSwitchesTheButtonsOffAndOnAndIsStored) {
    ThreeFiles();
    ViewerState& state = TheViewerState();
    ASSERT_TRUE(frame->RunCommand(Cmd::UseJoystick));
    EXPECT_FALSE(state.useJoystick);
    EXPECT_FALSE(frame->ActionFor(Cmd::UseJoystick)->isChecked());
    EXPECT_EQ(ReadTextSetting("UseJoystick"), "false");
    Hold(SDL_CONTROLLER_BUTTON_B, true);
    QTest::qWait(400);
    EXPECT_EQ(state.currentPath, a);
    Hold(SDL_CONTROLLER_BUTTON_B, false);

    ASSERT_TRUE(frame->RunCommand(Cmd::UseJoystick));
    EXPECT_TRUE(frame->ActionFor(Cmd::UseJoystick)->isChecked());
    EXPECT_EQ(ReadTextSetting("UseJoystick"), "true");
    // The thread may still be in its one-second pause of the switched-off state.
    Press(SDL_CONTROLLER_BUTTON_B, [&] { return state.currentPath == b; });
}

TEST_F(GamepadFrameTest, ButtonsPressedWhileADialogIsOpenAreDroppedAsKeysAre) {
    ThreeFiles();
    ViewerState& state = TheViewerState();
    bool seen = false;
    test::AnswerModal<QDialog>([&](QDialog* dialog) {
        Hold(SDL_CONTROLLER_BUTTON_B, true);
        QTest::qWait(400);  // several turns: the thread posts, the frame drops
        seen = true;
        EXPECT_EQ(state.currentPath, a);
        Hold(SDL_CONTROLLER_BUTTON_B, false);
        QTest::qWait(150);
        dialog->reject();
    });
    frame->RunCommand(Cmd::CustomSelection);  // a modal dialog
    ASSERT_TRUE(seen);
    EXPECT_EQ(state.currentPath, a);
    Press(SDL_CONTROLLER_BUTTON_B, [&] { return state.currentPath == b; });
}

// A classic joystick (no pad), with button 1 mapped to Next Image in the settings.
class ClassicJoystickFrameTest : public GamepadFrameTest {
protected:
    void AttachDevice() override {
        // The frame reads the mapping when it starts its thread; the private store exists from here on.
        ASSERT_TRUE(WriteSettingInt("JoyButton1", CommandNumber(Cmd::NextImage)));
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 16, 0);
    }
};

TEST_F(ClassicJoystickFrameTest, MappedButtonStepsAndTheStickScrolls) {
    ThreeFiles();
    ViewerState& state = TheViewerState();
    Press(0, [&] { return state.currentPath == b; });
    Press(1, [&] { return state.currentPath == c; });  // button 2: its built-in Next Image

    const std::string large = WriteImage(dir, "large.png", 4000, 3000);
    frame->OpenFile(large);
    QScrollBar* horizontal = frame->View()->horizontalScrollBar();
    SDL_JoystickSetVirtualAxis(device_, 0, 32767);  // right
    QTRY_VERIFY_WITH_TIMEOUT(horizontal->value() > 0, 3000);
    SDL_JoystickSetVirtualAxis(device_, 0, 0);
}

}  // namespace
}  // namespace brivel
