#include "Video.h"

namespace brivel {

bool IsVideoAvailable() { return false; }

PixelImage OpenOrNextVideoFrame(const std::string&, bool) { return {}; }

}  // namespace brivel
