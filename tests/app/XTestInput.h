#pragma once
// Real key presses and mouse clicks on the X server the test runs on, made with the XTest extension:
// the server sends them to the focused window exactly as it sends those of a keyboard and a mouse, so
// they pass through Qt's xcb keyboard and shortcut handling like a user's.
#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;  // Xlib's Display

namespace brivel::test {

// One physical way to type a key chord: the X key symbols held down, in order (modifiers first).
using XKeyPresses = std::vector<std::uint32_t>;

class XTestInput {
public:
    // Opens its own connection to $DISPLAY. Available() is false without one or without XTest.
    XTestInput();
    ~XTestInput();
    XTestInput(const XTestInput&) = delete;
    XTestInput& operator=(const XTestInput&) = delete;

    [[nodiscard]] bool Available() const { return display_ != nullptr; }

    // Presses the symbols in order and releases them in reverse order. False when a symbol has no key
    // on the server's keyboard.
    bool Type(const XKeyPresses& keys);
    // Clicks the left button `count` times at a point of the screen.
    void Click(int x, int y, int count);
    // Gives the input focus to a window.
    void Focus(unsigned long window);

    // Every physical way a user types a Qt key with Qt modifiers: "+" is the pad's KP_Add and the main
    // keyboard's Shift+=, "-" the main Minus and the pad's KP_Subtract, Enter the pad's Enter.
    // Empty for a key this table does not know.
    [[nodiscard]] static std::vector<XKeyPresses> WaysToType(std::uint32_t qtModifiers, int qtKey);
    [[nodiscard]] static std::string Describe(const XKeyPresses& keys);

private:
    void Sync();

    ::_XDisplay* display_ = nullptr;
};

}  // namespace brivel::test
