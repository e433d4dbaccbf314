/*
 * Loads SDL2 with dlopen on first use and fills one table of function pointers that all callers
 * share. The outcome, table or null, is decided once and kept for the rest of the run. Callers get
 * either all the listed functions or none, so checking the returned pointer is enough.
 */
#include "SdlLibrary.h"

#include "LibrarySymbols.h"

#include <dlfcn.h>

namespace brivel {

const SdlApi* Sdl() {
    // A function-local static is initialised once even when threads call together: the others wait
    // until the table is filled. A null outcome is kept as well, so a failed load is not tried
    // again.
    static const SdlApi* const api = []() -> const SdlApi* {
        // RTLD_NOW binds the library's function references here, so an unresolved one fails the
        // load instead of a later call. RTLD_LOCAL keeps SDL's names from resolving symbols of
        // libraries loaded afterwards.
        void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        static SdlApi table;
        // The chain stops at the first missing function and leaves the later pointers null; such a
        // partly filled table is never handed out.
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
            ResolveSymbol(library, "SDL_GameControllerGetJoystick", table.gameControllerGetJoystick) &&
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

}  // namespace brivel
