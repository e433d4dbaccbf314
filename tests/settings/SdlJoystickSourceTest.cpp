// The joystick test's readings through SDL, with SDL's own virtual devices standing in for a gamepad
// and a classic joystick.
#include "CommandTable.h"
#include "JoystickTest.h"
#include "SdlJoystickSource.h"

#include <SDL.h>

#include <gtest/gtest.h>

namespace brivel {
namespace {

// Drives SdlJoystickSource with virtual devices that the tests attach, press and detach through
// SDL itself. A test attaches a device, sets raw buttons on the handle it gets back, and then asks
// the source for port 1, which is SDL's device index 0. JoystickTestText turns the reading into
// the words that are checked. The device list belongs to the whole process, so each test has to
// start with it empty.
class SdlJoystickSourceTest : public ::testing::Test {
protected:
    // With a real device attached, the virtual one would not be at index 0, and the tests' fixed
    // port 1 would read the wrong joystick.
    void SetUp() override {
        if (!source_.Available()) GTEST_SKIP() << "SDL's joystick support cannot start here";
        if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real joystick is attached";
    }
    void TearDown() override {
        while (SDL_NumJoysticks() > 0) {
            SDL_JoystickDetachVirtual(SDL_NumJoysticks() - 1);
            SDL_JoystickUpdate();
        }
    }

    // Attaches a virtual device as the next port and returns SDL's handle for setting its buttons.
    static SDL_Joystick* Attach(SDL_JoystickType type, int buttons) {
        // The zeros are the axis and hat counts, so buttons are the only input these devices have.
        const int index = SDL_JoystickAttachVirtual(type, 0, buttons, 0);
        // EXPECT does not leave the function, so a failed attach still reaches the return and
        // gives null, which the tests stop on with ASSERT_NE.
        EXPECT_GE(index, 0) << SDL_GetError();
        return index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    }

    SdlJoystickSource source_;
};

TEST_F(SdlJoystickSourceTest, AClassicJoystickReportsItsHighestHeldButton) {
    EXPECT_FALSE(source_.Read(1).has_value());
    SDL_Joystick* stick = Attach(SDL_JOYSTICK_TYPE_UNKNOWN, 12);
    ASSERT_NE(stick, nullptr);
    ASSERT_TRUE(source_.Read(1).has_value());
    // A joystick with nothing held still gives a reading, whose text is empty. That differs from
    // an empty port, which gives no reading at all.
    EXPECT_EQ(JoystickTestText(source_.Read(1)), "");
    // SDL counts buttons from 0 and the text counts from 1, so raw 1 and 4 are buttons 2 and 5,
    // and the higher one is named.
    SDL_JoystickSetVirtualButton(stick, 1, SDL_PRESSED);  // button 2
    SDL_JoystickSetVirtualButton(stick, 4, SDL_PRESSED);  // button 5
    const auto reading = source_.Read(1);
    ASSERT_TRUE(reading.has_value());
    EXPECT_FALSE(reading->gamepad);
    EXPECT_EQ(JoystickTestText(reading), "Button 5 pressed");
    // Port 2 has no joystick.
    EXPECT_FALSE(source_.Read(2).has_value());
    SDL_JoystickClose(stick);
}

TEST_F(SdlJoystickSourceTest, AGamepadsButtonsCarryTheNumbersOfTheMapping) {
    SDL_Joystick* pad = Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_BUTTON_MAX);
    ASSERT_NE(pad, nullptr);
    const int index = 0;
    ASSERT_TRUE(SDL_IsGameController(index));
    SDL_GameController* controller = SDL_GameControllerOpen(index);
    ASSERT_NE(controller, nullptr);
    // The virtual pad's raw button for A and for Start, as SDL maps them.
    const SDL_GameControllerButtonBind a = SDL_GameControllerGetBindForButton(controller, SDL_CONTROLLER_BUTTON_A);
    const SDL_GameControllerButtonBind start =
        SDL_GameControllerGetBindForButton(controller, SDL_CONTROLLER_BUTTON_START);
    ASSERT_EQ(a.bindType, SDL_CONTROLLER_BINDTYPE_BUTTON);
    ASSERT_EQ(start.bindType, SDL_CONTROLLER_BINDTYPE_BUTTON);
    // The raw number comes from the binding just looked up, so the test does not depend on how SDL
    // lays out the virtual pad.
    SDL_JoystickSetVirtualButton(pad, a.value.button, SDL_PRESSED);
    auto reading = source_.Read(1);
    ASSERT_TRUE(reading.has_value());
    EXPECT_TRUE(reading->gamepad);
    EXPECT_EQ(reading->buttons, pad::A);
    EXPECT_EQ(JoystickTestText(reading), "Button 1 pressed");
    SDL_JoystickSetVirtualButton(pad, start.value.button, SDL_PRESSED);
    // A is still held here, so buttons 1 and 8 are both down and the higher number wins.
    EXPECT_EQ(JoystickTestText(source_.Read(1)), "Button 8 pressed");
    // Controller and joystick were opened separately, so each handle needs its own close.
    SDL_GameControllerClose(controller);
    SDL_JoystickClose(pad);
}

TEST_F(SdlJoystickSourceTest, AJoystickPulledOutReadsAsNothing) {
    SDL_Joystick* stick = Attach(SDL_JOYSTICK_TYPE_UNKNOWN, 4);
    ASSERT_NE(stick, nullptr);
    ASSERT_TRUE(source_.Read(1).has_value());
    SDL_JoystickClose(stick);
    // Detaching index 0 empties port 1, which gave a reading a moment ago.
    ASSERT_EQ(SDL_JoystickDetachVirtual(0), 0);
    EXPECT_FALSE(source_.Read(1).has_value());
}

}  // namespace
}  // namespace brivel
