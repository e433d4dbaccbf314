/*
 * Chooses where the screen's colour profile comes from and fetches it when the X server is the
 * source. The X11 read opens its own short-lived connection and makes two requests: one for the
 * atom's number, then one for the property stored under it on the root window. The memory figure
 * is independent of this and comes from /proc/meminfo.
 */
#include "ScreenProfile.h"

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace brivel {
namespace {

// Profiles of real screens are a few kilobytes; the property is read in one request up to this size.
constexpr std::uint32_t kLongestProfileWords = (16u << 20) / 4;

}  // namespace

ScreenProfileSource ScreenProfileSourceFor(std::string_view platformName) {
    if (platformName == "xcb") return ScreenProfileSource::X11RootWindow;
    if (platformName.substr(0, 7) == "wayland") return ScreenProfileSource::Colord;
    return ScreenProfileSource::None;
}

std::vector<std::uint8_t> ReadX11ScreenProfile(const char* display) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display, &screenNumber);
    // xcb_connect returns an object even when it fails, and that one too has to go to
    // xcb_disconnect, so the guard is set before the error check.
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> guard(connection, &xcb_disconnect);
    if (!connection || xcb_connection_has_error(connection)) return {};
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    // The number comes from the display name: ":0.1" gives 1, and one step reaches the second
    // screen.
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) return {};
    const xcb_window_t root = screens.data->root;

    static constexpr char kName[] = "_ICC_PROFILE";
    // The argument 1 asks the server only to look the atom up, not to create it. sizeof counts the
    // closing zero, hence the minus one.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof kName - 1, kName), nullptr);
    if (!atom) return {};
    const xcb_atom_t name = atom->atom;
    std::free(atom);
    if (name == XCB_ATOM_NONE) return {};  // no client ever made the atom: nobody published a profile

    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, name, XCB_ATOM_CARDINAL, 0, kLongestProfileWords),
        nullptr);
    if (!reply) return {};
    std::vector<std::uint8_t> profile;
    // The property is an array of 8-bit values; anything else is not a profile.
    if (reply->format == 8 && reply->type == XCB_ATOM_CARDINAL) {
        const int length = xcb_get_property_value_length(reply);
        const auto* bytes = static_cast<const std::uint8_t*>(xcb_get_property_value(reply));
        if (length > 0 && bytes) profile.assign(bytes, bytes + length);
    }
    std::free(reply);
    return profile;
}

std::uint64_t AvailableMemoryBytes() {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen("/proc/meminfo", "r"), &std::fclose);
    if (!file) return 0;
    char line[256];
    while (std::fgets(line, sizeof line, file.get())) {
        unsigned long long kilobytes = 0;
        // "MemAvailable:  2000 kB" gives 2000 * 1024 = 2048000; other lines fail at the literal
        // text and convert nothing.
        if (std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1) return kilobytes * 1024;
    }
    return 0;
}

}  // namespace brivel
