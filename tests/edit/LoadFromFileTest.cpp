// Join and alpha-from-image through the viewer's general loader, with files made by ImageMagick.
#include "EditTestImages.h"
#include "GeneralImageLoader.h"
#include "Geometry.h"
#include "TestSupport.h"
#include "Transparency.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace brivel {
namespace {

using test::OwnedImage;

// Writes a w x h PNG of one colour (an ImageMagick colour name); skips the test without ImageMagick.
bool MakePng(const std::string& path, int w, int h, const std::string& colour) {
    if (!std::filesystem::exists("/usr/bin/convert")) return false;
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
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
    EditResult r = JoinImageFiles(img.image, {dir.File("red.png"), dir.File("blue.png")}, JoinSide::Below,
                                  GeneralImageLoader(), &message);
    undo.undo = r.undo;
    EXPECT_EQ(message, nullptr);
    ASSERT_EQ(r.outcome, EditOutcome::Replaced);
    ASSERT_EQ(img.image.width, 4);
    ASSERT_EQ(img.image.height, 6);
    EXPECT_EQ(ColourOf(img.at(0, 0)), 0x00FF00u);
    EXPECT_EQ(img.at(3, 0), 0x0000FF00u);  // beside the 3-wide start: background of the 4 x 3 image, alpha 0
    EXPECT_EQ(ColourOf(img.at(3, 2)), 0xFF0000u);
    EXPECT_EQ(ColourOf(img.at(1, 5)), 0x0000FFu);
    // The undo snapshot is the state after the first join.
    EXPECT_EQ(r.undo.width, 4);
    EXPECT_EQ(r.undo.height, 3);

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
    EXPECT_EQ(LoadAlphaFromFile(img.image, dir.File("small.png").c_str(), GeneralImageLoader(), &message).outcome,
              EditOutcome::Unchanged);
    EXPECT_STREQ(message, "Image dimensions do not match");
    test::UndoHolder undo;
    undo.undo = LoadAlphaFromFile(img.image, dir.File("mask.png").c_str(), GeneralImageLoader(), &message).undo;
    EXPECT_EQ(message, nullptr);
    EXPECT_EQ(img.Pixels(), std::vector<Pixel>(6, 0x80123456));
}

}  // namespace
}  // namespace brivel
