/*
 * Connects the polling thread to the viewer: settings are read on the calling thread, while
 * opening the device, posting events and nudging run on the poller's thread.
 */
#include "ViewerJoystick.h"

#include "SettingsSchema.h"
#include "UserActivityNudge.h"
#include "ViewerCommand.h"
#include "ViewerState.h"

#include <QCoreApplication>

namespace brivel {

std::unique_ptr<JoystickPoller> StartViewerJoystick(QObject& frame) {
    const int classicIndex = ClassicJoystickIndex(ReadIntSetting("JoyID"));
    // Lives on the poller's thread (through the sender), which is its only user.
    auto nudge = std::make_shared<UserActivityNudge>();
    auto send = [target = &frame, nudge](Cmd command) {
        // postEvent may be called from another thread and takes ownership of the event, so nothing
        // deletes it here.
        QCoreApplication::postEvent(target, new ViewerCommandEvent(command, 0));
        nudge->Poke();
    };
    // The opener holds classicIndex by value because it may run after this function has returned.
    return std::make_unique<JoystickPoller>([classicIndex] { return OpenJoystickDevice(classicIndex); },
                                            ReadStoredJoystickButtons(), TheViewerState().useJoystick,
                                            std::move(send));
}

}  // namespace brivel
