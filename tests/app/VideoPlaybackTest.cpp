// Videos in the real frame, with the video module found beside the program: offered by the
// open dialog, played as animations with their facts in the overlay, left and edited like any other
// animation. The clips are made by the ffmpeg program in the test.
#include "CommandTable.h"
#include "FormatFilters.h"
#include "FrameFixture.h"
#include "Geometry.h"
#include "OverlayText.h"
#include "PropertiesReport.h"
#include "PropertiesSources.h"
#include "Video.h"
#include "ViewerState.h"

#include <algorithm>

namespace brivel {
namespace {

constexpr int kWaitMs = 10000;

class VideoPlaybackTest : public MainFrameTest {
protected:
    void SetUp() override {
        if (!IsVideoAvailable()) GTEST_SKIP() << "FFmpegDLL.so is not beside the test program";
        MainFrameTest::SetUp();
    }

    // A one-second clip of ffmpeg's test pattern at 25 frames per second, with a tone.
    std::string MakeClip(const std::string& name, const std::vector<std::string>& codec) {
        const std::string path = dir.File(name);
        std::vector<std::string> arguments = {
            "-v", "error", "-nostdin", "-y",
            "-f", "lavfi", "-i",       "testsrc=size=64x48:rate=25:duration=1",
            "-f", "lavfi", "-i",       "sine=duration=1"};
        arguments.insert(arguments.end(), codec.begin(), codec.end());
        arguments.push_back(path);
        EXPECT_EQ(test::RunProgram("/usr/bin/ffmpeg", arguments), 0);
        return path;
    }

    bool Lines(const char* text) const {
        const auto lines = DetailLines(frame->View()->CurrentOverlayFacts());
        return std::any_of(lines.begin(), lines.end(),
                           [&](const OverlayLine& line) { return line.text == text; });
    }
};

TEST_F(VideoPlaybackTest, TheOpenDialogOffersVideos) {
    EXPECT_TRUE(IsOpenableExtension("clip.mp4"));
    EXPECT_TRUE(IsOpenableExtension("clip.webm"));
    EXPECT_NE(OpenFilter().find("*.mp4;*.webm"), std::string::npos);
}

TEST_F(VideoPlaybackTest, Mp4AndWebmPlayWithTheirFactsInTheOverlay) {
    const std::string mp4 = MakeClip("clip.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"});
    const std::string webm = MakeClip(
        "clip.webm", {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-c:a", "libopus"});
    UseList({mp4, webm});
    ViewerState& state = TheViewerState();
    for (const std::string& path : {mp4, webm}) {
        SCOPED_TRACE(path);
        frame->OpenFile(path);
        ASSERT_TRUE(state.animationPresent);
        EXPECT_TRUE(state.videoAnimation());
        EXPECT_TRUE(frame->View()->ShowsAnimationCanvas());
        EXPECT_EQ(frame->View()->DisplaySize(), QSize(64, 48));
        EXPECT_EQ(state.frameCount, 25);
        ASSERT_TRUE(QTest::qWaitFor([&] { return state.currentFrame >= 3; }, kWaitMs));
        ASSERT_TRUE(frame->RunCommand(Cmd::Information));
        ASSERT_TRUE(frame->RunCommand(Cmd::Information));  // level 2: the details
        EXPECT_TRUE(Lines("F: 25.00"));
        EXPECT_TRUE(Lines("(audio)"));
        ASSERT_TRUE(frame->RunCommand(Cmd::Information));  // off again
        // The properties report asks the playing source the same.
        const AnimationFacts animation = AnimationFactsOf(state);
        const std::string report = BuildPropertiesReport(GatherPropertiesInputs(frame->View()->Pixels(), path,
                                                                                false, state.exif, animation),
                                                         state, state.exif, animation)
                                       .text;
        for (const char* line :
             {"Animated: Yes\r\n", "Audio: Yes\r\n", "Duration: 1.0 s\r\n", "Frames/sec: 25.00\r\n"})
            EXPECT_NE(report.find(line), std::string::npos) << line << " in " << report;
    }
    // A playing video wraps to its first frame after the last.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.currentFrame >= 20; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.currentFrame < 5; }, kWaitMs));
    EXPECT_TRUE(state.animationPresent);
}

TEST_F(VideoPlaybackTest, AnEditTakesTheVideoFrameOverAndLeavingEndsTheVideo) {
    const std::string mp4 = MakeClip("clip.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"});
    const std::string still = WriteImage(dir, "still.png", 20, 10);
    UseList({mp4, still});
    ViewerState& state = TheViewerState();
    frame->OpenFile(mp4);
    ASSERT_TRUE(state.videoAnimation());
    const EditOutcome outcome = frame->View()->ApplyEdit([](PixelImage& image) {
        return CropImage(image, ImageRect{0, 0, 32, 24});
    });
    ASSERT_EQ(outcome, EditOutcome::Replaced);
    EXPECT_FALSE(state.animationPresent);
    EXPECT_EQ(frame->View()->Pixels().width, 32);

    frame->View()->Reload();  // read again from the file: playing again
    ASSERT_TRUE(state.videoAnimation());
    EXPECT_EQ(frame->View()->Pixels().width, 64);
    Key(Qt::Key_Space);  // a playing video: on to the next file
    EXPECT_EQ(state.currentPath, still);
    EXPECT_FALSE(state.animationPresent);
    EXPECT_TRUE(state.canvas.IsNull());
}

TEST_F(VideoPlaybackTest, ARenamedPlaylistShowsNothing) {
    const std::string playlist = dir.File("list.mp4");
    test::WriteFile(
        playlist,
        "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nhttp://127.0.0.1:9/x.ts\n#EXT-X-ENDLIST\n");
    UseList({playlist});
    frame->OpenFile(playlist);
    EXPECT_FALSE(TheViewerState().animationPresent);
    EXPECT_FALSE(frame->View()->HasPixels());
}

}  // namespace
}  // namespace brivel
