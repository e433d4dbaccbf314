#pragma once
// The viewer's one global state record: side information about the image loaded last, and the
// running animation. The window, zoom and EXIF fields join it with the parts that own them.
//
// Threads: everything here belongs to the user-interface thread, except the animation counters, which
// the animation clock reads (and partly writes) without the lock; those are atomics. The lock guards
// setting up, advancing and tearing down an animation, and encoding the current image.
#include "ExifInfo.h"
#include "PixelImage.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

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
    std::atomic<int> animationPresent{0};
    std::atomic<int> animationPaused{0};
    std::atomic<int> animationGeneration{0};  // bumped on every clear so that stale ticks are ignored
    std::atomic<int> currentFrame{0};
    std::atomic<int> frameCount{0};
    std::atomic<int> loopsPlayed{0};  // completed plays counted by the clock
    PixelImage canvas;                // the animation's full-size canvas, owned by the animation
    PixelImage savedCanvas;           // kept for GIF disposal "restore to previous"
    GifDisposalMemory gifDisposal;
    AnimationKind animationKind = AnimationKind::None;
    std::unique_ptr<AnimationSource> animationSource;

    [[nodiscard]] bool gifAnimation() const { return animationKind == AnimationKind::Gif; }
    [[nodiscard]] bool webpAnimation() const { return animationKind == AnimationKind::Webp; }
    [[nodiscard]] bool videoAnimation() const { return animationKind == AnimationKind::Video; }

    // --- The window (user-interface thread only, except `frameWindow`, which threads post to) ---
    QObject* frameWindow = nullptr;  // the main frame; target of posted viewer commands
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

// The duration of frame `index` in milliseconds (100 when no animation source is set up).
[[nodiscard]] int FrameDelay(const ViewerState& state, int index);

// How many times the animation plays; 0 means forever (and for no animation at all).
[[nodiscard]] int PlayCount(const ViewerState& state);

}  // namespace brivel
