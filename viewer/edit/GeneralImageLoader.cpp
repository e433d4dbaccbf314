#include "GeneralImageLoader.h"

#include "ImageLoader.h"

#include <string>

namespace brivel {

ImageFileLoader GeneralImageLoader() {
    return [](const char* path) { return path ? LoadImageFile(std::string(path)) : PixelImage{}; };
}

}  // namespace brivel
