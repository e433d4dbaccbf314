// Pads and joysticks through SDL2: a device SDL knows as a game controller is a pad, whose buttons are
// assembled into the pad button word; anything else is read as a classic joystick.
#include "JoystickDevice.h"
#include "SdlLibrary.h"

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
    SdlSession() : sdl_(Sdl()) {
        if (!sdl_) return;
        std::lock_guard guard(SdlStartStopLock());
        // Without this SDL installs handlers for SIGINT and SIGTERM, and the viewer would no longer
        // end on Ctrl+C or kill.
        sdl_->setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        ready_ = sdl_->initSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        if (ready_) {
            // The thread polls; nobody drains SDL's event queue, so nothing may be queued there.
            sdl_->joystickEventState(SDL_IGNORE);
            sdl_->gameControllerEventState(SDL_IGNORE);
        }
    }
    ~SdlSession() {
        if (!sdl_) return;
        std::lock_guard guard(SdlStartStopLock());
        if (ready_) sdl_->quitSubSystem(SDL_INIT_GAMECONTROLLER);
        // The session ends on the thread that used it: SDL keeps per-thread data (its error text)
        // that nothing else frees when the thread ends.
        sdl_->tlsCleanup();
        // The last user also frees SDL's own tables (hints, controller mappings), which only SDL_Quit does.
        if (sdl_->wasInit(SDL_INIT_EVERYTHING) == 0) sdl_->quit();
    }
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;
    [[nodiscard]] bool Ready() const { return ready_; }
    // Only while Ready().
    [[nodiscard]] const SdlApi& Api() const { return *sdl_; }

private:
    const SdlApi* sdl_;
    bool ready_ = false;
};

class SdlPad : public JoystickDevice {
public:
    SdlPad(std::unique_ptr<SdlSession> session, int index, SDL_GameController* controller)
        : session_(std::move(session)), index_(index), controller_(controller) {}
    ~SdlPad() override { Close(); }

    JoystickKind Kind() const override { return JoystickKind::Pad; }

    std::optional<ControllerReading> Read() override {
        const SdlApi& sdl = session_->Api();
        sdl.gameControllerUpdate();
        // An unplugged pad is looked for again at the same device index, never replaced by another kind.
        if (!controller_ || !sdl.gameControllerGetAttached(controller_)) {
            Close();
            if (index_ < sdl.numJoysticks() && sdl.isGameController(index_))
                controller_ = sdl.gameControllerOpen(index_);
            if (!controller_) return std::nullopt;
            sdl.gameControllerUpdate();
        }
        ControllerReading reading;
        for (const auto& [button, bit] : kPadBits)
            if (sdl.gameControllerGetButton(controller_, button)) reading.buttons |= bit;
        reading.leftX = sdl.gameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTX);
        reading.rightX = sdl.gameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_RIGHTX);
        // SDL's vertical axes grow downwards; up is positive here.
        reading.leftY = -static_cast<int>(sdl.gameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTY));
        reading.rightY =
            -static_cast<int>(sdl.gameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_RIGHTY));
        return reading;
    }

private:
    void Close() {
        if (controller_) session_->Api().gameControllerClose(controller_);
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
        const SdlApi& sdl = session_->Api();
        sdl.joystickUpdate();
        if (!joystick_ || !sdl.joystickGetAttached(joystick_)) {
            Close();
            if (index_ < sdl.numJoysticks()) joystick_ = sdl.joystickOpen(index_);
            if (!joystick_) return std::nullopt;
            sdl.joystickUpdate();
        }
        ControllerReading reading;
        const int buttons = std::min(sdl.joystickNumButtons(joystick_), kJoystickButtonCount);
        for (int b = 0; b < buttons; ++b)
            if (sdl.joystickGetButton(joystick_, b)) reading.buttons |= static_cast<std::uint16_t>(1u << b);
        // Axes run -32768 .. 32767 with left and up negative: shifted, they are positions 0 .. 0xFFFF.
        const int axes = sdl.joystickNumAxes(joystick_);
        if (axes > 0) reading.x = sdl.joystickGetAxis(joystick_, 0) + 0x8000;
        if (axes > 1) reading.y = sdl.joystickGetAxis(joystick_, 1) + 0x8000;
        return reading;
    }

private:
    void Close() {
        if (joystick_) session_->Api().joystickClose(joystick_);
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
        const SdlApi& sdl = session->Api();
        const int devices = std::min(sdl.numJoysticks(), kPadSlots);
        for (int index = 0; index < devices; ++index) {
            if (!sdl.isGameController(index)) continue;
            if (SDL_GameController* controller = sdl.gameControllerOpen(index))
                return std::make_unique<SdlPad>(std::move(session), index, controller);
        }
    }
    return std::make_unique<SdlClassicJoystick>(std::move(session), classicIndex);
}

}  // namespace brivel
