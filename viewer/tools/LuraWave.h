#pragma once
// LuraWave images through the outside library Lwf.so. That bridge is not part of this build: the
// library is never looked for, so the format is reported as unavailable and nothing is decoded.
#include <string>

#include "PixelImage.h"

namespace brivel {

[[nodiscard]] bool IsLuraWaveAvailable();
[[nodiscard]] PixelImage ReadLuraWave(const std::string& path);

}  // namespace brivel
