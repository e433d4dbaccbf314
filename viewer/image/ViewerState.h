#pragma once
// The viewer's one global state record: side information about the image loaded last, and the
// running animation. The window, zoom and EXIF fields join it with the parts that own them.
//
// Threads: everything here belongs to the user-interface thread, except
// - the animation counters, which the animation clock reads (and partly writes) without the lock.
//   They are atomics that wake the clock whenever they are stored, so it never polls;
// - the timing snapshot the clock reads instead of the decoder (which the user-interface thread may
//   free at any moment);
// - the frame window that threads post to.
// The recursive `lock` guards setting up, advancing and tearing down an animation, and encoding the
// current image.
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

// What drives an animation: the GIF decoder, the animated-WebP state or the video source. It keeps its
// own decoder state; each next-frame request composes onto the shared canvas.
class AnimationSource {
public:
    virtual ~AnimationSource() = default;
    // The duration of frame `index` in milliseconds.
    [[nodiscard]] virtual int FrameDelay(int index) const = 0;
    // How many times the sequence is played; 0 means forever.
    [[nodiscard]] virtual int PlayCount() const = 0;
    // False when every frame lasts FrameDelay(0) (a video), so no table of delays is needed.
    [[nodiscard]] virtual bool DelaysVary() const { return true; }
};

// The timing of one animation as the clock sees it: fixed when the animation was set up, never
// changed afterwards, so the clock may keep reading it after the decoder behind it is gone.
struct AnimationTiming {
    int generation = 0;        // the animation generation it belongs to
    int playCount = 0;         // plays before playback stops; 0 forever
    std::vector<int> delays;   // milliseconds per frame
    int otherDelay = 100;      // frames outside the table (every frame when the table is empty)

    [[nodiscard]] int Delay(int index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= delays.size()) return otherDelay;
        return delays[static_cast<std::size_t>(index)];
    }
};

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

enum class AnimationKind { None, Gif, Webp, Video };

struct GifDisposalMemory {
    int method = 0;  // disposal method of the previous frame
    int x = 0, y = 0, width = 0, height = 0;  // its rectangle, for method 2
};

// What the decoders record about the image they read last, beside its pixels. The viewer keeps one
// record of it in ViewerState; a decode away from the user-interface thread writes a private record
// instead, which is copied over when its image is shown.
struct DecodeFacts {
    // A field no decoder has written (private records start with every field so; decoders only
    // write values from 0 up).
    static constexpr int kUnset = -1;

    int hasAlpha = 0;       // the alpha bytes are meaningful
    int nativeDecode = 0;   // decoded by the format's own decoder, so the details below are valid
    int vectorSource = 0;   // an unedited SVG/SVGZ drawing, re-rasterised at display size
    int jpegColourSpace = 0;  // libjpeg's code: 1 grey, 2 RGB, 3 YCbCr, 4 CMYK, 5 YCCK
    int jpegProgressive = 0;
    int pngColourType = 0;
    int pngBitDepth = 0;
    char gifVersion[4] = {};  // "87a" or "89a"
    int gifColourResolution = 0;
    int webpHasAlpha = 0;
    int webpLossless = 0;

    // A record in which nothing is written yet: every number kUnset, the GIF version empty.
    [[nodiscard]] static DecodeFacts Unwritten();
    // Copies the fields `written` holds (those not kUnset, the GIF version when not empty) into this
    // record and leaves the others as they are, as if the decoder had written this record itself.
    void TakeWritten(const DecodeFacts& written);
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
    PixelImage canvas;                // the animation's full-size canvas, owned by the animation
    PixelImage savedCanvas;           // kept for GIF disposal "restore to previous"
    GifDisposalMemory gifDisposal;
    AnimationKind animationKind = AnimationKind::None;
    std::unique_ptr<AnimationSource> animationSource;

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

// Ends a running animation: counters cleared, generation bumped, canvases freed, source released.
void ClearAnimation(ViewerState& state);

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
