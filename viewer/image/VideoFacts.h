#pragma once
// What a video source knows about its stream beyond the frames: whether it carries sound, its frame
// rate and its length. The video animation source implements this beside AnimationSource, and the
// properties report asks the running animation source for it; a source without it reports nothing.
namespace brivel {

class VideoFacts {
public:
    virtual ~VideoFacts() = default;
    [[nodiscard]] virtual bool HasAudio() const = 0;
    // Frames per second times 100, as the stream states it.
    [[nodiscard]] virtual int FrameRateHundredths() const = 0;
    [[nodiscard]] virtual int DurationMs() const = 0;
};

}  // namespace brivel
