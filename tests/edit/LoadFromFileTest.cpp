// Join and alpha-from-image through the viewer's general loader, with files made by ImageMagick.
#include "EditTestImages.h"
#include "GeneralImageLoader.h"
#include "Geometry.h"
#include "TestSupport.h"
#include "Transparency.h"
#include "ViewerState.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace brivel {
namespace {

using test::OwnedImage;

// Writes a w x h PNG of one colour (an ImageMagick colour name); skips the test without ImageMagick.
bool MakePng(const std::string& path, int w, int h, const std::string& colour) {
    // Returns false both when the program is absent and when it fails. The skip itself has to stay
    // in the test body, because GTEST_SKIP returns only from the function it stands in.
    if (!std::filesystem::exists("/usr/bin/convert")) return false;
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    // "xc:" makes a canvas of one colour, and the "PNG24:" prefix forces 8-bit RGB without alpha,
    // even for a grey colour that could be stored more compactly.
    return test::RunProgram("/usr/bin/convert", {"-size", size, "xc:" + colour, "PNG24:" + path}) == 0;
}

TEST(LoadFromFileTest, JoinBelowWithFilesFromDisk) {
    test::PrivateSettings settings;
    test::TempDir dir;
    if (!MakePng(dir.File("red.png"), 4, 2, "#FF0000") || !MakePng(dir.File("blue.png"), 2, 3, "#0000FF"))
        GTEST_SKIP() << "ImageMagick is not available";
    OwnedImage img(3, 1, 0xFF00FF00);
    const char* message = nullptr;
    test::UndoHolder undo;
    // The files are joined one after the other: 3 x 1 with 4 x 2 below gives 4 x 3, and 2 x 3
    // below that gives 4 x 6.
    EditResult r = JoinImageFiles(img.image, {dir.File("red.png"), dir.File("blue.png")}, JoinSide::Below,
                                  GeneralImageLoader(), &message);
    undo.undo = r.undo;
    EXPECT_EQ(message, nullptr);
    ASSERT_EQ(r.outcome, EditOutcome::Replaced);
    ASSERT_EQ(img.image.width, 4);
    ASSERT_EQ(img.image.height, 6);
    EXPECT_EQ(ColourOf(img.at(0, 0)), 0x00FF00u);
    EXPECT_EQ(img.at(3, 0), 0x0000FF00u);  // beside the 3-wide start: background of the 4 x 3 image, alpha 0
    // Row 0 is the start image, rows 1 and 2 are red, and rows 3 to 5 hold the blue image in
    // columns 0 and 1.
    EXPECT_EQ(ColourOf(img.at(3, 2)), 0xFF0000u);
    EXPECT_EQ(ColourOf(img.at(1, 5)), 0x0000FFu);
    // The undo snapshot is the state after the first join.
    EXPECT_EQ(r.undo.width, 4);
    EXPECT_EQ(r.undo.height, 3);

    // The only file does not exist, so no join is made and the outcome is Unchanged.
    EditResult missing = JoinImageFiles(img.image, {dir.File("none.png")}, JoinSide::Left, GeneralImageLoader(), &message);
    EXPECT_EQ(missing.outcome, EditOutcome::Unchanged);
    EXPECT_STREQ(message, "Could not load image");
}

TEST(LoadFromFileTest, AlphaFromGreyImage) {
    test::PrivateSettings settings;
    test::TempDir dir;
    if (!MakePng(dir.File("mask.png"), 3, 2, "#808080") || !MakePng(dir.File("small.png"), 2, 2, "#808080"))
        GTEST_SKIP() << "ImageMagick is not available";
    OwnedImage img(3, 2, 0x00123456);
    const char* message = nullptr;
    // A 2 x 2 mask does not fit the 3 x 2 image. It is refused with a message, not scaled, and the
    // image stays usable for the second attempt.
    EXPECT_EQ(LoadAlphaFromFile(img.image, dir.File("small.png").c_str(), GeneralImageLoader(), &message).outcome,
              EditOutcome::Unchanged);
    EXPECT_STREQ(message, "Image dimensions do not match");
    test::UndoHolder undo;
    undo.undo = LoadAlphaFromFile(img.image, dir.File("mask.png").c_str(), GeneralImageLoader(), &message).undo;
    // The message was set by the refused mask, so this also shows that a successful call clears
    // it.
    EXPECT_EQ(message, nullptr);
    // The grey level 0x80 becomes the alpha of all six pixels, while their colour 0x123456 is
    // kept.
    EXPECT_EQ(img.Pixels(), std::vector<Pixel>(6, 0x80123456));
}

// A file read for its pixels only leaves what the viewer knows about the shown image as it was: a
// PNG mask with alpha must not make a JPEG count as having alpha, nor end a drawing's re-rendering.
TEST(LoadFromFileTest, LoadingAnotherFileKeepsTheShownImageFacts) {
    test::PrivateSettings settings;
    test::TempDir dir;
    const std::string mask = dir.File("mask.png");
    if (!std::filesystem::exists("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick is not available";
    ASSERT_EQ(
        test::RunProgram("/usr/bin/convert", {"-size", "3x2", "xc:rgba(10,20,30,0.5)", "PNG32:" + mask}), 0);
    // These values are chosen to clash with the mask: in the PNG standard colour type 2 is RGB
    // without alpha, while the PNG32 file has an alpha channel. A loader that recorded its
    // findings here would change them.
    ViewerState& state = TheViewerState();
    state.hasAlpha = 0;
    state.vectorSource = 1;
    state.nativeDecode = 0;
    state.pngColourType = 2;
    OwnedImage loaded;
    loaded.image = GeneralImageLoader()(mask.c_str());
    ASSERT_FALSE(loaded.image.IsNull());
    EXPECT_EQ(AlphaOf(loaded.at(0, 0)), 127u);  // the file's alpha (0.5 of 255) did reach the pixels
    EXPECT_EQ(state.hasAlpha, 0);
    EXPECT_EQ(state.vectorSource, 1);
    EXPECT_EQ(state.nativeDecode, 0);
    EXPECT_EQ(state.pngColourType, 2);
    // The state is shared and outlives this test, so the flags set above are cleared for whatever
    // runs next.
    state.ClearLoadFlags();
}

TEST(LoadFromFileTest, TurnsAndFlipsAgreeWithImageMagick) {
    test::PrivateSettings settings;
    test::TempDir dir;
    if (!std::filesystem::exists("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick is not available";
    const std::string source = dir.File("source.png");
    // The fixed seed makes the plasma picture the same on each run. Sides of 7 and 4 make a
    // quarter turn visible in the size as well.
    ASSERT_EQ(test::RunProgram("/usr/bin/convert", {"-seed", "7", "-size", "7x4", "plasma:", "PNG24:" + source}), 0);
    struct Case {
        const char* option;
        const char* argument;
        EditResult (*op)(PixelImage&);
    };
    // ImageMagick rotates clockwise, so 270 degrees is one counter-clockwise quarter turn. The
    // lambdas capture nothing, which lets them convert to the plain function pointer in the table.
    const Case cases[] = {
        {"-rotate", "90", [](PixelImage& i) { return RotateQuarterTurn(i, true); }},
        {"-rotate", "270", [](PixelImage& i) { return RotateQuarterTurn(i, false); }},
        {"-rotate", "180", TurnUpsideDown},
        {"-flip", nullptr, FlipVertical},
        {"-flop", nullptr, FlipHorizontal},
    };
    const ImageFileLoader load = GeneralImageLoader();
    for (const Case& c : cases) {
        // The option and its argument form the name, for example "expected-rotate90.png", so each
        // case writes its own file.
        const std::string expectedPath = dir.File(std::string("expected") + c.option + (c.argument ? c.argument : "") + ".png");
        std::vector<std::string> args = {source, c.option};
        // A null argument must be left out, since a std::string cannot be built from a null
        // pointer.
        if (c.argument) args.push_back(c.argument);
        args.push_back("PNG24:" + expectedPath);
        ASSERT_EQ(test::RunProgram("/usr/bin/convert", args), 0);
        OwnedImage ours;
        // The source is loaded again for each case because the operation changes the image it is
        // given.
        ours.image = load(source.c_str());
        OwnedImage theirs;
        theirs.image = load(expectedPath.c_str());
        ASSERT_FALSE(ours.image.IsNull());
        ASSERT_FALSE(theirs.image.IsNull());
        // Before the operation the two images must differ, or a match afterwards would prove
        // nothing. Quarter turns are exempt, as 7 x 4 against 4 x 7 already differs in size.
        if (ours.image.width == theirs.image.width) EXPECT_NE(ours.Pixels(), theirs.Pixels()) << "source too uniform";
        (void)c.op(ours.image);
        ASSERT_EQ(ours.image.width, theirs.image.width) << c.option;
        ASSERT_EQ(ours.image.height, theirs.image.height) << c.option;
        EXPECT_EQ(ours.Pixels(), theirs.Pixels()) << c.option << " " << (c.argument ? c.argument : "");
    }
}

}  // namespace
}  // namespace brivel
