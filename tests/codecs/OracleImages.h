#pragma once
// Images made in the tests and decoded by outside tools: the oracles our codecs are compared with.
#include <cstdint>
#include <string>
#include <vector>

#include "PixelImage.h"

namespace brivel::test {

// 8-bit RGBA pixels in reading order, as PAM files and ImageMagick's "rgba:" output hold them.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width x height x 4

    [[nodiscard]] std::uint32_t At(int x, int y) const;  // as a pixel: 0xAARRGGBB
};

// A smooth photo-like picture with detail (gradients, rings, noise); alpha varies when asked.
[[nodiscard]] RgbaImage MakePhotoLike(int width, int height, bool varyingAlpha, unsigned seed = 1);

// Writes a PAM (RGB_ALPHA, or RGB when `withAlpha` is false) or a binary PPM.
void WritePam(const std::string& path, const RgbaImage& image, bool withAlpha);
void WritePpm(const std::string& path, const RgbaImage& image);
// Reads a PAM (RGB, RGB_ALPHA, GRAYSCALE) or a binary PPM/PGM of depth 255; alpha 255 when absent.
[[nodiscard]] RgbaImage ReadPnm(const std::string& path);

// Runs a tool (no shell); true when it exits with status 0.
bool Tool(const std::string& program, const std::vector<std::string>& arguments);
// True when the program is installed.
[[nodiscard]] bool HasTool(const std::string& program);

// Decodes a file with ImageMagick into 8-bit RGBA; width 0 when it fails.
[[nodiscard]] RgbaImage DecodeWithImageMagick(const std::string& path);

// The largest difference of one colour channel between our pixels and the oracle's; with
// `compareAlpha` the alpha channel counts too. -1 when the sizes differ.
[[nodiscard]] int MaxChannelDifference(const PixelImage& ours, const RgbaImage& oracle, bool compareAlpha);

}  // namespace brivel::test
