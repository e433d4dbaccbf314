#pragma once
// Where the properties report's inputs come from: the shown pixels, the file, the decoders' side
// information and the animation source. Gathered each time the Properties dialog opens; the report
// itself (BuildPropertiesReport) is a pure function of what is gathered here.
#include "Animation.h"
#include "ExifInfo.h"
#include "PixelImage.h"
#include "PropertiesReport.h"

#include <string>

namespace brivel {

// `shown` is the view's image (null when nothing could be decoded), `path` the current path and
// `pasted` whether it is a pasted image's name rather than a file. Reads the file's type, size and
// header facts, and for a JPEG its metadata again into `exif`. `animation` is the animation running.
[[nodiscard]] PropertiesInputs GatherPropertiesInputs(const PixelImage& shown, const std::string& path,
                                                      bool pasted, ExifInfo& exif,
                                                      const AnimationFacts& animation);

}  // namespace brivel
