/*
 * Runs one loop on its own thread: open the device, build the button table once, then alternate
 * between a wait and a turn that reads, decides and sends. Each turn's button word is carried into
 * the next, and a stop request ends the loop at its next wait.
 */
#include "JoystickPoller.h"

#include "JoystickTurn.h"

#include <pthread.h>

namespace brivel {

JoystickPoller::JoystickPoller(Opener open, const StoredJoystickButtons& stored,
                               const std::atomic<bool>& enabled, Sender send, JoystickTiming timing)
    : open_(std::move(open)),
      stored_(stored),
      enabled_(enabled),
      send_(std::move(send)),
      timing_(timing),
      thread_([this](std::stop_token stop) { Run(stop); }) {}

JoystickPoller::~JoystickPoller() {
    Stop();
}

void JoystickPoller::Stop() {
    thread_.request_stop();
    // After the first join the thread is no longer joinable, so the destructor can follow an
    // explicit Stop.
    if (thread_.joinable()) thread_.join();
}

bool JoystickPoller::Wait(const std::stop_token& stop, std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    // The predicate stays false, so a spurious wake-up does not shorten the wait.
    wake_.wait_for(lock, stop, duration, [] { return false; });
    return !stop.stop_requested();
}

void JoystickPoller::Run(const std::stop_token& stop) {
    std::unique_ptr<JoystickDevice> device = open_();
    // Named once the device is open: "top -H" shows it, and the tests wait for it to know SDL is up.
    pthread_setname_np(pthread_self(), "brivel-joystick");
    const JoystickKind kind = device->Kind();
    const JoystickButtonTable table = BuildJoystickButtonTable(stored_, kind);
    std::uint16_t previous = 0;
    if (!Wait(stop, timing_.turn)) return;
    for (;;) {
        const bool enabled = enabled_.load();
        const std::optional<ControllerReading> reading = enabled ? device->Read() : std::nullopt;
        const JoystickTurnResult turn = DecideJoystickTurn(enabled, kind, table, previous, reading);
        for (Cmd command : turn.commands) send_(command);
        previous = turn.previousButtons;
        // The flag is read again because it may have changed during the turn; if it is now off,
        // the long wait starts at once.
        const bool shortWait = turn.wait == JoystickWait::Turn && enabled_.load();
        if (!Wait(stop, shortWait ? timing_.turn : timing_.pause)) return;
    }
}

}  // namespace brivel
