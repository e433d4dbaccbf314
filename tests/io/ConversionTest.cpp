// The crop, the quality rules, the save dialog's decisions and the load dispatchers.
#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>

#include <filesystem>

#include "Conversion.h"
#include "FileType.h"
#include "FormatFilters.h"
#include "FreeImageBridge.h"
#include "ImageLoader.h"
#include "JpegCodec.h"
#include "PngCodec.h"
#include "SettingsStore.h"
#include "TestSupport.h"
#include "ViewerState.h"
#include "WebpCodec.h"

namespace brivel {
namespace {

// Qt settles the settings folder at the first use in a process: one private store for all tests here.
test::PrivateSettings& Settings() {
    static test::PrivateSettings settings;
    return settings;
}

PixelImage Numbered(int width, int height) {
    PixelImage image = AllocateImage(width, height);
    for (int i = 0; i < width * height; ++i) image.pixels[i] = static_cast<Pixel>(i) | 0xFF000000u;
    return image;
}

TEST(CropPixels, Rectangles) {
    struct Case {
        int x1, y1, x2, y2;
        int width, height;  // expected; the first pixel is then (x1, y1) of the source
        bool cropped;
    };
    const Case cases[] = {
        {1, 2, 3, 4, 3, 3, true},      // corners inclusive
        {5, 6, 100, 100, 5, 4, true},  // cut at the right and bottom edges
        {0, 0, 9, 9, 10, 10, true},    // the whole image, copied
        {10, 0, 12, 5, 10, 10, false}, // starts right of the image
        {0, 10, 5, 12, 10, 10, false}, // starts below it
    };
    for (const Case& c : cases) {
        PixelImage image = CropPixels(Numbered(10, 10), c.x1, c.y1, c.x2, c.y2);
        ASSERT_FALSE(image.IsNull());
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        if (c.cropped) {
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x)
                    ASSERT_EQ(image.pixels[y * image.width + x] & 0xFFFFFF,
                              static_cast<Pixel>((c.y1 + y) * 10 + c.x1 + x));
        } else {
            EXPECT_EQ(image.pixels[0] & 0xFFFFFF, 0u);
        }
        FreeImage(image);
    }
}

TEST(ConversionQuality, WebpAndJpegRules) {
    (void)Settings();
    DeleteSettingValue(kViewerSettingsKey, "WebpQuality");
    DeleteSettingValue(kViewerSettingsKey, "JpegQuality");
    EXPECT_EQ(ConversionWebpQuality(true, 50), 100);
    EXPECT_EQ(ConversionWebpQuality(false, 0), 0);  // the encoder's own default
    EXPECT_EQ(ConversionWebpQuality(false, 100), 100);
    EXPECT_EQ(ConversionWebpQuality(false, 101), 80);  // "WebpQuality" default
    EXPECT_EQ(ConversionJpegQuality(0), 75);
    EXPECT_EQ(ConversionJpegQuality(90), 90);
    ASSERT_TRUE(WriteSettingInt("WebpQuality", 55));
    ASSERT_TRUE(WriteSettingInt("JpegQuality", 66));
    EXPECT_EQ(ConversionWebpQuality(false, -1), 55);
    EXPECT_EQ(ConversionJpegQuality(101), 66);
}

TEST(SaveDecision, CompletesTheName) {
    (void)Settings();  // the filters read "PluginsPath"
    const bool jpegSavable = IsSavableExtension(".jpg");  // only with FreeImage
    EXPECT_EQ(CompleteSaveName("/d/x", 1), "/d/x.webp");
    EXPECT_EQ(CompleteSaveName("/d/x", 5), "/d/x.png");
    EXPECT_EQ(CompleteSaveName("/d/x", 2), "/d/x.webp");
    EXPECT_EQ(CompleteSaveName("/d/x", 99), "/d/x.webp");     // no such entry
    EXPECT_EQ(CompleteSaveName("/d/x.png", 2), "/d/x.png");   // a typed savable extension wins
    EXPECT_EQ(CompleteSaveName("/d/x.PNG", 1), "/d/x.PNG");
    EXPECT_EQ(CompleteSaveName("/d.v/x", 3), "/d.v/x.bgra");  // a dot in a folder is not the name's
    EXPECT_EQ(CompleteSaveName("/d/x.jpg", 1), jpegSavable ? "/d/x.jpg" : "/d/x.jpg.webp");
}

TEST(SaveDecision, WritesByExtensionAndReportsTheTexts) {
    (void)Settings();
    DeleteSettingValue(kViewerSettingsKey, "WebpQuality");
    test::TempDir dir;
    PixelImage image = Numbered(20, 10);

    EXPECT_EQ(SaveImageAs(image, false, dir.File("a.webp"), 2), nullptr);
    DecodedImage back = LoadWebp(dir.File("a.webp"), false);
    EXPECT_EQ(back.facts.webpLossless, 1);  // entry 2 is lossless
    FreeImage(back.image);
    EXPECT_EQ(SaveImageAs(image, false, dir.File("b.WEBP"), 1), nullptr);
    back = LoadWebp(dir.File("b.WEBP"), false);
    EXPECT_EQ(back.facts.webpLossless, 0);
    FreeImage(back.image);

    EXPECT_EQ(SaveImageAs(image, false, dir.File("c.png"), 2), nullptr);
    back = LoadPng(dir.File("c.png"));
    EXPECT_EQ(back.facts.pngColourType, 2);
    FreeImage(back.image);
    EXPECT_EQ(SaveImageAs(image, false, dir.File("d.jpeg"), 1), nullptr);
    EXPECT_STREQ(SaveImageAs(image, false, dir.File("e.unknown"), 1), kUnknownExtensionMessage);
    EXPECT_FALSE(std::filesystem::exists(dir.File("e.unknown")));

    PixelImage wide = Numbered(256, 10);
    EXPECT_STREQ(SaveImageAs(wide, false, dir.File("f.ico"), 4), kIconTooBigMessage);
    EXPECT_FALSE(std::filesystem::exists(dir.File("f.ico")));
    FreeImage(wide);

    // A failed write leaves nothing behind, and an old file as it was.
    ASSERT_TRUE(WriteSettingInt("WebpQuality", 150));
    EXPECT_STREQ(SaveImageAs(image, false, dir.File("g.webp"), 1), "Invalid config");
    EXPECT_FALSE(std::filesystem::exists(dir.File("g.webp")));
    test::WriteFile(dir.File("old.webp"), "old");
    EXPECT_STREQ(SaveImageAs(image, false, dir.File("old.webp"), 1), "Invalid config");
    EXPECT_EQ(test::ReadFile(dir.File("old.webp")), "old");
    DeleteSettingValue(kViewerSettingsKey, "WebpQuality");

    // The extension is the file name's: "my.photos/picture" has none and is refused.
    std::filesystem::create_directory(dir.File("my.photos"));
    EXPECT_STREQ(SaveImageAs(image, false, dir.File("my.photos/picture"), 1), kUnknownExtensionMessage);
    EXPECT_EQ(SaveImageAs(image, false, dir.File("my.photos/picture.png"), 1), nullptr);
    for (const std::string& name : test::FilesIn(dir.path())) EXPECT_NE(name.front(), '.') << name;
    FreeImage(image);
}

TEST(ConvertFile, ReasonsForWritingNothing) {
    (void)Settings();
    test::TempDir dir;
    PixelImage image = Numbered(20, 10);
    ASSERT_EQ(SavePng(image, 100, dir.File("in.png")), nullptr);
    FreeImage(image);
    test::WriteFile(dir.File("there.webp"), "old");
    test::WriteFile(dir.File("empty.png"), "");
    std::filesystem::create_directory(dir.File("folder.png"));
    struct Case {
        std::string input, output;
        bool overwrite;
        bool written;
        std::string reasonEnd;  // how the one-line reason ends
    };
    const Case cases[] = {
        {"in.png", "out.qoi", false, true, ""},
        {"in.png", "there.webp", false, false, "there.webp: the file exists; -overwrite replaces it"},
        {"in.png", "there.webp", true, true, ""},
        {"missing.png", "a.webp", false, false, "missing.png: No such file or directory"},
        {"folder.png", "b.webp", false, false, "folder.png: not a regular file"},
        {"empty.png", "c.webp", false, false, "empty.png: the file is empty"},
        {"in.png", "d.xyz", false, false, "d.xyz: no image format has the extension \".xyz\""},
        {"in.png", "folder.png", true, false, "folder.png: not a regular file"},
    };
    for (const Case& c : cases) {
        const ConversionResult result =
            ConvertFile(dir.File(c.input), dir.File(c.output), false, 0, c.overwrite, 0, 0, 0, 0);
        EXPECT_EQ(result.written, c.written) << c.input << " " << c.output;
        if (!c.written) {
            ASSERT_GE(result.reason.size(), c.reasonEnd.size());
            EXPECT_EQ(result.reason.substr(result.reason.size() - c.reasonEnd.size()), c.reasonEnd);
        }
    }
    EXPECT_NE(test::ReadFile(dir.File("there.webp")), "old");
}

class Dispatch : public ::testing::Test {
protected:
    void SetUp() override {
        image_ = Numbered(6, 4);
        ASSERT_EQ(SavePng(image_, 100, dir.File("png.png")), nullptr);
        ASSERT_EQ(SaveJpeg(image_, 90, dir.File("jpeg.jpg")), nullptr);
    }
    void TearDown() override { FreeImage(image_); }
    void Copy(const std::string& from, const std::string& to) {
        std::filesystem::copy_file(dir.File(from), dir.File(to), std::filesystem::copy_options::overwrite_existing);
    }
    test::TempDir dir;
    PixelImage image_;
};

TEST_F(Dispatch, ContentWinsOverAWrongExtension) {
    Copy("png.png", "photo.jpg");
    Copy("jpeg.jpg", "x.webp");
    DecodedImage decoded = LoadImageFile(dir.File("photo.jpg"));
    ASSERT_FALSE(decoded.IsNull());
    EXPECT_EQ(decoded.facts.pngColourType, 2);
    EXPECT_EQ(decoded.image.pixels[7] & 0xFFFFFF, 7u);
    FreeImage(decoded.image);

    decoded = LoadImageFile(dir.File("x.webp"));
    ASSERT_FALSE(decoded.IsNull());
    EXPECT_EQ(decoded.facts.jpegColourSpace, 3);
    FreeImage(decoded.image);

    // JPEG content under another name: read as a JPEG, and its (empty) EXIF record goes to the hook.
    ViewLoadHooks hooks;
    int metadataCalls = 0;
    hooks.metadata = [&](const ExifInfo&) { ++metadataCalls; };
    ViewLoadResult result = LoadViewFile(dir.File("x.webp"), hooks);
    EXPECT_EQ(result.code, -2);
    EXPECT_EQ(metadataCalls, 1);
    ASSERT_FALSE(result.decoded.image.IsNull());
    FreeImage(result.decoded.image);
}

TEST_F(Dispatch, ViewMatchesOnlyLowerCaseExtensions) {
    Copy("jpeg.jpg", "PHOTO.JPG");
    DecodedImage decoded = LoadImageFile(dir.File("PHOTO.JPG"));
    ASSERT_FALSE(decoded.IsNull());
    EXPECT_EQ(decoded.facts.nativeDecode, 1);  // our JPEG decoder
    FreeImage(decoded.image);

    // The view finds no decoder of its own for ".JPG": whatever reads it, it is not the JPEG decoder.
    ViewLoadResult result = LoadViewFile(dir.File("PHOTO.JPG"), ViewLoadHooks{});
    EXPECT_EQ(result.code, 2);
    EXPECT_FALSE(DecodeFacts::IsSet(result.decoded.facts.nativeDecode));
    FreeImage(result.decoded.image);
}

TEST_F(Dispatch, NothingToReadGivesNull) {
    test::WriteFile(dir.File("empty.png"), "");
    test::WriteFile(dir.File("garbage.png"), std::string(200, '\x07'));
    test::WriteFile(dir.File("short.webp"), "RIFF\x01");
    for (const char* name : {"empty.png", "garbage.png", "short.webp", "missing.jpg"}) {
        PixelImage image = LoadImageFile(dir.File(name)).TakeImage();
        EXPECT_TRUE(image.IsNull()) << name;
        ViewLoadResult result = LoadViewFile(dir.File(name), ViewLoadHooks{});
        EXPECT_TRUE(result.decoded.image.IsNull()) << name;
        EXPECT_TRUE(result.systemBitmap.isNull()) << name;
    }
    ViewLoadResult result = LoadViewFile(dir.File("empty.png"), ViewLoadHooks{});
    EXPECT_EQ(result.code, 8);
    EXPECT_EQ(result.fileSize, 0);
}

TEST_F(Dispatch, SystemDecodedFileAt100PercentStillResetsTheMetadata) {
    // ICNS is read by Qt's plug-in only: neither our decoders nor FreeImage know it.
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(QColor(10, 20, 30));
    const std::string path = dir.File("icon.icns");
    if (!icon.save(QString::fromStdString(path), "ICNS")) GTEST_SKIP() << "no ICNS writer in this Qt";
    ViewLoadHooks hooks;
    hooks.zoom = 1.0;
    int calls = 0;
    ExifInfo record{};
    std::strcpy(record.CameraMake, "the file before");
    hooks.metadata = [&](const ExifInfo& taken) {
        ++calls;
        record = taken;
    };
    ViewLoadResult result = LoadViewFile(path, hooks);
    ASSERT_FALSE(result.systemBitmap.isNull());  // shown as the system decoded it
    EXPECT_EQ(calls, 1);                         // and the previous file's record was cleared
    EXPECT_STREQ(record.CameraMake, "");
    EXPECT_FALSE(record.IsExif);
    FreeImage(result.decoded.image);
}

// Only regular files reach a decoder, in both dispatchers.
TEST_F(Dispatch, FoldersAndFifosGiveNull) {
    std::filesystem::create_directory(dir.File("folder.gif"));
    ASSERT_EQ(::mkfifo(dir.File("pipe.jpg").c_str(), 0600), 0);
    for (const char* name : {"folder.gif", "pipe.jpg"}) {
        EXPECT_TRUE(LoadImageFile(dir.File(name)).IsNull()) << name;
        const ViewLoadResult result = LoadViewFile(dir.File(name), ViewLoadHooks{});
        EXPECT_TRUE(result.decoded.image.IsNull()) << name;
        EXPECT_EQ(result.code, kTypeUnreadable) << name;
    }
}

// JPEG content that libjpeg refuses as damaged goes to no other decoder: they share the library and
// would spend long failing again. A file FreeImage would read (it has no scan limit) shows that the
// fallback is really skipped; a CMYK file still reaches it.
TEST_F(Dispatch, DamagedJpegGoesToNoFallbackButCmykDoes) {
    if (!IsFreeImageAvailable()) GTEST_SKIP() << "FreeImage missing";
    ASSERT_EQ(test::RunProgram("/usr/bin/convert", {"-size", "48x40", "plasma:", "-interlace", "JPEG",
                                                    dir.File("p.jpg")}), 0);
    ASSERT_EQ(test::RunProgram("/usr/bin/convert", {dir.File("p.jpg"), "-colorspace", "CMYK", dir.File("cmyk.jpg")}), 0);
    const std::string progressive = test::ReadFile(dir.File("p.jpg"));
    for (const char* name : {"many.jpg", "many.webp"})  // by extension and by content
        test::WriteFile(dir.File(name), test::JpegWithRepeatedScan(progressive, kMaxJpegScans + 100));

    PixelImage direct = LoadWithFreeImage(dir.File("many.jpg"), kFreeImageAutomatic);
    if (direct.IsNull()) GTEST_SKIP() << "this FreeImage cannot read the file either";
    FreeImage(direct);
    for (const char* name : {"many.jpg", "many.webp"}) {
        EXPECT_TRUE(LoadImageFile(dir.File(name)).IsNull()) << name;
        EXPECT_TRUE(LoadViewFile(dir.File(name), ViewLoadHooks{}).decoded.IsNull()) << name;
    }
    PixelImage cmyk = LoadImageFile(dir.File("cmyk.jpg")).TakeImage();
    EXPECT_FALSE(cmyk.IsNull());
    FreeImage(cmyk);
}

TEST_F(Dispatch, DrawnLinesGoIntoTheFirstImageOnly) {
    PtrVector numbers;
    for (int n : {1, 2, 3, 4, 5, 6, 7}) ASSERT_TRUE(numbers.Append(n));  // an odd last number is ignored
    std::vector<std::array<int, 4>> lines;
    ViewLoadHooks hooks;
    hooks.drawLines = &numbers;
    hooks.drawLine = [&](PixelImage&, int x1, int y1, int x2, int y2) { lines.push_back({x1, y1, x2, y2}); };
    ViewLoadResult result = LoadViewFile(dir.File("png.png"), hooks);
    ASSERT_FALSE(result.decoded.image.IsNull());
    EXPECT_EQ(lines, (std::vector<std::array<int, 4>>{{1, 2, 3, 4}, {3, 4, 5, 6}}));
    EXPECT_EQ(numbers.Count(), 0u);
    FreeImage(result.decoded.image);
    result = LoadViewFile(dir.File("png.png"), hooks);
    EXPECT_EQ(lines.size(), 2u);
    FreeImage(result.decoded.image);
}

// A drawing is recorded as one (its pixels are rendered again at each display size) by both
// dispatchers, until lines are drawn into it.
TEST_F(Dispatch, ADrawingIsAVectorSourceUntilLinesAreDrawnIntoIt) {
    test::WriteFile(dir.File("d.svg"), R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="6"/>)");
    DecodedImage decoded = LoadImageFile(dir.File("d.svg"));
    ASSERT_FALSE(decoded.IsNull());
    EXPECT_EQ(decoded.facts.vectorSource, 1);
    FreeImage(decoded.image);
    ViewLoadResult shown = LoadViewFile(dir.File("d.svg"), ViewLoadHooks{});
    EXPECT_EQ(shown.decoded.facts.vectorSource, 1);
    FreeImage(shown.decoded.image);

    PtrVector numbers;
    for (int n : {0, 0, 5, 5}) ASSERT_TRUE(numbers.Append(n));
    ViewLoadHooks hooks;
    hooks.drawLines = &numbers;
    hooks.drawLine = [](PixelImage&, int, int, int, int) {};
    shown = LoadViewFile(dir.File("d.svg"), hooks);
    ASSERT_FALSE(shown.decoded.IsNull());
    EXPECT_EQ(shown.decoded.facts.vectorSource, 0);
    FreeImage(shown.decoded.image);

    decoded = LoadImageFile(dir.File("png.png"));
    EXPECT_FALSE(DecodeFacts::IsSet(decoded.facts.vectorSource));
    FreeImage(decoded.image);
}

}  // namespace
}  // namespace brivel
