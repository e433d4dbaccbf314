#pragma once
// What the session's window system lets a program do with its windows, by the name of Qt's platform
// plug-in. Pure: no Qt, so every layer and the tests without a window can ask.
#include <string_view>

namespace brivel {

// Whether a program may put its windows at a place and size of its choosing. On X11 it may (and
// without a window manager nobody else does it). A Wayland compositor places every window itself,
// tells the program nothing about where, and acts on every maximise and fullscreen request; a
// position the program asks for is ignored and the one it reads back is not where the window is.
enum class PlacementRule { PlaceAndSize, SizeOnly };

// The rule of a Qt platform plug-in by its name ("xcb", "wayland", "wayland-egl", "offscreen", ...).
// Only Wayland's plug-ins take the place away; every other platform honours it.
[[nodiscard]] PlacementRule PlacementRuleFor(std::string_view platformName);

}  // namespace brivel
