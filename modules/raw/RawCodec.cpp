// Camera raw files through LibRaw. A full-size preview embedded by the camera is shown when there is
// one: it is what the camera itself shows, and decoding it takes a fraction of the time of developing
// the sensor data. Otherwise the sensor data is demosaiced with the camera's white balance. Either
// way the picture is turned upright by the orientation the file records.
#include <libraw/libraw.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "PluginCodec.h"
#include "PluginPixels.h"

namespace brivel::plugin {
namespace {

// A preview whose longer side reaches half of the sensor image's is good enough to show: smaller ones
// (the 160-pixel index thumbnails, or 1616 x 1080 screens of a 24-megapixel camera) are not.
bool IsFullSizePreview(const libraw_thumbnail_t& preview, const libraw_image_sizes_t& sizes) {
    const int previewSide = std::max<int>(preview.twidth, preview.theight);
    const int imageSide = std::max<int>(sizes.width, sizes.height);
    return previewSide > 0 && 2 * previewSide >= imageSide;
}

// LibRaw's flip code (dcraw's: bit 0 mirror left-right, bit 1 mirror top-bottom, bit 2 transpose
// first) as an orientation.
Orientation OrientationOfFlip(int flip) {
    static constexpr Orientation kByFlip[8] = {
        Orientation::Normal,          Orientation::MirrorHorizontal,    Orientation::MirrorVertical,
        Orientation::Rotate180,       Orientation::Transpose,           Orientation::RotateAnticlockwise,
        Orientation::RotateClockwise, Orientation::Transverse,
    };
    return kByFlip[flip & 7];
}

struct JpegFree {
    void operator()(void* handle) const { tjDestroy(static_cast<tjhandle>(handle)); }
};

PixelImage DecodeJpegPreview(const libraw_thumbnail_t& preview) {
    std::unique_ptr<void, JpegFree> jpeg(tjInitDecompress());
    if (!jpeg || !preview.thumb || preview.tlength == 0) return {};
    auto* bytes = reinterpret_cast<unsigned char*>(preview.thumb);
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(jpeg.get(), bytes, preview.tlength, &width, &height, &subsampling, &colourspace) != 0)
        return {};
    PixelImage image = AllocateImage(width, height);
    if (image.IsNull()) return {};
    if (tjDecompress2(jpeg.get(), bytes, preview.tlength, reinterpret_cast<unsigned char*>(image.pixels), width,
                      width * 4, height, TJPF_BGRA, 0) != 0) {
        FreeImage(image);
        return {};
    }
    return image;
}

// 8-bit grey or RGB samples, `colours` per pixel, into a new opaque block.
PixelImage FromSamples(const unsigned char* samples, std::size_t available, int width, int height, int colours) {
    std::size_t bytes = 0;
    if ((colours != 1 && colours != 3) || !PixelSizeFits(width, height, &bytes)) return {};
    if (bytes / 4 * static_cast<std::size_t>(colours) > available) return {};
    PixelImage image = AllocateImage(width, height);
    if (image.IsNull()) return {};
    const std::size_t count = image.PixelCount();
    for (std::size_t i = 0; i < count; ++i, samples += colours) {
        const Pixel red = samples[0], green = samples[colours == 3 ? 1 : 0], blue = samples[colours == 3 ? 2 : 0];
        image.pixels[i] = 0xFF000000u | red << 16 | green << 8 | blue;
    }
    return image;
}

PixelImage LoadPreview(LibRaw& raw) {
    if (raw.unpack_thumb() != LIBRAW_SUCCESS) return {};
    const libraw_thumbnail_t& preview = raw.imgdata.thumbnail;
    if (!IsFullSizePreview(preview, raw.imgdata.sizes)) return {};
    if (preview.tformat == LIBRAW_THUMBNAIL_JPEG) return DecodeJpegPreview(preview);
    if (preview.tformat == LIBRAW_THUMBNAIL_BITMAP && preview.thumb)
        return FromSamples(reinterpret_cast<const unsigned char*>(preview.thumb), preview.tlength, preview.twidth,
                           preview.theight, preview.tcolors);
    return {};
}

// Demosaics with the camera's white balance into 8-bit samples; LibRaw's own output stage has already
// turned the picture upright.
PixelImage Develop(LibRaw& raw) {
    raw.imgdata.params.use_camera_wb = 1;
    raw.imgdata.params.output_bps = 8;
    if (raw.unpack() != LIBRAW_SUCCESS || raw.dcraw_process() != LIBRAW_SUCCESS) return {};
    int error = 0;
    libraw_processed_image_t* developed = raw.dcraw_make_mem_image(&error);
    if (!developed) return {};
    PixelImage image;
    if (developed->type == LIBRAW_IMAGE_BITMAP && developed->bits == 8)
        image = FromSamples(developed->data, developed->data_size, developed->width, developed->height, developed->colors);
    LibRaw::dcraw_clear_mem(developed);
    return image;
}

}  // namespace

PixelImage LoadFile(const char* path) {
    // LibRaw's working record is large; it does not belong on the stack.
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    if (raw->open_file(path) != LIBRAW_SUCCESS) return {};
    const libraw_image_sizes_t& sizes = raw->imgdata.sizes;
    if (!PixelSizeFits(sizes.width, sizes.height)) return {};
    PixelImage image = LoadPreview(*raw);
    if (!image.IsNull()) return Orient(image, OrientationOfFlip(sizes.flip));
    // A file whose preview is small, missing or unreadable is developed from its sensor data.
    return Develop(*raw);
}

}  // namespace brivel::plugin
