#pragma once
// The viewer's private command message: a command id and an extra value posted to the main frame.
// Worker threads (the animation clock, the gamepad) and the view post it; posting is thread-safe.
#include <QEvent>

namespace brivel {

inline constexpr QEvent::Type kViewerCommandEventType = static_cast<QEvent::Type>(QEvent::User + 1);

class ViewerCommandEvent : public QEvent {
public:
    ViewerCommandEvent(int id, long long extra) : QEvent(kViewerCommandEventType), id_(id), extra_(extra) {}
    [[nodiscard]] int Id() const { return id_; }
    // The animation generation for 4026, otherwise 0.
    [[nodiscard]] long long Extra() const { return extra_; }

private:
    int id_;
    long long extra_;
};

// Posts (id, extra) to the frame registered in ViewerState. False when there is no frame.
bool PostViewerCommand(int id, long long extra);

}  // namespace brivel
