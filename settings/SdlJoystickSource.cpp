/*
 * Polls up to two devices through SDL and turns their state into button words for the joystick
 * test. The constructor loads SDL and starts its joystick parts; Read then opens a port's device
 * when first asked, keeps it open between calls and drops it once it is unplugged. If the start
 * fails, initialised_ stays false and Read returns nothing.
 */
#include "SdlJoystickSource.h"

#include "CommandTable.h"
#include "SdlLibrary.h"

#include <array>

namespace brivel {
namespace {

// The gamepad buttons in the bits of the command table's button word.
struct PadButtonBit {
    SDL_GameControllerButton button;
    std::uint16_t bit;
};
// HighestPressedButton tests these bits against padMask, so a gamepad button without a row here is
// not reported.
constexpr PadButtonBit kPadBits[] = {
    {SDL_CONTROLLER_BUTTON_A, pad::A},
    {SDL_CONTROLLER_BUTTON_B, pad::B},
    {SDL_CONTROLLER_BUTTON_X, pad::X},
    {SDL_CONTROLLER_BUTTON_Y, pad::Y},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, pad::LeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, pad::RightShoulder},
    {SDL_CONTROLLER_BUTTON_BACK, pad::Back},
    {SDL_CONTROLLER_BUTTON_START, pad::Start},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, pad::LeftThumb},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, pad::RightThumb},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, pad::DpadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, pad::DpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, pad::DpadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, pad::DpadRight},
};

struct Device {
    SDL_Joystick* joystick = nullptr;
    SDL_GameController* controller = nullptr;  // set when SDL knows the device as a gamepad
};

// The controller handle owns its joystick, so only one of the two is closed. Clearing the device
// lets the next Read open the port afresh.
void Close(const SdlApi& sdl, Device& device) {
    if (device.controller)
        sdl.gameControllerClose(device.controller);
    else if (device.joystick)
        sdl.joystickClose(device.joystick);
    device = Device{};
}

bool Open(const SdlApi& sdl, Device& device, int index) {
    if (sdl.isGameController(index)) {
        device.controller = sdl.gameControllerOpen(index);
        if (device.controller) device.joystick = sdl.gameControllerGetJoystick(device.controller);
    } else {
        device.joystick = sdl.joystickOpen(index);
    }
    return device.joystick != nullptr;
}

}  // namespace

struct SdlJoystickSource::Devices {
    std::array<Device, 2> ports{};
};

SdlJoystickSource::SdlJoystickSource() : devices_(std::make_unique<Devices>()) {
    sdl_ = Sdl();
    if (!sdl_) return;
    // Set before the start because SDL looks at this hint while starting up.
    sdl_->setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    initialised_ = sdl_->initSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
    if (!initialised_) return;
    // Readings are taken by polling; queued events would only pile up unread.
    sdl_->joystickEventState(SDL_IGNORE);
    sdl_->gameControllerEventState(SDL_IGNORE);
}

SdlJoystickSource::~SdlJoystickSource() {
    if (!initialised_) return;
    for (Device& device : devices_->ports) Close(*sdl_, device);
    sdl_->quitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    // SDL as a whole is shut down only when no other part of the process still uses one of its
    // subsystems.
    if (sdl_->wasInit(SDL_INIT_EVERYTHING) == 0) sdl_->quit();
}

std::optional<JoystickReading> SdlJoystickSource::Read(int port) {
    if (!initialised_ || port < 1 || port > static_cast<int>(devices_->ports.size())) return std::nullopt;
    const SdlApi& sdl = *sdl_;
    // Also notices joysticks plugged in or pulled out since the last reading.
    sdl.gameControllerUpdate();
    Device& device = devices_->ports[static_cast<std::size_t>(port - 1)];
    if (device.joystick && !sdl.joystickGetAttached(device.joystick)) Close(sdl, device);
    const int index = port - 1;
    if (!device.joystick) {
        if (index >= sdl.numJoysticks() || !Open(sdl, device, index)) return std::nullopt;
        // Fetches the state of the device just opened, so that buttons already held show in this
        // first reading.
        sdl.gameControllerUpdate();
    }

    JoystickReading reading;
    if (device.controller) {
        reading.gamepad = true;
        for (const PadButtonBit& entry : kPadBits)
            if (sdl.gameControllerGetButton(device.controller, entry.button)) reading.buttons |= entry.bit;
        return reading;
    }
    // Button indexes start at 0 here: index 4 sets bit 4 (value 16), which is button 5. Buttons
    // beyond the table's count are ignored.
    const int count = sdl.joystickNumButtons(device.joystick);
    for (int button = 0; button < count && button < kJoystickButtonCount; ++button)
        if (sdl.joystickGetButton(device.joystick, button)) reading.buttons |= 1u << button;
    return reading;
}

}  // namespace brivel
