#include "StrokeGestures.h"

#include "CommandId.h"
#include "GesturePrototypes.h"
#include "ViewerCommand.h"
#include "ViewerState.h"

#include <array>

namespace brivel {
namespace {

// By gesture index (the order of GesturePrototypes()); NoCommand where a shape has none.
constexpr std::array<Cmd, kGestureCount> kGestureCommands = {
    Cmd::Fullscreen,    // up
    Cmd::NoCommand,     // down
    Cmd::Reload,        // up, then down
    Cmd::NoCommand,     // down, then up
    Cmd::NextImage,     // right
    Cmd::Previous,      // left
    Cmd::NoCommand,     // right, then left
    Cmd::NoCommand,     // left, then right
    Cmd::Exit,          // down, then right
    Cmd::NoCommand,     // up, then left
    Cmd::RotateRight,   // down, then left
    Cmd::NoCommand,     // up, then right
    Cmd::NoCommand,     // Z
    Cmd::ZoomOutTwice,  // down-left diagonal
    Cmd::ZoomInTwice,   // up-right diagonal
};

}  // namespace

Cmd GestureCommand(int gesture) {
    return gesture >= 0 && gesture < static_cast<int>(kGestureCommands.size())
               ? kGestureCommands[static_cast<std::size_t>(gesture)]
               : Cmd::NoCommand;
}

StrokeGestures::StrokeGestures(std::function<void(bool)> showPointer)
    : showPointer_(std::move(showPointer)) {}

// The path is what the pointer moved through with the button held; the press and release positions
// themselves are not part of it.
bool StrokeGestures::MousePress(Qt::MouseButton button) {
    if (button != Qt::RightButton || !TheViewerState().useGestures) return false;
    stroking_ = true;
    pointerShown_ = TheViewerState().fullscreen;
    if (pointerShown_ && showPointer_) showPointer_(true);
    recognizer_.BeginStroke();
    return true;
}

bool StrokeGestures::MouseMove(QPoint position, Qt::MouseButtons held) {
    if (!stroking_ || !(held & Qt::RightButton)) return false;
    recognizer_.AddPoint(position.x(), position.y());
    return true;
}

bool StrokeGestures::MouseRelease(Qt::MouseButton button) {
    if (!stroking_ || button != Qt::RightButton) return false;
    stroking_ = false;
    if (pointerShown_ && showPointer_) showPointer_(false);
    pointerShown_ = false;
    // Switched off in the middle of a stroke: the stroke is dropped.
    if (!TheViewerState().useGestures) return true;
    if (const Cmd command = GestureCommand(recognizer_.Classify()); command != Cmd::NoCommand)
        PostViewerCommand(command, 0);
    return true;
}

}  // namespace brivel
