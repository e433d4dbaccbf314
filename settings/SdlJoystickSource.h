#pragma once
// Joystick readings through SDL (opened when the source is made), on the thread that calls Read (the
// settings window's). SDL is told to leave the process's signal handlers alone: it would otherwise
// turn Ctrl+C into a quit event that nobody reads.
#include "JoystickTest.h"

#include <memory>

namespace brivel {

class SdlJoystickSource : public JoystickSource {
public:
    SdlJoystickSource();
    ~SdlJoystickSource() override;
    SdlJoystickSource(const SdlJoystickSource&) = delete;
    SdlJoystickSource& operator=(const SdlJoystickSource&) = delete;

    // Port n is SDL's joystick n - 1. A device SDL knows as a game controller is read as a gamepad,
    // so its buttons carry the numbers the viewer gives them; any other as a classic joystick.
    std::optional<JoystickReading> Read(int port) override;

    [[nodiscard]] bool Available() const { return initialised_; }

private:
    struct Devices;  // the open SDL devices of ports 1 and 2
    const struct SdlApi* sdl_ = nullptr;  // null when SDL is not installed
    bool initialised_ = false;
    std::unique_ptr<Devices> devices_;
};

}  // namespace brivel
