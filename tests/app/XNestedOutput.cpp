/*
 * Finds the one viewable child of the root window and drives the pointer over a given window
 * through XTest. The search opens and closes its own connection, while an XPointerOver keeps one
 * for its lifetime. The steps use that connection unchecked, so callers must see Available()
 * return true first.
 */
#include "XNestedOutput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace brivel::test {

unsigned long OnlyViewableTopLevelWindow() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    unsigned long found = 0;
    int viewable = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable) {
                found = children[i];
                ++viewable;
            }
        }
        if (children) XFree(children);
    }
    XCloseDisplay(display);
    // With two viewable children `found` holds the last one, so the count decides whether it is
    // returned.
    return viewable == 1 ? found : 0;
}

XPointerOver::XPointerOver(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    int event = 0, error = 0, major = 0, minor = 0;
    Window child = 0;
    // A zero window, such as a failed search returns, is refused before any coordinates are asked
    // for.
    if (!window || !XTestQueryExtension(display, &event, &error, &major, &minor) ||
        !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &originX_, &originY_, &child)) {
        XCloseDisplay(display);
        return;
    }
    display_ = display;
}

XPointerOver::~XPointerOver() {
    if (display_) XCloseDisplay(display_);
}

// The origin was read once, at construction: with it at (100, 50), MoveTo(10, 20) goes to (110,
// 70), wherever the window is by then.
void XPointerOver::MoveTo(int x, int y) {
    XTestFakeMotionEvent(display_, -1, originX_ + x, originY_ + y, CurrentTime);
    XSync(display_, False);
}

void XPointerOver::Press() {
    XTestFakeButtonEvent(display_, Button1, True, CurrentTime);
    XSync(display_, False);
}

void XPointerOver::Release() {
    XTestFakeButtonEvent(display_, Button1, False, CurrentTime);
    XSync(display_, False);
}

// There is no motion here, so the notch lands where the pointer already is.
void XPointerOver::WheelNotch(bool up) {
    // X reports a wheel notch as a click of button 4 (up) or 5 (down).
    const unsigned int button = up ? Button4 : Button5;
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XSync(display_, False);
}

}  // namespace brivel::test
