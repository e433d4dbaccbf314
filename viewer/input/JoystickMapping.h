#pragma once
// The joystick thread's button table: for each of buttons 1 .. 16 the command a press sends and the
// bit the button has in the device's button word. Built from the stored "JoyButton%d" values over the
// command table's built-in joystick buttons (JoystickButtons()), so the settings editor and the
// thread read the same rows.
#include "CommandTable.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace brivel {

enum class JoystickKind {
    Pad,      // a gamepad: buttons 1 .. 10 as the pad:: bits of its button word
    Classic,  // a classic joystick: button n as bit n - 1
};

inline constexpr std::size_t kButtonSlots = static_cast<std::size_t>(kJoystickButtonCount);
inline constexpr std::size_t kPadButtonSlots = 10;

struct ButtonCommand {
    Cmd command = Cmd::NoCommand;  // NoCommand: the button sends nothing
    std::uint16_t mask = 0;
    constexpr bool operator==(const ButtonCommand&) const = default;
};
using JoystickButtonTable = std::array<ButtonCommand, kButtonSlots>;
using StoredJoystickButtons = std::array<std::int32_t, kButtonSlots>;

// A stored button value as a command: values outside 4000 .. 5000 count as absent (NoCommand). 5000
// (Cmd::Nothing) is kept: it is the command that does nothing.
[[nodiscard]] Cmd StoredButtonCommand(std::int32_t value);

// The masks of the device kind, the stored commands, and the built-in command for every absent one
// among buttons 1 .. 10.
[[nodiscard]] JoystickButtonTable BuildJoystickButtonTable(const StoredJoystickButtons& stored,
                                                           JoystickKind kind);

// "JoyButton1" .. "JoyButton16" from the settings (0 when missing).
[[nodiscard]] StoredJoystickButtons ReadStoredJoystickButtons();

// The classic joystick chosen by "JoyID": 2 selects the second device (index 1), anything else the first.
[[nodiscard]] int ClassicJoystickIndex(std::int32_t joyId);

}  // namespace brivel
