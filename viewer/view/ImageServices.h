#pragma once
// What the view needs from the loaders and the scalers, as replaceable functions. The view calls only
// these; main() (and the tests) decide what stands behind them.
#include "PixelImage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace brivel {

class DisplayTransform;
class PrefetchCache;
struct PreparedDisplay;

// A file decoded for display. The caller owns the pixels.
struct ViewLoad {
    PixelImage image;            // null when nothing could read the file
    std::uint64_t fileSize = 0;  // bytes, for the status bar and the overlay
    int typeCode = 0;            // the file's type by content, negative when the extension disagrees
    bool vectorSource = false;   // a drawing that is rendered again at each display size
    bool isCanvas = false;       // the animation's canvas: owned by the animation, never freed here
    bool nextFrame = false;      // the running animation's next frame: the colours stay as they were
    // Converts the display image from the file's embedded profile; null: shown as it is.
    std::shared_ptr<const DisplayTransform> colours;
    // A display image made ahead of time for one zoom (null: none); the view uses it when it installs
    // the image at that zoom.
    std::shared_ptr<PreparedDisplay> display;
};

// What the view may show of a large image that is still decoding, each with the colour conversion its
// display will get (null: none); the pixels are valid during the call only.
struct EarlyLook {
    // The final top rows (`top.height` rows at the image's width) and the image's full height.
    std::function<void(const PixelImage& top, int fullHeight, const DisplayTransform* colours)> rows;
    // A smaller picture of the whole image, its longer side at least `previewLongest`, and the
    // image's full size; asked for only when `previewLongest` is above 0.
    std::function<void(const PixelImage& preview, int fullWidth, int fullHeight, const DisplayTransform* colours)>
        preview;
    int previewLongest = 0;
};

struct ImageServices {
    // Decodes a file for display; `early` may be shown the top of a large image, or a smaller picture
    // of it, first.
    std::function<ViewLoad(const std::string& path, const EarlyLook& early)> load;
    // Renders a vector drawing at a size; null on failure.
    std::function<PixelImage(const std::string& path, int width, int height)> renderVector;
    // Scales for display below a zoom of 2 (a filtered downscale); null on failure.
    std::function<PixelImage(const PixelImage& source, int width, int height)> scaleForDisplay;
    // Pixel replication from a zoom of 2 on; null on failure.
    std::function<PixelImage(const PixelImage& source, int width, int height)> resizeNearest;
    // The file's type by content (negative when the extension disagrees), 0 when unknown.
    std::function<int(const std::string& path)> fileTypeCode;
};

// The cache of images prepared ahead that the project's load consults first (null: none). The owner
// registers it while it runs and removes it before it stops it.
void SetViewPrefetch(PrefetchCache* cache);

// The services the view uses; they start as ProjectImageServices().
ImageServices& TheImageServices();

// The project's load dispatcher (with the start-up drawn lines and the progress line, the prepared
// images of the prefetch and the embedded colour profiles), the SVG renderer and the type detection.
[[nodiscard]] ImageServices ProjectImageServices();

}  // namespace brivel
