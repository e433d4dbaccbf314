#pragma once
// The command editor and the joystick button editor share one remembered place ("MiniTop",
// "MiniLeft"), read when each window is created and written when it closes with OK or Remove.
class QWidget;

namespace brivel {

// Moves the window to the stored place, brought onto the screen; leaves it where Qt puts it (over
// its parent) when nothing is stored.
void PlaceMiniWindow(QWidget* window);
// Stores the window's place; a failure only costs the place.
void RememberMiniWindowPlace(const QWidget* window);

}  // namespace brivel
