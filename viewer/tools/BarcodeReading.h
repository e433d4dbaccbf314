#pragma once
// Reading a barcode from the shown image through the Barcode.so module: the region is binarised and
// handed to the module as grey bytes; when it finds nothing, a second attempt reads the inverted colours,
// which catches a light code on a dark background.
#include "Barcode.h"
#include "ImageRect.h"
#include "ModuleLibrary.h"
#include "PixelImage.h"

#include <QUrl>

#include <functional>
#include <optional>
#include <string>

namespace brivel {

inline constexpr const char* kBarcodeModuleName = "Barcode.so";
inline constexpr const char* kBarcodeMissing = "The Barcode.so is not installed correctly";
inline constexpr const char* kBarcodeUnsupported = "Unsupported version of Barcode.so";
inline constexpr const char* kNoBarcodes = "No barcodes found";

// The result text the module may write, not counting its terminator.
inline constexpr int kBarcodeResultCapacity = 1023;

using BarcodeReader =
    std::function<int(int width, int height, const unsigned char* grey, int capacity, char* result)>;

// The two attempts on the selection (clipped to the image) or the whole image. The module's result text
// when an attempt found a code; nothing when neither did, the module failed, or memory ran out.
[[nodiscard]] std::optional<std::string> ReadBarcodeInImage(const PixelImage& image,
                                                            const std::optional<ImageRect>& selection,
                                                            const BarcodeReader& read);

// The module, bound for one use. `status` tells whether it could be used.
struct BarcodeModule {
    ModuleBinding status = ModuleBinding::Missing;
    std::unique_ptr<ModuleLibrary> library;
    ReadBarcodeFunction read = nullptr;
};
[[nodiscard]] BarcodeModule OpenBarcodeModule();

// A result text split at its first ":" into the symbology and the content. Without a ":" both are empty.
struct BarcodeResultParts {
    std::string type;
    std::string text;
};
[[nodiscard]] BarcodeResultParts SplitBarcodeResult(const std::string& result);

// The web address a decoded text holds, when it is one the viewer may open: the whole text (blanks
// around it aside) is an http or https address with a host. Anything else gives an empty address.
// Codes carry any text, and a "file:", "smb:" or custom-scheme address must not be opened by one click
// on something a stranger printed.
[[nodiscard]] QUrl OpenableLink(const std::string& text);

}  // namespace brivel
