#pragma once
// The one viewable top-level window of the X server the test runs on: with no window manager, a
// nested compositor's output window is a direct child of the root.
namespace brivel::test {

// 0 when there is no display or no such window.
[[nodiscard]] unsigned long OnlyViewableTopLevelWindow();

}  // namespace brivel::test
