/*
 * Lays stored command numbers over the command table's own button rows and picks the mask for the
 * device kind. Settings are read separately into an array, which the table builder takes as input.
 */
#include "JoystickMapping.h"

#include "SettingsSchema.h"

#include <string>

namespace brivel {
namespace {

constexpr int kLowestStoredCommand = 4000;
constexpr int kHighestStoredCommand = CommandNumber(Cmd::Nothing);

}  // namespace

Cmd StoredButtonCommand(std::int32_t value) {
    // The range is checked before the conversion, so 3999 or 5001 does not reach
    // CommandFromNumber.
    return value >= kLowestStoredCommand && value <= kHighestStoredCommand ? CommandFromNumber(value)
                                                                           : Cmd::NoCommand;
}

JoystickButtonTable BuildJoystickButtonTable(const StoredJoystickButtons& stored, JoystickKind kind) {
    JoystickButtonTable table{};
    const auto buttons = JoystickButtons();
    for (std::size_t i = 0; i < kButtonSlots; ++i) {
        const JoystickButton& button = buttons[i];
        Cmd command = StoredButtonCommand(stored[i]);
        // A stored 5000 is not NoCommand, so it keeps a button silent instead of bringing the
        // built-in command back.
        if (command == Cmd::NoCommand && i < kPadButtonSlots) command = button.builtInCommand;
        table[i] = {command, kind == JoystickKind::Pad ? button.padMask : button.joystickMask};
    }
    return table;
}

StoredJoystickButtons ReadStoredJoystickButtons() {
    StoredJoystickButtons stored{};
    for (std::size_t i = 0; i < kButtonSlots; ++i)
        stored[i] = ReadIntSetting(("JoyButton" + std::to_string(i + 1)).c_str());
    return stored;
}

int ClassicJoystickIndex(std::int32_t joyId) {
    return joyId == 2 ? 1 : 0;
}

}  // namespace brivel
