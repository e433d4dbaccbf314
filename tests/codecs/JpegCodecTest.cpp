// LoadJpeg and SaveJpeg against libjpeg-turbo's own tools (cjpeg makes the files, djpeg decodes them)
// and ImageMagick.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>
#include <algorithm>

#include "JpegCodec.h"
#include "OracleImages.h"
#include "TestSupport.h"

namespace brivel {
namespace {

using test::MaxChannelDifference;
using test::RgbaImage;

struct JpegCase {
    const char* name;
    std::vector<std::string> cjpegOptions;
    // Uses libjpeg's numbering: 1 is greyscale, 3 YCbCr, 4 CMYK and 5 YCCK.
    int colourSpace;  // what the decoder records
    int progressive;
};

class JpegOracle : public ::testing::TestWithParam<JpegCase> {};

// One JPEG made by cjpeg is decoded twice, by djpeg and by LoadJpeg, and the two results are
// compared. The source picture is never compared, so JPEG's own losses do not matter.
TEST_P(JpegOracle, DecodesLikeDjpegWithAlphaZero) {
    if (!test::HasTool("/usr/bin/cjpeg")) GTEST_SKIP() << "cjpeg missing";
    const JpegCase& c = GetParam();
    test::TempDir dir;
    // Odd sizes exercise partial MCUs and the last batch of rows.
    const RgbaImage source = test::MakePhotoLike(157, 93, false, 7);
    test::WritePpm(dir.File("in.ppm"), source);
    std::vector<std::string> arguments = c.cjpegOptions;
    // cjpeg expects its switches before the input file name, so the case's options go first and
    // the input last.
    arguments.insert(arguments.end(), {"-outfile", dir.File("x.jpg"), dir.File("in.ppm")});
    ASSERT_TRUE(test::Tool("/usr/bin/cjpeg", arguments));
    // djpeg writes PGM for a greyscale file and PPM for a colour one, hence the neutral .pnm name.
    ASSERT_TRUE(test::Tool("/usr/bin/djpeg", {"-outfile", dir.File("oracle.pnm"), dir.File("x.jpg")}));
    const RgbaImage oracle = test::ReadPnm(dir.File("oracle.pnm"));

    const DecodedImage decoded = LoadJpeg(dir.File("x.jpg"));
    const DecodeFacts& facts = decoded.facts;
    PixelImage image = decoded.image;
    ASSERT_FALSE(image.IsNull());
    // The same library decodes both: the colours must be identical.
    EXPECT_EQ(MaxChannelDifference(image, oracle, false), 0);
    // Collected into one flag, so a failure gives a single message instead of one per pixel.
    bool alphaZero = true;
    for (std::size_t i = 0; i < image.PixelCount(); ++i) alphaZero = alphaZero && AlphaOf(image.pixels[i]) == 0;
    EXPECT_TRUE(alphaZero);
    EXPECT_EQ(facts.jpegColourSpace, c.colourSpace);
    EXPECT_EQ(facts.jpegProgressive, c.progressive);
    EXPECT_EQ(facts.nativeDecode, 1);
    EXPECT_EQ(facts.hasAlpha, DecodeFacts::kUnset);  // a JPEG says nothing about alpha
    FreeImage(image);
}

// The case names become gtest names, so they hold only letters and digits. "-restart 1" puts a
// restart marker after each row of MCUs.
INSTANTIATE_TEST_SUITE_P(Kinds, JpegOracle,
                         ::testing::Values(JpegCase{"baseline", {"-quality", "85"}, 3, 0},
                                           JpegCase{"progressive", {"-progressive"}, 3, 1},
                                           JpegCase{"grey", {"-grayscale"}, 1, 0},
                                           JpegCase{"greyProgressive", {"-grayscale", "-progressive"}, 1, 1},
                                           JpegCase{"subsampled420", {"-sample", "2x2"}, 3, 0},
                                           JpegCase{"restartMarkers", {"-restart", "1"}, 3, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// LoadJpeg does not convert four-channel files, but the facts must still be filled in, so that a
// caller can see why there is no image.
TEST(JpegCodec, CmykAndYcckGiveNullButRecordTheColourSpace) {
    test::TempDir dir;
    const RgbaImage source = test::MakePhotoLike(40, 30, false);
    test::WritePpm(dir.File("in.ppm"), source);
    ASSERT_TRUE(test::Tool("/usr/bin/convert", {dir.File("in.ppm"), "-colorspace", "CMYK", dir.File("cmyk.jpg")}));
    const DecodedImage decoded = LoadJpeg(dir.File("cmyk.jpg"));
    PixelImage image = decoded.image;
    EXPECT_TRUE(image.IsNull());
    // Either value is accepted because the test does not fix which of the two four-channel forms
    // ImageMagick writes.
    EXPECT_TRUE(decoded.facts.jpegColourSpace == 4 || decoded.facts.jpegColourSpace == 5);
}

TEST(JpegCodec, BrokenFilesGiveNull) {
    test::TempDir dir;
    const RgbaImage source = test::MakePhotoLike(64, 48, false);
    test::WritePpm(dir.File("in.ppm"), source);
    ASSERT_TRUE(test::Tool("/usr/bin/cjpeg", {"-outfile", dir.File("x.jpg"), dir.File("in.ppm")}));
    const std::string whole = test::ReadFile(dir.File("x.jpg"));
    // Each case stops the decoder before any scan data. The first 100 bytes of a cjpeg file end
    // inside its quantisation tables, unlike the file cut in its scan further down, which still
    // gives an image.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"signatureOnly", whole.substr(0, 3)},
        {"headerCut", whole.substr(0, 100)},
        {"garbage", std::string(4000, '\x5A')},
        {"png", "\x89PNG\r\n\x1a\n" + std::string(100, '\0')},
    };
    for (const auto& [name, bytes] : cases) {
        test::WriteFile(dir.File(name + ".jpg"), bytes);
        PixelImage image = LoadJpeg(dir.File(name + ".jpg")).image;
        EXPECT_TRUE(image.IsNull()) << name;
        FreeImage(image);
    }
    EXPECT_TRUE(LoadJpeg(dir.File("missing.jpg")).IsNull());
}

// Why a file gives nothing decides whether other decoders are asked (only the colour space is worth
// it), so each refusal must be told apart.
TEST(JpegCodec, RefusalsSayWhy) {
    test::TempDir dir;
    test::WritePpm(dir.File("in.ppm"), test::MakePhotoLike(48, 40, false));
    ASSERT_TRUE(test::Tool("/usr/bin/cjpeg", {"-outfile", dir.File("base.jpg"), dir.File("in.ppm")}));
    ASSERT_TRUE(test::Tool("/usr/bin/convert", {dir.File("in.ppm"), "-colorspace", "CMYK", dir.File("cmyk.jpg")}));
    test::WriteFile(dir.File("twosof.jpg"), test::JpegWithSecondFrameHeader(test::ReadFile(dir.File("base.jpg"))));
    // The right first three bytes get this past a signature check, so it has to be refused for its
    // content.
    test::WriteFile(dir.File("garbage.jpg"), "\xFF\xD8\xFF" + std::string(3000, '\x5A'));
    // A folder exists under the name but cannot be read as a file, so it must count as unreadable,
    // not as damaged.
    std::filesystem::create_directory(dir.File("folder.jpg"));
    ASSERT_TRUE(test::Tool("/usr/bin/cjpeg", {"-progressive", "-outfile", dir.File("p.jpg"), dir.File("in.ppm")}));
    const std::string progressive = test::ReadFile(dir.File("p.jpg"));
    // Both files repeat a scan of the same progressive picture and differ only in how often. This
    // case relies on 3000 being above kMaxJpegScans; raising the limit that far would need a
    // larger count here.
    test::WriteFile(dir.File("many.jpg"), test::JpegWithRepeatedScan(progressive, 3000));
    // The 50 left over make room for the scans the progressive file already has, so the total
    // stays under the limit and the picture must decode.
    test::WriteFile(dir.File("some.jpg"), test::JpegWithRepeatedScan(progressive, kMaxJpegScans - 50));

    struct Case {
        const char* name;
        JpegRefusal refusal;
    };
    const Case cases[] = {
        {"base.jpg", JpegRefusal::None},
        {"some.jpg", JpegRefusal::None},  // still below the limit
        {"cmyk.jpg", JpegRefusal::ColourSpace},
        {"twosof.jpg", JpegRefusal::Damaged},
        {"garbage.jpg", JpegRefusal::Damaged},
        {"many.jpg", JpegRefusal::Damaged},  // stopped by the scan limit
        {"folder.jpg", JpegRefusal::Unreadable},
        {"missing.jpg", JpegRefusal::Unreadable},
    };
    for (const Case& c : cases) {
        // Starts as something other than None, so a successful load passes only if LoadJpeg writes
        // None itself.
        JpegRefusal refusal = JpegRefusal::Unreadable;
        PixelImage image = LoadJpeg(dir.File(c.name), &refusal).image;
        EXPECT_EQ(refusal, c.refusal) << c.name;
        // An image and a refusal exclude each other: there is an image exactly when the refusal is
        // None.
        EXPECT_EQ(image.IsNull(), c.refusal != JpegRefusal::None) << c.name;
        if (!image.IsNull()) EXPECT_EQ(image.width, 48) << c.name;
        FreeImage(image);
    }
}

// libjpeg treats missing scan data as a warning and fills the rest in grey: a file cut in its scan
// data still gives a whole image of the right size, as every libjpeg viewer shows it.
TEST(JpegCodec, FileCutInTheScanGivesTheDecodablePart) {
    test::TempDir dir;
    test::WritePpm(dir.File("in.ppm"), test::MakePhotoLike(64, 48, false));
    ASSERT_TRUE(test::Tool("/usr/bin/cjpeg", {"-outfile", dir.File("x.jpg"), dir.File("in.ppm")}));
    const std::string whole = test::ReadFile(dir.File("x.jpg"));
    // The cut has to fall after the headers, or the file would be refused like the headerCut case.
    // Multiplying before dividing keeps the integer result close to two thirds: 1000 bytes are cut
    // to 666.
    test::WriteFile(dir.File("cut.jpg"), whole.substr(0, whole.size() * 2 / 3));
    PixelImage image = LoadJpeg(dir.File("cut.jpg")).image;
    ASSERT_FALSE(image.IsNull());
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 48);
    FreeImage(image);
}

// The rows a report calls final are what the finished image holds; reports come in growing order,
// before the last row, and a small image that is done at once has none.
TEST(JpegCodec, ReportedRowsAreFinal) {
    test::TempDir dir;
    // The tall picture must give at least one report and the short one none, so both sides of the
    // rule are covered.
    for (const auto& [height, reports] : {std::pair{1000, true}, std::pair{200, false}}) {
        const RgbaImage source = test::MakePhotoLike(48, height, false);
        PixelImage image = AllocateImage(source.width, source.height);
        for (int y = 0; y < source.height; ++y)
            for (int x = 0; x < source.width; ++x) image.pixels[y * source.width + x] = source.At(x, y);
        const std::string path = dir.File("tall" + std::to_string(height) + ".jpg");
        // SaveJpeg returns nullptr on success and a message on failure.
        ASSERT_EQ(SaveJpeg(image, 90, path), nullptr);
        FreeImage(image);

        std::vector<std::pair<int, std::vector<Pixel>>> seen;
        // The block has its full height from the first report, although only the first `rows` rows
        // are ready. Those rows are copied at once, so that they can be compared with the finished
        // image after decoding has ended.
        const RowsReady rowsReady = [&](const PixelImage& block, int rows) {
            EXPECT_EQ(block.height, height);
            seen.emplace_back(rows, std::vector<Pixel>(block.pixels, block.pixels + std::size_t{48} * rows));
        };
        PixelImage decoded = LoadJpeg(path, nullptr, &rowsReady).image;
        ASSERT_FALSE(decoded.IsNull());
        EXPECT_EQ(!seen.empty(), reports) << height;
        int before = 0;
        for (const auto& [rows, pixels] : seen) {
            // Starting from 0 also rules out a first report with no rows.
            EXPECT_GT(rows, before);
            EXPECT_LT(rows, height);
            before = rows;
            // Only the reported rows are compared: 16 rows would mean the first 48 * 16 = 768
            // pixels of the finished image.
            EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), decoded.pixels)) << "rows " << rows;
        }
        FreeImage(decoded);
    }
}

TEST(JpegCodec, SavedFileIsFullChromaAndDecodesToWhatWeWrote) {
    test::TempDir dir;
    const RgbaImage source = test::MakePhotoLike(120, 80, true);
    PixelImage image = AllocateImage(source.width, source.height);
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) image.pixels[y * source.width + x] = source.At(x, y);
    for (int quality : {95, 100}) {
        const std::string path = dir.File("q" + std::to_string(quality) + ".jpg");
        ASSERT_EQ(SaveJpeg(image, quality, path), nullptr);
        std::string sampling;
        ASSERT_EQ(test::RunProgram("/usr/bin/identify", {"-format", "%[jpeg:sampling-factor]", path}, &sampling), 0);
        // Equal factors for all three components mean the chroma is stored at full resolution.
        EXPECT_EQ(sampling, "1x1,1x1,1x1");
        // djpeg reads the file back instead of LoadJpeg, so an error shared by our writer and
        // reader could not hide.
        ASSERT_TRUE(test::Tool("/usr/bin/djpeg", {"-outfile", dir.File("back.pnm"), path}));
        const RgbaImage back = test::ReadPnm(dir.File("back.pnm"));
        // At quality 100 the quantisation steps are all 1, so little more than rounding remains
        // and 4 is enough; quality 95 has coarser steps and is allowed 24.
        EXPECT_LE(MaxChannelDifference(image, back, false), quality == 100 ? 4 : 24) << quality;
        // The upper bound alone would let a negative result through.
        EXPECT_GE(MaxChannelDifference(image, back, false), 0);
    }
    // A path that cannot be written and an image without pixels both give the same message as a
    // return value.
    EXPECT_STREQ(SaveJpeg(image, 90, dir.File("no/such/folder/x.jpg")), "Could not save JPG file");
    EXPECT_STREQ(SaveJpeg(PixelImage{}, 90, dir.File("null.jpg")), "Could not save JPG file");
    FreeImage(image);
}

}  // namespace
}  // namespace brivel
