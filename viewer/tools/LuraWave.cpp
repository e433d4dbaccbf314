#include "LuraWave.h"

namespace brivel {

bool IsLuraWaveAvailable() { return false; }

PixelImage ReadLuraWave(const std::string&) { return {}; }

}  // namespace brivel
