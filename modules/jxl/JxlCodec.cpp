// JPEG XL through libjxl: the still image, or the first frame of an animation, turned upright as the
// file says; saving lossless or lossy with a quality mapped to libjxl's distance. Both directions use
// every core through libjxl's thread runner.
#include <jxl/decode.h>
#include <jxl/encode.h>
#include <jxl/thread_parallel_runner.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "PluginCodec.h"
#include "PluginPixels.h"

namespace brivel::plugin {
namespace {

struct DecoderFree {
    void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};
struct EncoderFree {
    void operator()(JxlEncoder* encoder) const { JxlEncoderDestroy(encoder); }
};
struct RunnerFree {
    void operator()(void* runner) const { JxlThreadParallelRunnerDestroy(runner); }
};
using Runner = std::unique_ptr<void, RunnerFree>;

Runner MakeRunner() { return Runner(JxlThreadParallelRunnerCreate(nullptr, static_cast<std::size_t>(WorkerThreads()))); }

// A compressed file larger than this is not read: no still image we can show needs it.
constexpr std::size_t kMaxFileBytes = std::size_t{1} << 30;

// The distance of the encoder's own quality scale: 100 is lossless (0), 90 the usual default (1.0);
// lower qualities grow the distance linearly, and below 30 steeply.
constexpr float kDefaultDistance = 1.0f;

constexpr JxlPixelFormat kRgba8{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};

float DistanceForQuality(int quality) {
    if (quality <= 0) return kDefaultDistance;
    if (quality >= 100) return 0.0f;
    if (quality >= 30) return 0.1f + static_cast<float>(100 - quality) * 0.09f;
    return 6.4f + std::pow(2.5f, static_cast<float>(30 - quality) / 5.0f) / 6.25f;
}

}  // namespace

PixelImage LoadFile(const char* path) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, kMaxFileBytes, bytes) || bytes.empty()) return {};
    std::unique_ptr<JxlDecoder, DecoderFree> decoder(JxlDecoderCreate(nullptr));
    Runner runner = MakeRunner();
    if (!decoder || !runner) return {};
    if (JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetParallelRunner(decoder.get(), JxlThreadParallelRunner, runner.get()) != JXL_DEC_SUCCESS ||
        JxlDecoderSetUnpremultiplyAlpha(decoder.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(decoder.get(), bytes.data(), bytes.size()) != JXL_DEC_SUCCESS)
        return {};
    JxlDecoderCloseInput(decoder.get());

    PixelBuffer pixels;
    int width = 0, height = 0;
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(decoder.get());
        if (status == JXL_DEC_BASIC_INFO) {
            JxlBasicInfo info;
            if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS) return {};
            // The decoder turns the image upright, so orientations 5 to 8 swap the sides.
            const bool swapped = info.orientation >= JXL_ORIENT_TRANSPOSE;
            width = static_cast<int>(swapped ? info.ysize : info.xsize);
            height = static_cast<int>(swapped ? info.xsize : info.ysize);
            if (!PixelSizeFits(swapped ? info.ysize : info.xsize, swapped ? info.xsize : info.ysize)) return {};
        } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            std::size_t needed = 0;
            if (width == 0 || JxlDecoderImageOutBufferSize(decoder.get(), &kRgba8, &needed) != JXL_DEC_SUCCESS ||
                needed != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
                return {};
            pixels.reset(AllocatePixels(width, height));
            if (!pixels || JxlDecoderSetImageOutBuffer(decoder.get(), &kRgba8, pixels.get(), needed) != JXL_DEC_SUCCESS)
                return {};
        } else if (status == JXL_DEC_FULL_IMAGE) {
            // The first frame is the still image: later frames of an animation are not wanted.
            break;
        } else {
            // JXL_DEC_ERROR, input that ends too early, or success without any frame.
            return {};
        }
    }
    if (!pixels) return {};
    SwapRedBlue(reinterpret_cast<std::uint8_t*>(pixels.get()), static_cast<std::size_t>(width) * height);
    return PixelImage{pixels.release(), width, height};
}

bool SaveFile(const char* path, const PixelImage& image, const SaveChoices& choices) {
    const bool alpha = HasMeaningfulAlpha(image);
    const std::size_t count = image.PixelCount();
    std::vector<std::uint8_t> rgba(count * 4);
    std::memcpy(rgba.data(), image.pixels, rgba.size());
    SwapRedBlue(rgba.data(), count);

    std::unique_ptr<JxlEncoder, EncoderFree> encoder(JxlEncoderCreate(nullptr));
    Runner runner = MakeRunner();
    if (!encoder || !runner) return false;
    if (JxlEncoderSetParallelRunner(encoder.get(), JxlThreadParallelRunner, runner.get()) != JXL_ENC_SUCCESS)
        return false;

    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = static_cast<std::uint32_t>(image.width);
    info.ysize = static_cast<std::uint32_t>(image.height);
    info.bits_per_sample = 8;
    info.num_color_channels = 3;
    info.num_extra_channels = alpha ? 1 : 0;
    info.alpha_bits = alpha ? 8 : 0;
    // Lossless keeps the samples in their own colour space; lossy coding works in XYB.
    info.uses_original_profile = choices.lossless ? JXL_TRUE : JXL_FALSE;
    JxlColorEncoding colour;
    JxlColorEncodingSetToSRGB(&colour, JXL_FALSE);
    if (JxlEncoderSetBasicInfo(encoder.get(), &info) != JXL_ENC_SUCCESS ||
        JxlEncoderSetColorEncoding(encoder.get(), &colour) != JXL_ENC_SUCCESS)
        return false;

    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder.get(), nullptr);
    if (!settings) return false;
    const JxlEncoderStatus mode = choices.lossless ? JxlEncoderSetFrameLossless(settings, JXL_TRUE)
                                                   : JxlEncoderSetFrameDistance(settings, DistanceForQuality(choices.quality));
    if (mode != JXL_ENC_SUCCESS) return false;
    const JxlPixelFormat format{alpha ? 4u : 3u, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    if (!alpha) {
        // Drop the alpha bytes: the encoder takes three samples per pixel for an opaque image.
        for (std::size_t i = 0; i < count; ++i)
            for (int c = 0; c < 3; ++c) rgba[i * 3 + c] = rgba[i * 4 + c];
        rgba.resize(count * 3);
    }
    if (JxlEncoderAddImageFrame(settings, &format, rgba.data(), rgba.size()) != JXL_ENC_SUCCESS) return false;
    JxlEncoderCloseInput(encoder.get());

    std::vector<std::uint8_t> output(64 * 1024);
    std::size_t used = 0;
    for (;;) {
        std::uint8_t* next = output.data() + used;
        std::size_t available = output.size() - used;
        const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder.get(), &next, &available);
        used = static_cast<std::size_t>(next - output.data());
        if (status == JXL_ENC_SUCCESS) break;
        if (status != JXL_ENC_NEED_MORE_OUTPUT) return false;
        output.resize(output.size() * 2);
    }
    return WriteWholeFile(path, output.data(), used);
}

}  // namespace brivel::plugin
