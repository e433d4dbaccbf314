/*
 * Paints the animation progress bar straight into a frame's last pixel row, overwriting what was
 * there.
 */
#include "ProgressLine.h"

#include <algorithm>

namespace brivel {

void DrawProgressLine(PixelImage& frame, int frameIndex, int frameCount) {
    if (frame.IsNull() || frame.width < 1 || frame.height < 1) return;
    if (frameCount < kProgressLineMinFrames || frameIndex < 0 || frameIndex >= frameCount) return;
    const long long width = frame.width;
    // The 64-bit product cannot overflow; width 100 at index 4 of 10 gives 100 x 5 / 10 = 50 dark
    // pixels.
    const long long done = std::min(width, width * (frameIndex + 1) / frameCount);
    Pixel* row = frame.pixels + static_cast<std::size_t>(frame.height - 1) * static_cast<std::size_t>(frame.width);
    for (long long x = 0; x < width; ++x) row[x] = x < done ? 0x00333333u : 0x00CFCFCFu;
}

}  // namespace brivel
