#pragma once
// The loader the join and alpha-from-image commands use in the viewer: the general loader, which reads
// every supported format without animation. What the viewer knows about the shown image (alpha, a
// drawing, the decoder's facts) is the same after the call as before it.
#include "ImageSource.h"

namespace brivel {

[[nodiscard]] ImageFileLoader GeneralImageLoader();

}  // namespace brivel
