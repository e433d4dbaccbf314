// What the resample and border dialogs start with, store and ask for, without a window.
#include "EditDialogRules.h"
#include "SettingsSchema.h"
#include "SettingsStore.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace brivel {
namespace {

TEST(EditDialogRulesTest, ResampleBoxesStartFromTheSettingsAndOkStoresThem) {
    test::PrivateSettings settings;
    ResampleChoices start = InitialResampleChoices(640, 480);
    // Confirming the boxes as they read leaves the store untouched: no file is written.
    StoreResampleChoices(start);
    EXPECT_FALSE(std::filesystem::exists(settings.folder() / "Brivel" / "Brivel Viewer.conf"));

    EXPECT_EQ(start.widthText, "640");
    EXPECT_EQ(start.heightText, "480");
    EXPECT_TRUE(start.keepAspect);  // the defaults when nothing is stored
    EXPECT_TRUE(start.sharpen);
    EXPECT_FALSE(start.useResize);

    start.keepAspect = false;
    start.sharpen = false;
    start.useResize = true;
    StoreResampleChoices(start);
    EXPECT_EQ(ReadIntSetting("KeepAspectRatio"), 0);
    EXPECT_EQ(ReadIntSetting("SharpenAfterResample"), 0);
    EXPECT_EQ(ReadIntSetting("UseResize"), 1);
    const ResampleChoices again = InitialResampleChoices(1, 1);
    EXPECT_FALSE(again.keepAspect);
    EXPECT_FALSE(again.sharpen);
    EXPECT_TRUE(again.useResize);

    // Any stored number other than 0 ticks the box.
    ASSERT_TRUE(WriteSettingInt("SharpenAfterResample", 7));
    EXPECT_TRUE(InitialResampleChoices(1, 1).sharpen);
}

TEST(EditDialogRulesTest, ResampleRequestFromTheFields) {
    struct Case {
        const char* width;
        const char* height;
        bool sharpen;
        bool useResize;
        bool drawing;
        ResampleRequest expected;
    };
    const Case cases[] = {
        {"51", "26", true, false, false, {51, 26, false, true}},
        {"51", "26", true, true, false, {51, 26, true, true}},
        {"abc", "0", false, false, false, {1, 1, false, false}},  // unreadable and 0 both become 1
        {"-7", " 12px", false, false, false, {1, 12, false, false}},
        {"70000", "5", false, false, false, {70000, 5, false, false}},  // the resampler refuses it, not the
                                                                        // dialog
        // A drawing's two lower boxes are disabled: ticked or not, they do not apply.
        {"300", "200", true, true, true, {300, 200, false, false}},
    };
    for (const Case& c : cases) {
        ResampleChoices choices;
        choices.widthText = c.width;
        choices.heightText = c.height;
        choices.sharpen = c.sharpen;
        choices.useResize = c.useResize;
        const ResampleRequest request = ResampleRequestFor(choices, c.drawing);
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        EXPECT_EQ(request.width, c.expected.width);
        EXPECT_EQ(request.height, c.expected.height);
        EXPECT_EQ(request.useResize, c.expected.useResize);
        EXPECT_EQ(request.sharpen, c.expected.sharpen);
    }
}

TEST(EditDialogRulesTest, BordersStartEmptyInTheTopLeftColourAndParseLeniently) {
    Pixel pixels[2] = {0x80123456u, 0xFFFFFFFFu};
    const BorderChoices start = InitialBorderChoices(PixelImage{pixels, 2, 1});
    EXPECT_EQ(start.top, "0");
    EXPECT_EQ(start.left, "0");
    EXPECT_EQ(start.right, "0");
    EXPECT_EQ(start.bottom, "0");
    EXPECT_EQ(start.colour, "#123456");  // the colour only, whatever the pixel's alpha

    BorderChoices typed;
    typed.top = "10";
    typed.left = "wide";
    typed.right = "-3";
    typed.bottom = " 7 rows";
    typed.colour = "#FFFFFF";
    const BorderRequest request = BorderRequestFor(typed);
    EXPECT_EQ(request.top, 10);
    EXPECT_EQ(request.left, 0);
    EXPECT_EQ(request.right, 0);
    EXPECT_EQ(request.bottom, 7);
    EXPECT_EQ(request.value, 0x00FFFFFFu);  // alpha 0

    typed.colour = "";
    EXPECT_EQ(BorderRequestFor(typed).value, 0u);
}

}  // namespace
}  // namespace brivel
