#pragma once
// The captions of the settings window's 19 external command buttons and 16 joystick buttons, read
// from the store each time the window loads or an editor closes.
#include <string>

namespace brivel {

struct ButtonCaption {
    std::string text;
    bool bold = false;  // bold marks a button that has a stored command
};

// "n - title" in bold when command n has a title, else "External n".
[[nodiscard]] ButtonCaption ExternalButtonCaption(int n);

// "n - name" in bold when button n is mapped ("Unknown" for an id that is not a joystick choice),
// else "Button n", with the gamepad button's name for buttons 1 to 10 ("Button 1 [A]").
[[nodiscard]] ButtonCaption JoystickButtonCaption(int n);

// What a joystick button is on a gamepad, for its tool tip: "Joystick button 1, gamepad button A".
[[nodiscard]] std::string JoystickButtonDescription(int n);

}  // namespace brivel
