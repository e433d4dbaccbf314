// The video module and the viewer's video source on files the ffmpeg program makes in the test
// (its test pattern, H.264 in MP4 and VP9 in WebM, with and without audio). Every frame is compared
// with ffmpeg's own conversion of the same file to BGRA.
#include "TestSupport.h"
#include "Video.h"
#include "VideoFacts.h"
#include "ViewerState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace brivel {
namespace {

// Makes one-second clips with ffmpeg, opens them through the bound video module and compares the
// frames with ffmpeg's own output, then covers looping, restart, streams of unknown length and
// refused files. The fixture acts as the view: Open passes the decoded facts and animation to a
// ViewerState, and Next advances that state by one frame. Frames of a playing video lie in the
// state's canvas and are not freed by the tests, whereas a still from Open belongs to the test.
// The closing tests need no clip and check frame arithmetic and failed binding.
constexpr int kWidth = 66;  // not a multiple of the codecs' block sizes
// Width and height must both stay even for yuv420p, whose colour planes are half as large each
// way: 33 x 25 here.
constexpr int kHeight = 50;
// Has to agree with rate=25 and duration=1 in MakeVideo, since 25 x 1 is the count the tests
// expect.
constexpr int kFrames = 25;  // one second at 25 frames per second

const VideoModule* Module() {
    // Bound on the first call and shared by all tests; a null result is kept too, so every fixture
    // test then skips.
    static const VideoModule* const module = BindVideoModule(BRIVEL_VIDEO_MODULE);
    return module;
}

// Runs ffmpeg quietly; true on success.
bool Ffmpeg(std::vector<std::string> arguments) {
    // These go in front of the caller's arguments, whose last entry is the output file. -y lets a
    // repeated name such as oracle.bgra be overwritten, and -nostdin keeps ffmpeg from waiting for
    // input.
    arguments.insert(arguments.begin(), {"-v", "error", "-nostdin", "-y"});
    std::string output;
    const int status = test::RunProgram("/usr/bin/ffmpeg", arguments, &output);
    if (status != 0) ADD_FAILURE() << "ffmpeg failed: " << output;
    return status == 0;
}

struct VideoKind {
    // Becomes the suffix of the test's name, so only letters and digits will do.
    const char* name;
    // The extension picks the container, unless extra arguments to MakeVideo name a format.
    const char* file;
    std::vector<std::string> codec;
    bool audio;
};

// A row with audio set needs an audio encoder in its codec list as well: the flag only adds the
// sine input. Tests also pick rows by index (0 is plain H.264, 2 plain VP9), so the order matters.
const VideoKind kKinds[] = {
    {"H264", "h264.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, false},
    {"H264WithAudio", "h264-aac.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"}, true},
    {"Vp9", "vp9.webm", {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8"}, false},
    {"Vp9WithAudio",
     "vp9-opus.webm",
     {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-c:a", "libopus"},
     true},
};

std::string MakeVideo(const test::TempDir& dir, const VideoKind& kind,
                      const std::vector<std::string>& extra = {}) {
    const std::string path = dir.File(kind.file);
    std::vector<std::string> arguments = {
        "-f", "lavfi", "-i",
        "testsrc=size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + ":rate=25:duration=1"};
    if (kind.audio) arguments.insert(arguments.end(), {"-f", "lavfi", "-i", "sine=frequency=440:duration=1"});
    // ffmpeg applies options to the next file named, so the codec options and extras come after
    // all inputs and before the output path.
    arguments.insert(arguments.end(), kind.codec.begin(), kind.codec.end());
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.push_back(path);
    EXPECT_TRUE(Ffmpeg(arguments));
    return path;
}

// ffmpeg's frames of the file as BGRA, one vector per frame.
std::vector<std::vector<Pixel>> OracleFrames(const test::TempDir& dir, const std::string& video) {
    const std::string raw = dir.File("oracle.bgra");
    // Passthrough neither repeats nor drops frames to even out the rate, so entry k of the result
    // is frame k of the file.
    if (!Ffmpeg({"-i", video, "-map", "0:v:0", "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt",
                 "bgra", raw}))
        return {};
    const std::string bytes = test::ReadFile(raw);
    // 66 x 50 x 4 = 13200 bytes a frame, 330000 for the 25 frames; an incomplete frame at the end
    // is left out.
    const std::size_t frameBytes = static_cast<std::size_t>(kWidth) * kHeight * 4;
    std::vector<std::vector<Pixel>> frames;
    for (std::size_t at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
        std::vector<Pixel> frame(static_cast<std::size_t>(kWidth) * kHeight);
        std::memcpy(frame.data(), bytes.data() + at, frameBytes);
        frames.push_back(std::move(frame));
    }
    return frames;
}

// The largest difference of any channel of any pixel.
int LargestDifference(const PixelImage& image, const std::vector<Pixel>& expected) {
    // One more than two bytes can differ, so a null image or a wrong size fails any tolerance.
    if (image.IsNull() || image.PixelCount() != expected.size()) return 256;
    int largest = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8) {
            // The shifts 0, 8, 16 and 24 take in alpha too, so a frame whose alpha is 0 where
            // ffmpeg has 255 gives 255.
            const int a = static_cast<int>((image.pixels[i] >> shift) & 0xFF);
            const int b = static_cast<int>((expected[i] >> shift) & 0xFF);
            largest = std::max(largest, std::abs(a - b));
        }
    return largest;
}

class VideoSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Module()) GTEST_SKIP() << "FFmpegDLL.so was not built";
    }
    // gtest runs this after a skip or a failed ASSERT as well, so it must also cope with a state
    // that has no animation.
    void TearDown() override { ClearAnimation(state); }

    // Opens the video as the view does: its facts recorded, and as the running animation when it plays.
    PixelImage Open(const std::string& path, bool animate = true) {
        DecodedImage decoded = OpenVideo(Module(), path, animate);
        state.TakeWritten(decoded.facts);
        if (decoded.animation)
            StartAnimation(state, std::move(decoded.animation), decoded.image, decoded.frame);
        // Ownership depends on the mode: when the video plays, this is the state's canvas and must
        // not be freed; with animate false the caller has to pass it to FreeImage.
        return decoded.image;
    }
    // The path is ignored; the state alone decides which video advances.
    PixelImage Next(const std::string&) { return NextAnimationFrame(state); }

    test::TempDir dir;
    ViewerState state;
};

// Adds a VideoKind as parameter, so a TEST_P runs once for each row of kKinds.
class VideoKindsTest : public VideoSourceTest, public ::testing::WithParamInterface<VideoKind> {};

TEST_P(VideoKindsTest, FramesMatchFfmpegAndTheVideoLoops) {
    const VideoKind& kind = GetParam();
    const std::string path = MakeVideo(dir, kind);
    const auto oracle = OracleFrames(dir, path);
    // Has to stop the test, because the loop below indexes the oracle up to frame 24.
    ASSERT_EQ(oracle.size(), static_cast<std::size_t>(kFrames));

    const PixelImage first = Open(path);
    ASSERT_FALSE(first.IsNull());
    ASSERT_TRUE(state.animationPresent);
    EXPECT_TRUE(state.videoAnimation());
    EXPECT_EQ(first.pixels, state.canvas.pixels);  // the animation's canvas, never the view's to free
    EXPECT_EQ(state.nativeDecode, 1);
    EXPECT_EQ(state.hasAlpha, 0);
    EXPECT_EQ(first.width, kWidth);
    EXPECT_EQ(first.height, kHeight);
    // The animation source itself carries the facts, reached here by a cast; the pointer is
    // borrowed and ends with the animation.
    const auto* facts = dynamic_cast<const VideoFacts*>(state.animationSource.get());
    ASSERT_NE(facts, nullptr);
    EXPECT_EQ(facts->FrameRateHundredths(), 2500);
    EXPECT_EQ(facts->HasAudio(), kind.audio);
    // The container's length, which an audio stream may make a few milliseconds longer.
    EXPECT_GE(facts->DurationMs(), 1000);
    EXPECT_LT(facts->DurationMs(), 1040);
    EXPECT_EQ(state.frameCount, kFrames);
    // The rate is in hundredths, so the delay is 100000 / 2500 = 40 ms.
    EXPECT_EQ(FrameDelay(state, 0), 40);
    EXPECT_EQ(PlayCount(state), 0);
    // A difference of 2 per channel leaves room for rounding in the conversion from YUV.
    EXPECT_LE(LargestDifference(first, oracle[0]), 2);

    for (int k = 1; k < kFrames; ++k) {
        const PixelImage frame = Next(path);
        // Each frame is written into the same canvas, so a frame has to be compared before the
        // next call overwrites it.
        ASSERT_EQ(frame.pixels, state.canvas.pixels);
        EXPECT_EQ(state.currentFrame, k);
        EXPECT_LE(LargestDifference(frame, oracle[static_cast<std::size_t>(k)]), 2) << "frame " << k;
    }
    // After the last counted frame the video starts again from its first.
    const PixelImage again = Next(path);
    EXPECT_EQ(state.currentFrame, 0);
    EXPECT_LE(LargestDifference(again, oracle[0]), 2);
    // A second step after the wrap shows that decoding runs on from the start and does not merely
    // show frame 0 again.
    EXPECT_LE(LargestDifference(Next(path), oracle[1]), 2);
}

INSTANTIATE_TEST_SUITE_P(Containers, VideoKindsTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoSourceTest, WithoutAnimationTheFirstFrameIsTheCallersBlock) {
    const std::string path = MakeVideo(dir, kKinds[0]);
    PixelImage still = Open(path, false);
    ASSERT_FALSE(still.IsNull());
    EXPECT_FALSE(state.animationPresent);
    EXPECT_TRUE(state.canvas.IsNull());
    EXPECT_LE(LargestDifference(still, OracleFrames(dir, path).at(0)), 2);
    FreeImage(still);

    // A still load while the same video plays (a conversion, say) leaves the playing video alone.
    ASSERT_FALSE(Open(path).IsNull());
    ASSERT_FALSE(Next(path).IsNull());
    PixelImage another = Open(path, false);
    ASSERT_FALSE(another.IsNull());
    // A block of its own, so freeing it below leaves the playing canvas intact.
    EXPECT_NE(another.pixels, state.canvas.pixels);
    EXPECT_TRUE(state.animationPresent);
    // One step since opening means frame 1; the still load has not moved the position.
    EXPECT_EQ(state.currentFrame, 1);
    FreeImage(another);
}

TEST_F(VideoSourceTest, AStreamOfUnknownLengthPlaysUntilDecodingEnds) {
    VideoKind live = kKinds[2];
    live.file = "live.webm";
    // In live mode the WebM muxer writes no duration, hence the length and frame count of 0 below.
    // With no count to wrap at, playback returns to frame 0 only when decoding ends.
    const std::string path = MakeVideo(dir, live, {"-f", "webm", "-live", "1"});
    ASSERT_FALSE(Open(path).IsNull());
    const auto* facts = dynamic_cast<const VideoFacts*>(state.animationSource.get());
    ASSERT_NE(facts, nullptr);
    EXPECT_EQ(facts->DurationMs(), 0);
    EXPECT_EQ(state.frameCount, 0);
    std::vector<int> positions;
    // 28 steps: 24 reach frames 1 to 24, and the remaining four give 0, 1, 2, 3 after the wrap.
    for (int step = 0; step < kFrames + 3; ++step) {
        ASSERT_FALSE(Next(path).IsNull());
        positions.push_back(state.currentFrame);
    }
    std::vector<int> expected;
    for (int k = 1; k < kFrames; ++k) expected.push_back(k);
    expected.insert(expected.end(), {0, 1, 2, 3});
    EXPECT_EQ(positions, expected);
}

TEST_F(VideoSourceTest, RestartGoesBackToTheFirstFrame) {
    const std::string path = MakeVideo(dir, kKinds[0]);
    const auto oracle = OracleFrames(dir, path);
    ASSERT_FALSE(Open(path).IsNull());
    for (int k = 0; k < 7; ++k) ASSERT_FALSE(Next(path).IsNull());
    ASSERT_EQ(state.currentFrame, 7);
    // Places the position at 25, one past the last frame 24, so the next step wraps to 0 just as
    // after a full run.
    state.currentFrame = static_cast<int>(state.frameCount);  // what Restart does
    const PixelImage frame = Next(path);
    EXPECT_EQ(state.currentFrame, 0);
    EXPECT_LE(LargestDifference(frame, oracle.at(0)), 2);
}

TEST_F(VideoSourceTest, OnlyLocalMp4AndMatroskaFilesAreRead) {
    // A playlist named ".mp4": FFmpeg itself plays it, reading the segment it names.
    const std::string segment = dir.File("segment.ts");
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=66x50:rate=25:duration=1", "-c:v", "libx264", "-f",
                        "mpegts", segment}));
    const std::string playlist = dir.File("playlist.mp4");
    test::WriteFile(playlist,
                    "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nsegment.ts\n"
                    "#EXT-X-ENDLIST\n");
    // Shows that ffmpeg can play this playlist, so the refusal below is not caused by a broken
    // file.
    ASSERT_TRUE(Ffmpeg({"-protocol_whitelist", "file", "-i", playlist, "-f", "null", "-"}));
    const std::string renamedStream = dir.File("stream.mp4");
    // An MPEG transport stream under an .mp4 name: the content has to decide, not the extension.
    std::filesystem::copy_file(segment, renamedStream);
    const std::string noise = dir.File("noise.webm");
    test::WriteFile(noise, std::string(4096, '\x5A'));
    const std::string empty = dir.File("empty.mp4");
    test::WriteFile(empty, "");

    for (const std::string& path : {playlist, renamedStream, noise, empty, dir.File("missing.mp4")}) {
        SCOPED_TRACE(path);
        BrivelVideoContext* context = Module()->alloc();
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(Module()->open(path.c_str(), context), 0);
        // Full frame size, so a decode that did write a picture would stay within the buffer.
        std::vector<Pixel> frame(static_cast<std::size_t>(kWidth) * kHeight);
        EXPECT_EQ(Module()->decode(context, frame.data()), 0);  // nothing to decode on a refused file
        // The context comes from alloc, not from open, so it has to be freed even though open
        // refused the file.
        Module()->free(context);
        EXPECT_TRUE(Open(path).IsNull());
        EXPECT_FALSE(state.animationPresent);
    }
}

TEST_F(VideoSourceTest, ANameThatLooksLikeAUrlIsStillALocalFile) {
    VideoKind kind = kKinds[0];
    // Only the name differs from the plain H.264 row, so a refusal here would be down to the name.
    kind.file = "http:clip.mp4";
    const std::string path = MakeVideo(dir, kind);
    EXPECT_FALSE(Open(path).IsNull());
}

TEST(VideoArithmetic, FrameCountAndDelay) {
    // The rows follow duration x rate / 100000 and 100000 / rate, both rounded down. For the NTSC
    // rate 1001 x 2997 = 2999997 gives 29 frames, and 100000 / 2997 gives 33 ms.
    const struct {
        int durationMs, rate100;
        long long frames;
        int delay;
    } rows[] = {
        {10000, 2500, 250, 40},       // ten seconds at 25 fps
        {1000, 0, 0, 100},            // no rate: 100 ms per frame, length unknown
        {0, 2500, 0, 40},             // no duration: plays until decoding ends
        {7200000, 6000, 432000, 16},  // two hours at 60 fps: the product needs 64 bits
        {1001, 2997, 29, 33},         // NTSC rate
        {INT32_MAX, 100000, 2147483647LL, 1},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(VideoFrameCount(row.durationMs, row.rate100), row.frames)
            << row.durationMs << " " << row.rate100;
        EXPECT_EQ(VideoFrameDelay(row.rate100), row.delay) << row.rate100;
    }
}

TEST(VideoBinding, NeedsAllSixFunctions) {
    // This library loads but lacks the functions, while the next path cannot be loaded at all;
    // both end in null.
    EXPECT_EQ(BindVideoModule("libm.so.6"), nullptr);
    EXPECT_EQ(BindVideoModule("/nonexistent/FFmpegDLL.so"), nullptr);
}

}  // namespace
}  // namespace brivel
