#pragma once
// The colour profile the X11 display server publishes for the screen: the _ICC_PROFILE property of
// the root window, which colour managers (colord and the desktops' colour settings) set for the first
// screen. Read once when the viewer starts. A Wayland compositor publishes no profile to its clients;
// there colord is asked for the output's profile (ColordProfile.h).
#include <cstdint>
#include <string_view>
#include <vector>

namespace brivel {

// Where the screen's profile comes from, by the name of Qt's platform plug-in: the X11 root window
// ("xcb"), colord (Wayland's plug-ins: "wayland", "wayland-egl", ...), or nowhere (offscreen, vnc,
// framebuffers: the images are shown as sRGB).
enum class ScreenProfileSource { None, X11RootWindow, Colord };
[[nodiscard]] ScreenProfileSource ScreenProfileSourceFor(std::string_view platformName);

// The profile bytes, or nothing when there is no X11 display, no such property, or it is not a byte
// array. `display` is the X11 display name ($DISPLAY when null).
[[nodiscard]] std::vector<std::uint8_t> ReadX11ScreenProfile(const char* display = nullptr);

// Free memory the kernel counts as available for new allocations (MemAvailable), in bytes; 0 when
// it cannot be read.
[[nodiscard]] std::uint64_t AvailableMemoryBytes();

}  // namespace brivel
