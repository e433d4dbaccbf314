// The camera raw plug-in on small DNG files written here with libtiff: a colour filter array with its
// pattern tags, with and without an embedded JPEG preview. LibRaw's own dcraw_emu is the oracle.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <filesystem>

#include "FormatFilters.h"
#include "PluginTestSupport.h"
#include "Plugins.h"

namespace brivel {
namespace {

namespace fs = std::filesystem;
using test::LoadedImage;
using test::RgbaImage;

constexpr const char* kDcrawEmu = "/usr/bin/dcraw_emu";
constexpr const char* kSimpleDcraw = "/usr/bin/simple_dcraw";

// The sensor of a camera with an RGGB filter array over `picture`, 16-bit samples.
struct DngSpec {
    RgbaImage picture;
    int orientation = 1;  // the TIFF orientation tag
    int previewDivisor = 0;  // 0: no preview; else a JPEG preview of the picture's size / divisor
};

void WriteMosaic(TIFF* tiff, const RgbaImage& picture, int orientation) {
    static const std::uint8_t kDngVersion[4] = {1, 4, 0, 0};
    static const std::uint16_t kPatternSize[2] = {2, 2};
    static const std::uint8_t kPattern[4] = {0, 1, 1, 2};  // red, green / green, blue
    static const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    static const float kNeutral[3] = {0.6f, 1.0f, 0.8f};  // the camera's white balance
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, picture.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, picture.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CFA);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, picture.height);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tiff, TIFFTAG_MAKE, "Brivel");
    TIFFSetField(tiff, TIFFTAG_MODEL, "Test Sensor");
    TIFFSetField(tiff, TIFFTAG_DNGVERSION, kDngVersion);
    TIFFSetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, "Brivel Test Sensor");
    TIFFSetField(tiff, TIFFTAG_CFAREPEATPATTERNDIM, kPatternSize);
    TIFFSetField(tiff, TIFFTAG_CFAPATTERN, 4, kPattern);
    TIFFSetField(tiff, TIFFTAG_COLORMATRIX1, 9, kIdentity);
    TIFFSetField(tiff, TIFFTAG_ASSHOTNEUTRAL, 3, kNeutral);
    std::vector<std::uint16_t> row(picture.width);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const int channel = kPattern[(y % 2) * 2 + x % 2];
            row[x] = static_cast<std::uint16_t>(picture.rgba[(y * picture.width + x) * 4 + channel] * 200);
        }
        ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), y, 0), 1);
    }
    ASSERT_TRUE(TIFFWriteDirectory(tiff));
}

// A JPEG-compressed RGB preview in one strip that holds a whole JPEG stream (tables included).
void WritePreview(TIFF* tiff, const RgbaImage& picture, int divisor, int orientation) {
    const int width = picture.width / divisor, height = picture.height / divisor;
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    TIFFSetField(tiff, TIFFTAG_JPEGTABLESMODE, 0);
    TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 90);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
    std::vector<std::uint8_t> row(width * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) row[x * 3 + c] = picture.rgba[((y * divisor) * picture.width + x * divisor) * 4 + c];
        ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), y, 0), 1);
    }
    ASSERT_TRUE(TIFFWriteDirectory(tiff));
}

void WriteDng(const std::string& path, const DngSpec& spec) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    WriteMosaic(tiff, spec.picture, spec.orientation);
    if (spec.previewDivisor > 0) WritePreview(tiff, spec.picture, spec.previewDivisor, spec.orientation);
    TIFFClose(tiff);
}

class RawPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseBuiltPlugins();
        if (!test::HasPlugin("dng")) GTEST_SKIP() << "the raw plug-ins are not built";
        if (!test::HasTool(kDcrawEmu) || !test::HasTool(kSimpleDcraw)) GTEST_SKIP() << "libraw-bin is not installed";
        TIFFSetWarningHandler(nullptr);
        (void)TheFormatFilters();
    }
    test::TempDir dir;
};

// What dcraw_emu develops with the camera's white balance (it turns the picture upright too).
RgbaImage Developed(const std::string& dng) {
    EXPECT_TRUE(test::Tool(kDcrawEmu, {"-w", dng}));
    return test::ReadPnm(dng + ".ppm");
}

TEST_F(RawPlugin, SensorDataIsDevelopedAsDcrawEmuDevelopsIt) {
    // Without a preview, or with one too small to show, the sensor data is developed.
    struct Case {
        int orientation, previewDivisor;
    };
    for (const Case& c : std::vector<Case>{{1, 0}, {6, 0}, {8, 0}, {3, 0}, {1, 4}}) {
        SCOPED_TRACE(::testing::Message() << "orientation " << c.orientation << " preview 1/" << c.previewDivisor);
        const std::string dng = dir.File("o" + std::to_string(c.orientation) + "p" + std::to_string(c.previewDivisor) + ".dng");
        WriteDng(dng, {test::MakePhotoLike(72, 48, false, 4), c.orientation, c.previewDivisor});
        LoadedImage ours{LoadWithPlugin(dng)};
        ASSERT_FALSE(ours.image.IsNull());
        EXPECT_EQ(ours.image.width, c.orientation >= 5 ? 48 : 72);
        EXPECT_EQ(test::MaxChannelDifference(ours.image, Developed(dng), true), 0);
    }
}

TEST_F(RawPlugin, FullSizePreviewIsShownTurnedUpright) {
    // Orientation 8 means the stored picture must turn a quarter anticlockwise.
    const std::vector<std::pair<int, std::vector<std::string>>> cases = {{1, {}}, {8, {"-rotate", "-90"}}, {3, {"-rotate", "180"}}};
    for (const auto& [orientation, turn] : cases) {
        SCOPED_TRACE(orientation);
        const std::string dng = dir.File("preview" + std::to_string(orientation) + ".dng");
        WriteDng(dng, {test::MakePhotoLike(80, 48, false, 6), orientation, 1});
        // LibRaw's simple_dcraw -e writes the preview's bytes as they are stored in the file.
        ASSERT_TRUE(test::Tool(kSimpleDcraw, {"-e", dng}));
        const std::string preview = dng + ".thumb.jpg";
        ASSERT_TRUE(fs::exists(preview));
        std::vector<std::string> args = {preview};
        args.insert(args.end(), turn.begin(), turn.end());
        args.push_back("PNG24:" + dng + ".png");
        ASSERT_TRUE(test::Tool("/usr/bin/convert", args));
        LoadedImage ours{LoadWithPlugin(dng)};
        ASSERT_FALSE(ours.image.IsNull());
        EXPECT_EQ(test::MaxChannelDifference(ours.image, test::DecodeWithImageMagick(dng + ".png"), true), 0);
    }
}

TEST_F(RawPlugin, EveryCameraExtensionIsServedAndDamagedFilesGiveNothing) {
    const std::string dng = dir.File("good.dng");
    WriteDng(dng, {test::MakePhotoLike(40, 30, false, 2), 1, 0});
    const std::string bytes = test::ReadFile(dng);
    // The plug-ins go by content, so a DNG under any of their names is read the same way.
    for (const char* extension : {"cr2", "cr3", "nef", "arw", "dng", "orf", "rw2", "raf", "pef"}) {
        SCOPED_TRACE(extension);
        ASSERT_TRUE(test::HasPlugin(extension));
        const std::string path = dir.File(std::string("copy.") + extension);
        test::WriteFile(path, bytes);
        LoadedImage ours{LoadWithPlugin(path)};
        EXPECT_FALSE(ours.image.IsNull());
    }
    const std::vector<std::pair<std::string, std::string>> damaged = {
        {"empty", ""},
        {"header-only", bytes.substr(0, 8)},
        {"no-sensor-data", bytes.substr(0, 200)},
        {"garbage", std::string(5000, '\x37')},
    };
    for (const auto& [name, content] : damaged) {
        SCOPED_TRACE(name);
        test::WriteFile(dir.File(name + ".dng"), content);
        LoadedImage ours{LoadWithPlugin(dir.File(name + ".dng"))};
        EXPECT_TRUE(ours.image.IsNull());
    }
}

}  // namespace
}  // namespace brivel
