// LoadWebp on arbitrary bytes: still files, and animated ones set up and stepped past their end.
#include <webp/decode.h>

#include "FuzzInput.h"
#include "ViewerState.h"
#include "WebpCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brivel;
    // Huge canvases are legal and only cost time filling memory; they would starve the search.
    int width = 0, height = 0;
    if (WebPGetInfo(data, size, &width, &height) && static_cast<long long>(width) * height > (1 << 22)) return 0;
    fuzz::MemoryFile file(data, size);
    if (!file.ok()) return 0;
    ViewerState& state = TheViewerState();

    PixelImage still = LoadWebp(file.path(), false);
    FreeImage(still);

    PixelImage first = LoadWebp(file.path(), true);
    if (state.animationPresent) {
        const int steps = state.frameCount * 2 + 1;
        for (int i = 0; i < steps && i < 64; ++i) (void)LoadWebp(file.path(), true);
        (void)FrameDelay(state, state.currentFrame);
        (void)WebpTotalDuration();
        ClearAnimation(state);
    } else {
        // A still file comes back owned by the caller even with the flag.
        FreeImage(first);
    }
    return 0;
}
