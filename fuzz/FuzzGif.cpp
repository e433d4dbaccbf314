// The GIF decoder on arbitrary bytes: open (header and frame counting), every frame with drawing,
// a rewind and the first frame again.
#include "GifDecoder.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    brivel::GifDecoder decoder;
    if (!decoder.OpenMemory(data, size)) return 0;
    const int w = decoder.ScreenWidth(), h = decoder.ScreenHeight();
    std::vector<brivel::Pixel> canvas;
    // Drawing needs a canvas; keep it small enough for the fuzzer's memory limit.
    if (w > 0 && h > 0 && static_cast<long long>(w) * h <= (1 << 22)) canvas.resize(static_cast<std::size_t>(w) * h);
    const int frames = decoder.FrameCount() + 1;  // one more than counted: past the trailer comes frame 1
    for (int i = 0; i < frames && i < 64; ++i) {
        if (!decoder.ReadNextFrame()) break;
        if (!canvas.empty()) decoder.DrawFrame(canvas.data());
    }
    (void)decoder.FrameDelay(0);
    decoder.Rewind();
    if (decoder.ReadNextFrame() && !canvas.empty()) decoder.DrawFrame(canvas.data());
    return 0;
}
