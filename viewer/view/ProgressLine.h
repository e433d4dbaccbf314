#pragma once
// The animation progress bar drawn into the last pixel row of each frame of a long animation.
#include "PixelImage.h"

namespace brivel {

// Animations of more than this many frames get the bar.
inline constexpr int kProgressLineMinFrames = 9;

// With frame width W, frame index k (0-based) and count N: the first min(W, W x (k + 1) / N) pixels
// of the last row become 0x333333, the rest 0xCFCFCF, all with alpha 0. Nothing for N <= 8 or an
// index outside 0 .. N - 1.
void DrawProgressLine(PixelImage& frame, int frameIndex, int frameCount);

}  // namespace brivel
