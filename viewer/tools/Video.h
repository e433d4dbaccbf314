#pragma once
// Video frames through the outside module FFmpegDLL.so (see modules/include/BrivelVideoModule.h).
// The module is looked for once per run, in the program folder and then on the library search path;
// without it video is not offered and no frame is produced.
//
// A playing video is an animation like an animated GIF: its source (handed to the caller with the
// first frame) holds the open context and its own frame buffer, which the module decodes into,
// and answers the VideoFacts questions (audio, frame rate, length) of the overlay and the properties.
// A decoded frame becomes the animation's canvas, which the view shows and never frees, and the block
// shown before becomes the source's buffer for the next frame. So the view's block is never the one
// the module writes to, and no frame is copied.
#include "BrivelVideoModule.h"
#include "DecodedImage.h"
#include "PixelImage.h"

#include <string>

namespace brivel {

// The module's six functions.
struct VideoModule {
    AllocFFmpegFunction alloc = nullptr;
    FreeFFmpegFunction free = nullptr;
    OpenFFmpegFunction open = nullptr;
    DecodeFFmpegFunction decode = nullptr;
    SeekFFmpegFunction seek = nullptr;  // bound with the others, not used by the viewer
    CloseFFmpegFunction close = nullptr;
};

// Loads a module file and binds its functions; null unless all six are there. The binding lives for
// the rest of the run.
[[nodiscard]] const VideoModule* BindVideoModule(const std::string& libraryPath);
// The viewer's module, bound on the first call: FFmpegDLL.so beside the program, else by that name on
// the library search path. Null when there is none.
[[nodiscard]] const VideoModule* TheVideoModule();
[[nodiscard]] bool IsVideoAvailable();

// The display time of one frame: 100000 / rate when the rate is known, else 100 ms.
[[nodiscard]] int VideoFrameDelay(int frameRate100);
// duration x rate / 100000, in 64 bits: two hours at 60 frames per second overflow 32 bits on the way.
[[nodiscard]] long long VideoFrameCount(int durationMs, int frameRate100);

// Opens the file and decodes its first frame: without `animate` (or for a video of one frame) as a
// new block for the caller; with it, as the canvas of a video animation whose source comes with it
// (the stream restarts from its first frame after the last counted frame, when decoding fails, and
// after Restart moved the position). Records nativeDecode and hasAlpha (0). Null when the module is
// missing or refuses the file.
[[nodiscard]] DecodedImage OpenVideo(const VideoModule* module, const std::string& path, bool animate);
// The same with the viewer's module.
[[nodiscard]] DecodedImage OpenVideo(const std::string& path, bool animate);

}  // namespace brivel
