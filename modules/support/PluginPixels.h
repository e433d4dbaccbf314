#pragma once
// Helpers the image plug-ins share: sample depth reduction, turning an image upright, whole-file
// reading and writing, and the number of worker threads.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "PixelImage.h"

namespace brivel::plugin {

// A sample of `bits` bits (1..16) scaled to 0..255, rounded to the nearest value.
[[nodiscard]] constexpr std::uint8_t ReduceToByte(std::uint32_t sample, int bits) {
    const std::uint32_t maximum = (1u << bits) - 1u;
    if (sample >= maximum) return 255;
    return static_cast<std::uint8_t>((sample * 255u + maximum / 2u) / maximum);
}

// The eight orientations of the EXIF "Orientation" tag: how the stored pixels must be turned to be
// shown upright. Codecs that describe turns otherwise (rotation and mirror boxes, a raw file's
// flip code) translate into these.
enum class Orientation {
    Normal = 1,
    MirrorHorizontal = 2,
    Rotate180 = 3,
    MirrorVertical = 4,
    Transpose = 5,      // mirrored about the top-left to bottom-right diagonal
    RotateClockwise = 6,
    Transverse = 7,     // mirrored about the top-right to bottom-left diagonal
    RotateAnticlockwise = 8,
};

// The image turned as `orientation` says. The old block is freed when a new one is made; on a
// failed allocation the result is null (and the old block freed too), so a wrongly turned image is
// never shown.
[[nodiscard]] PixelImage Orient(PixelImage image, Orientation orientation);

// The whole file, at most `limit` bytes; false when it cannot be read or is larger.
[[nodiscard]] bool ReadWholeFile(const char* path, std::size_t limit, std::vector<std::uint8_t>& bytes);

// Writes the bytes as the file's whole content. On failure the partly written file is removed.
[[nodiscard]] bool WriteWholeFile(const char* path, const std::uint8_t* bytes, std::size_t size);

// True when the image's alpha bytes carry information. The viewer's images of formats without
// transparency (JPEG, PNG without alpha, ...) leave 0 in every alpha byte, so only alpha that varies
// counts; such images are saved opaque.
[[nodiscard]] bool HasMeaningfulAlpha(const PixelImage& image);

// The threads a codec may use: every core of the machine.
[[nodiscard]] int WorkerThreads();

// Swaps the red and blue bytes of every 4-byte pixel in place: RGBA <-> BGRA.
void SwapRedBlue(std::uint8_t* pixels, std::size_t count);

}  // namespace brivel::plugin
