// The supported-extension texts and the three queries on them.
#include <gtest/gtest.h>

#include "FormatFilters.h"
#include "TestSupport.h"

namespace brivel {
namespace {

// LuraWave, AVIF and video are switched together by the second flag, so the tests see FreeImage's
// share and the rest as two blocks.
FormatFilters Build(bool freeImage, bool extras) {
    FormatComponents components;
    components.freeImage = freeImage;
    components.luraWave = extras;
    components.avifDecoder = extras;
    components.video = extras;
    return BuildFormatFilters(components);
}

TEST(FormatFilters, TextsWithoutOptionalComponents) {
    const FormatFilters filters = Build(false, false);
    EXPECT_EQ(filters.patternList,
              "*.webp;*.jpg;*.jpeg;*.gif;*.bmp;*.dib;*.png;*.tif;*.tiff;*.wmf;*.emf;*.ico;*.bgra;*.svg;*.svgz;*.qoi;"
              "*.lst");
    // A double bar closes the list, while single bars separate a description from its pattern.
    // Both WebP entries have the same pattern, so only the entry number tells lossy from lossless.
    EXPECT_EQ(filters.saveFilter,
              "Google Webp (*.webp)|*.webp|Google Lossless Webp (*.webp)|*.webp|Uncompressed (*.bgra)|*.bgra|"
              "Windows Icon (*.ico)|*.ico|Portable Network Graphics (*.png)|*.png|Quite OK Image Format "
              "(*.qoi)|*.qoi||");
    // rfind with start position 0 can match only at the very beginning, so this is a prefix test:
    // the summary entry must repeat the whole pattern list and come before the single formats.
    EXPECT_EQ(filters.openFilter.rfind("Supported Image Files|" + filters.patternList + "|Google Webp (*.webp)|", 0), 0u);
    EXPECT_TRUE(filters.openFilter.ends_with("|Image List (*.lst)|*.lst|All Files (*.*)|*.*||"));
}

TEST(FormatFilters, OptionalComponentsExtendThePatternsInOrder) {
    const FormatFilters filters = Build(true, true);
    // Optional patterns follow "*.lst" in a fixed order, FreeImage's first and then LuraWave, AVIF
    // and video, so the basic patterns keep their places.
    EXPECT_TRUE(filters.patternList.ends_with(
        ";*.lst;*.jp2;*.j2k;*.jif;*.jfif;*.pbm;*.pgm;*.ppm;*.pcd;*.pcx;*.psd;*.lbm;*.tga;*.targa;*.koa;*.ras;*.cut"
        ";*.lwf;*.avif;*.mp4;*.webm"));
    EXPECT_TRUE(filters.saveFilter.ends_with("|Tagged Image Format (*.tif)|*.tif||"));
    for (const auto& filter : {filters.patternList, filters.openFilter, filters.saveFilter})
        EXPECT_LE(filter.size(), kFilterTextLimit);
}

TEST(FormatFilters, Queries) {
    const FormatFilters plain = Build(false, false);
    const FormatFilters full = Build(true, true);
    struct Case {
        const char* path;
        bool openPlain, openFull, savePlain, saveFull;
    };
    // Each path is asked against both builds. Targa shows a format that FreeImage adds for opening
    // and saving, MP4 one that can be opened but never saved, and ".PNG" a name that is nothing
    // but its extension.
    const Case cases[] = {
        {"/a/photo.JPG", true, true, false, true},  // case does not matter; JPEG is saved through FreeImage
        {"x.webp", true, true, true, true},
        {"x.lst", true, true, false, false},   // the last pattern has no ";" after it
        {"x.qoi", true, true, true, true},     // the last save entry is followed by "||"
        {"x.jp", false, false, false, false},  // a prefix of ".jpg" is not ".jpg"
        {"x.tga", false, true, false, true},
        {"x.mp4", false, true, false, false},
        {"noextension", false, false, false, false},
        {".PNG", true, true, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsOpenableExtension(c.path, plain), c.openPlain) << c.path;
        EXPECT_EQ(IsOpenableExtension(c.path, full), c.openFull) << c.path;
        EXPECT_EQ(IsSavableExtension(c.path, plain), c.savePlain) << c.path;
        EXPECT_EQ(IsSavableExtension(c.path, full), c.saveFull) << c.path;
    }
    // Entry numbers start at 1, as in the save dialog. Numbers on either side of the list, here 0
    // and 7, give an empty text instead of a neighbour's extension.
    const std::pair<int, const char*> entries[] = {{1, ".webp"}, {2, ".webp"}, {3, ".bgra"}, {4, ".ico"},
                                                   {5, ".png"},  {6, ".qoi"},  {7, ""},      {0, ""}};
    for (const auto& [n, extension] : entries) EXPECT_EQ(SaveFilterExtension(n, plain), extension) << n;
    EXPECT_EQ(SaveFilterExtension(8, full), ".jpg");
    // With all components the list ends at entry 11, the TIFF entry that closes the save filter,
    // so 12 is already outside.
    EXPECT_EQ(SaveFilterExtension(11, full), ".tif");
    EXPECT_EQ(SaveFilterExtension(12, full), "");
}

}  // namespace
}  // namespace brivel
