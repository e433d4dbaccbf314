#pragma once
// The colour profile colord assigns to a screen, for sessions where the display server publishes
// none itself (Wayland). Compositors and the desktops' colour settings register each output with
// colord as a device carrying the output's connector name ("DP-1") as its XRANDR_NAME; the device's
// first profile is its default, and its file holds the profile. colord lives on the system bus.
#include <QString>

#include <cstdint>
#include <vector>

namespace brivel {

// The profile bytes of the output named `outputName` (QScreen::name()), or nothing when there is no
// bus, no colord, no device for the output, no profile, or the file cannot be read. `busAddress`
// names another bus than the system bus (for tests). Blocks on the bus for at most a few seconds.
[[nodiscard]] std::vector<std::uint8_t> ReadColordOutputProfile(const QString& outputName,
                                                                const QString& busAddress = {});

}  // namespace brivel
