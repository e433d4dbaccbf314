// HEIF/HEIC images through libheif: the primary image (never a thumbnail) with its rotation, mirror
// and crop boxes applied as libheif applies them, alpha kept, deeper samples rounded to 8 bits.
// Reading only.
#include <libheif/heif.h>

#include <algorithm>
#include <memory>
#include <vector>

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

// Whether `thumbnail` is listed as a thumbnail of the image `id`.
bool HasThumbnail(heif_context* context, heif_item_id id, heif_item_id thumbnail) {
    heif_image_handle* raw = nullptr;
    if (heif_context_get_image_handle(context, id, &raw).code != heif_error_Ok) return false;
    const std::unique_ptr<heif_image_handle, HandleFree> handle(raw);
    const int count = heif_image_handle_get_number_of_thumbnails(handle.get());
    if (count <= 0) return false;
    std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
    ids.resize(static_cast<std::size_t>(
        std::clamp(heif_image_handle_get_list_of_thumbnail_IDs(handle.get(), ids.data(), count), 0, count)));
    return std::find(ids.begin(), ids.end(), thumbnail) != ids.end();
}

// The image to show, chosen as libheif's own converter chooses: a top-level image, never one that is
// some image's thumbnail. That is the primary item, unless broken references make it a thumbnail
// (the primary box names a thumbnail, or a reference turned round makes the picture the thumbnail of
// its own thumbnail); then it is the image the primary item is the thumbnail of, else the first
// top-level image. Nothing when the file has no top-level image.
std::unique_ptr<heif_image_handle, HandleFree> ShownImage(heif_context* context) {
    const int count = heif_context_get_number_of_top_level_images(context);
    if (count <= 0) return nullptr;
    std::vector<heif_item_id> images(static_cast<std::size_t>(count));
    if (heif_context_get_list_of_top_level_image_IDs(context, images.data(), count) != count) return nullptr;
    heif_item_id primary = 0;
    const bool hasPrimary = heif_context_get_primary_image_ID(context, &primary).code == heif_error_Ok;
    heif_item_id shown = images.front();
    if (hasPrimary && std::find(images.begin(), images.end(), primary) != images.end()) {
        shown = primary;
    } else if (hasPrimary) {
        const auto master = std::find_if(images.begin(), images.end(),
                                         [&](heif_item_id id) { return HasThumbnail(context, id, primary); });
        if (master != images.end()) shown = *master;
    }
    heif_image_handle* handle = nullptr;
    if (heif_context_get_image_handle(context, shown, &handle).code != heif_error_Ok) return nullptr;
    return std::unique_ptr<heif_image_handle, HandleFree>(handle);
}

}  // namespace

PixelImage LoadFile(const char* path) {
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context) return {};
    heif_context_set_max_decoding_threads(context.get(), WorkerThreads());
    if (heif_context_read_from_file(context.get(), path, nullptr).code != heif_error_Ok) return {};

    const std::unique_ptr<heif_image_handle, HandleFree> handle = ShownImage(context.get());
    if (!handle) return {};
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
