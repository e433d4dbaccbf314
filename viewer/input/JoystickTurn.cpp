/*
 * Compares one reading with the previous button word and lists the commands to send, buttons first
 * and directions after them. Nothing is kept between calls, so the caller must pass the returned
 * previousButtons into the next one.
 */
#include "JoystickTurn.h"

#include "CommandTable.h"

namespace brivel {
namespace {

void SendStick(std::vector<Cmd>& commands, int horizontal, int vertical) {
    // The comparisons are strict: 6400 sends nothing and 6401 scrolls. A diagonal push passes one
    // horizontal and one vertical test and sends two commands.
    if (horizontal < -kStickDeadZone) commands.push_back(Cmd::ScrollLeft);
    if (horizontal > kStickDeadZone) commands.push_back(Cmd::ScrollRight);
    if (vertical > kStickDeadZone) commands.push_back(Cmd::ScrollUp);
    if (vertical < -kStickDeadZone) commands.push_back(Cmd::ScrollDown);
}

}  // namespace

JoystickTurnResult DecideJoystickTurn(bool enabled, JoystickKind kind, const JoystickButtonTable& table,
                                      std::uint16_t previousButtons,
                                      const std::optional<ControllerReading>& reading) {
    JoystickTurnResult turn;
    // Carried over for the early return, so a button held before and after a pause sends no second
    // command.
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
        // With previous 0x1000 and now 0x3000 on a pad, only the button with mask 0x2000 sends.
        if (button.command != Cmd::NoCommand && button.mask != 0 && (now & button.mask) &&
            !(previousButtons & button.mask))
            turn.commands.push_back(button.command);
    }
    turn.previousButtons = now;

    if (kind == JoystickKind::Pad) {
        // The pad's directions repeat on every turn while held.
        if (now & pad::DpadLeft) turn.commands.push_back(Cmd::ScrollLeft);
        if (now & pad::DpadRight) turn.commands.push_back(Cmd::ScrollRight);
        if (now & pad::DpadUp) turn.commands.push_back(Cmd::ScrollUp);
        if (now & pad::DpadDown) turn.commands.push_back(Cmd::ScrollDown);
        // The sticks add to the D-pad, so one turn can hold ScrollLeft three times.
        SendStick(turn.commands, reading->leftX, reading->leftY);
        SendStick(turn.commands, reading->rightX, reading->rightY);
    } else {
        if (reading->x < kClassicLowEdge) turn.commands.push_back(Cmd::ScrollLeft);
        if (reading->x > kClassicHighEdge) turn.commands.push_back(Cmd::ScrollRight);
        // Low y is up here, the reverse of the pad's sticks.
        if (reading->y < kClassicLowEdge) turn.commands.push_back(Cmd::ScrollUp);
        if (reading->y > kClassicHighEdge) turn.commands.push_back(Cmd::ScrollDown);
    }
    return turn;
}

}  // namespace brivel
