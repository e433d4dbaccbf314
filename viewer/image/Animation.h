#pragma once
// An animation as its decoder drives it: the frame delays, the play count, and the step that composes
// the next frame onto a canvas. The source keeps its own decoder state (file bytes, demuxer, disposal
// memory, open video context) and no global: whoever shows the animation owns the source and its
// canvas and tells the source which frame is on screen.
#include "PixelImage.h"

#include <cstddef>
#include <vector>

namespace brivel {

enum class AnimationKind { None, Gif, Webp, Video };

// What drives an animation, for timing: delays and plays.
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

// A source that also produces its frames, one after the other, onto one canvas.
class FrameAnimation : public AnimationSource {
public:
    [[nodiscard]] virtual AnimationKind Kind() const = 0;
    // The frames of one play (for a video of unknown length, 0).
    [[nodiscard]] virtual int FrameCount() const = 0;
    // Composes the frame after `currentFrame` onto `canvas` and sets `currentFrame` to it; after the
    // last frame comes the first again. `canvas` is the block the animation started with, or one the
    // source handed back in its place (same size). False when the source cannot go on (a video that
    // can no longer be read); the canvas then keeps what it showed.
    virtual bool NextFrame(PixelImage& canvas, int& currentFrame) = 0;
    // The length of one play in milliseconds, as the file states it.
    [[nodiscard]] virtual long long TotalDurationMs() const {
        long long total = 0;
        for (int i = 0; i < FrameCount(); ++i) total += FrameDelay(i);
        return total;
    }
};

// The timing of one animation as the clock sees it: fixed when the animation was set up, never
// changed afterwards, so the clock may keep reading it after the decoder behind it is gone.
struct AnimationTiming {
    int generation = 0;       // the animation generation it belongs to
    int playCount = 0;        // plays before playback stops; 0 forever
    std::vector<int> delays;  // milliseconds per frame
    int otherDelay = 100;     // frames outside the table (every frame when the table is empty)

    [[nodiscard]] int Delay(int index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= delays.size()) return otherDelay;
        return delays[static_cast<std::size_t>(index)];
    }
};

// What the rest of the viewer may ask about the animation shown (the properties, the overlay): a
// snapshot of plain facts plus the source for questions only it answers (a video's frame rate).
struct AnimationFacts {
    bool running = false;
    AnimationKind kind = AnimationKind::None;
    int frameCount = 0;
    const FrameAnimation* source = nullptr;  // valid while the animation runs; may be null

    [[nodiscard]] bool Running() const { return running; }
};

}  // namespace brivel
