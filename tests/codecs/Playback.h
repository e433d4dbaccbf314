#pragma once
// Plays a decoded animation as the viewer does: the first frame as the decoder returned it, then each
// step of its source on the same canvas. Frees the canvas at the end.
#include "DecodedImage.h"

#include <utility>

namespace brivel::test {

class Playback {
public:
    explicit Playback(DecodedImage first) : decoded_(std::move(first)), frame_(decoded_.frame) {}
    ~Playback() {
        decoded_.animation.reset();
        FreeImage(decoded_.image);
    }
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    [[nodiscard]] bool Animates() const { return decoded_.animation != nullptr; }
    [[nodiscard]] PixelImage Canvas() const { return decoded_.image; }
    [[nodiscard]] int Frame() const { return frame_; }
    [[nodiscard]] const DecodeFacts& Facts() const { return decoded_.facts; }
    [[nodiscard]] FrameAnimation& Source() { return *decoded_.animation; }
    // The next frame on the canvas; null when the source cannot go on.
    PixelImage Next() {
        if (!decoded_.animation || !decoded_.animation->NextFrame(decoded_.image, frame_)) return {};
        return decoded_.image;
    }

private:
    DecodedImage decoded_;
    int frame_ = 0;
};

}  // namespace brivel::test
