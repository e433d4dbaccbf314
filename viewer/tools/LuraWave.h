#pragma once
// LuraWave images through the outside library Lwf.so (see modules/include/BrivelLuraWaveModule.h),
// looked for once per run in the program folder and then on the library search path. Without it the
// format is not offered and nothing is decoded.
#include "BrivelLuraWaveModule.h"
#include "PixelImage.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace brivel {

struct LuraWaveModule {
    ReadLuRaWaveFunction read = nullptr;
};

// Loads a library file and binds "ReadLuRaWave"; null when either is missing. Kept for the whole run.
[[nodiscard]] const LuraWaveModule* BindLuraWaveModule(const std::string& libraryPath);
// The viewer's library, bound on the first call: Lwf.so beside the program, else on the search path.
[[nodiscard]] const LuraWaveModule* TheLuraWaveModule();
[[nodiscard]] bool IsLuraWaveAvailable();

// The library's bitmap as a new image: rows turned top-down, 24-bit pixels as blue, green, red with
// alpha 0, 8-bit pixels as their 4-byte palette entry. The depth is the header's bit count (24 or 8);
// the block must hold the header, the palette of an 8-bit image and every padded row of a width x
// height image. Null otherwise.
[[nodiscard]] PixelImage PixelsFromLuraWaveBitmap(const std::uint8_t* block, std::size_t size, int width,
                                                  int height);

// Reads a file through the library and converts its bitmap; the library's block is freed in every
// case. Null when the library is missing, refuses the file, or hands back a bitmap that does not hold.
[[nodiscard]] PixelImage ReadLuraWave(const LuraWaveModule* module, const std::string& path);
[[nodiscard]] PixelImage ReadLuraWave(const std::string& path);

}  // namespace brivel
