#include "AnimationClock.h"

namespace brivel {
namespace {

std::chrono::milliseconds Ms(int milliseconds) {
    return std::chrono::milliseconds(milliseconds);
}

// How far the view may fall behind the file's timing and still catch up. Beyond it (a long stall,
// or a view that cannot keep up at all) playback goes on from the present moment.
constexpr std::chrono::milliseconds kMaxCatchUp{1000};

}  // namespace

void SteadyClockTime::WaitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                                TimePoint deadline) {
    if (deadline == TimePoint::max())
        wake.wait(lock);
    else
        wake.wait_until(lock, deadline);
}

AnimationClock::AnimationClock(ViewerState& state, ClockTime& time, FrameRequestSink sink)
    : state_(state), time_(time), sink_(std::move(sink)) {
    thread_ = std::thread([this] { Run(); });
}

AnimationClock::~AnimationClock() {
    Stop();
}

void AnimationClock::Stop() {
    {
        std::lock_guard guard(state_.animationSignal.Mutex());
        stop_ = true;
    }
    state_.animationSignal.Wake().notify_all();
    if (thread_.joinable()) thread_.join();
}

bool AnimationClock::Interrupted(int generation) const {
    return stop_ || !state_.animationPresent || state_.animationGeneration != generation;
}

void AnimationClock::WaitForChange(Lock& lock) {
    time_.WaitUntil(state_.animationSignal.Wake(), lock, ClockTime::TimePoint::max());
}

void AnimationClock::WaitIdle(Lock& lock) {
    idle_ = true;
    WaitForChange(lock);
    idle_ = false;
}

bool AnimationClock::WaitUntil(Lock& lock, int generation, ClockTime::TimePoint deadline) {
    // A pause does not cut the wait short: the frame on screen keeps its full display time and the
    // pause takes effect before the next request.
    while (!Interrupted(generation) && time_.Now() < deadline)
        time_.WaitUntil(state_.animationSignal.Wake(), lock, deadline);
    return !Interrupted(generation);
}

void AnimationClock::Run() {
    Lock lock(state_.animationSignal.Mutex());
    while (!stop_) {
        if (!state_.animationPresent) {
            WaitIdle(lock);
            continue;
        }
        const int generation = state_.animationGeneration;
        // The timing is published right after the first frame was loaded; until it belongs to this
        // generation there is nothing to time.
        const std::shared_ptr<const AnimationTiming> timing = state_.animationSignal.Timing();
        if (!timing || timing->generation != generation) {
            WaitIdle(lock);
            continue;
        }
        Play(lock, generation, *timing);
    }
}

void AnimationClock::Play(Lock& lock, int generation, const AnimationTiming& timing) {
    // The frame on screen first keeps its own display time.
    ClockTime::TimePoint deadline = time_.Now();
    const int shown = state_.currentFrame;
    if (shown >= 0) deadline += Ms(timing.Delay(shown));
    if (!WaitUntil(lock, generation, deadline)) return;

    for (;;) {
        if (state_.animationPaused) {
            while (state_.animationPaused) {
                if (Interrupted(generation)) return;
                WaitIdle(lock);
            }
            deadline = time_.Now();  // a resumed animation goes on at once
        }
        if (Interrupted(generation)) return;

        const int before = state_.currentFrame;
        const int count = state_.frameCount;
        const int next = before + 1 >= count ? 0 : before + 1;
        const int delay = timing.Delay(next);
        const int shownBefore = state_.framesShown;
        lock.unlock();
        sink_(generation);
        lock.lock();
        if (Interrupted(generation)) return;

        // Counting plays: the request for the last frame completes one; at the play count the
        // animation stops on that frame.
        if (timing.playCount > 0 && next >= count - 1) {
            const int plays = state_.loopsPlayed + 1;
            if (plays >= timing.playCount) {
                state_.loopsPlayed.StoreQuietly(0);
                state_.animationPaused.StoreQuietly(1);
            } else {
                state_.loopsPlayed.StoreQuietly(plays);
            }
        }

        deadline += Ms(delay);
        if (!WaitUntil(lock, generation, deadline)) return;
        // Back-pressure: the next request only after the view has shown this one.
        if (state_.framesShown == shownBefore) {
            while (state_.framesShown == shownBefore) {
                if (Interrupted(generation)) return;
                WaitForChange(lock);
            }
            // A view that fell behind catches up: the next frames follow as soon as each is shown
            // until the schedule is met again. Time lost beyond kMaxCatchUp is given up instead.
            const ClockTime::TimePoint now = time_.Now();
            if (now - deadline > kMaxCatchUp) deadline = now;
        }
    }
}

}  // namespace brivel
