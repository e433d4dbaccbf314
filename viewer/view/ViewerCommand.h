#pragma once
// The viewer's private command message: a command id and an extra value posted to the main frame.
// Worker threads (the animation clock, the gamepad) and the view post it; posting is thread-safe.
#include "CommandId.h"

#include <QEvent>

namespace brivel {

inline constexpr QEvent::Type kViewerCommandEventType = static_cast<QEvent::Type>(QEvent::User + 1);

class ViewerCommandEvent : public QEvent {
public:
    ViewerCommandEvent(Cmd id, long long extra) : QEvent(kViewerCommandEventType), id_(id), extra_(extra) {}
    [[nodiscard]] Cmd Id() const { return id_; }
    // The animation generation for Cmd::NextFrame, otherwise 0.
    [[nodiscard]] long long Extra() const { return extra_; }

private:
    Cmd id_;
    long long extra_;
};

// Posts (id, extra) to the frame registered in ViewerState. False when there is no frame.
bool PostViewerCommand(Cmd id, long long extra);

}  // namespace brivel
