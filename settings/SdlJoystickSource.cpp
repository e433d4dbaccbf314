#include "SdlJoystickSource.h"

#include "CommandTable.h"

#include <SDL.h>

#include <array>

namespace brivel {
namespace {

// The gamepad buttons in the bits of the command table's button word.
struct PadButtonBit {
    SDL_GameControllerButton button;
    std::uint16_t bit;
};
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

void Close(Device& device) {
    if (device.controller)
        SDL_GameControllerClose(device.controller);
    else if (device.joystick)
        SDL_JoystickClose(device.joystick);
    device = Device{};
}

bool Open(Device& device, int index) {
    if (SDL_IsGameController(index)) {
        device.controller = SDL_GameControllerOpen(index);
        if (device.controller) device.joystick = SDL_GameControllerGetJoystick(device.controller);
    } else {
        device.joystick = SDL_JoystickOpen(index);
    }
    return device.joystick != nullptr;
}

}  // namespace

struct SdlJoystickSource::Devices {
    std::array<Device, 2> ports{};
};

SdlJoystickSource::SdlJoystickSource() : devices_(std::make_unique<Devices>()) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    initialised_ = SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
    if (!initialised_) return;
    // Readings are taken by polling; queued events would only pile up unread.
    SDL_JoystickEventState(SDL_IGNORE);
    SDL_GameControllerEventState(SDL_IGNORE);
}

SdlJoystickSource::~SdlJoystickSource() {
    if (!initialised_) return;
    for (Device& device : devices_->ports) Close(device);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

std::optional<JoystickReading> SdlJoystickSource::Read(int port) {
    if (!initialised_ || port < 1 || port > static_cast<int>(devices_->ports.size())) return std::nullopt;
    // Also notices joysticks plugged in or pulled out since the last reading.
    SDL_GameControllerUpdate();
    Device& device = devices_->ports[static_cast<std::size_t>(port - 1)];
    if (device.joystick && !SDL_JoystickGetAttached(device.joystick)) Close(device);
    const int index = port - 1;
    if (!device.joystick) {
        if (index >= SDL_NumJoysticks() || !Open(device, index)) return std::nullopt;
        SDL_GameControllerUpdate();
    }

    JoystickReading reading;
    if (device.controller) {
        reading.gamepad = true;
        for (const PadButtonBit& entry : kPadBits)
            if (SDL_GameControllerGetButton(device.controller, entry.button)) reading.buttons |= entry.bit;
        return reading;
    }
    const int count = SDL_JoystickNumButtons(device.joystick);
    for (int button = 0; button < count && button < kJoystickButtonCount; ++button)
        if (SDL_JoystickGetButton(device.joystick, button)) reading.buttons |= 1u << button;
    return reading;
}

}  // namespace brivel
