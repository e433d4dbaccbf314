#pragma once
// The animation clock: a thread that waits out each frame's display time and then asks the
// user-interface thread for the next frame. It never touches pixels or decoders; it reads the shared
// animation counters of ViewerState and the timing snapshot published with the animation, and it
// writes only `loopsPlayed` and `animationPaused` (when the play count is reached).
//
// Waits are on absolute deadlines, so the time spent between waits does not add up over a loop, and
// on the state's condition variable, so a pause, a clear or a new file wakes the clock at once
// instead of after a polling interval. Back-pressure: after asking for a frame the clock waits until
// the view has shown it, so at most one request is in flight; slow decoding lowers the frame rate
// instead of flooding the queue. A view that was held up for a moment catches up (the following
// frames are asked for as soon as each is shown) so the animation keeps its timing over any length
// of time; after more than a second behind, the schedule starts again from the present.
//
// Time and the posting of requests are injected, so tests run the clock against a virtual time.
#include "ViewerState.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace brivel {

// Where the clock's time comes from and how it waits.
class ClockTime {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~ClockTime() = default;
    [[nodiscard]] virtual TimePoint Now() = 0;
    // Waits on `wake`, whose mutex `lock` holds, until `deadline` passes or the condition is
    // notified; may return early. TimePoint::max() waits for a notification only.
    virtual void WaitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                           TimePoint deadline) = 0;
};

// The real clock: std::chrono::steady_clock, which never jumps with the wall clock.
class SteadyClockTime final : public ClockTime {
public:
    [[nodiscard]] TimePoint Now() override { return std::chrono::steady_clock::now(); }
    void WaitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                   TimePoint deadline) override;
};

// Receives each frame request with the generation of the animation it belongs to. Called on the
// clock's thread without any lock held; the viewer posts command 4026 with the generation.
using FrameRequestSink = std::function<void(int generation)>;

class AnimationClock {
public:
    // Starts the thread. `state`, `time` and `sink` must outlive the clock.
    AnimationClock(ViewerState& state, ClockTime& time, FrameRequestSink sink);
    ~AnimationClock();
    AnimationClock(const AnimationClock&) = delete;
    AnimationClock& operator=(const AnimationClock&) = delete;

    // Stops the thread and joins it; afterwards nothing is posted any more. Safe to call twice.
    void Stop();

    // The clock waits for the shared state to change with no frame request outstanding (paused, or
    // nothing to play): every frame it asked for has been shown and no other will be asked for until
    // something changes. Lets tests wait for a settled animation instead of for a length of time.
    [[nodiscard]] bool Idle() const { return idle_; }

private:
    using Lock = std::unique_lock<std::mutex>;

    void Run();
    // Plays generation `generation` until it ends, the generation changes or the clock stops.
    void Play(Lock& lock, int generation, const AnimationTiming& timing);
    // Waits until `deadline`; false when interrupted first (see Interrupted).
    bool WaitUntil(Lock& lock, int generation, ClockTime::TimePoint deadline);
    // Waits for any change of the shared state.
    void WaitForChange(Lock& lock);
    // The same where no frame request is outstanding (see Idle).
    void WaitIdle(Lock& lock);
    // The clock stops, the animation ended or another one began.
    [[nodiscard]] bool Interrupted(int generation) const;

    ViewerState& state_;
    ClockTime& time_;
    FrameRequestSink sink_;
    bool stop_ = false;  // guarded by the signal's mutex
    std::atomic<bool> idle_{false};
    std::thread thread_;
};

}  // namespace brivel
