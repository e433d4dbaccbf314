/*
 * Turns Qt key chords into X key symbols and plays them, along with clicks and focus changes,
 * through XTest. WaysToType lists the alternatives for a chord, Type plays one of them, and
 * Describe names it in text; the first and last need no display. The members that send input use
 * display_ unchecked, so Available() must be true before they are called. Each of them ends in
 * Sync once its requests are queued.
 */
#include "XTestInput.h"

#include <QtCore/qnamespace.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace brivel::test {

XTestInput::XTestInput() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        XCloseDisplay(display);
        return;
    }
    // Stored only once XTest has answered, so a connection closed above leaves display_ null and
    // the destructor does not close it again.
    display_ = display;
}

XTestInput::~XTestInput() {
    if (display_) XCloseDisplay(display_);
}

void XTestInput::Sync() {
    // XSync waits until the server has processed the queued requests; False keeps events already
    // received in the queue.
    XSync(display_, False);
}

bool XTestInput::Type(const XKeyPresses& keys) {
    // All symbols are translated before the first press, so a symbol without a key returns false
    // with nothing sent and no modifier left held down. An empty list sends no keys and returns
    // true.
    std::vector<KeyCode> codes;
    for (std::uint32_t symbol : keys) {
        const KeyCode code = XKeysymToKeycode(display_, symbol);
        if (code == 0) return false;
        codes.push_back(code);
    }
    for (KeyCode code : codes) XTestFakeKeyEvent(display_, code, True, CurrentTime);
    // Reverse order lets the main key go up while its modifiers are still held, as in Control
    // down, C down, C up, Control up.
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        XTestFakeKeyEvent(display_, *it, False, CurrentTime);
    Sync();
    return true;
}

// The coordinates are the screen's, not a window's; -1 means the screen the pointer is on. A count
// of zero only moves the pointer.
void XTestInput::Click(int x, int y, int count) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    for (int i = 0; i < count; ++i) {
        XTestFakeButtonEvent(display_, Button1, True, CurrentTime);
        XTestFakeButtonEvent(display_, Button1, False, CurrentTime);
    }
    Sync();
}

void XTestInput::Focus(unsigned long window) {
    // The window must be viewable by now, or the server answers with a BadMatch error.
    // RevertToParent passes the focus to its parent if it later stops being viewable.
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    Sync();
}

std::vector<XKeyPresses> XTestInput::WaysToType(std::uint32_t qtModifiers, int qtKey) {
    XKeyPresses held;
    if (qtModifiers & Qt::ControlModifier) held.push_back(XK_Control_L);
    if (qtModifiers & Qt::ShiftModifier) held.push_back(XK_Shift_L);
    if (qtModifiers & Qt::AltModifier) held.push_back(XK_Alt_L);
    std::vector<KeySym> ways;  // the key itself, one symbol per physical key
    // Letters, digits and function keys run consecutively in both numberings, so an offset is
    // enough: Key_C is Key_A + 2 and becomes XK_a + 2, which is XK_c. Shift comes only from the
    // modifiers.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        ways = {static_cast<KeySym>(XK_a + (qtKey - Qt::Key_A))};
    else if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        ways = {static_cast<KeySym>(XK_0 + (qtKey - Qt::Key_0))};
    else if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        ways = {static_cast<KeySym>(XK_F1 + (qtKey - Qt::Key_F1))};
    else
        switch (qtKey) {
            case Qt::Key_Home:
                ways = {XK_Home};
                break;
            case Qt::Key_End:
                ways = {XK_End};
                break;
            case Qt::Key_Up:
                ways = {XK_Up};
                break;
            case Qt::Key_Down:
                ways = {XK_Down};
                break;
            case Qt::Key_Left:
                ways = {XK_Left};
                break;
            case Qt::Key_Right:
                ways = {XK_Right};
                break;
            case Qt::Key_PageUp:
                ways = {XK_Prior};
                break;
            case Qt::Key_PageDown:
                ways = {XK_Next};
                break;
            case Qt::Key_Space:
                ways = {XK_space};
                break;
            case Qt::Key_Backspace:
                ways = {XK_BackSpace};
                break;
            case Qt::Key_Period:
                ways = {XK_period};
                break;
            case Qt::Key_Comma:
                ways = {XK_comma};
                break;
            case Qt::Key_Return:
                ways = {XK_Return};
                break;
            case Qt::Key_Enter:
                ways = {XK_KP_Enter};
                break;
            case Qt::Key_Escape:
                ways = {XK_Escape};
                break;
            case Qt::Key_Delete:
                ways = {XK_Delete};
                break;
            case Qt::Key_Insert:
                ways = {XK_Insert};
                break;
            case Qt::Key_Pause:
                ways = {XK_Pause};
                break;
            case Qt::Key_Equal:
                ways = {XK_equal};
                break;
            case Qt::Key_Minus:
                ways = {XK_minus, XK_KP_Subtract};
                break;
            // Returns directly because its two ways differ in modifiers, which `ways` cannot
            // express. Type sends key codes, which carry no shift level, so Shift must be a press
            // of its own. Control with Key_Plus gives Control_L, KP_Add and then Control_L,
            // Shift_L, equal.
            case Qt::Key_Plus: {
                XKeyPresses shifted = held;
                shifted.push_back(XK_Shift_L);
                shifted.push_back(XK_equal);
                XKeyPresses pad = held;
                pad.push_back(XK_KP_Add);
                return {pad, shifted};
            }
            default:
                return {};
        }
    std::vector<XKeyPresses> result;
    // Each way gets its own copy of the modifiers: Control with Key_Minus gives Control_L, minus
    // and Control_L, KP_Subtract.
    for (KeySym symbol : ways) {
        XKeyPresses presses = held;
        presses.push_back(static_cast<std::uint32_t>(symbol));
        result.push_back(presses);
    }
    return result;
}

std::string XTestInput::Describe(const XKeyPresses& keys) {
    std::string text;
    for (std::uint32_t symbol : keys) {
        if (!text.empty()) text += '+';
        // The name is Xlib's own storage and must not be freed; it is null for an undefined
        // symbol. A typical result is "Control_L+minus".
        const char* name = XKeysymToString(symbol);
        text += name ? name : "?";
    }
    return text;
}

}  // namespace brivel::test
