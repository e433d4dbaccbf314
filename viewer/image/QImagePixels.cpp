/*
 * Copies a Qt image into a newly allocated block that the caller owns. The pixel format selects a
 * row converter, and ConvertRows applies it to each scan line. Formats without a converter are
 * first turned into a 32-bit format by Qt and then copied the same way.
 */
#include "QImagePixels.h"

#include <QImage>

#include <cstring>

namespace brivel {
namespace {

// Repeating the top bits makes the range reach both ends: 0 stays 0, 16 becomes 132 and 31 becomes
// 255.
constexpr std::uint32_t Widen5(std::uint32_t v) { return (v << 3) | (v >> 2); }
constexpr std::uint32_t Widen6(std::uint32_t v) { return (v << 2) | (v >> 4); }

using RowConverter = void (*)(const uchar* source, Pixel* target, int width);

void Copy32(const uchar* source, Pixel* target, int width) { std::memcpy(target, source, width * 4u); }

void FromRgb888(const uchar* s, Pixel* t, int width) {
    // The bytes 1, 2, 3 become 0x00010203, with the alpha byte left at 0.
    for (int x = 0; x < width; ++x, s += 3) t[x] = (std::uint32_t{s[0]} << 16) | (s[1] << 8) | s[2];
}

void FromBgr888(const uchar* s, Pixel* t, int width) {
    for (int x = 0; x < width; ++x, s += 3) t[x] = (std::uint32_t{s[2]} << 16) | (s[1] << 8) | s[0];
}

void FromRgb555(const uchar* s, Pixel* t, int width) {
    const auto* words = reinterpret_cast<const std::uint16_t*>(s);
    for (int x = 0; x < width; ++x) {
        const std::uint32_t w = words[x];
        // Masking after the shift drops bit 15, which carries no colour in this layout.
        t[x] = (Widen5((w >> 10) & 31) << 16) | (Widen5((w >> 5) & 31) << 8) | Widen5(w & 31);
    }
}

void FromRgb565(const uchar* s, Pixel* t, int width) {
    const auto* words = reinterpret_cast<const std::uint16_t*>(s);
    for (int x = 0; x < width; ++x) {
        const std::uint32_t w = words[x];
        // Green has six bits here and so needs Widen6; the word 0xF800 becomes 0x00FF0000.
        t[x] = (Widen5((w >> 11) & 31) << 16) | (Widen6((w >> 5) & 63) << 8) | Widen5(w & 31);
    }
}

PixelImage ConvertRows(const QImage& image, RowConverter convert) {
    PixelImage result = AllocateImage(image.width(), image.height());
    if (result.IsNull()) return result;
    // Qt may pad its scan lines, while target rows lie exactly width pixels apart, so the image
    // cannot be copied as one block.
    for (int y = 0; y < image.height(); ++y)
        convert(image.constScanLine(y), result.pixels + static_cast<std::size_t>(y) * result.width,
                result.width);
    return result;
}

}  // namespace

PixelImage PixelImageFromQImage(const QImage& image) {
    if (image.isNull() || image.depth() <= 8) return {};
    // Refusing the size here avoids a costly Qt conversion whose result could not be stored.
    if (!PixelSizeFits(image.width(), image.height())) return {};
    switch (image.format()) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
            return ConvertRows(image, Copy32);
        case QImage::Format_RGB888:
            return ConvertRows(image, FromRgb888);
        case QImage::Format_BGR888:
            return ConvertRows(image, FromBgr888);
        case QImage::Format_RGB555:
            return ConvertRows(image, FromRgb555);
        case QImage::Format_RGB16:
            return ConvertRows(image, FromRgb565);
        default:
            break;
    }
    // Every other deep format (premultiplied, 64-bit, 8565, ...) goes through Qt's own conversion to
    // plain 32-bit pixels.
    const QImage plain = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                         : QImage::Format_RGB32);
    // Qt gives a null image when the conversion fails, for instance for lack of memory.
    if (plain.isNull()) return {};
    return ConvertRows(plain, Copy32);
}

}  // namespace brivel
