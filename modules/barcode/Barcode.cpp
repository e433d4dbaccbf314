// Barcode.so: the viewer's barcode reader over ZXing-C++. It sees one grey byte per pixel and reports
// the first code ZXing finds, of any symbology it knows, as "TYPE:text".
#define ZX_USE_UTF8 1
#include "Barcode.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace {

// The longest prefix of `text` of at most `capacity` bytes that does not end inside a UTF-8 sequence:
// when the byte after the cut is a continuation byte, the cut moves back to its lead byte.
std::size_t Utf8PrefixLength(const std::string& text, std::size_t capacity) {
    if (text.size() <= capacity) return text.size();
    std::size_t length = capacity;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    return length;
}

ZXing::DecodeHints Hints() {
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Any);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    return hints;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int ReadBarcode(int width, int height, const unsigned char* grey,
                                                                   int capacity, char* result) {
    if (!result || capacity < 0) return -1;
    result[0] = '\0';
    if (!grey || width < 1 || height < 1 || static_cast<long long>(width) * height > 0x7FFFFFFFLL) return -1;
    try {
        const ZXing::ImageView image(grey, width, height, ZXing::ImageFormat::Lum);
        const ZXing::Result found = ZXing::ReadBarcode(image, Hints());
        if (!found.isValid()) return 0;
        const std::string text = std::string(ZXing::ToString(found.format())) + ":" + found.text();
        const std::size_t length = Utf8PrefixLength(text, static_cast<std::size_t>(capacity));
        std::memcpy(result, text.data(), length);
        result[length] = '\0';
        return 1;
    } catch (...) {
        // Nothing may leave a C function; a failed allocation inside the reader lands here.
        result[0] = '\0';
        return -1;
    }
}
