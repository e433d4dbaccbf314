/*
 * Turns stored button numbers into the command and mask table for one device kind, with a fixed
 * list of rows as the fallback. The settings are first read into an array, and the table is then
 * built from that array and the list. Index i stands for button i + 1 throughout.
 */
#include "JoystickButtons.h"

#include "CommandTable.h"
#include "SettingsSchema.h"

#include <string>

namespace brivel {
namespace {

// The row order is the button number: row i holds classic bit 1 << i, so moving a row would pair
// it with another button's stored value.
constexpr JoystickButtonInfo kButtons[kJoystickButtonCount] = {
    {cmd::Previous, 0x0001, padbit::A},
    {cmd::NextImage, 0x0002, padbit::B},
    {cmd::ZoomIn, 0x0004, padbit::X},
    {cmd::ZoomOut, 0x0008, padbit::Y},
    {cmd::PaddlePrevious, 0x0010, padbit::LeftShoulder},
    {cmd::PaddleNext, 0x0020, padbit::RightShoulder},
    {cmd::PaddlePrevious, 0x0040, padbit::Back},
    {cmd::PaddleNext, 0x0080, padbit::Start},
    {cmd::Exit, 0x0100, padbit::LeftThumb},
    {cmd::Fullscreen, 0x0200, padbit::RightThumb},
    {0, 0x0400, 0},
    {0, 0x0800, 0},
    {0, 0x1000, 0},
    {0, 0x2000, 0},
    {0, 0x4000, 0},
    {0, 0x8000, 0},
};

constexpr int kLowestStoredCommand = 4000;
constexpr int kHighestStoredCommand = cmd::Nothing;

}  // namespace

std::span<const JoystickButtonInfo, kJoystickButtonCount> JoystickButtonInfos() { return kButtons; }

int StoredButtonCommand(std::int32_t value) {
    return value >= kLowestStoredCommand && value <= kHighestStoredCommand ? value : 0;
}

JoystickButtonTable BuildJoystickButtonTable(const StoredJoystickButtons& stored, JoystickKind kind) {
    JoystickButtonTable table{};
    for (std::size_t i = 0; i < kJoystickButtonCount; ++i) {
        const JoystickButtonInfo& info = kButtons[i];
        int command = StoredButtonCommand(stored[i]);
        // A stored 3999 becomes 0, so index 0 gets cmd::Previous, while index 12 stays without a
        // command.
        if (command == 0 && i < kPadButtonCount) command = info.builtInCommand;
        table[i] = {command, kind == JoystickKind::Pad ? info.padMask : info.classicMask};
    }
    return table;
}

StoredJoystickButtons ReadStoredJoystickButtons() {
    StoredJoystickButtons stored{};
    for (std::size_t i = 0; i < kJoystickButtonCount; ++i)
        stored[i] = ReadIntSetting(("JoyButton" + std::to_string(i + 1)).c_str());
    return stored;
}

int ClassicJoystickIndex(std::int32_t joyId) { return joyId == 2 ? 1 : 0; }

}  // namespace brivel
