// The editing commands in the real frame, by their keys or menu ids: the pixels each leaves (against
// ImageMagick or the edit library on a copy), the undo each records, the selection each clears, the
// display installed again or not, and when each is refused.
#include "Dither.h"
#include "Drawing.h"
#include "EditFixture.h"
#include "Filters.h"
#include "Geometry.h"
#include "Transparency.h"

#include <QAction>
#include <QClipboard>

#include <optional>

namespace brivel {
namespace {

// A key, or none for commands that have only a menu item.
struct Trigger {
    Cmd id;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

class EditCommandsTest : public EditFrameTest {
protected:
    void RunTrigger(const Trigger& trigger) {
        if (trigger.key == Qt::Key_unknown)
            EXPECT_TRUE(frame->RunCommand(trigger.id)) << trigger.id;
        else
            Key(trigger.key, trigger.modifiers);
    }

    void Select(const ImageRect& rect) {
        frame->View()->SelectImageRect(rect);
        ASSERT_EQ(frame->View()->SelectionInImage(), rect);
    }

    // Shows the file again as it is on disk: the edits so far and their undo are dropped.
    void Reload() {
        ASSERT_TRUE(frame->RunCommand(Cmd::Refresh));
        ASSERT_FALSE(frame->View()->HasUndoSnapshot());
    }
};

TEST_F(EditCommandsTest, TurnsFlipsSwapAndNegativeMatchImageMagick) {
    const std::string source = MakePicture("plasma.png", 8, 5);
    Show(source);
    const Snapshot original = Shown();
    ASSERT_EQ(original, ImageMagickResult(source, {}));  // the viewer and ImageMagick read the file alike
    struct Case {
        Trigger trigger;
        std::vector<std::string> imageMagick;
    };
    const Case cases[] = {
        {{Cmd::RotateLeft, Qt::Key_L}, {"-rotate", "270"}},
        {{Cmd::RotateRight, Qt::Key_R}, {"-rotate", "90"}},
        {{Cmd::UpsideDown, Qt::Key_U}, {"-rotate", "180"}},
        {{Cmd::FlipVertical, Qt::Key_V}, {"-flip"}},
        {{Cmd::FlipHorizontal, Qt::Key_H}, {"-flop"}},
        {{Cmd::LeftRightSwap}, {"-roll", "+4+0"}},  // an even width: the halves exchanged
        {{Cmd::Negative}, {"-channel", "RGB", "-negate"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger.id);
        Reload();
        RunTrigger(c.trigger);
        EXPECT_EQ(Shown(), ImageMagickResult(source, c.imageMagick));
        EXPECT_TRUE(DisplayShowsPixels());  // installed again
    }
}

TEST_F(EditCommandsTest, FiltersDitheringAndCornersMatchTheLibraryAndRecordUndoAsEachDoes) {
    const std::string source = MakePicture("plasma.png", 24, 18, 3);
    Show(source);
    const Snapshot original = Shown();
    struct Case {
        Trigger trigger;
        EditResult (*operation)(PixelImage&);
        bool recordsUndo;
    };
    const Case cases[] = {
        {{Cmd::Sharpen}, [](PixelImage& i) { return Sharpen(i); }, true},
        {{Cmd::SharpenMore}, [](PixelImage& i) { return SharpenMore(i); }, true},
        {{Cmd::Soften}, [](PixelImage& i) { return Soften(i); }, true},
        {{Cmd::Blur}, [](PixelImage& i) { return Blur(i); }, true},
        {{Cmd::Grayscale}, [](PixelImage& i) { return Grayscale(i); }, true},
        {{Cmd::BlackAndWhite}, [](PixelImage& i) { return BlackAndWhite(i); }, true},
        {{Cmd::Outline, Qt::Key_O}, OutlineFrame, false},  // running it again restores the image
        {{Cmd::FloydSteinberg}, [](PixelImage& i) { return Dither(i, DitherMethod::FloydSteinberg); }, true},
        {{Cmd::OrderedDither}, [](PixelImage& i) { return Dither(i, DitherMethod::Ordered); }, true},
        {{Cmd::Burkes}, [](PixelImage& i) { return Dither(i, DitherMethod::Burkes); }, true},
        {{Cmd::Stucki}, [](PixelImage& i) { return Dither(i, DitherMethod::Stucki); }, true},
        {{Cmd::ThresholdDither}, [](PixelImage& i) { return Dither(i, DitherMethod::Threshold); }, true},
        {{Cmd::RoundedCorners}, [](PixelImage& i) { return RoundCorners(i); }, true},
        {{Cmd::ViewTransparencyOnly}, [](PixelImage& i) { return ShowAlphaLayer(i); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger.id);
        Reload();
        const Snapshot expected = Expected(frame->View()->Pixels(), c.operation);
        ASSERT_NE(expected, original) << "the picture does not show the operation";
        RunTrigger(c.trigger);
        EXPECT_EQ(Shown(), expected);
        EXPECT_TRUE(DisplayShowsPixels());
        EXPECT_EQ(frame->View()->HasUndoSnapshot(), c.recordsUndo);
        if (c.recordsUndo) {
            Key(Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(Shown(), original);
            EXPECT_TRUE(DisplayShowsPixels());
        }
    }
}

TEST_F(EditCommandsTest, SelectionCommandsWorkInTheSelectionAndClearIt) {
    const std::string source = MakePicture("plasma.png", 30, 20, 5);
    Show(source);
    const Snapshot original = Shown();
    const ImageRect selection{3, 2, 25, 17};
    struct Case {
        Trigger trigger;
        EditResult (*operation)(PixelImage&, const ImageRect&);
    };
    const Case cases[] = {
        {{Cmd::Crop, Qt::Key_Y, Qt::ControlModifier}, CropImage},
        {{Cmd::Pixelate, Qt::Key_X}, [](PixelImage& i, const ImageRect& r) { return Pixelate(i, r); }},
        {{Cmd::Ellipse, Qt::Key_E}, DrawEllipseInSelection},
        {{Cmd::Rectangle}, DrawRectangleInSelection},
        {{Cmd::Box, Qt::Key_B}, FillBoxInSelection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger.id);
        Reload();
        Select(selection);
        const Snapshot expected = Expected(frame->View()->Pixels(),
                                           [&](PixelImage& image) { return c.operation(image, selection); });
        RunTrigger(c.trigger);
        EXPECT_EQ(Shown(), expected);
        EXPECT_FALSE(frame->View()->HasSelection());
        EXPECT_TRUE(DisplayShowsPixels());
        ASSERT_TRUE(frame->RunCommand(Cmd::Undo));
        EXPECT_EQ(Shown(), original);
        // Without a selection they do nothing (Crop and the shapes are not even enabled).
        const bool enabled = frame->RunCommand(c.trigger.id);
        EXPECT_EQ(enabled, c.trigger.id == Cmd::Pixelate);
        EXPECT_EQ(Shown(), original);
    }
    // The crop agrees with ImageMagick's.
    Reload();
    Select(selection);
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Shown(), ImageMagickResult(source, {"-crop", "22x15+3+2", "+repage"}));
}

TEST_F(EditCommandsTest, TrimBordersSelectsThePictureInsideAUniformFrame) {
    const std::string path = dir.File("framed.png");
    ASSERT_EQ(test::RunProgram("/usr/bin/convert", {"-seed", "2", "-size", "10x8", "plasma:", "-bordercolor",
                                                    "white", "-border", "5", "PNG24:" + path}),
              0);
    Show(path);
    const Snapshot before = Shown();
    ASSERT_EQ(before.width, 20);
    ASSERT_FALSE(frame->View()->HasSelection());
    Key(Qt::Key_T, Qt::ShiftModifier);
    EXPECT_EQ(frame->View()->SelectionInImage(), (ImageRect{5, 5, 15, 13}));
    EXPECT_EQ(Shown(), before);  // only the selection changes
    EXPECT_FALSE(frame->View()->HasUndoSnapshot());
    Key(Qt::Key_T, Qt::ShiftModifier);  // already trimmed: the corners no longer agree, nothing changes
    EXPECT_EQ(frame->View()->SelectionInImage(), (ImageRect{5, 5, 15, 13}));
}

TEST_F(EditCommandsTest, AlphaOnlyCommandsLeaveTheDisplayAloneAndUndoRestores) {
    // White around and inside a black ring; the inner white is not connected to the border.
    const std::string path = dir.File("ring.png");
    ASSERT_EQ(test::RunProgram("/usr/bin/convert",
                               {"-size", "20x20", "xc:white", "-fill", "none", "-stroke", "black",
                                "-strokewidth", "3", "-draw", "circle 10,10 10,4", "PNG24:" + path}),
              0);
    Show(path);
    struct Case {
        Trigger trigger;
        EditResult (*operation)(PixelImage&);
    };
    const Case cases[] = {
        {{Cmd::SetToBackground}, SetBackgroundTransparent},
        {{Cmd::FillFromBackground}, FillFromBackground},
        {{Cmd::RemoveTransparency}, [](PixelImage& i) { return RemoveTransparency(i, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger.id);
        Reload();
        // Start from a half-transparent image, so that each of them changes alpha bytes.
        frame->View()->ApplyEdit([](PixelImage& image) {
            for (std::size_t i = 0; i < image.PixelCount(); ++i)
                image.pixels[i] = (image.pixels[i] & 0xFFFFFFu) | 0x80000000u;
            return EditResult{EditOutcome::ChangedInPlace, {}};
        });
        const Snapshot halfTransparent = Shown();
        const Snapshot expected = Expected(frame->View()->Pixels(), c.operation);
        ASSERT_NE(expected, halfTransparent);
        const qint64 displayKey = frame->View()->DisplayImage().cacheKey();
        RunTrigger(c.trigger);
        EXPECT_EQ(Shown(), expected);
        EXPECT_EQ(frame->View()->DisplayImage().cacheKey(), displayKey);  // not scaled and installed again
        ASSERT_TRUE(frame->RunCommand(Cmd::Undo));
        EXPECT_EQ(Shown(), halfTransparent);
    }
    // Inside the ring only Set To Background reaches the white; Fill From Background stops at the ring.
    Reload();
    ASSERT_TRUE(frame->RunCommand(Cmd::SetToBackground));
    EXPECT_EQ(AlphaOf(frame->View()->Pixels().pixels[10 * 20 + 10]), 0u);
    Reload();
    ASSERT_TRUE(frame->RunCommand(Cmd::FillFromBackground));
    EXPECT_EQ(AlphaOf(frame->View()->Pixels().pixels[10 * 20 + 10]), 255u);
    EXPECT_EQ(AlphaOf(frame->View()->Pixels().pixels[0]), 0u);
}

TEST_F(EditCommandsTest, ToggleTransparencyShowsTheHiddenColourOnlyWhereAlphaMeansSomething) {
    const std::string opaque = MakePicture("opaque.png", 6, 4);
    Show(opaque);
    const Snapshot before = Shown();
    Key(Qt::Key_T);  // no meaningful alpha: nothing happens
    EXPECT_EQ(Shown(), before);

    // One fully transparent pixel over a colour of its own, the rest opaque.
    const std::string path = dir.File("holes.png");
    QImage picture(6, 4, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30));
    picture.setPixel(2, 1, qRgba(40, 50, 60, 0));
    ASSERT_TRUE(picture.save(QString::fromStdString(path), "PNG"));
    Show(path);
    const Snapshot holes = Shown();
    ASSERT_EQ(AlphaOf(holes.pixels[1 * 6 + 2]), 0u);
    const qint64 displayKey = frame->View()->DisplayImage().cacheKey();
    Key(Qt::Key_T);
    const Snapshot toggled = Shown();
    EXPECT_EQ(toggled,
              Expected(PixelImage{const_cast<Pixel*>(holes.pixels.data()), 6, 4}, ToggleTransparency));
    EXPECT_NE(toggled, holes);
    EXPECT_NE(frame->View()->DisplayImage().cacheKey(), displayKey);  // colours changed: installed again
    EXPECT_FALSE(frame->View()->HasUndoSnapshot());
    Key(Qt::Key_T);
    EXPECT_EQ(Shown(), holes);
}

TEST_F(EditCommandsTest, RefusedWithoutPixelsAndDuringAnAnimationExceptCropWhichEndsIt) {
    const Cmd wholeImage[] = {Cmd::RotateLeft,
                              Cmd::UpsideDown,
                              Cmd::Sharpen,
                              Cmd::Negative,
                              Cmd::FloydSteinberg,
                              Cmd::ToggleTransparency,
                              Cmd::RemoveTransparency,
                              Cmd::RoundedCorners,
                              Cmd::Resample,
                              Cmd::AddBorders,
                              Cmd::JoinRight,
                              Cmd::LoadTransparency,
                              Cmd::Pixelate};
    for (Cmd id : wholeImage) EXPECT_FALSE(frame->RunCommand(id)) << id << " with nothing shown";
    EXPECT_FALSE(frame->RunCommand(Cmd::TrimBorders));

    const std::string gif = dir.File("anim.gif");
    ASSERT_EQ(test::RunProgram("/usr/bin/convert",
                               {"-delay", "10", "-size", "16x12", "xc:red", "xc:lime", "-loop", "0", gif}),
              0);
    Show(gif);
    ViewerState& state = TheViewerState();
    ASSERT_TRUE(state.animationPresent);
    for (Cmd id : wholeImage) EXPECT_FALSE(frame->RunCommand(id)) << id << " during an animation";
    EXPECT_EQ(filesAsked, 0);
    EXPECT_TRUE(frame->View()->ShowsAnimationCanvas());

    Select(ImageRect{2, 1, 10, 8});
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_FALSE(state.animationPresent);  // the cropped frame stays as a still image
    EXPECT_EQ(Shown().width, 8);
    EXPECT_EQ(Shown().height, 7);
    EXPECT_EQ(ColourOf(Shown().pixels[0]), 0xFF0000u);
    Key(Qt::Key_L);  // a still image now: the other commands run again
    EXPECT_EQ(Shown().width, 7);
}

// The clipboard is asked what it holds when it changes (and before a menu shows), not at every key
// press, so the Paste items follow it while other commands run.
TEST_F(EditCommandsTest, PasteFollowsTheClipboardThroughOtherCommands) {
    Show(MakePicture("plasma.png", 6, 4));
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    QApplication::processEvents();
    EXPECT_FALSE(frame->ActionFor(Cmd::Paste)->isEnabled());
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    clipboard->setImage(picture);
    QApplication::processEvents();
    EXPECT_TRUE(frame->ActionFor(Cmd::Paste)->isEnabled());
    Key(Qt::Key_L);
    EXPECT_TRUE(frame->ActionFor(Cmd::Paste)->isEnabled());
    EXPECT_TRUE(frame->ActionFor(Cmd::PasteWithTransparency)->isEnabled());
    clipboard->clear();
    QApplication::processEvents();
    Key(Qt::Key_R);
    EXPECT_FALSE(frame->ActionFor(Cmd::Paste)->isEnabled());
    EXPECT_FALSE(frame->RunCommand(Cmd::Paste));
}

}  // namespace
}  // namespace brivel
