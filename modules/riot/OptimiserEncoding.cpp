/*
 * Turns one image into encoded bytes and the texts around them. A constant table describes the
 * formats, and InfoOf looks up the row that the clamping of the quality and the proposed file name
 * depend on. EncodeForOptimiser picks the encoder, then decodes its output again, so the preview
 * shows the losses of the real bytes. The functions keep no state between calls.
 */
#include "OptimiserEncoding.h"

#include "JpegCodec.h"
#include "PngCodec.h"
#include "WebpCodec.h"

#include <sys/stat.h>

#include <webp/decode.h>

#include <cstring>

namespace brivel {
namespace {

constexpr OptimiserFormatInfo kFormats[] = {
    {OptimiserFormat::WebpLossy, "WebP lossy", ".webp", "WebP images (*.webp)", 99},
    {OptimiserFormat::WebpLossless, "WebP lossless", ".webp", "WebP images (*.webp)", 0},
    {OptimiserFormat::Jpeg, "JPEG", ".jpg", "JPEG images (*.jpg *.jpeg)", 100},
    {OptimiserFormat::Png, "PNG", ".png", "PNG images (*.png)", 0},
};

// The WebP encoder's quality that means lossless.
constexpr int kWebpLosslessQuality = 100;

// With a top of 99, a quality of 120 becomes 99 and 0 becomes 1. Meant for formats whose
// maxQuality is above 0: with a top of 0, a quality of 75 would become 0.
int ClampQuality(int quality, OptimiserFormat format) {
    const int top = InfoOf(format).maxQuality;
    return quality < 1 ? 1 : (quality > top ? top : quality);
}

// Decodes straight into the QImage's own buffer, passing its row stride. Unreadable bytes or a
// failed allocation give a null image.
QImage DecodeWebpBytes(const std::vector<std::uint8_t>& bytes) {
    int width = 0;
    int height = 0;
    if (!WebPGetInfo(bytes.data(), bytes.size(), &width, &height)) return {};
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return {};
    // Format_RGB32 is 0xffRRGGBB per pixel, which is blue, green, red, alpha in memory on this machine.
    if (!WebPDecodeBGRAInto(bytes.data(), bytes.size(), image.bits(),
                            static_cast<std::size_t>(image.sizeInBytes()),
                            static_cast<int>(image.bytesPerLine())))
        return {};
    return image;
}

QImage DecodePreview(const std::vector<std::uint8_t>& bytes, OptimiserFormat format) {
    switch (format) {
        case OptimiserFormat::WebpLossy:
        case OptimiserFormat::WebpLossless:
            return DecodeWebpBytes(bytes);
        case OptimiserFormat::Jpeg:
            return QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "JPEG")
                .convertToFormat(QImage::Format_RGB32);
        case OptimiserFormat::Png:
            return QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "PNG")
                .convertToFormat(QImage::Format_RGB32);
    }
    return {};
}

QString GroupedNumber(std::uint64_t value) {
    QString digits = QString::number(value);
    // Works from the right so that earlier positions stay valid: "1234567" gets a comma at 4, then
    // at 1, giving "1,234,567". Stopping at 0 keeps "123" free of a leading comma.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(','));
    return digits;
}

}  // namespace

std::span<const OptimiserFormatInfo> OptimiserFormats() {
    return kFormats;
}

const OptimiserFormatInfo& InfoOf(OptimiserFormat format) {
    for (const OptimiserFormatInfo& info : kFormats)
        if (info.format == format) return info;
    // Reached for a value without a row in the table; the caller still gets a valid reference.
    return kFormats[0];
}

EncodedImage EncodeForOptimiser(const PixelImage& image, OptimiserFormat format, int quality,
                                const std::atomic<bool>* stop) {
    EncodedImage result;
    switch (format) {
        case OptimiserFormat::WebpLossy:
            result.error = EncodeWebp(image, ClampQuality(quality, format), false, result.bytes, stop);
            break;
        case OptimiserFormat::WebpLossless:
            // Bypasses ClampQuality, because this format's maxQuality of 0 would pull the 100 down
            // to 0.
            result.error = EncodeWebp(image, kWebpLosslessQuality, false, result.bytes, stop);
            break;
        case OptimiserFormat::Jpeg:
            // This encoder gets no stop flag, so an outdated JPEG encode runs to its end before
            // the next job starts.
            result.error = EncodeJpeg(image, ClampQuality(quality, format), result.bytes);
            break;
        case OptimiserFormat::Png:
            result.error = EncodePng(image, result.bytes, stop);
            break;
    }
    if (result.error) {
        // Drops whatever was written before the failure: a result with an error has no bytes and
        // no preview.
        result.bytes.clear();
        return result;
    }
    result.preview = DecodePreview(result.bytes, format);
    return result;
}

// A folder or a path that stat cannot resolve counts as no file. A 640 x 480 image then gives
// 921,600 bytes.
OriginalSize OriginalSizeOf(const std::string& path, int width, int height) {
    struct stat info {};
    if (!path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        return {static_cast<std::uint64_t>(info.st_size), true};
    return {static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 3, false};
}

QString SizeText(std::uint64_t encoded, const OriginalSize& original) {
    QString text = QStringLiteral("%1 bytes").arg(GroupedNumber(encoded));
    // An empty original file would make the share a division by zero, so the text ends after the
    // byte count.
    if (original.bytes == 0) return text;
    const double share = 100.0 * static_cast<double>(encoded) / static_cast<double>(original.bytes);
    return text +
           QStringLiteral(" (%1 % of the %2)")
               .arg(share, 0, 'f', 1)
               .arg(original.isFile ? QStringLiteral("original file") : QStringLiteral("uncompressed image"));
}

std::string ProposedSavePath(const std::string& currentPath, OptimiserFormat format) {
    const std::string extension = InfoOf(format).extension;
    if (currentPath.empty()) return "image" + extension;
    const auto slash = currentPath.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // For "/p.d/name" the last dot is at 2 and the name starts at 5, so the extension is appended
    // instead of cutting the path inside the folder name.
    const auto dot = currentPath.rfind('.');
    // A dot that starts the name (".hidden") or sits in a folder name is no extension.
    if (dot == std::string::npos || dot <= nameStart) return currentPath + extension;
    return currentPath.substr(0, dot) + extension;
}

}  // namespace brivel
