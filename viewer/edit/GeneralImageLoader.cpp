#include "GeneralImageLoader.h"

#include "ImageLoader.h"
#include "ViewerState.h"

#include <cstring>
#include <string>

namespace brivel {
namespace {

// The decoders note facts about the file they read in the viewer's state (alpha, vector drawing,
// colour types). Those facts describe the shown image, and a file read only to take pixels from must
// not replace them: saving would otherwise treat a JPEG as having alpha after a PNG was joined to it.
class ShownImageFacts {
public:
    explicit ShownImageFacts(ViewerState& state)
        : state_(state),
          hasAlpha_(state.hasAlpha),
          nativeDecode_(state.nativeDecode),
          vectorSource_(state.vectorSource),
          jpegColourSpace_(state.jpegColourSpace),
          jpegProgressive_(state.jpegProgressive),
          pngColourType_(state.pngColourType),
          pngBitDepth_(state.pngBitDepth),
          gifColourResolution_(state.gifColourResolution),
          webpHasAlpha_(state.webpHasAlpha),
          webpLossless_(state.webpLossless) {
        std::memcpy(gifVersion_, state.gifVersion, sizeof gifVersion_);
    }
    ~ShownImageFacts() {
        state_.hasAlpha = hasAlpha_;
        state_.nativeDecode = nativeDecode_;
        state_.vectorSource = vectorSource_;
        state_.jpegColourSpace = jpegColourSpace_;
        state_.jpegProgressive = jpegProgressive_;
        state_.pngColourType = pngColourType_;
        state_.pngBitDepth = pngBitDepth_;
        state_.gifColourResolution = gifColourResolution_;
        state_.webpHasAlpha = webpHasAlpha_;
        state_.webpLossless = webpLossless_;
        std::memcpy(state_.gifVersion, gifVersion_, sizeof gifVersion_);
    }
    ShownImageFacts(const ShownImageFacts&) = delete;
    ShownImageFacts& operator=(const ShownImageFacts&) = delete;

private:
    ViewerState& state_;
    int hasAlpha_, nativeDecode_, vectorSource_, jpegColourSpace_, jpegProgressive_, pngColourType_,
        pngBitDepth_, gifColourResolution_, webpHasAlpha_, webpLossless_;
    char gifVersion_[sizeof ViewerState::gifVersion];
};

}  // namespace

ImageFileLoader GeneralImageLoader() {
    return [](const char* path) {
        if (!path) return PixelImage{};
        const ShownImageFacts kept(TheViewerState());
        return LoadImageFile(std::string(path));
    };
}

}  // namespace brivel
