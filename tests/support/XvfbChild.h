#pragma once
// Window tests that need a real X server run their body a second time, in a child of the test
// program started under xvfb-run on Qt's xcb platform; the parent only checks the child's result.
// Where Xvfb (or a tool the test names) is missing, the test is skipped with the reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::test {

// True in the child: the environment variable `marker` is set.
[[nodiscard]] bool InXvfbChild(const char* marker);

// Runs the current test again in a child under `xvfb-run -a` with a screen of `screen`
// ("1280x1024x24"), `marker` set and QT_QPA_PLATFORM=xcb, and checks that it passed. Empty when the
// child ran, else why it could not (a tool of `tools`, xvfb-run or xauth is not installed).
[[nodiscard]] std::string RunCurrentTestUnderXvfb(const char* marker,
                                                  const std::vector<std::string>& tools = {},
                                                  const std::string& screen = "1280x1024x24");

}  // namespace brivel::test

// The body of a test after this runs only in the child; the parent runs the child instead.
#define BRIVEL_RUN_UNDER_XVFB(marker, ...)                                                      \
    if (!::brivel::test::InXvfbChild(marker)) {                                                 \
        const std::string why = ::brivel::test::RunCurrentTestUnderXvfb(marker, ##__VA_ARGS__); \
        if (!why.empty()) GTEST_SKIP() << why;                                                  \
        return;                                                                                 \
    }
