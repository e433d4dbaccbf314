#include "GeneralImageLoader.h"

#include "ImageLoader.h"

#include <string>

namespace brivel {

// The facts the loader returns beside the pixels describe the file read, not the shown image, so they
// are dropped: a file read only to take pixels from must not change how the shown image is saved.
ImageFileLoader GeneralImageLoader() {
    return [](const char* path) {
        if (!path) return PixelImage{};
        return LoadImageFile(std::string(path)).TakeImage();
    };
}

}  // namespace brivel
