/*
 * Turns a rectangle of the image into black and white bytes, has a reader supplied by the caller
 * decode them, and takes the returned text apart. OpenBarcodeModule provides the function such a
 * reader can wrap; its pointer is good only while the returned library object lives.
 * SplitBarcodeResult and OpenableLink work on text alone and need no module.
 */
#include "BarcodeReading.h"

#include "Binarise.h"
#include "ImageRegion.h"

#include <array>
#include <cstdint>
#include <vector>

namespace brivel {

std::optional<std::string> ReadBarcodeInImage(const PixelImage& image,
                                              const std::optional<ImageRect>& selection,
                                              const BarcodeReader& read) {
    if (image.IsNull()) return std::nullopt;
    const ImageRect region = RegionToRead(image, selection);
    if (region.Width() < 1 || region.Height() < 1) return std::nullopt;
    const BarcodeGreySource source(image, region);
    std::vector<std::uint8_t> grey;
    int found = 0;
    std::array<char, kBarcodeResultCapacity + 1> result{};
    // A reader result of 0 leads on to the inverted attempt; a negative one ends the loop at once
    // and gives nothing.
    for (const bool inverted : {false, true}) {
        if (!source.Grey(inverted, grey)) return std::nullopt;
        result[0] = '\0';
        found = read(source.Width(), source.Height(), grey.data(), kBarcodeResultCapacity, result.data());
        if (found != 0) break;
    }
    if (found <= 0) return std::nullopt;
    result.back() = '\0';  // whatever the module wrote, the text ends inside the buffer
    return std::string(result.data());
}

BarcodeModule OpenBarcodeModule() {
    BarcodeModule module;
    module.library = ModuleLibrary::Open(kBarcodeModuleName);
    // The status is still Missing here, its default.
    if (!module.library) return module;
    module.read = reinterpret_cast<ReadBarcodeFunction>(module.library->Symbol("ReadBarcode"));
    module.status = module.read ? ModuleBinding::Bound : ModuleBinding::Unsupported;
    return module;
}

BarcodeResultParts SplitBarcodeResult(const std::string& result) {
    const auto colon = result.find(':');
    if (colon == std::string::npos) return {};
    return {result.substr(0, colon), result.substr(colon + 1)};
}

QUrl OpenableLink(const std::string& text) {
    const QUrl url(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed(),
                   QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return {};
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return {};
    return url;
}

}  // namespace brivel
