// FFmpegDLL.so: video frames for the viewer through FFmpeg's libavformat (containers), libavcodec
// (decoders, on both cores), libswscale (conversion to the viewer's pixels) and libavutil.
//
// Only local files are read: the path is resolved to an absolute "file:" URL, the only protocol
// allowed is "file", and only the MP4/QuickTime and Matroska/WebM demuxers may read it. Without these
// limits a file named ".mp4" holding a streaming playlist would make the demuxer fetch whatever the
// playlist names, local or remote.
#include "BrivelVideoModule.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#define BRIVEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The frame size the viewer accepts: width x height x 4 bytes within a signed 32-bit count.
bool FrameSizeFits(int width, int height) {
    if (width < 1 || height < 1) return false;
    return static_cast<long long>(width) * height * 4 <= INT_MAX;
}

struct DecoderState {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    // Rows padded for the converter, for widths whose rows the viewer's tight layout cannot pad.
    uint8_t* padded[4] = {};
    int paddedStride[4] = {};
    int stream = -1;
    bool inputEnded = false;  // every packet was sent, and the decoder told to flush

    ~DecoderState() {
        av_freep(&padded[0]);
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

DecoderState* StateOf(BrivelVideoContext* context) {
    return context ? static_cast<DecoderState*>(context->module.state) : nullptr;
}

void ClearPublicFields(BrivelVideoContext* context) {
    context->audioStream = -1;
    context->width = 0;
    context->height = 0;
    context->durationMs = 0;
    context->frameRate100 = 0;
}

// "file:" and the absolute path with links resolved, or empty when the file does not exist.
std::string LocalFileUrl(const char* path) {
    if (!path || !*path) return {};
    char* resolved = realpath(path, nullptr);
    if (!resolved) return {};
    std::string url = std::string("file:") + resolved;
    std::free(resolved);
    return url;
}

int ClampToInt(long long value) {
    if (value < 0) return 0;
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// The duration in milliseconds: the video stream's own, else the container's; 0 when neither says.
int DurationMs(const AVFormatContext* format, const AVStream* stream) {
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        return ClampToInt(av_rescale_q(stream->duration, stream->time_base, AVRational{1, 1000}));
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        return ClampToInt(av_rescale(format->duration, 1000, AV_TIME_BASE));
    return 0;
}

int FrameRate100(AVFormatContext* format, AVStream* stream) {
    const AVRational rate = av_guess_frame_rate(format, stream, nullptr);
    if (rate.num <= 0 || rate.den <= 0) return 0;
    const double hundredths = std::round(100.0 * rate.num / rate.den);
    return hundredths >= INT_MAX ? INT_MAX : static_cast<int>(hundredths);
}

bool OpenDecoder(DecoderState& state) {
    AVStream* stream = state.format->streams[state.stream];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder) return false;
    state.codec = avcodec_alloc_context3(decoder);
    if (!state.codec || avcodec_parameters_to_context(state.codec, stream->codecpar) < 0) return false;
    // Frames are decoded on the window's thread while the viewer plays: use both cores.
    state.codec->thread_count = 2;
    state.codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    state.codec->pkt_timebase = stream->time_base;
    return avcodec_open2(state.codec, decoder, nullptr) == 0;
}

bool Open(const char* path, BrivelVideoContext* context, DecoderState& state) {
    const std::string url = LocalFileUrl(path);
    if (url.empty()) return false;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", "mov,matroska", 0);
    const int opened = avformat_open_input(&state.format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) return false;
    if (avformat_find_stream_info(state.format, nullptr) < 0) return false;

    state.stream = av_find_best_stream(state.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (state.stream < 0) return false;
    if (!OpenDecoder(state)) return false;
    if (!FrameSizeFits(state.codec->width, state.codec->height)) return false;
    if (av_image_check_size(static_cast<unsigned>(state.codec->width),
                            static_cast<unsigned>(state.codec->height), 0, nullptr) < 0)
        return false;
    state.packet = av_packet_alloc();
    state.frame = av_frame_alloc();
    if (!state.packet || !state.frame) return false;

    AVStream* stream = state.format->streams[state.stream];
    const int audio = av_find_best_stream(state.format, AVMEDIA_TYPE_AUDIO, -1, state.stream, nullptr, 0);
    context->audioStream = audio >= 0 ? audio : -1;
    context->width = state.codec->width;
    context->height = state.codec->height;
    context->durationMs = DurationMs(state.format, stream);
    context->frameRate100 = FrameRate100(state.format, stream);
    return true;
}

// The decoded frame into the viewer's pixels, with the colour matrix and range the stream declares
// (BT.601 when it declares none), as FFmpeg's own scale filter converts it.
bool Convert(DecoderState& state, const BrivelVideoContext* context, void* pixels) {
    const AVFrame* frame = state.frame;
    if (frame->width < 1 || frame->height < 1) return false;
    state.scaler = sws_getCachedContext(
        state.scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), context->width,
        context->height, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!state.scaler) return false;
    const int* coefficients = sws_getCoefficients(frame->colorspace);
    const int fullRange = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    sws_setColorspaceDetails(state.scaler, coefficients, fullRange, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                             1 << 16, 1 << 16);
    // The vector converters write whole groups of 8 or 16 pixels and skip the rest of a row whose stride
    // leaves no room for the last group. Rows of such widths are converted into a padded buffer first.
    const int rowBytes = context->width * 4;
    if (context->width % 16 == 0) {
        uint8_t* planes[4] = {static_cast<uint8_t*>(pixels), nullptr, nullptr, nullptr};
        int strides[4] = {rowBytes, 0, 0, 0};
        return sws_scale(state.scaler, frame->data, frame->linesize, 0, frame->height, planes, strides) ==
               context->height;
    }
    if (!state.padded[0] && av_image_alloc(state.padded, state.paddedStride, context->width, context->height,
                                           AV_PIX_FMT_BGRA, 64) < 0)
        return false;
    if (sws_scale(state.scaler, frame->data, frame->linesize, 0, frame->height, state.padded,
                  state.paddedStride) != context->height)
        return false;
    auto* out = static_cast<uint8_t*>(pixels);
    for (int y = 0; y < context->height; ++y)
        std::memcpy(out + static_cast<std::size_t>(y) * rowBytes,
                    state.padded[0] + static_cast<std::size_t>(y) * state.paddedStride[0], rowBytes);
    return true;
}

}  // namespace

BRIVEL_EXPORT BrivelVideoContext* AllocFFmpeg(void) {
    auto* context = static_cast<BrivelVideoContext*>(std::calloc(1, sizeof(BrivelVideoContext)));
    if (context) ClearPublicFields(context);
    // FFmpeg reports every damaged packet on standard error; the viewer shows its own outcome.
    if (!std::getenv("BRIVEL_DEBUG")) av_log_set_level(AV_LOG_QUIET);
    return context;
}

BRIVEL_EXPORT void CloseFFmpeg(BrivelVideoContext* context) {
    if (!context) return;
    delete StateOf(context);
    context->module.state = nullptr;
    ClearPublicFields(context);
}

BRIVEL_EXPORT void FreeFFmpeg(BrivelVideoContext* context) {
    CloseFFmpeg(context);
    std::free(context);
}

BRIVEL_EXPORT int OpenFFmpeg(const char* path, BrivelVideoContext* context) {
    if (!context) return 0;
    CloseFFmpeg(context);
    auto* state = new (std::nothrow) DecoderState;
    if (!state) return 0;
    if (!Open(path, context, *state)) {
        delete state;
        ClearPublicFields(context);
        return 0;
    }
    context->module.state = state;
    return 1;
}

BRIVEL_EXPORT int DecodeFFmpeg(BrivelVideoContext* context, void* frame) {
    DecoderState* state = StateOf(context);
    if (!state || !frame) return 0;
    for (;;) {
        const int received = avcodec_receive_frame(state->codec, state->frame);
        if (received == 0) {
            const bool converted = Convert(*state, context, frame);
            av_frame_unref(state->frame);
            return converted ? 1 : 0;
        }
        if (received != AVERROR(EAGAIN) || state->inputEnded) return 0;
        if (av_read_frame(state->format, state->packet) < 0) {
            avcodec_send_packet(state->codec, nullptr);  // the end: let the decoder hand out what it holds
            state->inputEnded = true;
            continue;
        }
        // A damaged packet is skipped; the decoder recovers at a later one or the stream ends.
        if (state->packet->stream_index == state->stream) avcodec_send_packet(state->codec, state->packet);
        av_packet_unref(state->packet);
    }
}

BRIVEL_EXPORT int SeekFFmpeg(BrivelVideoContext* context, int milliseconds) {
    DecoderState* state = StateOf(context);
    if (!state || milliseconds < 0) return 0;
    const int64_t target = av_rescale(milliseconds, AV_TIME_BASE, 1000);
    if (av_seek_frame(state->format, -1, target, AVSEEK_FLAG_BACKWARD) < 0) return 0;
    avcodec_flush_buffers(state->codec);
    state->inputEnded = false;
    return 1;
}
