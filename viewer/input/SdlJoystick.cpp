// Pads and joysticks through SDL2: a device SDL knows as a game controller is a pad, whose buttons are
// assembled into the pad button word; anything else is read as a classic joystick.
#include "JoystickDevice.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace brivel {
namespace {

// The pad's controls and their bits in the button word.
constexpr std::pair<SDL_GameControllerButton, std::uint16_t> kPadBits[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, pad::DpadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, pad::DpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, pad::DpadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, pad::DpadRight},
    {SDL_CONTROLLER_BUTTON_START, pad::Start},
    {SDL_CONTROLLER_BUTTON_BACK, pad::Back},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, pad::LeftThumb},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, pad::RightThumb},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, pad::LeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, pad::RightShoulder},
    {SDL_CONTROLLER_BUTTON_A, pad::A},
    {SDL_CONTROLLER_BUTTON_B, pad::B},
    {SDL_CONTROLLER_BUTTON_X, pad::X},
    {SDL_CONTROLLER_BUTTON_Y, pad::Y},
};

constexpr int kPadSlots = 4;  // pads are looked for among the first four devices

// Starting and ending SDL's subsystems is not safe from two threads at once (two windows, each with
// its thread, exist for a moment when one replaces the other); everything else SDL locks itself.
std::mutex& SdlStartStopLock() {
    static std::mutex lock;
    return lock;
}

// SDL's joystick and controller subsystems, held while a device exists. SDL counts its users, so
// other parts of the process may use it at the same time.
class SdlSession {
public:
    SdlSession() {
        std::lock_guard guard(SdlStartStopLock());
        // Without this SDL installs handlers for SIGINT and SIGTERM, and the viewer would no longer
        // end on Ctrl+C or kill.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        ready_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        if (ready_) {
            // The thread polls; nobody drains SDL's event queue, so nothing may be queued there.
            SDL_JoystickEventState(SDL_IGNORE);
            SDL_GameControllerEventState(SDL_IGNORE);
        }
    }
    ~SdlSession() {
        std::lock_guard guard(SdlStartStopLock());
        if (ready_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        // The session ends on the thread that used it: SDL keeps per-thread data (its error text)
        // that nothing else frees when the thread ends.
        SDL_TLSCleanup();
        // The last user also frees SDL's own tables (hints, controller mappings), which only SDL_Quit does.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;
    [[nodiscard]] bool Ready() const { return ready_; }

private:
    bool ready_ = false;
};

class SdlPad : public JoystickDevice {
public:
    SdlPad(std::unique_ptr<SdlSession> session, int index, SDL_GameController* controller)
        : session_(std::move(session)), index_(index), controller_(controller) {}
    ~SdlPad() override { Close(); }

    JoystickKind Kind() const override { return JoystickKind::Pad; }

    std::optional<ControllerReading> Read() override {
        SDL_GameControllerUpdate();
        // An unplugged pad is looked for again at the same device index, never replaced by another kind.
        if (!controller_ || !SDL_GameControllerGetAttached(controller_)) {
            Close();
            if (index_ < SDL_NumJoysticks() && SDL_IsGameController(index_))
                controller_ = SDL_GameControllerOpen(index_);
            if (!controller_) return std::nullopt;
            SDL_GameControllerUpdate();
        }
        ControllerReading reading;
        for (const auto& [button, bit] : kPadBits)
            if (SDL_GameControllerGetButton(controller_, button)) reading.buttons |= bit;
        reading.leftX = SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTX);
        reading.rightX = SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_RIGHTX);
        // SDL's vertical axes grow downwards; up is positive here.
        reading.leftY = -static_cast<int>(SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTY));
        reading.rightY =
            -static_cast<int>(SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_RIGHTY));
        return reading;
    }

private:
    void Close() {
        if (controller_) SDL_GameControllerClose(controller_);
        controller_ = nullptr;
    }

    std::unique_ptr<SdlSession> session_;  // declared first: closed last
    int index_;
    SDL_GameController* controller_;
};

class SdlClassicJoystick : public JoystickDevice {
public:
    SdlClassicJoystick(std::unique_ptr<SdlSession> session, int index)
        : session_(std::move(session)), index_(index) {}
    ~SdlClassicJoystick() override { Close(); }

    JoystickKind Kind() const override { return JoystickKind::Classic; }

    std::optional<ControllerReading> Read() override {
        if (!session_->Ready()) return std::nullopt;
        SDL_JoystickUpdate();
        if (!joystick_ || !SDL_JoystickGetAttached(joystick_)) {
            Close();
            if (index_ < SDL_NumJoysticks()) joystick_ = SDL_JoystickOpen(index_);
            if (!joystick_) return std::nullopt;
            SDL_JoystickUpdate();
        }
        ControllerReading reading;
        const int buttons = std::min(SDL_JoystickNumButtons(joystick_), kJoystickButtonCount);
        for (int b = 0; b < buttons; ++b)
            if (SDL_JoystickGetButton(joystick_, b)) reading.buttons |= static_cast<std::uint16_t>(1u << b);
        // Axes run -32768 .. 32767 with left and up negative: shifted, they are positions 0 .. 0xFFFF.
        const int axes = SDL_JoystickNumAxes(joystick_);
        if (axes > 0) reading.x = SDL_JoystickGetAxis(joystick_, 0) + 0x8000;
        if (axes > 1) reading.y = SDL_JoystickGetAxis(joystick_, 1) + 0x8000;
        return reading;
    }

private:
    void Close() {
        if (joystick_) SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
    }

    std::unique_ptr<SdlSession> session_;
    int index_;
    SDL_Joystick* joystick_ = nullptr;
};

}  // namespace

std::unique_ptr<JoystickDevice> OpenJoystickDevice(int classicIndex) {
    auto session = std::make_unique<SdlSession>();
    if (session->Ready()) {
        const int devices = std::min(SDL_NumJoysticks(), kPadSlots);
        for (int index = 0; index < devices; ++index) {
            if (!SDL_IsGameController(index)) continue;
            if (SDL_GameController* controller = SDL_GameControllerOpen(index))
                return std::make_unique<SdlPad>(std::move(session), index, controller);
        }
    }
    return std::make_unique<SdlClassicJoystick>(std::move(session), classicIndex);
}

}  // namespace brivel
