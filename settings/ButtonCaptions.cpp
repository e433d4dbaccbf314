/*
 * Turns stored settings into the texts shown for the numbered buttons. Both caption functions
 * append the button number to a value name, and the default they pass to the read doubles as the
 * sign that nothing is stored.
 */
#include "ButtonCaptions.h"

#include "CommandTable.h"
#include "CompanionSettings.h"
#include "SettingsStore.h"

namespace brivel {
namespace {

// Buttons count from 1 and the table from 0, so button 1 reads entry 0; a number outside the table
// gives null.
const char* PadName(int n) {
    if (n < 1 || n > kJoystickButtonCount) return nullptr;
    return JoystickButtons()[static_cast<std::size_t>(n - 1)].padName;
}

}  // namespace

ButtonCaption ExternalButtonCaption(int n) {
    const std::string name = "ExternalTitle" + std::to_string(n);
    const std::string title = ReadKeyText(kViewerSettingsKey, name.c_str(), "");
    if (title.empty()) return {"External " + std::to_string(n), false};
    return {std::to_string(n) + " - " + title, true};
}

ButtonCaption JoystickButtonCaption(int n) {
    const std::string name = "JoyButton" + std::to_string(n);
    const std::int32_t id = ReadKeyInt(kViewerSettingsKey, name.c_str(), -1);
    // -1 is the default passed above, so a stored -1 looks unmapped too, while a stored 0 counts
    // as mapped.
    if (id == -1) {
        std::string text = "Button " + std::to_string(n);
        if (const char* pad = PadName(n)) text += std::string(" [") + pad + "]";
        return {text, false};
    }
    const JoystickChoice* choice = FindJoystickChoice(CommandFromNumber(id));
    return {std::to_string(n) + " - " + (choice ? choice->buttonName : "Unknown"), true};
}

std::string JoystickButtonDescription(int n) {
    std::string text = "Joystick button " + std::to_string(n);
    if (const char* pad = PadName(n)) text += std::string(", gamepad button ") + pad;
    return text;
}

}  // namespace brivel
