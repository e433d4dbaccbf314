// HEIF/HEIC images through libheif: the primary image with its rotation, mirror and crop boxes applied
// as libheif applies them, alpha kept, deeper samples rounded to 8 bits. Reading only.
#include <libheif/heif.h>

#include <memory>

#include "PluginCodec.h"
#include "PluginPixels.h"

namespace brivel::plugin {
namespace {

struct ContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleFree {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageFree {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

// Undoes premultiplied alpha on 8-bit straight samples of one BGRA pixel.
void Unpremultiply(std::uint8_t* pixel) {
    const unsigned alpha = pixel[3];
    if (alpha == 0 || alpha == 255) return;
    for (int c = 0; c < 3; ++c) {
        const unsigned value = (pixel[c] * 255u + alpha / 2u) / alpha;
        pixel[c] = static_cast<std::uint8_t>(value > 255u ? 255u : value);
    }
}

// The decoded interleaved plane into a new block: 8-bit RGB(A) as it is, deeper samples (16-bit
// little-endian words holding `bits` bits) rounded to 8.
PixelImage CopyPlane(const heif_image* decoded, bool alpha, bool premultiplied) {
    const int width = heif_image_get_width(decoded, heif_channel_interleaved);
    const int height = heif_image_get_height(decoded, heif_channel_interleaved);
    const int bits = heif_image_get_bits_per_pixel_range(decoded, heif_channel_interleaved);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    if (!plane || bits < 1 || bits > 16) return {};
    const int channels = alpha ? 4 : 3;
    const int sampleBytes = bits > 8 ? 2 : 1;
    if (!PixelSizeFits(width, height) || stride < width * channels * sampleBytes) return {};
    PixelImage image = AllocateImage(width, height);
    if (image.IsNull()) return {};
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = plane + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        auto* out = reinterpret_cast<std::uint8_t*>(image.pixels + static_cast<std::size_t>(y) * width);
        for (int x = 0; x < width; ++x, in += channels * sampleBytes, out += 4) {
            std::uint8_t rgba[4] = {0, 0, 0, 255};
            for (int c = 0; c < channels; ++c)
                rgba[c] = sampleBytes == 1 ? in[c] : ReduceToByte(in[2 * c] | (in[2 * c + 1] << 8), bits);
            out[0] = rgba[2];
            out[1] = rgba[1];
            out[2] = rgba[0];
            out[3] = rgba[3];
            if (premultiplied) Unpremultiply(out);
        }
    }
    return image;
}

}  // namespace

PixelImage LoadFile(const char* path) {
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context) return {};
    heif_context_set_max_decoding_threads(context.get(), WorkerThreads());
    if (heif_context_read_from_file(context.get(), path, nullptr).code != heif_error_Ok) return {};

    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) return {};
    std::unique_ptr<heif_image_handle, HandleFree> handle(rawHandle);
    // The size the file declares decides whether decoding is worth starting at all.
    if (!PixelSizeFits(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get())))
        return {};

    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const bool deep = heif_image_handle_get_luma_bits_per_pixel(handle.get()) > 8;
    const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                    : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    if (!options) return {};
    options->ignore_transformations = 0;
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, chroma, options.get()).code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image, ImageFree> decoded(rawImage);
    return CopyPlane(decoded.get(), alpha, alpha && heif_image_handle_is_premultiplied_alpha(handle.get()));
}

}  // namespace brivel::plugin
