// The build without gamepad support: there is never a device to read.
#include "JoystickDevice.h"

namespace brivel {
namespace {

class NoJoystick : public JoystickDevice {
public:
    JoystickKind Kind() const override { return JoystickKind::Classic; }
    std::optional<ControllerReading> Read() override { return std::nullopt; }
};

}  // namespace

std::unique_ptr<JoystickDevice> OpenJoystickDevice(int) {
    return std::make_unique<NoJoystick>();
}

}  // namespace brivel
