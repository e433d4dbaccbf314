#pragma once
// Writing a PNG whose rows are compressed in independent slices, one thread per slice, joined into
// the one zlib stream of the IDAT chunks.
//
// Each slice filters its rows with libpng's adaptive choice (the filter whose output has the smallest
// sum of absolute values, ties to the earlier of None, Sub, Up, Average, Paeth; the first row of a
// slice sees the real row above it), deflates them as a raw stream preset with the 32 KiB of filtered
// data before it, and ends with a full flush on a byte boundary; the last slice finishes the stream.
// The slices' Adler-32 sums combine into the stream's. A decoder sees one ordinary zlib stream, so the
// file decodes to the same pixels as a single-threaded one and is a few bytes longer per slice.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "PixelImage.h"

namespace brivel {

struct PngSliceOptions {
    bool withAlpha = false;  // RGBA rows, else RGB
    int strategy = 0;        // zlib's strategy (Z_FILTERED, Z_RLE, ...)
    int slices = 1;          // at most this many slices, each on its own thread
    // No slice gets fewer sample bytes than this (except a whole image that has fewer): below it a
    // thread costs more than it saves.
    std::size_t minSliceBytes = 256 * 1024;
};

// Where the file's bytes go, in order; false stops the write.
using PngByteSink = std::function<bool(const std::uint8_t* data, std::size_t length)>;

// Writes the whole file (signature, IHDR, IDAT chunks, IEND). False on any failure of the file or of
// zlib; the caller removes what was written.
[[nodiscard]] bool WritePngInSlices(const PixelImage& image, const std::string& path, const PngSliceOptions& options);
// The same bytes handed to a sink.
[[nodiscard]] bool WritePngInSlices(const PixelImage& image, const PngByteSink& sink, const PngSliceOptions& options);

// The processors this process may run on (its affinity mask), so "taskset -c 0" means one slice.
[[nodiscard]] int UsableProcessors();

}  // namespace brivel
