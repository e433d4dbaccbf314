#pragma once
// The loader the join and alpha-from-image commands use in the viewer: the general loader, which reads
// every supported format without animation.
#include "ImageSource.h"

namespace brivel {

[[nodiscard]] ImageFileLoader GeneralImageLoader();

}  // namespace brivel
