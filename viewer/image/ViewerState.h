#pragma once
// The viewer's one global state record: the facts of the image shown (copied from what its decoder
// returned), the running animation, and the window's zoom, fullscreen and start-up switches. Only the
// view, the frame and their command handlers use it; decoders, edits and the metadata code never do.
//
// Threads: everything here belongs to the user-interface thread, except
// - the animation counters, which the animation clock reads (and partly writes) without the lock.
//   They are atomics that wake the clock whenever they are stored, so it never polls;
// - the timing snapshot the clock reads instead of the decoder (which the user-interface thread may
//   free at any moment);
// - the frame window that threads post to.
// The recursive `lock` guards setting up, advancing and tearing down an animation, and encoding the
// current image.
#include "Animation.h"
#include "DecodeFacts.h"
#include "ExifInfo.h"
#include "PixelImage.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QObject;

namespace brivel {

class CVelloView;

// How the user-interface thread wakes the animation clock: every store of an animation counter and
// every published timing notifies it. Notify takes the mutex before signalling, so a change made just
// after the clock looked cannot slip past its wait. The clock waits on `Wake()` holding `Mutex()`.
class AnimationSignal {
public:
    void Notify() {
        {
            std::lock_guard guard(mutex_);
            ++changes_;
        }
        wake_.notify_all();
    }
    [[nodiscard]] std::mutex& Mutex() { return mutex_; }
    [[nodiscard]] std::condition_variable& Wake() { return wake_; }
    // Counts notifications; read with Mutex() held (tests use it to see that the clock has caught up).
    [[nodiscard]] unsigned long long Changes() const { return changes_; }

    // The timing of the animation now set up (null before the first). Mutex() must be held.
    [[nodiscard]] const std::shared_ptr<const AnimationTiming>& Timing() const { return timing_; }
    void Publish(std::shared_ptr<const AnimationTiming> timing) {
        {
            std::lock_guard guard(mutex_);
            timing_ = std::move(timing);
            ++changes_;
        }
        wake_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    unsigned long long changes_ = 0;
    std::shared_ptr<const AnimationTiming> timing_;
};

// A 32-bit animation counter shared with the clock. Reads and writes are atomic; every write wakes
// the clock. The clock itself writes with StoreQuietly, as it holds the signal's mutex.
class SharedCounter {
public:
    SharedCounter(AnimationSignal& signal, int initial) : signal_(signal), value_(initial) {}
    SharedCounter(const SharedCounter&) = delete;
    SharedCounter& operator=(const SharedCounter&) = delete;

    SharedCounter& operator=(int value) {
        value_.store(value);
        signal_.Notify();
        return *this;
    }
    SharedCounter& operator++() {
        value_.fetch_add(1);
        signal_.Notify();
        return *this;
    }
    operator int() const { return value_.load(); }  // NOLINT(google-explicit-constructor): a counter reads as its value
    [[nodiscard]] int load() const { return value_.load(); }
    void StoreQuietly(int value) { value_.store(value); }

private:
    AnimationSignal& signal_;
    std::atomic<int> value_;
};

// The main frame as the target of posts from other threads. Posting runs under the lock, so once
// Set(nullptr) has returned no thread is posting to the frame, and none will.
class FrameWindowRef {
public:
    void Set(QObject* frame) {
        std::lock_guard guard(lock_);
        frame_ = frame;
    }
    // Calls `post` with the frame while it cannot go away; false when there is none.
    template <typename Post>
    bool With(Post&& post) {
        std::lock_guard guard(lock_);
        if (!frame_) return false;
        post(frame_);
        return true;
    }
    // Forgets the frame when it is this one (a frame going away).
    void Clear(const QObject* frame) {
        std::lock_guard guard(lock_);
        if (frame_ == frame) frame_ = nullptr;
    }

private:
    std::mutex lock_;
    QObject* frame_ = nullptr;
};

struct ViewerState : DecodeFacts {
    // Taken again by its owner thread, as the decoders do while the save path holds it.
    std::recursive_mutex lock;

    // Camera metadata of the current file: filled for JPEG files, cleared for every other file.
    ExifInfo exif{};

    // --- The animation (guarded by `lock`; the counters are also read by the animation clock) ---
    AnimationSignal animationSignal;
    SharedCounter animationPresent{animationSignal, 0};
    SharedCounter animationPaused{animationSignal, 0};
    // Raised on every clear so that stale ticks are ignored. Never 0: a request with generation 0 is
    // accepted unconditionally (a single step asked for by the user).
    SharedCounter animationGeneration{animationSignal, 1};
    SharedCounter currentFrame{animationSignal, 0};
    SharedCounter frameCount{animationSignal, 0};
    SharedCounter loopsPlayed{animationSignal, 0};  // completed plays counted by the clock
    // Frame requests the view has carried out; the clock sends the next one only after this moved.
    SharedCounter framesShown{animationSignal, 0};
    PixelImage canvas;  // the animation's full-size canvas, owned by the animation
    AnimationKind animationKind = AnimationKind::None;
    std::unique_ptr<FrameAnimation> animationSource;

    [[nodiscard]] bool gifAnimation() const { return animationKind == AnimationKind::Gif; }
    [[nodiscard]] bool webpAnimation() const { return animationKind == AnimationKind::Webp; }
    [[nodiscard]] bool videoAnimation() const { return animationKind == AnimationKind::Video; }

    // --- The window (user-interface thread only, except `frameWindow`, which threads post to) ---
    FrameWindowRef frameWindow;  // the main frame; target of posted viewer commands
    CVelloView* view = nullptr;      // the one view; null before it exists and after it is gone
    std::string currentPath;         // the file shown; empty when nothing is shown
    std::string pathBeforePaste;     // the file that was shown before an image was pasted
    std::uint32_t pasteCounter = 0;  // the last paste's number, when the settings store has none
    // A positive display scale, or a fit request: -1 fit to screen, -2 fit to width, -3 to height.
    float zoom = 1.0f;
    float lockedZoom = 1.0f;  // what `zoom` returns to for each new image while Lock Zoom is on
    bool fullscreen = false;
    bool lockZoom = false;
    int infoLevel = 0;           // overlay: 0 off, 1 file name, 2 name and details
    bool redrawBorders = true;   // the fullscreen painter repaints the black margins once
    // Start-time switches read when the frame is created.
    std::atomic<bool> useJoystick{true};
    std::atomic<bool> useGestures{true};
    bool progressEnabled = true;
    bool numericSortEnabled = false;

    // Clears the side information, as every file load does first.
    void ClearLoadFlags();
};

// The single global instance.
ViewerState& TheViewerState();

// Ends a running animation: counters cleared, generation bumped, canvas freed, source released.
void ClearAnimation(ViewerState& state);

// Makes `animation` the running one, with `canvas` (which it now owns) showing frame `frame`. Ends
// the animation that ran before. The clock learns of it through PublishAnimationTiming.
void StartAnimation(ViewerState& state, std::unique_ptr<FrameAnimation> animation, PixelImage canvas,
                    int frame);

// The running animation's next frame, composed onto the canvas, which is returned (still owned by the
// animation). Null when no animation runs or its source cannot go on.
[[nodiscard]] PixelImage NextAnimationFrame(ViewerState& state);

// The facts of the running animation (not running when there is none).
[[nodiscard]] AnimationFacts AnimationFactsOf(const ViewerState& state);

// The generation after `generation`: one more, skipping 0 when the counter wraps.
[[nodiscard]] int NextGeneration(int generation);

// Hands the clock the timing of the animation just set up (its delays and play count, read from the
// animation source now, tagged with the present generation). Nothing without an animation.
void PublishAnimationTiming(ViewerState& state);

// The duration of frame `index` in milliseconds (100 when no animation source is set up).
[[nodiscard]] int FrameDelay(const ViewerState& state, int index);

// How many times the animation plays; 0 means forever (and for no animation at all).
[[nodiscard]] int PlayCount(const ViewerState& state);

}  // namespace brivel
