/*
 * Searches the root window's direct children over a short-lived connection of its own and returns
 * the viewable one. Two or more viewable children give 0, just as none does, so a caller never
 * gets an arbitrary pick.
 */
#include "XTopLevel.h"

#include <X11/Xlib.h>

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
        // Xlib allocates the list, and leaves it null when the root has no children.
        if (children) XFree(children);
    }
    XCloseDisplay(display);
    return viewable == 1 ? found : 0;
}

}  // namespace brivel::test
