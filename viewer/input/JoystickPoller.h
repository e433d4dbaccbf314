#pragma once
// The joystick thread: opens the controller, then reads it every 60 ms (every second while switched
// off or unreadable) and sends the commands each turn decides on. It only reads the "Use Joystick"
// flag and calls `send`; it never touches a window.
//
// Stopping: the destructor (or Stop) wakes the thread out of any wait and joins it, so the owner may
// be destroyed right after.
#include "JoystickDevice.h"
#include "JoystickMapping.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace brivel {

struct JoystickTiming {
    std::chrono::milliseconds turn{60};
    std::chrono::milliseconds pause{1000};
};

class JoystickPoller {
public:
    using Opener = std::function<std::unique_ptr<JoystickDevice>()>;
    using Sender = std::function<void(Cmd command)>;

    // `open` runs on the thread; `enabled` must outlive the poller; `send` is called on the thread.
    JoystickPoller(Opener open, const StoredJoystickButtons& stored, const std::atomic<bool>& enabled,
                   Sender send, JoystickTiming timing = {});
    ~JoystickPoller();
    JoystickPoller(const JoystickPoller&) = delete;
    JoystickPoller& operator=(const JoystickPoller&) = delete;

    void Stop();

private:
    void Run(const std::stop_token& stop);
    // False when the thread is asked to stop (at once, whatever is left of the wait).
    bool Wait(const std::stop_token& stop, std::chrono::milliseconds duration);

    Opener open_;
    StoredJoystickButtons stored_;
    const std::atomic<bool>& enabled_;
    Sender send_;
    JoystickTiming timing_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::jthread thread_;  // last: it starts once everything above exists
};

}  // namespace brivel
