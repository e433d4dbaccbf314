#pragma once
// The live test on the joystick page: which button of the chosen joystick is held, numbered the way
// the joystick mapping numbers them.
#include <cstdint>
#include <optional>
#include <string>

namespace brivel {

struct JoystickReading {
    // A gamepad reports its button word (the pad:: bits of the command table); a classic joystick
    // reports button n as bit n - 1.
    bool gamepad = false;
    std::uint32_t buttons = 0;
};

// Where readings come from. Port 1 and 2 are the system's first and second joystick.
class JoystickSource {
public:
    virtual ~JoystickSource() = default;
    // Nothing when the joystick is missing or cannot be read.
    virtual std::optional<JoystickReading> Read(int port) = 0;
};

// The highest-numbered of buttons 1 to 16 that is held, or 0.
[[nodiscard]] int HighestPressedButton(const JoystickReading& reading);

// "Button n pressed", or empty when no button is held or nothing could be read.
[[nodiscard]] std::string JoystickTestText(const std::optional<JoystickReading>& reading);

}  // namespace brivel
