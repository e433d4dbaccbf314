// Switching the gamepad and the mouse gestures on and off. Each switch takes effect at once (the
// joystick thread and the view read the flag at every use) and is stored for the next start.
#include "CommandGroups.h"
#include "CommandTable.h"
#include "MainFrame.h"
#include "SettingsStore.h"
#include "ViewerState.h"

#include <atomic>

namespace brivel {
namespace {

void Toggle(std::atomic<bool>& flag, const char* setting) {
    const bool on = !flag.load();
    flag = on;
    // A store that cannot be written keeps the switch for this run only; there is nobody to tell.
    WriteRegistryText(SettingsRoot::CurrentUser, kViewerSettingsKey, setting, on ? "true" : "false");
}

void UseJoystick(CMainFrame&, long long) {
    Toggle(TheViewerState().useJoystick, "UseJoystick");
}

void UseGestures(CMainFrame&, long long) {
    Toggle(TheViewerState().useGestures, "UseGestures");
}

constexpr CommandBinding kBindings[] = {
    {Cmd::UseJoystick, UseJoystick},
    {Cmd::UseGestures, UseGestures},
};

}  // namespace

CommandGroup InputCommands() {
    return kBindings;
}

}  // namespace brivel
