#pragma once
// The viewer's joystick thread, wired up: the button values and "JoyID" read once now, the controller
// opened through SDL on the thread, and every command posted to the frame as a viewer command event
// (the frame runs it through the command's enabling rule), with a "user is active" nudge.
#include "JoystickPoller.h"

#include <memory>

class QObject;

namespace brivel {

// The returned poller must be destroyed before `frame`.
[[nodiscard]] std::unique_ptr<JoystickPoller> StartViewerJoystick(QObject& frame);

}  // namespace brivel
