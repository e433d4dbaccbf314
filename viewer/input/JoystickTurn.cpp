#include "JoystickTurn.h"

#include "CommandTable.h"

namespace brivel {
namespace {

void SendStick(std::vector<int>& commands, int horizontal, int vertical) {
    if (horizontal < -kStickDeadZone) commands.push_back(cmd::ScrollLeft);
    if (horizontal > kStickDeadZone) commands.push_back(cmd::ScrollRight);
    if (vertical > kStickDeadZone) commands.push_back(cmd::ScrollUp);
    if (vertical < -kStickDeadZone) commands.push_back(cmd::ScrollDown);
}

}  // namespace

JoystickTurnResult DecideJoystickTurn(bool enabled, JoystickKind kind, const JoystickButtonTable& table,
                                      std::uint16_t previousButtons,
                                      const std::optional<ControllerReading>& reading) {
    JoystickTurnResult turn;
    turn.previousButtons = previousButtons;
    if (!enabled || !reading) {
        turn.wait = JoystickWait::Pause;
        return turn;
    }
    const std::uint16_t now = reading->buttons;
    const std::size_t buttons = kind == JoystickKind::Pad ? kPadButtonSlots : kButtonSlots;
    // A held button sends once: only bits that were clear in the previous reading count.
    for (std::size_t i = 0; i < buttons; ++i) {
        const ButtonCommand& button = table[i];
        if (button.command != 0 && button.mask != 0 && (now & button.mask) &&
            !(previousButtons & button.mask))
            turn.commands.push_back(button.command);
    }
    turn.previousButtons = now;

    if (kind == JoystickKind::Pad) {
        // The pad's directions repeat on every turn while held.
        if (now & pad::DpadLeft) turn.commands.push_back(cmd::ScrollLeft);
        if (now & pad::DpadRight) turn.commands.push_back(cmd::ScrollRight);
        if (now & pad::DpadUp) turn.commands.push_back(cmd::ScrollUp);
        if (now & pad::DpadDown) turn.commands.push_back(cmd::ScrollDown);
        SendStick(turn.commands, reading->leftX, reading->leftY);
        SendStick(turn.commands, reading->rightX, reading->rightY);
    } else {
        if (reading->x < kClassicLowEdge) turn.commands.push_back(cmd::ScrollLeft);
        if (reading->x > kClassicHighEdge) turn.commands.push_back(cmd::ScrollRight);
        if (reading->y < kClassicLowEdge) turn.commands.push_back(cmd::ScrollUp);
        if (reading->y > kClassicHighEdge) turn.commands.push_back(cmd::ScrollDown);
    }
    return turn;
}

}  // namespace brivel
