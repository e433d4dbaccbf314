#pragma once
// The colour profile the X11 display server publishes for the screen: the _ICC_PROFILE property of
// the root window, which colour managers (colord and the desktops' colour settings) set for the first
// screen. Read once when the viewer starts.
#include <cstdint>
#include <vector>

namespace brivel {

// The profile bytes, or nothing when there is no X11 display, no such property, or it is not a byte
// array. `display` is the X11 display name ($DISPLAY when null).
[[nodiscard]] std::vector<std::uint8_t> ReadX11ScreenProfile(const char* display = nullptr);

// Free memory the kernel counts as available for new allocations (MemAvailable), in bytes; 0 when
// it cannot be read.
[[nodiscard]] std::uint64_t AvailableMemoryBytes();

}  // namespace brivel
