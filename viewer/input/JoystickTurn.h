#pragma once
// What one turn of the joystick thread does with one reading: the commands to send (buttons on their
// press edge, directions on every turn while held) and how long to wait before the next turn.
#include "JoystickMapping.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace brivel {

struct ControllerReading {
    std::uint16_t buttons = 0;  // the button word: pad layout, or bit n - 1 for classic button n
    // A pad's sticks, -32768 .. 32768 with right and up positive (int: up is the negated downward axis,
    // and -(-32768) does not fit 16 bits).
    int leftX = 0, leftY = 0, rightX = 0, rightY = 0;
    // A classic joystick's position, 0 .. 0xFFFF on each axis, the centre 0x8000, left and up low.
    int x = 0x8000, y = 0x8000;
};

// A stick deflection of this much or less either way sends nothing.
inline constexpr int kStickDeadZone = 6400;
// Classic positions below the low edge or above the high edge count as pushed.
inline constexpr int kClassicLowEdge = 0x4000;
inline constexpr int kClassicHighEdge = 0xC000;

enum class JoystickWait {
    Turn,   // the short wait between readings (60 ms)
    Pause,  // the long wait while switched off or unreadable (1000 ms)
};

struct JoystickTurnResult {
    std::vector<Cmd> commands;  // in the order they are sent
    std::uint16_t previousButtons = 0;
    JoystickWait wait = JoystickWait::Turn;
};

// One turn. `reading` is empty when the device could not be read; `enabled` is the "Use Joystick"
// flag. While off, or without a reading, nothing is sent and the previous buttons stay as they were.
[[nodiscard]] JoystickTurnResult DecideJoystickTurn(bool enabled, JoystickKind kind,
                                                    const JoystickButtonTable& table,
                                                    std::uint16_t previousButtons,
                                                    const std::optional<ControllerReading>& reading);

}  // namespace brivel
