#include "StrokeGestures.h"

#include "CommandTable.h"
#include "GesturePrototypes.h"
#include "ViewerCommand.h"
#include "ViewerState.h"

#include <array>

namespace brivel {
namespace {

// By gesture index (the order of GesturePrototypes()); 0 where a shape has no command.
constexpr std::array<int, kGestureCount> kGestureCommands = {
    cmd::Fullscreen,    // up
    0,                  // down
    cmd::Reload,        // up, then down
    0,                  // down, then up
    cmd::NextImage,     // right
    cmd::Previous,      // left
    0,                  // right, then left
    0,                  // left, then right
    cmd::Exit,          // down, then right
    0,                  // up, then left
    cmd::RotateRight,   // down, then left
    0,                  // up, then right
    0,                  // Z
    cmd::ZoomOutTwice,  // down-left diagonal
    cmd::ZoomInTwice,   // up-right diagonal
};

}  // namespace

int GestureCommand(int gesture) {
    return gesture >= 0 && gesture < static_cast<int>(kGestureCommands.size())
               ? kGestureCommands[static_cast<std::size_t>(gesture)]
               : 0;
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
    if (const int command = GestureCommand(recognizer_.Classify())) PostViewerCommand(command, 0);
    return true;
}

}  // namespace brivel
