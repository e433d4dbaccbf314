// Who owns the shown pixels: animations hand the view their canvas, which must never be freed by the
// view, and edits take a canvas over before they change it. Run under AddressSanitizer too, where a
// double free or a read of a freed canvas fails the test.
#include "CommandTable.h"
#include "FrameFixture.h"
#include "Geometry.h"
#include "ViewerState.h"

#include <filesystem>

namespace brivel {
namespace {

class PixelOwnershipTest : public MainFrameTest {
protected:
    // A three-frame GIF of 16 x 12 pixels made by ImageMagick, and the same as an animated WebP.
    void MakeAnimations() {
        gif = dir.File("anim.gif");
        webp = dir.File("anim.webp");
        ASSERT_EQ(test::RunProgram("/usr/bin/convert", {"-delay", "10", "-size", "16x12", "xc:red", "xc:lime",
                                                        "xc:blue", "-loop", "0", gif}),
                  0);
        ASSERT_EQ(test::RunProgram("/usr/bin/gif2webp", {"-quiet", gif, "-o", webp}), 0);
        still = WriteImage(dir, "still.png", 20, 10);
    }

    std::string gif, webp, still;
};

TEST_F(PixelOwnershipTest, SteppingThroughAnimationsAndBackAndClosing) {
    MakeAnimations();
    UseList({gif, webp, still});
    ViewerState& state = TheViewerState();
    frame->OpenFile(gif);
    ASSERT_TRUE(state.animationPresent);
    EXPECT_TRUE(state.gifAnimation());
    EXPECT_TRUE(frame->View()->ShowsAnimationCanvas());
    EXPECT_EQ(frame->View()->Pixels().pixels, state.canvas.pixels);

    Key(Qt::Key_Space);  // a playing animation: Space goes to the next file
    EXPECT_EQ(state.currentPath, webp);
    ASSERT_TRUE(state.animationPresent);
    EXPECT_TRUE(state.webpAnimation());
    EXPECT_TRUE(frame->View()->ShowsAnimationCanvas());

    Key(Qt::Key_Space);
    EXPECT_EQ(state.currentPath, still);
    EXPECT_FALSE(state.animationPresent);
    EXPECT_FALSE(frame->View()->ShowsAnimationCanvas());
    EXPECT_EQ(frame->View()->Pixels().width, 20);

    Key(Qt::Key_Backspace);
    EXPECT_EQ(state.currentPath, webp);
    EXPECT_TRUE(state.animationPresent);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(state.currentPath, gif);
    EXPECT_TRUE(state.gifAnimation());
    Key(Qt::Key_F5);  // reload while the animation is shown
    EXPECT_EQ(state.currentPath, gif);
    EXPECT_EQ(frame->View()->Pixels().width, 16);

    frame.reset();  // closing with an animation on screen ends it once
    EXPECT_FALSE(state.animationPresent);
    EXPECT_TRUE(state.canvas.IsNull());
}

TEST_F(PixelOwnershipTest, AnEditTakesTheCanvasOverAndUndoRestoresIt) {
    MakeAnimations();
    UseList({gif, still});
    ViewerState& state = TheViewerState();
    frame->OpenFile(gif);
    ASSERT_TRUE(frame->View()->ShowsAnimationCanvas());
    const Pixel shown = frame->View()->Pixels().pixels[0];

    const EditOutcome outcome =
        frame->View()->ApplyEdit([](PixelImage& image) { return CropImage(image, ImageRect{2, 2, 10, 8}); });
    ASSERT_EQ(outcome, EditOutcome::Replaced);
    EXPECT_FALSE(state.animationPresent);  // the edited frame stays as a still image
    EXPECT_FALSE(frame->View()->ShowsAnimationCanvas());
    EXPECT_EQ(frame->View()->Pixels().width, 8);
    EXPECT_EQ(frame->View()->DisplaySize().height(), 6);
    EXPECT_TRUE(frame->View()->HasUndoSnapshot());

    ASSERT_TRUE(frame->RunCommand(Cmd::Undo));  // the canvas block itself came back as undo
    EXPECT_EQ(frame->View()->Pixels().width, 16);
    EXPECT_EQ(frame->View()->Pixels().pixels[0], shown);
    ASSERT_TRUE(frame->RunCommand(Cmd::Undo));  // and stays: a second undo gives the same image
    EXPECT_EQ(frame->View()->Pixels().height, 12);

    Key(Qt::Key_Space);
    EXPECT_EQ(state.currentPath, still);
    EXPECT_FALSE(frame->View()->HasUndoSnapshot());
}

TEST_F(PixelOwnershipTest, EditsKeepOneUndoSnapshotAndDrawingsStopBeingRerendered) {
    const std::string path = WriteImage(dir, "wide.png", 30, 10);
    UseList({path});
    frame->OpenFile(path);
    ViewerState& state = TheViewerState();
    state.vectorSource = 1;  // as if the file had been a drawing
    ASSERT_TRUE(frame->RunCommand(Cmd::RotateRight));  // a turn records no undo
    EXPECT_EQ(frame->View()->Pixels().width, 10);
    EXPECT_EQ(frame->View()->DisplaySize().height(), 30);
    EXPECT_EQ(state.vectorSource, 0);
    EXPECT_FALSE(frame->View()->HasUndoSnapshot());

    auto crop = [this](ImageRect rect) {
        return frame->View()->ApplyEdit([rect](PixelImage& image) { return CropImage(image, rect); });
    };
    ASSERT_EQ(crop({0, 0, 10, 20}), EditOutcome::Replaced);
    ASSERT_EQ(crop({0, 0, 5, 5}), EditOutcome::Replaced);
    EXPECT_EQ(crop({50, 50, 60, 60}), EditOutcome::Unchanged);  // outside: nothing, undo kept
    ASSERT_TRUE(frame->RunCommand(Cmd::Undo));  // undo holds the image before the last edit only
    EXPECT_EQ(frame->View()->Pixels().width, 10);
    EXPECT_EQ(frame->View()->Pixels().height, 20);
}

TEST_F(PixelOwnershipTest, DoubleClickIntoFullscreenFitsTheImageLikeEnter) {
    const std::string path = WriteImage(dir, "small.png", 40, 20);
    UseList({path});
    frame->OpenFile(path);
    ViewerState& state = TheViewerState();
    ASSERT_FLOAT_EQ(state.zoom, 1.0f);
    QTest::mouseDClick(frame->View()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QApplication::processEvents();
    ASSERT_TRUE(state.fullscreen);
    EXPECT_GT(state.zoom, 1.0f);  // fitted to the screen, not left at 100 %
    EXPECT_EQ(frame->View()->DisplaySize().height(), static_cast<int>(20 * state.zoom + 0.5f));
    Key(Qt::Key_Escape);
    EXPECT_FALSE(state.fullscreen);
}

}  // namespace
}  // namespace brivel
