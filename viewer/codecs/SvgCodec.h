#pragma once
// SVG and compressed SVG, rasterised onto white at 96 dpi. The parsed drawing of the last path is kept,
// so redrawing the same file at another size does not parse it again.
#include "PixelImage.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace brivel {

// Target sizes of 0 mean the drawing's own size; with only a target width the height keeps the
// drawing's proportions. Null on failure. The pixels of a drawing can be rendered again at any size:
// a caller that shows them records the image as a vector source.
[[nodiscard]] PixelImage LoadSvg(const std::string& path, int targetWidth, int targetHeight);
[[nodiscard]] PixelImage LoadSvgz(const std::string& path, int targetWidth, int targetHeight);

// The compressed text inflated, or empty when the trailer's size is above kMaxSvgzBytes or the
// stream does not end completely within it.
inline constexpr std::uint32_t kMaxSvgzBytes = 0x1FFFFFF;
[[nodiscard]] bool InflateSvgz(const std::uint8_t* data, std::size_t size, std::string& text);

// Parses the text (unless `cacheKey` is the cached drawing's) and rasterises it as LoadSvg does.
[[nodiscard]] PixelImage RenderSvgData(const std::string& cacheKey, const std::uint8_t* data, std::size_t size,
                                       int targetWidth, int targetHeight);

// Opens the drawing library ahead of the first drawing (a process that forks decoders does it once
// for them all); false when it is not installed.
bool OpenSvgLibrary();

// How many drawings were parsed so far (the cache's effect is visible through it).
[[nodiscard]] int SvgDrawingsParsed();

}  // namespace brivel
