// The animation clock against a virtual time: which frame requests it posts, when, and for which
// animation, while a simulated view shows the requested frames, the user pauses, restarts or changes
// the file. The clock runs on its own thread as in the viewer; the virtual time moves only when the
// clock is blocked, from one of its deadlines to the next, so every run is exact and repeatable.
#include "AnimationClock.h"
#include "ViewerState.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace brivel {
namespace {

// A time that stands still until the test moves it.
class VirtualTime final : public ClockTime {
public:
    explicit VirtualTime(AnimationSignal& signal) : signal_(signal) {}

    TimePoint Now() override { return TimePoint(std::chrono::milliseconds(nowMs_.load())); }

    void WaitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                   TimePoint deadline) override {
        if (deadline != TimePoint::max() && deadline <= Now()) return;
        deadline_ = deadline;
        seenChanges_ = signal_.Changes();
        waiting_ = true;
        settled_.notify_all();
        wake.wait(lock);
        waiting_ = false;
    }

    [[nodiscard]] long long NowMs() const { return nowMs_.load(); }

    // Waits until the clock is blocked and has seen every change made so far.
    void Settle() {
        std::unique_lock lock(signal_.Mutex());
        settled_.wait(lock, [&] { return waiting_ && seenChanges_ == signal_.Changes(); });
    }

    // Moves the time forward to `ms`, stopping at each deadline of the clock on the way.
    void AdvanceTo(long long ms) {
        for (;;) {
            Settle();
            {
                std::lock_guard guard(signal_.Mutex());
                const bool timed = deadline_ != TimePoint::max();
                const long long next =
                    timed
                        ? std::chrono::duration_cast<std::chrono::milliseconds>(deadline_.time_since_epoch())
                              .count()
                        : LLONG_MAX;
                if (next > ms) {
                    if (ms > nowMs_) nowMs_ = ms;
                    return;
                }
                nowMs_ = std::max(next, nowMs_.load());
            }
            signal_.Notify();  // its deadline has come
        }
    }

private:
    AnimationSignal& signal_;
    std::atomic<long long> nowMs_{0};
    // Guarded by the signal's mutex.
    TimePoint deadline_ = TimePoint::max();
    unsigned long long seenChanges_ = 0;
    bool waiting_ = false;
    std::condition_variable settled_;
};

// The delays and play count a decoder would report.
class ScriptedSource final : public FrameAnimation {
public:
    ScriptedSource(std::vector<int> delays, int plays) : delays_(std::move(delays)), plays_(plays) {}
    [[nodiscard]] int FrameDelay(int index) const override {
        return index >= 0 && index < static_cast<int>(delays_.size())
                   ? delays_[static_cast<std::size_t>(index)]
                   : 100;
    }
    [[nodiscard]] int PlayCount() const override { return plays_; }
    // The clock only reads the timing; frames are never composed here.
    [[nodiscard]] AnimationKind Kind() const override { return AnimationKind::Gif; }
    [[nodiscard]] int FrameCount() const override { return static_cast<int>(delays_.size()); }
    bool NextFrame(PixelImage&, int&) override { return false; }

private:
    std::vector<int> delays_;
    int plays_;
};

// What the decoders do when a file with several frames is loaded, then what the loader does.
void StartScriptedAnimation(ViewerState& state, const std::vector<int>& delays, int plays) {
    {
        std::lock_guard guard(state.lock);
        state.animationSource = std::make_unique<ScriptedSource>(delays, plays);
        state.animationKind = AnimationKind::Gif;
        state.frameCount = static_cast<int>(delays.size());
        state.currentFrame = 0;
        state.animationPresent = 1;
    }
    PublishAnimationTiming(state);
}

// The view's frame advance: the decoder moves to the next frame, wrapping after the last.
void ShowNextFrame(ViewerState& state) {
    const int next = state.currentFrame + 1;
    state.currentFrame = next >= state.frameCount ? 0 : next;
    ++state.framesShown;
}

struct Post {
    long long atMs;
    int animation;   // 0 for the first file, 1 for the one opened later
    int frameShown;  // what the view showed for it; -1 when the view had not shown it yet
    bool operator==(const Post&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Post& post) {
    return out << "{" << post.atMs << " ms, file " << post.animation << ", frame " << post.frameShown << "}";
}

enum class Act { Pause, Resume, Restart, Show, NewFile, Clear };

struct Action {
    long long atMs;
    Act act;
    std::vector<int> delays = {};  // for NewFile
};

struct ClockCase {
    std::string name;
    std::vector<int> delays;
    int plays;
    bool viewKeepsUp;  // the view shows each request at once; otherwise only on Show actions
    std::vector<Action> actions;
    long long untilMs;
    std::vector<Post> expected;
    int pausedAtEnd = 0;
};

class ClockRun {
public:
    explicit ClockRun(const ClockCase& c) : case_(c), time_(state_.animationSignal) {}

    std::vector<Post> Play() {
        StartScriptedAnimation(state_, case_.delays, case_.plays);
        generations_.push_back(state_.animationGeneration);
        AnimationClock clock(state_, time_, [this](int generation) { Record(generation); });
        for (const Action& action : case_.actions) {
            time_.AdvanceTo(action.atMs);
            Apply(action);
        }
        time_.AdvanceTo(case_.untilMs);
        time_.Settle();
        clock.Stop();
        std::lock_guard guard(postsLock_);
        return posts_;
    }

    ViewerState& State() { return state_; }

private:
    void Record(int generation) {
        int animation = -1;
        for (std::size_t i = 0; i < generations_.size(); ++i)
            if (generations_[i] == generation) animation = static_cast<int>(i);
        int shown = -1;
        if (case_.viewKeepsUp && generation == state_.animationGeneration) {
            ShowNextFrame(state_);
            shown = state_.currentFrame;
        }
        std::lock_guard guard(postsLock_);
        posts_.push_back({time_.NowMs(), animation, shown});
    }

    void Apply(const Action& action) {
        switch (action.act) {
            case Act::Pause:
                state_.animationPaused = 1;
                break;
            case Act::Resume:
                state_.animationPaused = 0;
                break;
            case Act::Restart:  // the view's Restart: past the last frame, then the advance wraps to 0
                state_.currentFrame = static_cast<int>(state_.frameCount);
                ShowNextFrame(state_);
                break;
            case Act::Show:
                ShowNextFrame(state_);
                break;
            case Act::NewFile:
                ClearAnimation(state_);
                StartScriptedAnimation(state_, action.delays, 0);
                generations_.push_back(state_.animationGeneration);
                break;
            case Act::Clear:
                ClearAnimation(state_);
                break;
        }
    }

    const ClockCase& case_;
    ViewerState state_;
    VirtualTime time_;
    std::vector<int> generations_;
    std::mutex postsLock_;
    std::vector<Post> posts_;
};

class AnimationClockTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(AnimationClockTest, PostsTheExpectedRequests) {
    const ClockCase& c = GetParam();
    ClockRun run(c);
    EXPECT_EQ(run.Play(), c.expected);
    EXPECT_EQ(run.State().animationPaused, c.pausedAtEnd);
}

const ClockCase kCases[] = {
    {"PlaysForeverAtTheFilesDelays",
     {100, 200, 300},
     0,
     true,
     {},
     1000,
     {{100, 0, 1}, {300, 0, 2}, {600, 0, 0}, {700, 0, 1}, {900, 0, 2}}},
    {"OnePlayStopsOnTheLastFrame", {100, 100, 100}, 1, true, {}, 2000, {{100, 0, 1}, {200, 0, 2}}, 1},
    {"ThreePlaysStopOnTheLastFrameOfTheThird",
     {50, 50},
     3,
     true,
     {},
     2000,
     {{50, 0, 1}, {100, 0, 0}, {150, 0, 1}, {200, 0, 0}, {250, 0, 1}},
     1},
    // The frame on screen keeps its time; nothing is asked for while paused; resuming goes on at once.
    {"PauseAndResume",
     {100, 100, 100},
     0,
     true,
     {{150, Act::Pause}, {500, Act::Resume}},
     700,
     {{100, 0, 1}, {500, 0, 2}, {600, 0, 0}, {700, 0, 1}}},
    {"ResumingAfterTheLastPlayStartsAnotherRound",
     {100, 100},
     1,
     true,
     {{1000, Act::Resume}},
     1200,
     {{100, 0, 1}, {1000, 0, 0}, {1100, 0, 1}},
     1},
    // After a restart the next request is for the frame after the first one.
    {"RestartIsFollowed",
     {100, 200, 300, 400},
     0,
     true,
     {{250, Act::Restart}},
     800,
     {{100, 0, 1}, {300, 0, 1}, {500, 0, 2}, {800, 0, 3}}},
    // The request for the old file is never posted; the new file's first request comes after its own
    // first delay, counted from the change.
    {"NewFileDuringAFiveSecondDelay",
     {5000, 5000},
     0,
     true,
     {{1000, Act::NewFile, {40, 40}}},
     1100,
     {{1040, 1, 1}, {1080, 1, 0}}},
    {"ClearedAnimationPostsNothingMore", {100, 100}, 0, true, {{150, Act::Clear}}, 10000, {{100, 0, 1}}},
    // One request in flight: nothing is asked for until the view has shown the last request. Then
    // the view catches up with the file's timing (the requests of 300 and 400 ms come as soon as each
    // frame is shown) and the schedule goes on from where it was.
    {"SlowViewHoldsTheNextRequestThenCatchesUp",
     {100, 100, 100},
     0,
     false,
     {{400, Act::Show}, {450, Act::Show}, {470, Act::Show}, {480, Act::Show}},
     650,
     {{100, 0, -1}, {400, 0, -1}, {450, 0, -1}, {470, 0, -1}, {500, 0, -1}}},
    // More than a second behind: the lost time is given up and the timing restarts from the moment
    // the view has shown the frame.
    {"AStallOfMoreThanASecondIsGivenUp",
     {100, 100, 100},
     0,
     false,
     {{1500, Act::Show}, {1550, Act::Show}},
     1650,
     {{100, 0, -1}, {1500, 0, -1}, {1600, 0, -1}}},
    {"ZeroDelaysFollowTheView",
     {0, 0, 0},
     0,
     false,
     {{30, Act::Show}, {70, Act::Show}},
     100,
     {{0, 0, -1}, {30, 0, -1}, {70, 0, -1}}},
};

INSTANTIATE_TEST_SUITE_P(Tables, AnimationClockTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

TEST(AnimationClock, StopsPromptlyWhateverItWaitsFor) {
    // Waiting out a long delay, paused, and idle: Stop joins the thread in each case.
    for (int mode = 0; mode < 3; ++mode) {
        ViewerState state;
        VirtualTime time(state.animationSignal);
        AnimationClock clock(state, time, [](int) {});
        if (mode < 2) StartScriptedAnimation(state, {60000, 60000}, 0);
        if (mode == 1) state.animationPaused = 1;
        time.Settle();
        clock.Stop();
        clock.Stop();  // twice is harmless
    }
}

TEST(AnimationGeneration, StartsAtOneAndSkipsZeroWhenItWraps) {
    ViewerState state;
    EXPECT_EQ(state.animationGeneration, 1);
    const struct { int from, to; } steps[] = {{1, 2}, {41, 42}, {INT_MAX, INT_MIN}, {-2, -1}, {-1, 1}};
    for (const auto& step : steps) EXPECT_EQ(NextGeneration(step.from), step.to) << step.from;
}

TEST(AnimationTiming, IsASnapshotThatOutlivesItsDecoder) {
    ViewerState state;
    StartScriptedAnimation(state, {30, 0, 70}, 2);
    std::shared_ptr<const AnimationTiming> timing;
    {
        std::lock_guard guard(state.animationSignal.Mutex());
        timing = state.animationSignal.Timing();
    }
    ClearAnimation(state);  // frees the source the snapshot was read from
    ASSERT_TRUE(timing);
    EXPECT_EQ(timing->generation + 1, state.animationGeneration);
    EXPECT_EQ(timing->playCount, 2);
    EXPECT_EQ(timing->Delay(0), 30);
    EXPECT_EQ(timing->Delay(1), 0);
    EXPECT_EQ(timing->Delay(2), 70);
    EXPECT_EQ(timing->Delay(3), 100);  // outside the table, as the decoders answer
    EXPECT_EQ(timing->Delay(-1), 100);
}

}  // namespace
}  // namespace brivel
