#pragma once
// The controller the joystick thread reads: a pad, or a classic joystick. Opened, read and closed on
// the thread itself.
#include "JoystickMapping.h"
#include "JoystickTurn.h"

#include <memory>
#include <optional>

namespace brivel {

class JoystickDevice {
public:
    virtual ~JoystickDevice() = default;
    [[nodiscard]] virtual JoystickKind Kind() const = 0;
    // The state now, or nothing when the device cannot be read (unplugged, never there).
    [[nodiscard]] virtual std::optional<ControllerReading> Read() = 0;
};

// The first pad among the first four devices, kept for the whole run; without one, the classic
// joystick `classicIndex` (0 the first, 1 the second). A build without gamepad support gives a device
// that never reads.
[[nodiscard]] std::unique_ptr<JoystickDevice> OpenJoystickDevice(int classicIndex);

}  // namespace brivel
