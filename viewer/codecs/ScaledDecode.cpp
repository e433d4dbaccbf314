/*
 * Decodes JPEG and WebP data from memory at reduced size, and reads their dimensions without
 * decoding pixels. For JPEG, the public functions own the decoder and error state, lend them to a
 * helper that sets the error jump, and destroy the decoder after the helper returns, whether
 * normally or through a jump. The JPEG scale is picked in eighths from the wanted longest side,
 * while WebP is given an exact target size. A failed decode yields a null image.
 */
#include "ScaledDecode.h"

#include "WebpBlockDecode.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <webp/decode.h>

namespace brivel {
namespace {

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to the setjmp
// in DecodeJpegInto. Nothing with a destructor lives in that function's frame.
struct JpegErrors {
    // Must stay the first member: JumpBack casts libjpeg's pointer to this base back to the whole
    // JpegErrors.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void JumpBack(j_common_ptr common) {
    std::longjmp(reinterpret_cast<JpegErrors*>(common->err)->jump, 1);
}

void Silent(j_common_ptr) {}

// Fills `image` (allocated here) or leaves it null. `decoder` and `errors` belong to the caller so
// that they outlive the jump.
void DecodeJpegInto(jpeg_decompress_struct& decoder, JpegErrors& errors, const std::uint8_t* data,
                    std::size_t size, int longest, PixelImage& image) {
    decoder.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JumpBack;
    errors.base.output_message = Silent;
    // setjmp gives 0 on the direct call and 1 when JumpBack lands here, so a fatal error halfway
    // through the rows drops the partly filled image.
    if (setjmp(errors.jump)) {
        FreeImage(image);
        return;
    }
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&decoder, TRUE) != JPEG_HEADER_OK) return;
    // libjpeg has no conversion from CMYK or YCCK to BGRA, so these files end with a null image.
    if (decoder.jpeg_color_space == JCS_CMYK || decoder.jpeg_color_space == JCS_YCCK) return;
    if (decoder.image_width > 0x7FFFFFFF || decoder.image_height > 0x7FFFFFFF) return;
    // Set after jpeg_read_header, which puts its own defaults in these fields, and before the
    // output dimensions are computed from them.
    decoder.out_color_space = JCS_EXT_BGRA;
    decoder.scale_num = static_cast<unsigned int>(JpegScaleEighths(
        static_cast<int>(decoder.image_width), static_cast<int>(decoder.image_height), longest));
    decoder.scale_denom = 8;
    jpeg_calc_output_dimensions(&decoder);
    if (!PixelSizeFits(decoder.output_width, decoder.output_height)) return;
    image = AllocateImage(static_cast<int>(decoder.output_width), static_cast<int>(decoder.output_height));
    if (image.IsNull()) return;
    jpeg_start_decompress(&decoder);
    while (decoder.output_scanline < decoder.output_height) {
        JSAMPROW row =
            reinterpret_cast<JSAMPROW>(image.pixels + static_cast<std::size_t>(decoder.output_scanline) *
                                                          static_cast<std::size_t>(image.width));
        // Each call advances output_scanline, which both moves the row pointer and ends the loop.
        jpeg_read_scanlines(&decoder, &row, 1);
    }
    jpeg_finish_decompress(&decoder);
}

// Reads the header only. `decoder` and `errors` belong to the caller, as above.
bool ReadJpegHeader(jpeg_decompress_struct& decoder, JpegErrors& errors, const std::uint8_t* data,
                    std::size_t size) {
    decoder.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JumpBack;
    errors.base.output_message = Silent;
    if (setjmp(errors.jump)) return false;
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, data, static_cast<unsigned long>(size));
    return jpeg_read_header(&decoder, TRUE) == JPEG_HEADER_OK;
}

}  // namespace

bool JpegCanvasSize(const std::uint8_t* data, std::size_t size, int& width, int& height) {
    if (!data || size == 0) return false;
    jpeg_decompress_struct decoder{};
    JpegErrors errors{};
    const bool read = ReadJpegHeader(decoder, errors, data, size) && decoder.image_width <= 0x7FFFFFFF &&
                      decoder.image_height <= 0x7FFFFFFF;
    // The outputs are written only on success; otherwise the caller's values stay as they were.
    if (read) {
        width = static_cast<int>(decoder.image_width);
        height = static_cast<int>(decoder.image_height);
    }
    jpeg_destroy_decompress(&decoder);
    return read;
}

int JpegScaleEighths(int width, int height, int longest) {
    const long long longer = width > height ? width : height;
    // Finds the smallest scale whose longer side, rounded up as libjpeg does, still reaches
    // `longest`. For 4000x3000 and 1000, one eighth gives 500 and two give 1000, so 2 is returned.
    // A request beyond the full size gets 8, never an enlargement.
    for (int eighths = 1; eighths < 8; ++eighths)
        if ((longer * eighths + 7) / 8 >= longest) return eighths;
    return 8;
}

PixelImage DecodeJpegScaled(const std::uint8_t* data, std::size_t size, int longest, int* fullWidth,
                            int* fullHeight) {
    PixelImage image;
    if (longest < 1 || !data || size == 0) return image;
    jpeg_decompress_struct decoder{};
    JpegErrors errors{};
    DecodeJpegInto(decoder, errors, data, size, longest, image);
    if (!image.IsNull()) {
        // image_width and image_height keep the unscaled size; scaling changes only output_width
        // and output_height.
        if (fullWidth) *fullWidth = static_cast<int>(decoder.image_width);
        if (fullHeight) *fullHeight = static_cast<int>(decoder.image_height);
    }
    jpeg_destroy_decompress(&decoder);
    return image;
}

bool WebpCanvasSize(const std::uint8_t* data, std::size_t size, int& width, int& height) {
    return data && WebPGetInfo(data, size, &width, &height) != 0;
}

PixelImage DecodeWebpScaled(const std::uint8_t* data, std::size_t size, int width, int height) {
    PixelImage image;
    if (!data || width < 1 || height < 1 || !PixelSizeFits(width, height)) return image;
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return image;
    // Animated files are refused here, as are those whose header cannot be parsed.
    if (WebPGetFeatures(data, size, &config.input) != VP8_STATUS_OK || config.input.has_animation)
        return image;
    config.options.use_scaling = 1;
    config.options.scaled_width = width;
    config.options.scaled_height = height;
    return DecodeWebpIntoBlock(data, size, config, width, height);
}

}  // namespace brivel
