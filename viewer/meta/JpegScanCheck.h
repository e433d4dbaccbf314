#pragma once
// Whether a JPEG's compressed image data is whole. libjpeg reports damage as warnings and carries on,
// filling what it could not read with grey; a lossless transform of such a file writes that grey into
// a perfectly valid result. Camera files also raise warnings that lose nothing (stray bytes between
// two segments, an unknown JFIF revision, a broken ICC profile chunk, which is copied as it is), so
// the in-place transforms ask this check which kind they met.
#include <cstddef>

namespace brivel {

enum class ScanCheck {
    Intact,      // the whole scan decodes; any warnings met lose no image data
    Damaged,     // truncated or corrupt: part of the image would be replaced by filler
    Unreadable,  // not a JPEG the library can read at all
};

// Decodes the coefficients of every scan (no colour conversion, no inverse DCT) and classifies the
// warnings the library emits on the way. Stops at the first damaging warning.
[[nodiscard]] ScanCheck CheckJpegScan(const unsigned char* data, std::size_t size);

}  // namespace brivel
