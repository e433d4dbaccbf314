#pragma once
// What the view needs from the loaders and the scalers, as replaceable functions. The view calls only
// these; main() (and the tests) decide what stands behind them.
#include "PixelImage.h"

#include <cstdint>
#include <functional>
#include <string>

namespace brivel {

// A file decoded for display. The caller owns the pixels.
struct ViewLoad {
    PixelImage image;            // null when nothing could read the file
    std::uint64_t fileSize = 0;  // bytes, for the status bar and the overlay
    int typeCode = 0;            // the file's type by content, negative when the extension disagrees
    bool vectorSource = false;   // a drawing that is rendered again at each display size
    bool isCanvas = false;       // the animation's canvas: owned by the animation, never freed here
};

struct ImageServices {
    // Decodes a file for display.
    std::function<ViewLoad(const std::string& path)> load;
    // Renders a vector drawing at a size; null on failure.
    std::function<PixelImage(const std::string& path, int width, int height)> renderVector;
    // Scales for display below a zoom of 2 (a filtered downscale); null on failure.
    std::function<PixelImage(const PixelImage& source, int width, int height)> scaleForDisplay;
    // Pixel replication from a zoom of 2 on; null on failure.
    std::function<PixelImage(const PixelImage& source, int width, int height)> resizeNearest;
    // The file's type by content (negative when the extension disagrees), 0 when unknown.
    std::function<int(const std::string& path)> fileTypeCode;
};

// The services the view uses; they start as ProjectImageServices().
ImageServices& TheImageServices();

// The project's load dispatcher (with the start-up drawn lines and the progress line), the SVG
// renderer and the type detection.
[[nodiscard]] ImageServices ProjectImageServices();

}  // namespace brivel
