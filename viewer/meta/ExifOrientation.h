#pragma once
// Rewrites the EXIF orientation entry of a JPEG held in memory to 1 (upright), wherever the entry
// is and in either byte order, by walking the TIFF structure of every EXIF block before the scan.
#include <cstddef>

namespace brivel {

// Returns how many orientation entries were changed (0 when there is none, or all say 1 already).
// Only the entries' values change; the file keeps its length and every other byte.
int ResetExifOrientation(unsigned char* jpeg, std::size_t size);

}  // namespace brivel
