#pragma once
// A nested compositor's output on the X server the test runs on (Weston's X11 back end in Xvfb): its
// window, and a pointer that presses, moves and releases over it in separate steps, as a drag does.
// With no window manager the output's window is the one viewable child of the root.
struct _XDisplay;  // Xlib's Display

namespace brivel::test {

// 0 when there is no display or not exactly one such window.
[[nodiscard]] unsigned long OnlyViewableTopLevelWindow();

// XTest pointer steps in the coordinates of one window. Each step is flushed to the server before it
// returns. Use from one thread at a time.
class XPointerOver {
public:
    explicit XPointerOver(unsigned long window);
    ~XPointerOver();
    XPointerOver(const XPointerOver&) = delete;
    XPointerOver& operator=(const XPointerOver&) = delete;

    [[nodiscard]] bool Available() const { return display_ != nullptr; }
    void MoveTo(int x, int y);
    void Press();
    void Release();
    // Turns the wheel one notch away from the user (up), or towards the user when `up` is false.
    void WheelNotch(bool up);

private:
    ::_XDisplay* display_ = nullptr;
    int originX_ = 0;  // the window's top-left corner on the root window
    int originY_ = 0;
};

}  // namespace brivel::test
