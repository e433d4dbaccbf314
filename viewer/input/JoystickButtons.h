#pragma once
// The gamepad and joystick buttons as data: each button's built-in command and the bit it has in the
// button word of a classic joystick and of a pad, and the rule that turns the stored "JoyButton%d"
// values into the table the polling thread works with.
//
// A pad's button word has the bit layout of the common console pads (A 0x1000, B 0x2000, ...): the
// pad's buttons are assembled into it, so the built-in table below reads as it always has.
#include <array>
#include <cstdint>
#include <span>

namespace brivel {

enum class JoystickKind { Pad, Classic };

inline constexpr std::size_t kJoystickButtonCount = 16;  // a classic joystick's buttons 1 .. 16
inline constexpr std::size_t kPadButtonCount = 10;       // a pad has buttons 1 .. 10

// The bits of a pad's button word.
namespace padbit {
inline constexpr std::uint16_t DpadUp = 0x0001;
inline constexpr std::uint16_t DpadDown = 0x0002;
inline constexpr std::uint16_t DpadLeft = 0x0004;
inline constexpr std::uint16_t DpadRight = 0x0008;
inline constexpr std::uint16_t Start = 0x0010;
inline constexpr std::uint16_t Back = 0x0020;
inline constexpr std::uint16_t LeftThumb = 0x0040;
inline constexpr std::uint16_t RightThumb = 0x0080;
inline constexpr std::uint16_t LeftShoulder = 0x0100;
inline constexpr std::uint16_t RightShoulder = 0x0200;
inline constexpr std::uint16_t A = 0x1000;
inline constexpr std::uint16_t B = 0x2000;
inline constexpr std::uint16_t X = 0x4000;
inline constexpr std::uint16_t Y = 0x8000;
}  // namespace padbit

struct JoystickButtonInfo {
    int builtInCommand;         // for buttons 1 .. 10; 0 (none) for 11 .. 16
    std::uint16_t classicMask;  // bit n - 1 for button n
    std::uint16_t padMask;      // 0: the pad has no such button
};

// Buttons 1 .. 16 in order.
[[nodiscard]] std::span<const JoystickButtonInfo, kJoystickButtonCount> JoystickButtonInfos();

// One entry of the thread's table: the command a press sends (0: none) and the button's bit.
struct JoystickButton {
    int command = 0;
    std::uint16_t mask = 0;
    constexpr bool operator==(const JoystickButton&) const = default;
};
using JoystickButtonTable = std::array<JoystickButton, kJoystickButtonCount>;
using StoredJoystickButtons = std::array<std::int32_t, kJoystickButtonCount>;

// A stored button value as a command: values outside 4000 .. 5000 count as absent (0). 5000 is kept:
// it is the command that does nothing.
[[nodiscard]] int StoredButtonCommand(std::int32_t value);

// The thread's table: the masks of the device kind, the stored commands, and the built-in command
// for every absent one among buttons 1 .. 10.
[[nodiscard]] JoystickButtonTable BuildJoystickButtonTable(const StoredJoystickButtons& stored, JoystickKind kind);

// "JoyButton1" .. "JoyButton16" from the settings (0 when missing).
[[nodiscard]] StoredJoystickButtons ReadStoredJoystickButtons();

// The classic joystick chosen by "JoyID": 2 selects the second device (index 1), anything else the first.
[[nodiscard]] int ClassicJoystickIndex(std::int32_t joyId);

}  // namespace brivel
