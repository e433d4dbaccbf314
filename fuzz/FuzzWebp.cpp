// LoadWebp on arbitrary bytes: still files, and animated ones set up and stepped past their end.
#include <webp/decode.h>

#include "FuzzInput.h"
#include "WebpCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brivel;
    // Huge canvases are legal and only cost time filling memory; they would starve the search.
    int width = 0, height = 0;
    if (WebPGetInfo(data, size, &width, &height) && static_cast<long long>(width) * height > (1 << 22)) return 0;
    fuzz::MemoryFile file(data, size);
    if (!file.ok()) return 0;

    DecodedImage still = LoadWebp(file.path(), false);
    FreeImage(still.image);

    DecodedImage first = LoadWebp(file.path(), true);
    if (first.animation) {
        const int steps = first.animation->FrameCount() * 2 + 1;
        int frame = first.frame;
        for (int i = 0; i < steps && i < 64; ++i) (void)first.animation->NextFrame(first.image, frame);
        (void)first.animation->FrameDelay(frame);
        (void)first.animation->TotalDurationMs();
    }
    FreeImage(first.image);
    return 0;
}
