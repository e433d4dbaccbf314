#pragma once
// Right-button strokes in the view: while the right button is held the pointer's path is recorded;
// on release the gesture recognizer names its shape, and the shape's command is posted to the frame,
// which runs it through the command's enabling rule. In fullscreen, where the pointer is hidden, it
// shows while the stroke is drawn. Nothing happens while "Use Mouse Gestures" is off.
#include "CommandId.h"
#include "GestureRecognizer.h"

#include <QtCore/qnamespace.h>
#include <QPoint>

#include <functional>

namespace brivel {

// The command each gesture sends, by gesture index (Cmd::NoCommand: none).
[[nodiscard]] Cmd GestureCommand(int gesture);

class StrokeGestures {
public:
    // `showPointer(true)` asks the view to show the pointer during a stroke in fullscreen,
    // `showPointer(false)` to put its own cursor back.
    explicit StrokeGestures(std::function<void(bool)> showPointer);

    // Each returns true when it took the event.
    bool MousePress(Qt::MouseButton button);
    bool MouseMove(QPoint position, Qt::MouseButtons held);
    bool MouseRelease(Qt::MouseButton button);

    [[nodiscard]] bool Stroking() const { return stroking_; }
    [[nodiscard]] const GestureRecognizer& Recognizer() const { return recognizer_; }

private:
    std::function<void(bool)> showPointer_;
    GestureRecognizer recognizer_;
    bool stroking_ = false;
    bool pointerShown_ = false;
};

}  // namespace brivel
