#pragma once
// Window tests on Wayland run their body a second time, in a child of the test program on Qt's
// Wayland platform, connected to a Weston compositor that the parent starts for that child alone (a
// private runtime folder with mode 0700, a socket of its own). The parent only checks the child's
// result. Where Weston (or a tool the test names) is missing, the test is skipped with the reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::test {

enum class WestonBackend {
    // Weston's headless back end: one output and no seat at all, so no keyboard, pointer, keyboard
    // focus or clipboard reaches a client. Windows, buffers, fullscreen and dialogs work.
    Headless,
    // Weston's X11 back end inside Xvfb: the same compositor with a seat whose keyboard and pointer
    // are Xvfb's, so XTest key presses on Weston's X window arrive at the Wayland client as real
    // wl_keyboard events, and the clipboard works (wl-copy, wl-paste). The child has DISPLAY for that.
    NestedInXvfb,
};

// True in the child: the environment variable `marker` is set.
[[nodiscard]] bool InWestonChild(const char* marker);

// Runs the current test again in a child with `marker` set, QT_QPA_PLATFORM=wayland, WAYLAND_DISPLAY
// naming a fresh Weston's socket and XDG_RUNTIME_DIR its private folder; checks that it passed and
// stops Weston. Empty when the child ran, else why it could not (a tool of `tools`, weston, Qt's
// Wayland plug-in, or for NestedInXvfb xvfb-run and xauth, is not installed).
[[nodiscard]] std::string RunCurrentTestUnderWeston(const char* marker, WestonBackend backend,
                                                    const std::vector<std::string>& tools = {});

}  // namespace brivel::test

// The body of a test after this runs only in the child; the parent runs the child instead.
#define BRIVEL_RUN_UNDER_WESTON(marker, backend, ...)                                                      \
    if (!::brivel::test::InWestonChild(marker)) {                                                          \
        const std::string why = ::brivel::test::RunCurrentTestUnderWeston(marker, backend, ##__VA_ARGS__); \
        if (!why.empty()) GTEST_SKIP() << why;                                                             \
        return;                                                                                            \
    }
