// Animations playing in the real frame with the real clock: the frames follow each other in order
// and reach the screen, Pause, Space and Restart act on them, requests for a file no longer shown are
// dropped, and a frame changes nothing but the pixels. Short delays (20 ms) keep the runs brief; the
// waits end as soon as the awaited frame is there.
#include "CommandTable.h"
#include "FrameFixture.h"
#include "SettingsSchema.h"
#include "SettingsStore.h"
#include "StatusTexts.h"
#include "ViewerCommand.h"
#include "ViewerState.h"

#include <functional>
#include <map>
#include <utility>

namespace brivel {
namespace {

constexpr int kWaitMs = 10000;  // generous for the sanitizer build; the waits end at the event

class AnimationPlaybackTest : public MainFrameTest {
protected:
    // An animated GIF of 16 x 12 pixels made by ImageMagick: one plain colour per frame, 20 ms each.
    std::string MakeGif(const std::string& name, const std::vector<std::string>& colours, int loop) {
        const std::string path = dir.File(name);
        std::vector<std::string> arguments = {"-delay", "2", "-size", "16x12"};
        for (const std::string& colour : colours) arguments.push_back("xc:" + colour);
        arguments.insert(arguments.end(), {"-loop", std::to_string(loop), path});
        EXPECT_EQ(test::RunProgram("/usr/bin/convert", arguments), 0);
        return path;
    }

    std::string MakeWebp(const std::string& gif, const std::string& name) {
        const std::string path = dir.File(name);
        EXPECT_EQ(test::RunProgram("/usr/bin/gif2webp", {"-quiet", gif, "-o", path}), 0);
        return path;
    }

    // The colour painted at the top-left corner of the display image.
    QRgb ShownColour() const { return frame->View()->DisplayImage().pixel(0, 0) & 0xFFFFFFu; }

    bool WaitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kWaitMs); }

    // After a pause: the frame request that was in flight, if any, has been shown and the clock asks
    // for no other.
    bool WaitForSettled() {
        return WaitFor([&] { return frame->Clock().Idle(); }) && (QApplication::processEvents(), true);
    }

    // Watches the playback until `changes` frame changes were seen; returns (frame, colour) per change.
    std::vector<std::pair<int, QRgb>> Watch(int changes) {
        ViewerState& state = TheViewerState();
        std::vector<std::pair<int, QRgb>> seen;
        unsigned shown = static_cast<unsigned>(state.framesShown.load());
        while (static_cast<int>(seen.size()) < changes) {
            if (!WaitFor([&] { return static_cast<unsigned>(state.framesShown.load()) != shown; })) break;
            shown = static_cast<unsigned>(state.framesShown.load());
            seen.emplace_back(state.currentFrame, ShownColour());
        }
        return seen;
    }

    const QRgb red = 0xFF0000, lime = 0x00FF00, blue = 0x0000FF;
};

TEST_F(AnimationPlaybackTest, GifAndWebpPlayTheirFramesInOrderOnScreen) {
    const std::string gif = MakeGif("anim.gif", {"red", "lime", "blue"}, 0);
    const std::string webp = MakeWebp(gif, "anim.webp");
    UseList({gif, webp});
    const std::map<int, QRgb> colourOf = {{0, red}, {1, lime}, {2, blue}};
    for (const std::string& path : {gif, webp}) {
        SCOPED_TRACE(path);
        frame->OpenFile(path);
        ASSERT_TRUE(TheViewerState().animationPresent);
        EXPECT_EQ(ShownColour(), red);
        const auto seen = Watch(6);
        ASSERT_EQ(seen.size(), 6u);
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].first, static_cast<int>((i + 1) % 3));
            EXPECT_EQ(seen[i].second, colourOf.at(seen[i].first)) << "change " << i;
        }
    }
}

TEST_F(AnimationPlaybackTest, AFrameChangesOnlyThePixels) {
    const std::string still = WriteImage(dir, "still.png", 20, 10);
    const std::string gif = MakeGif("anim.gif", {"red", "lime", "blue"}, 0);
    SortedFileList& list = UseList({gif, still});
    frame->OpenFile(gif);
    ViewerState& state = TheViewerState();
    const std::uint64_t size = frame->View()->FileSize();
    const int type = frame->View()->TypeCode();
    ASSERT_GT(size, 0u);
    ASSERT_EQ(type, 3);
    ASSERT_EQ(state.nativeDecode, 1);
    ASSERT_TRUE(frame->RunCommand(Cmd::ClearRecent));
    frame->SetPaneText(kPanePath, QStringLiteral("marker"));
    const int listSteps = list.currentFileSets;

    ASSERT_EQ(Watch(4).size(), 4u);
    EXPECT_EQ(frame->PaneText(kPanePath), QStringLiteral("marker"));  // no pane text per frame
    EXPECT_EQ(list.currentFileSets, listSteps);                       // the file list stays where it is
    EXPECT_TRUE(frame->RecentFiles().Entries().empty());  // nothing is written to the recent files
    EXPECT_EQ(frame->View()->FileSize(), size);
    EXPECT_EQ(frame->View()->TypeCode(), type);
    EXPECT_EQ(state.nativeDecode, 1);

    Key(Qt::Key_F5);  // a reload shows the animation's next frame and keeps the file's facts
    EXPECT_TRUE(state.animationPresent);
    EXPECT_EQ(frame->View()->FileSize(), size);
    EXPECT_EQ(frame->View()->TypeCode(), type);
    EXPECT_EQ(state.nativeDecode, 1);
}

TEST_F(AnimationPlaybackTest, PauseSpaceAndRestart) {
    const std::vector<std::string> colours = {"red",     "lime",  "blue",  "yellow", "cyan",
                                              "magenta", "white", "black", "gray",   "orange"};
    const std::string gif = MakeGif("ten.gif", colours, 0);
    UseList({gif});
    frame->OpenFile(gif);
    ViewerState& state = TheViewerState();
    ASSERT_EQ(state.frameCount, 10);

    Key(Qt::Key_Pause);
    ASSERT_EQ(state.animationPaused, 1);
    // Whatever was in flight when the pause came is shown; then nothing moves.
    ASSERT_TRUE(WaitForSettled());
    const int stoppedAt = state.currentFrame;
    QApplication::processEvents();
    EXPECT_EQ(state.currentFrame, stoppedAt);

    // Space steps exactly one frame at a time while paused, up to frame 7.
    while (state.currentFrame != 7) {
        const int before = state.currentFrame;
        Key(Qt::Key_Space);
        ASSERT_TRUE(WaitFor([&] { return state.currentFrame != before; }));
        EXPECT_EQ(state.currentFrame, (before + 1) % 10);
        EXPECT_EQ(state.currentPath, gif);
    }
    Key(Qt::Key_0);  // Restart on frame 7 of 10 shows frame 0 and keeps the pause
    EXPECT_EQ(state.currentFrame, 0);
    EXPECT_EQ(ShownColour(), red);
    EXPECT_EQ(state.animationPaused, 1);

    Key(Qt::Key_Pause);  // playing again
    EXPECT_EQ(state.animationPaused, 0);
    EXPECT_EQ(Watch(2).size(), 2u);
}

TEST_F(AnimationPlaybackTest, OnePlayStopsOnTheLastFrameUntilResumed) {
    const std::string gif = MakeGif("once.gif", {"red", "lime", "blue"}, 1);
    UseList({gif});
    frame->OpenFile(gif);
    ViewerState& state = TheViewerState();
    // The clock marks the stop as it asks for the last frame, before that frame is shown: the test
    // waits for the frame and for the clock to have nothing more to ask for, never for a time.
    ASSERT_TRUE(WaitFor(
        [&] { return state.animationPaused == 1 && state.currentFrame == 2 && frame->Clock().Idle(); }));
    QApplication::processEvents();
    EXPECT_EQ(state.currentFrame, 2);
    EXPECT_EQ(ShownColour(), blue);

    Key(Qt::Key_Space);  // one step, wrapping to the first frame
    ASSERT_TRUE(WaitFor([&] { return state.currentFrame == 0; }));
    EXPECT_EQ(state.animationPaused, 1);

    // Pause resumes, and Refresh lifts the stop too: frames 1 and 2 are played again (at least two
    // more frames shown), and the completed play stops on the last frame once more.
    for (const Qt::Key key : {Qt::Key_Pause, Qt::Key_F5}) {
        SCOPED_TRACE(key);
        const int shown = state.framesShown;
        Key(key);
        EXPECT_TRUE(WaitFor([&] {
            return state.framesShown >= shown + 2 && state.animationPaused == 1 && state.currentFrame == 2 &&
                   frame->Clock().Idle();
        })) << "shown "
            << state.framesShown - shown << ", frame " << state.currentFrame;
    }
}

TEST_F(AnimationPlaybackTest, RequestsForAnotherAnimationAreDropped) {
    const std::string first = MakeGif("a.gif", {"red", "lime", "blue"}, 0);
    const std::string second = MakeGif("b.gif", {"blue", "red", "lime"}, 0);
    UseList({first, second});
    ViewerState& state = TheViewerState();
    frame->OpenFile(first);
    const int oldGeneration = state.animationGeneration;
    frame->OpenFile(second);
    ASSERT_NE(state.animationGeneration, oldGeneration);
    Key(Qt::Key_Pause);
    ASSERT_TRUE(WaitForSettled());
    const int at = state.currentFrame;

    PostViewerCommand(Cmd::NextFrame, oldGeneration);
    QApplication::processEvents();
    EXPECT_EQ(state.currentFrame, at);
    PostViewerCommand(Cmd::NextFrame, state.animationGeneration);
    QApplication::processEvents();
    EXPECT_EQ(state.currentFrame, (at + 1) % 3);
    PostViewerCommand(Cmd::NextFrame, 0);  // a step for whatever animation is shown
    QApplication::processEvents();
    EXPECT_EQ(state.currentFrame, (at + 2) % 3);
}

TEST_F(AnimationPlaybackTest, LongAnimationsCarryAProgressLine) {
    const std::vector<std::string> nine(9, "red");
    const std::string gif = MakeGif("nine.gif", nine, 0);
    UseList({gif});
    frame->OpenFile(gif);
    Key(Qt::Key_Pause);
    ASSERT_TRUE(WaitForSettled());
    ViewerState& state = TheViewerState();
    for (int step = 0; step < 3; ++step) {
        const PixelImage& pixels = frame->View()->Pixels();
        const int k = state.currentFrame;
        const int dark = pixels.width * (k + 1) / 9;
        const Pixel* last = pixels.pixels + static_cast<std::size_t>(pixels.height - 1) * pixels.width;
        for (int x = 0; x < pixels.width; ++x)
            EXPECT_EQ(ColourOf(last[x]), x < dark ? 0x333333u : 0xCFCFCFu) << "frame " << k << " x " << x;
        EXPECT_EQ(ColourOf(pixels.pixels[0]), 0xFF0000u);
        Key(Qt::Key_Space);
        ASSERT_TRUE(WaitFor([&] { return state.currentFrame == (k + 1) % 9; }));
    }

    // "DisableProgress" turns the bar off from the next load on.
    ASSERT_TRUE(WriteRegistryText(SettingsRoot::CurrentUser, kViewerSettingsKey, "DisableProgress", "true"));
    const std::string other = MakeGif("other.gif", nine, 0);
    frame->OpenFile(other);
    const PixelImage& pixels = frame->View()->Pixels();
    const Pixel* last = pixels.pixels + static_cast<std::size_t>(pixels.height - 1) * pixels.width;
    EXPECT_EQ(ColourOf(last[0]), 0xFF0000u);
}

TEST_F(AnimationPlaybackTest, ZoomingKeepsPlayingAtTheNewZoom) {
    const std::string gif = MakeGif("anim.gif", {"red", "lime", "blue"}, 0);
    UseList({gif});
    frame->OpenFile(gif);
    ASSERT_TRUE(frame->RunCommand(Cmd::ZoomInTwice));
    ASSERT_EQ(Watch(3).size(), 3u);
    EXPECT_EQ(frame->View()->DisplaySize(), QSize(32, 24));
    EXPECT_TRUE(TheViewerState().animationPresent);
}

TEST_F(AnimationPlaybackTest, ClosingWhilePlayingStopsTheClockFirst) {
    const std::string gif = MakeGif("anim.gif", {"red", "lime", "blue"}, 0);
    UseList({gif});
    frame->OpenFile(gif);
    ASSERT_EQ(Watch(1).size(), 1u);
    frame.reset();  // under the sanitizers a post to the dead frame or a read of the freed decoder fails
    EXPECT_FALSE(TheViewerState().animationPresent);
    QApplication::processEvents();
}

}  // namespace
}  // namespace brivel
