#pragma once
// What a decoder returns: the pixels, what it learned about the file on the way, and, when the file
// animates and an animation was asked for, the source of the later frames. A decoder writes nothing
// else, so it may run on any thread, ahead of the window or in another process.
#include "Animation.h"
#include "DecodeFacts.h"
#include "PixelImage.h"

#include <memory>

namespace brivel {

struct DecodedImage {
    // A new block owned by the caller; null when nothing could be decoded. With `animation` set it
    // is the animation's canvas, showing frame `frame`, which the caller keeps for the source.
    PixelImage image;
    DecodeFacts facts = DecodeFacts::Unwritten();  // only what the decoder wrote
    std::unique_ptr<FrameAnimation> animation;
    int frame = 0;  // the frame `image` shows

    [[nodiscard]] bool IsNull() const { return image.IsNull(); }
    // Hands the pixels over (the caller frees them) and leaves this record without an image.
    [[nodiscard]] PixelImage TakeImage() {
        const PixelImage taken = image;
        image = PixelImage{};
        return taken;
    }
};

}  // namespace brivel
