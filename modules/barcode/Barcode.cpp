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

// True when every byte is 0 or 255, as in the viewer's binarised images.
bool IsTwoLevel(const unsigned char* grey, std::size_t count) {
    unsigned char other = 0;
    for (std::size_t i = 0; i < count; ++i) other |= static_cast<unsigned char>(grey[i] + 1) & 0xFE;
    return other == 0;
}

// Turning the image for PDF417 costs four times the rest of the search together (about 0.1 s on
// 12 megapixels), and the reader is called twice for a light code on a dark background. So PDF417 is
// looked for sideways only in regions up to this size (a selection around the code, or a small
// picture); larger ones find it upright or upside down.
constexpr long long kSidewaysPdf417Pixels = 4'000'000;

// The thorough search (every row for the linear codes, turned images). An image that is already black
// and white needs no adaptive threshold: a fixed one at the middle reads it as it is, in a fraction of
// the time, and still splits the averaged pixels of ZXing's smaller copies sensibly.
ZXing::DecodeHints Hints(ZXing::BarcodeFormats formats, bool tryRotate, bool twoLevel) {
    ZXing::DecodeHints hints;
    hints.setFormats(formats);
    hints.setTryHarder(true);
    hints.setTryRotate(tryRotate);
    hints.setBinarizer(twoLevel ? ZXing::Binarizer::FixedThreshold : ZXing::Binarizer::LocalAverage);
    return hints;
}

// Every symbology ZXing knows: all but PDF417 first, turned as needed, then PDF417.
ZXing::Result ReadAnyCode(const ZXing::ImageView& image, bool twoLevel) {
    using ZXing::BarcodeFormat;
    ZXing::BarcodeFormats allButPdf417(BarcodeFormat::Any);
    allButPdf417.setFlag(BarcodeFormat::PDF417, false);
    ZXing::Result found = ZXing::ReadBarcode(image, Hints(allButPdf417, true, twoLevel));
    if (found.isValid()) return found;
    const bool sideways = static_cast<long long>(image.width()) * image.height() <= kSidewaysPdf417Pixels;
    return ZXing::ReadBarcode(image, Hints(BarcodeFormat::PDF417, sideways, twoLevel));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int ReadBarcode(int width, int height,
                                                                  const unsigned char* grey, int capacity,
                                                                  char* result) {
    if (!result || capacity < 0) return -1;
    result[0] = '\0';
    if (!grey || width < 1 || height < 1 || static_cast<long long>(width) * height > 0x7FFFFFFFLL) return -1;
    try {
        const ZXing::ImageView image(grey, width, height, ZXing::ImageFormat::Lum);
        const bool twoLevel =
            IsTwoLevel(grey, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        const ZXing::Result found = ReadAnyCode(image, twoLevel);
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
