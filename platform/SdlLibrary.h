#pragma once
// SDL2, opened at run time by whoever first reads a joystick: SDL links its audio, video and input
// stacks, which starting a program (or its window-less modes) should never pay for. The table holds
// the functions the viewer's joystick thread and the settings editor's joystick test call.
#include <SDL.h>

namespace brivel {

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
    decltype(&::SDL_GameControllerGetJoystick) gameControllerGetJoystick = nullptr;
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

// The table, opened on the first call (from any thread); null when SDL is not installed or lacks one
// of the functions: then no joystick ever reads, as in a build without SDL. The library stays loaded
// for the rest of the run.
[[nodiscard]] const SdlApi* Sdl();

}  // namespace brivel
