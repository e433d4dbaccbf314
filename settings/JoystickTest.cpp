/*
 * Turns one joystick reading into the text of the live test: HighestPressedButton picks the
 * button, using the masks for the kind of device, and JoystickTestText words it.
 */
#include "JoystickTest.h"

#include "CommandTable.h"

namespace brivel {

int HighestPressedButton(const JoystickReading& reading) {
    const auto buttons = JoystickButtons();
    // Counting down makes buttons 2 and 5 held together give 5.
    for (int n = kJoystickButtonCount; n >= 1; --n) {
        const JoystickButton& button = buttons[static_cast<std::size_t>(n - 1)];
        const std::uint32_t mask = reading.gamepad ? button.padMask : button.joystickMask;
        if (mask != 0 && (reading.buttons & mask) != 0) return n;
    }
    return 0;
}

std::string JoystickTestText(const std::optional<JoystickReading>& reading) {
    const int button = reading ? HighestPressedButton(*reading) : 0;
    return button > 0 ? "Button " + std::to_string(button) + " pressed" : std::string();
}

}  // namespace brivel
