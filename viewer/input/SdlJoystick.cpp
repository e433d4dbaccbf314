// Pads and joysticks through SDL2: a device SDL knows as a game controller is a pad, whose buttons are
// assembled into the pad button word; anything else is read as a classic joystick.
#include "JoystickDevice.h"
#include "LibrarySymbols.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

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

// SDL (with the audio, video and input stacks it links) is opened when the viewer first looks for a
// device, on the joystick thread, so that starting the program and its window-less modes never pay
// for it.
struct SdlApi {
    decltype(&::SDL_SetHint) setHint = nullptr;
    decltype(&::SDL_InitSubSystem) initSubSystem = nullptr;
    decltype(&::SDL_QuitSubSystem) quitSubSystem = nullptr;
    decltype(&::SDL_WasInit) wasInit = nullptr;
    decltype(&::SDL_Quit) quit = nullptr;
    decltype(&::SDL_TLSCleanup) tlsCleanup = nullptr;
    decltype(&::SDL_NumJoysticks) numJoysticks = nullptr;
    decltype(&::SDL_IsGameController) isGameController = nullptr;
    decltype(&::SDL_GameControllerEventState) gameControllerEventState = nullptr;
    decltype(&::SDL_GameControllerOpen) gameControllerOpen = nullptr;
    decltype(&::SDL_GameControllerClose) gameControllerClose = nullptr;
    decltype(&::SDL_GameControllerUpdate) gameControllerUpdate = nullptr;
    decltype(&::SDL_GameControllerGetAttached) gameControllerGetAttached = nullptr;
    decltype(&::SDL_GameControllerGetButton) gameControllerGetButton = nullptr;
    decltype(&::SDL_GameControllerGetAxis) gameControllerGetAxis = nullptr;
    decltype(&::SDL_JoystickEventState) joystickEventState = nullptr;
    decltype(&::SDL_JoystickOpen) joystickOpen = nullptr;
    decltype(&::SDL_JoystickClose) joystickClose = nullptr;
    decltype(&::SDL_JoystickUpdate) joystickUpdate = nullptr;
    decltype(&::SDL_JoystickGetAttached) joystickGetAttached = nullptr;
    decltype(&::SDL_JoystickNumButtons) joystickNumButtons = nullptr;
    decltype(&::SDL_JoystickGetButton) joystickGetButton = nullptr;
    decltype(&::SDL_JoystickNumAxes) joystickNumAxes = nullptr;
    decltype(&::SDL_JoystickGetAxis) joystickGetAxis = nullptr;
};

// Null when SDL is not installed: then no device ever reads, as in a build without SDL. The library
// stays loaded for the rest of the run.
const SdlApi* Sdl() {
    static const SdlApi* const api = []() -> const SdlApi* {
        void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        static SdlApi table;
        const bool complete =
            ResolveSymbol(library, "SDL_SetHint", table.setHint) &&
            ResolveSymbol(library, "SDL_InitSubSystem", table.initSubSystem) &&
            ResolveSymbol(library, "SDL_QuitSubSystem", table.quitSubSystem) &&
            ResolveSymbol(library, "SDL_WasInit", table.wasInit) &&
            ResolveSymbol(library, "SDL_Quit", table.quit) &&
            ResolveSymbol(library, "SDL_TLSCleanup", table.tlsCleanup) &&
            ResolveSymbol(library, "SDL_NumJoysticks", table.numJoysticks) &&
            ResolveSymbol(library, "SDL_IsGameController", table.isGameController) &&
            ResolveSymbol(library, "SDL_GameControllerEventState", table.gameControllerEventState) &&
            ResolveSymbol(library, "SDL_GameControllerOpen", table.gameControllerOpen) &&
            ResolveSymbol(library, "SDL_GameControllerClose", table.gameControllerClose) &&
            ResolveSymbol(library, "SDL_GameControllerUpdate", table.gameControllerUpdate) &&
            ResolveSymbol(library, "SDL_GameControllerGetAttached", table.gameControllerGetAttached) &&
            ResolveSymbol(library, "SDL_GameControllerGetButton", table.gameControllerGetButton) &&
            ResolveSymbol(library, "SDL_GameControllerGetAxis", table.gameControllerGetAxis) &&
            ResolveSymbol(library, "SDL_JoystickEventState", table.joystickEventState) &&
            ResolveSymbol(library, "SDL_JoystickOpen", table.joystickOpen) &&
            ResolveSymbol(library, "SDL_JoystickClose", table.joystickClose) &&
            ResolveSymbol(library, "SDL_JoystickUpdate", table.joystickUpdate) &&
            ResolveSymbol(library, "SDL_JoystickGetAttached", table.joystickGetAttached) &&
            ResolveSymbol(library, "SDL_JoystickNumButtons", table.joystickNumButtons) &&
            ResolveSymbol(library, "SDL_JoystickGetButton", table.joystickGetButton) &&
            ResolveSymbol(library, "SDL_JoystickNumAxes", table.joystickNumAxes) &&
            ResolveSymbol(library, "SDL_JoystickGetAxis", table.joystickGetAxis);
        return complete ? &table : nullptr;
    }();
    return api;
}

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
