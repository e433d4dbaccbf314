#pragma once
// PNG through libpng.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "DecodedImage.h"
#include "PixelImage.h"

namespace brivel {

// Decodes any PNG into 8-bit blue, green, red, alpha. Images without an alpha channel get alpha 0;
// fully transparent pixels become white with alpha 0. Records pngColourType, pngBitDepth, hasAlpha
// (colour types 4 and 6 only) and nativeDecode. Null on any failure.
[[nodiscard]] DecodedImage LoadPng(const std::string& path);
// The same decoding of a whole file already in memory, with the side information written to `facts`.
[[nodiscard]] PixelImage DecodePng(const std::uint8_t* data, std::size_t size, DecodeFacts& facts);

// Writes an 8-bit RGBA PNG when the alpha bytes vary (HasVaryingAlpha), else an RGB one, with libpng's
// default compression level and adaptive filters and the zlib strategy of ChoosePngStrategy. The rows
// are compressed in slices, one per usable processor (WritePngInSlices). `level` is accepted for the
// callers' sake and has no effect. Null on success, else "Could not save PNG file".
[[nodiscard]] const char* SavePng(const PixelImage& image, int level, const std::string& path);

// The same PNG into memory (`out` holds the file's bytes). Null on success, else SavePng's message.
// When `stop` is given and becomes true, the encode gives up early with that message.
[[nodiscard]] const char* EncodePng(const PixelImage& image, std::vector<std::uint8_t>& out,
                                    const std::atomic<bool>* stop = nullptr);

// SavePng with the number of slices given.
[[nodiscard]] const char* SavePngInSlices(const PixelImage& image, const std::string& path, int slices);

// The same file written by libpng itself in one stream on one thread: the reference the sliced writer
// is measured against in the tests and benchmarks.
[[nodiscard]] const char* SavePngWithLibpng(const PixelImage& image, const std::string& path);

// Deflate's match search is what makes saving a large PNG slow, and on photographs it finds little
// that plain run-length matching (zlib's Z_RLE) misses: the file grows by a few per cent while the
// save gets several times faster. On drawings and screenshots the long matches pay for themselves.
// So a sample of the rows is compressed both ways: the result is Z_RLE when that costs at most a
// tenth more bytes, else -1 (libpng's own strategy).
[[nodiscard]] int ChoosePngStrategy(const PixelImage& image, bool withAlpha);

}  // namespace brivel
