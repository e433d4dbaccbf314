// AVIF through libavif and its AV1 decoders, in this process: the primary image (a grid is put
// together by libavif), turned by its rotation and mirror boxes, alpha kept, 10- and 12-bit samples
// rounded to 8 bits. Saving: lossy with a quality mapped to the AV1 quantizer, or lossless (identity
// matrix, full 4:4:4 samples, quantizer 0).
#include <avif/avif.h>

#include <memory>
#include <vector>

#include "PluginCodec.h"
#include "PluginPixels.h"

namespace brivel::plugin {
namespace {

struct DecoderFree {
    void operator()(avifDecoder* decoder) const { avifDecoderDestroy(decoder); }
};
struct EncoderFree {
    void operator()(avifEncoder* encoder) const { avifEncoderDestroy(encoder); }
};
struct ImageFree {
    void operator()(avifImage* image) const { avifImageDestroy(image); }
};

// The quality a save without "-quality" gets, as for WebP.
constexpr int kDefaultQuality = 75;
// The encoder's speed (0 slowest .. 10 fastest): the middle setting the command-line encoder also
// uses by default, a fair trade for a save the user waits for.
constexpr int kEncoderSpeed = 6;

// Quality 1..100 onto the AV1 quantizer 63..0 (0 is the finest).
int QuantizerForQuality(int quality) { return ((100 - quality) * AVIF_QUANTIZER_WORST_QUALITY + 50) / 100; }

// The decoded image's samples into a new block. 8-bit images convert straight to BGRA; deeper ones
// go through 16-bit words and are rounded here, so that every sample lands on the nearest 8-bit value.
PixelImage ConvertToPixels(const avifImage* decoded) {
    std::size_t bytes = 0;
    if (!PixelSizeFits(decoded->width, decoded->height, &bytes)) return {};
    const int width = static_cast<int>(decoded->width), height = static_cast<int>(decoded->height);
    PixelImage image = AllocateImage(width, height);
    if (image.IsNull()) return {};
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, decoded);
    rgb.format = AVIF_RGB_FORMAT_BGRA;
    if (decoded->depth <= 8) {
        rgb.depth = 8;
        rgb.pixels = reinterpret_cast<std::uint8_t*>(image.pixels);
        rgb.rowBytes = static_cast<std::uint32_t>(width) * 4;
        if (avifImageYUVToRGB(decoded, &rgb) != AVIF_RESULT_OK) FreeImage(image);
        return image;
    }
    const int bits = static_cast<int>(decoded->depth);
    std::vector<std::uint16_t> deep(bytes);
    rgb.depth = decoded->depth;
    rgb.pixels = reinterpret_cast<std::uint8_t*>(deep.data());
    rgb.rowBytes = static_cast<std::uint32_t>(width) * 8;
    if (avifImageYUVToRGB(decoded, &rgb) != AVIF_RESULT_OK) {
        FreeImage(image);
        return {};
    }
    auto* out = reinterpret_cast<std::uint8_t*>(image.pixels);
    for (std::size_t i = 0; i < bytes; ++i) out[i] = ReduceToByte(deep[i], bits);
    return image;
}

// The rotation box turns anticlockwise in quarter turns; the mirror box then exchanges top and bottom
// (mode 0) or left and right (mode 1).
PixelImage ApplyTransforms(PixelImage image, const avifImage* decoded) {
    if (decoded->transformFlags & AVIF_TRANSFORM_IROT) {
        static constexpr Orientation kByAngle[4] = {Orientation::Normal, Orientation::RotateAnticlockwise,
                                                    Orientation::Rotate180, Orientation::RotateClockwise};
        image = Orient(image, kByAngle[decoded->irot.angle & 3]);
    }
    if (decoded->transformFlags & AVIF_TRANSFORM_IMIR)
        image = Orient(image, decoded->imir.mode == 0 ? Orientation::MirrorVertical : Orientation::MirrorHorizontal);
    return image;
}

}  // namespace

PixelImage LoadFile(const char* path) {
    std::unique_ptr<avifDecoder, DecoderFree> decoder(avifDecoderCreate());
    if (!decoder) return {};
    decoder->maxThreads = WorkerThreads();
    decoder->ignoreExif = AVIF_TRUE;
    decoder->ignoreXMP = AVIF_TRUE;
    // A viewer shows what it can: files that bend the container rules in harmless ways (a missing
    // pixel-information box, say) still open.
    decoder->strictFlags = AVIF_STRICT_DISABLED;
    if (avifDecoderSetIOFile(decoder.get(), path) != AVIF_RESULT_OK) return {};
    if (avifDecoderParse(decoder.get()) != AVIF_RESULT_OK) return {};
    const avifImage* header = decoder->image;
    if (!PixelSizeFits(header->width, header->height)) return {};
    // The first image is the still picture, or the first frame of a sequence.
    if (avifDecoderNextImage(decoder.get()) != AVIF_RESULT_OK) return {};
    return ApplyTransforms(ConvertToPixels(decoder->image), decoder->image);
}

bool SaveFile(const char* path, const PixelImage& image, const SaveChoices& choices) {
    const bool alpha = HasMeaningfulAlpha(image);
    const avifPixelFormat format = choices.lossless ? AVIF_PIXEL_FORMAT_YUV444 : AVIF_PIXEL_FORMAT_YUV420;
    std::unique_ptr<avifImage, ImageFree> encoded(
        avifImageCreate(static_cast<std::uint32_t>(image.width), static_cast<std::uint32_t>(image.height), 8, format));
    if (!encoded) return false;
    encoded->yuvRange = AVIF_RANGE_FULL;
    if (choices.lossless) {
        // Only the identity matrix maps RGB to the coded planes without rounding.
        encoded->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_IDENTITY;
    }
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, encoded.get());
    rgb.format = AVIF_RGB_FORMAT_BGRA;
    rgb.ignoreAlpha = alpha ? AVIF_FALSE : AVIF_TRUE;
    rgb.pixels = reinterpret_cast<std::uint8_t*>(image.pixels);
    rgb.rowBytes = static_cast<std::uint32_t>(image.width) * 4;
    if (avifImageRGBToYUV(encoded.get(), &rgb) != AVIF_RESULT_OK) return false;

    std::unique_ptr<avifEncoder, EncoderFree> encoder(avifEncoderCreate());
    if (!encoder) return false;
    encoder->maxThreads = WorkerThreads();
    encoder->autoTiling = AVIF_TRUE;  // tiles let both cores work on one picture
    encoder->speed = kEncoderSpeed;
    const int quantizer =
        choices.lossless ? AVIF_QUANTIZER_LOSSLESS : QuantizerForQuality(choices.quality ? choices.quality : kDefaultQuality);
    encoder->minQuantizer = encoder->maxQuantizer = quantizer;
    // Edges in alpha show coding errors more than colour does: code it at half the quantizer.
    encoder->minQuantizerAlpha = encoder->maxQuantizerAlpha = choices.lossless ? AVIF_QUANTIZER_LOSSLESS : quantizer / 2;

    avifRWData output = AVIF_DATA_EMPTY;
    const bool encodedOk = avifEncoderWrite(encoder.get(), encoded.get(), &output) == AVIF_RESULT_OK;
    const bool written = encodedOk && WriteWholeFile(path, output.data, output.size);
    avifRWDataFree(&output);
    return written;
}

}  // namespace brivel::plugin
