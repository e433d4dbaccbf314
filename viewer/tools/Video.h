#pragma once
// Video frames through the outside module FFmpegDLL.so. That bridge is not part of this build: video
// is reported as unavailable and no frame is produced.
#include <string>

#include "PixelImage.h"

namespace brivel {

[[nodiscard]] bool IsVideoAvailable();
// The first frame of a video (setting up a video animation when `animate` is set), or the next frame
// while a video animation runs.
[[nodiscard]] PixelImage OpenOrNextVideoFrame(const std::string& path, bool animate);

}  // namespace brivel
