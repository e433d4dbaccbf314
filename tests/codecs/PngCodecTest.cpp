// LoadPng and SavePng against ImageMagick's PNG reader: every colour type and bit depth, palettes
// with tRNS, interlacing, and (when the shared corpora are present) the whole PNG suite.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include <zlib.h>

#include "ImageHelpers.h"
#include "OracleImages.h"
#include "PngCodec.h"
#include "PngSlices.h"
#include "TestSupport.h"

namespace brivel {
namespace {

using test::RgbaImage;

// Our decode against ImageMagick's (16-bit files: within 1, as libpng cuts and ImageMagick rounds):
// alpha equal when the file carries alpha (an alpha channel or
// tRNS), else ours is 0; colours equal within `tolerance` where alpha is not 0; transparent pixels
// white. Returns a description of the first difference, or "".
std::string CompareWithOracle(const PixelImage& ours, const RgbaImage& oracle, bool fileHasAlpha, int tolerance) {
    // Null and size are checked first, so the loop can index both images with the same x and y.
    // Callers compare the result with "", which puts the place of the first difference into the
    // failure message.
    if (ours.IsNull()) return "null";
    if (ours.width != oracle.width || ours.height != oracle.height) return "size";
    for (int y = 0; y < ours.height; ++y)
        for (int x = 0; x < ours.width; ++x) {
            const Pixel p = ours.pixels[static_cast<std::size_t>(y) * ours.width + x];
            const std::uint32_t o = oracle.At(x, y);
            const std::uint32_t expectedAlpha = fileHasAlpha ? (o >> 24) : 0;
            const std::string where = " at " + std::to_string(x) + "," + std::to_string(y);
            if (std::abs(static_cast<int>(AlphaOf(p)) - static_cast<int>(expectedAlpha)) > tolerance)
                return "alpha" + where;
            // The check of fileHasAlpha is needed: in a file without alpha all our pixels have
            // alpha 0, and they would otherwise be required to be white. For a transparent pixel
            // the oracle's hidden colour is not looked at.
            if (fileHasAlpha && AlphaOf(p) == 0) {
                if (ColourOf(p) != 0xFFFFFF) return "not white" + where;
                continue;
            }
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((o >> shift) & 0xFF)) > tolerance)
                    return "colour" + where;
        }
    return "";
}

// One way of writing a PNG with ImageMagick and what LoadPng should report about it. The last
// option is a format prefix such as "PNG24:", which is joined to the output path, so options must
// not be empty.
struct PngCase {
    const char* name;
    std::vector<std::string> options;  // ImageMagick's, before the output name
    // As in the PNG header: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGBA. Bit 4 is set just
    // for the two types with an alpha channel, which the hasAlpha check relies on.
    int colourType;
    int bitDepth;  // -1: whatever the writer chose
    bool alphaPixels;  // the decoded pixels carry alpha (channel or tRNS)
};

class PngOracle : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngOracle, DecodesLikeImageMagick) {
    const PngCase& c = GetParam();
    test::TempDir dir;
    // With 61 pixels a row, rows of 1, 2 and 4 bits end inside a byte (61 x 4 bits are 30.5
    // bytes), so the unpacking of a partly used last byte is covered.
    test::WritePam(dir.File("in.pam"), test::MakePhotoLike(61, 37, true, 3), true);
    std::vector<std::string> arguments{dir.File("in.pam")};
    // Stops before the last option, because the prefix and the file name have to be one argument:
    // "PNG32:" and the path together.
    arguments.insert(arguments.end(), c.options.begin(), c.options.end() - 1);
    arguments.push_back(c.options.back() + dir.File("x.png"));
    ASSERT_TRUE(test::Tool("/usr/bin/convert", arguments));
    // The oracle reads the finished PNG, not the source picture, so colours lost on the way, for
    // example in a palette of 16, do not count as differences.
    const RgbaImage oracle = test::DecodeWithImageMagick(dir.File("x.png"));
    ASSERT_GT(oracle.width, 0);

    const DecodedImage decoded = LoadPng(dir.File("x.png"));
    const DecodeFacts& state = decoded.facts;
    PixelImage image = decoded.image;
    EXPECT_EQ(CompareWithOracle(image, oracle, c.alphaPixels, c.bitDepth == 16 ? 1 : 0), "");
    EXPECT_EQ(state.pngColourType, c.colourType);
    // A palette file can have 1, 2, 4 or 8 bits, chosen by the writer, so those cases hold -1 and
    // skip this check.
    if (c.bitDepth > 0) EXPECT_EQ(state.pngBitDepth, c.bitDepth);
    // Only a real alpha channel sets hasAlpha; tRNS transparency does not.
    EXPECT_EQ(DecodeFacts::IsSet(state.hasAlpha), (c.colourType & 4) != 0);
    EXPECT_EQ(state.nativeDecode, 1);
    FreeImage(image);
}

// The defines force colour type and depth where the plain "PNG:" prefix would let the writer
// choose by content. In paletteTrns the threshold makes alpha either 0 or 255 before the colours
// are reduced. The last argument names the tests after the cases, so names must be unique and hold
// just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    ColourTypes, PngOracle,
    ::testing::Values(
        PngCase{"rgb8", {"-alpha", "off", "PNG24:"}, 2, 8, false},
        PngCase{"rgba8", {"PNG32:"}, 6, 8, true},
        PngCase{"rgb16", {"-alpha", "off", "-depth", "16", "PNG48:"}, 2, 16, false},
        PngCase{"rgba16", {"-depth", "16", "PNG64:"}, 6, 16, true},
        PngCase{"grey8", {"-alpha", "off", "-colorspace", "Gray", "-define", "png:color-type=0", "-define",
                          "png:bit-depth=8", "PNG:"}, 0, 8, false},
        PngCase{"grey4", {"-alpha", "off", "-colorspace", "Gray", "-depth", "4", "-define", "png:color-type=0",
                          "-define", "png:bit-depth=4", "PNG:"}, 0, 4, false},
        PngCase{"grey1", {"-alpha", "off", "-colorspace", "Gray", "-threshold", "50%", "-define",
                          "png:color-type=0", "-define", "png:bit-depth=1", "PNG:"}, 0, 1, false},
        PngCase{"grey16", {"-alpha", "off", "-colorspace", "Gray", "-depth", "16", "-define", "png:color-type=0",
                           "PNG:"}, 0, 16, false},
        PngCase{"greyAlpha", {"-colorspace", "Gray", "-define", "png:color-type=4", "PNG:"}, 4, 8, true},
        PngCase{"palette", {"-alpha", "off", "-colors", "16", "PNG8:"}, 3, -1, false},
        PngCase{"paletteTrns", {"-channel", "A", "-threshold", "50%", "+channel", "-colors", "16", "PNG8:"}, 3, -1,
                true},
        PngCase{"interlacedRgba", {"-interlace", "PNG", "PNG32:"}, 6, 8, true},
        PngCase{"interlacedGrey2", {"-alpha", "off", "-colorspace", "Gray", "-depth", "2", "-interlace", "PNG",
                                    "-define", "png:color-type=0", "-define", "png:bit-depth=2", "PNG:"}, 0, 2,
                false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PngCodec, PngSuiteMatchesImageMagickAndCorruptFilesGiveNull) {
    const std::string corpora = test::CorporaFolder();
    const std::filesystem::path folder = std::filesystem::path(corpora) / "pngsuite" / "png";
    if (corpora.empty() || !std::filesystem::exists(folder)) GTEST_SKIP() << "pngsuite corpus absent";
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".png") continue;
        const DecodedImage decoded = LoadPng(entry.path().string());
        PixelImage image = decoded.image;
        // The suite marks its corrupt files with a leading x; they have to be refused, not partly
        // decoded.
        if (name[0] == 'x') {
            EXPECT_TRUE(image.IsNull()) << name;
        } else {
            // Gamma chunks (g*) are ignored by our reader and applied by ImageMagick: compare sizes only.
            const RgbaImage oracle = test::DecodeWithImageMagick(entry.path().string());
            const int type = decoded.facts.pngColourType;
            // The colour type shows an alpha channel but says nothing of a tRNS chunk, so files
            // with tRNS are recognised by the start of their names. For a file not matched here
            // our alpha must be 0 throughout.
            const bool alphaPixels = (type & 4) || name.rfind("tbb", 0) == 0 || name.rfind("tbg", 0) == 0 ||
                                     name.rfind("tbr", 0) == 0 || name.rfind("tbw", 0) == 0 ||
                                     name.rfind("tby", 0) == 0 || name.rfind("tm3", 0) == 0 ||
                                     name.rfind("tp1", 0) == 0 || name.rfind("tbw", 0) == 0;
            ASSERT_FALSE(image.IsNull()) << name;
            // The other files are compared with a tolerance of 1 whatever their depth, because the
            // suite mixes 16-bit files in.
            if (name[0] == 'g')
                EXPECT_TRUE(image.width == oracle.width && image.height == oracle.height) << name;
            else
                EXPECT_EQ(CompareWithOracle(image, oracle, alphaPixels, 1), "") << name;
            ++checked;
        }
        FreeImage(image);
    }
    // Without a lower bound an almost empty folder would pass. Corrupt files are not counted.
    EXPECT_GT(checked, 100);
}

TEST(PngCodec, BrokenFilesGiveNull) {
    test::TempDir dir;
    test::WritePam(dir.File("in.pam"), test::MakePhotoLike(50, 40, true), true);
    ASSERT_TRUE(test::Tool("/usr/bin/convert", {dir.File("in.pam"), "PNG32:" + dir.File("x.png")}));
    const std::string whole = test::ReadFile(dir.File("x.png"));
    // The cuts fall at different stages of reading. The first 8 bytes are the signature; 20 bytes
    // add the length and type of the header chunk and the width, but not the height. Half of the
    // file holds a whole header and too little pixel data, so a partly filled image must not be
    // returned.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"signatureOnly", whole.substr(0, 8)},
        {"headerCut", whole.substr(0, 20)},
        {"dataCut", whole.substr(0, whole.size() / 2)},
        {"garbage", std::string(3000, '\x11')},
        {"jpeg", "\xFF\xD8\xFF\xE0" + std::string(100, '\0')},
    };
    for (const auto& [name, bytes] : cases) {
        test::WriteFile(dir.File(name + ".png"), bytes);
        PixelImage image = LoadPng(dir.File(name + ".png")).image;
        EXPECT_TRUE(image.IsNull()) << name;
        FreeImage(image);
    }
}

TEST(PngCodec, SavesRgbForUniformAlphaAndRgbaForVaryingAlpha) {
    test::TempDir dir;
    const RgbaImage source = test::MakePhotoLike(33, 21, true);
    // The colours are the same in all three rounds, so a change of colour type in the file comes
    // from alpha alone.
    for (const int mode : {0, 255, -1}) {  // all alpha 0, all 255, varying
        PixelImage image = AllocateImage(source.width, source.height);
        for (int y = 0; y < source.height; ++y)
            for (int x = 0; x < source.width; ++x) {
                const std::uint32_t p = source.At(x, y);
                image.pixels[y * source.width + x] = mode < 0 ? p : MakePixel(p, static_cast<std::uint32_t>(mode));
            }
        const std::string path = dir.File("out" + std::to_string(mode) + ".png");
        ASSERT_EQ(SavePng(image, 100, path), nullptr);
        const RgbaImage back = test::DecodeWithImageMagick(path);
        std::string type;
        ASSERT_EQ(test::RunProgram("/usr/bin/identify", {"-format", "%[png:IHDR.color-type-orig]", path}, &type), 0);
        // Alpha 0 everywhere is treated like 255 everywhere: both carry no information and are
        // saved as RGB. Type 6 is expected just for varying alpha.
        EXPECT_EQ(type, mode < 0 ? "6" : "2") << mode;
        // Colours exact; alpha exact when written.
        EXPECT_EQ(test::MaxChannelDifference(image, back, mode < 0), 0) << mode;
        FreeImage(image);
    }
    // SavePng returns null on success and a message on failure. The folder "missing" does not
    // exist, so the file cannot be opened.
    PixelImage one = AllocateImage(1, 1);
    one.pixels[0] = 0;
    EXPECT_STREQ(SavePng(one, 100, dir.File("missing/x.png")), "Could not save PNG file");
    FreeImage(one);
}

// Black "text" on white with a few coloured panels: glyphs drawn from a small set at irregular
// places, so the same byte strings recur far apart, as in a screenshot of a document.
PixelImage MakeScreenshotLike(int width, int height) {
    PixelImage image = AllocateImage(width, height);
    std::fill(image.pixels, image.pixels + image.PixelCount(), 0xFFFFFFFFu);
    // A fixed seed keeps the layout the same from run to run, and with it the strategy expected
    // for this picture.
    std::mt19937 random(5);
    std::uniform_int_distribution<int> glyphOf(0, 11), gap(0, 9);
    // Lines of text are 14 rows apart and glyphs are 7 x 9 pixels. The bounds on top and left keep
    // a whole glyph inside the image, so small images simply get fewer or none. About one gap in
    // ten is 6 pixels wider, like a space between words.
    for (int top = 4; top + 9 < height; top += 14)
        for (int left = 2 + gap(random); left + 7 < width; left += 8 + (gap(random) == 0 ? 6 : 0)) {
            // The shape depends on the glyph number and the position inside the glyph, not on
            // random numbers, so equal glyphs repeat byte for byte. Glyph 1 at (0, 0) gives 37 ^ 1
            // = 36, divisible by 3 and so dark; at (1, 0) it gives 42 ^ 2 = 40, which stays white.
            const int glyph = glyphOf(random);
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 7; ++x)
                    if (((glyph * 37 + x * 5 + y * 11) ^ (glyph << (x % 3))) % 3 == 0)
                        image.pixels[static_cast<std::size_t>(top + y) * width + left + x] = 0xFF202020u;
        }
    // Drawn last, so the panel covers the text. At 640 x 700 it takes rows 233 to 272 and columns
    // 160 to 319; the check against height protects low images.
    for (int y = height / 3; y < height / 3 + 40 && y < height; ++y)
        for (int x = width / 4; x < width / 2; ++x) image.pixels[static_cast<std::size_t>(y) * width + x] = 0xFF3070C0u;
    return image;
}

PixelImage ToPixelImage(const RgbaImage& source) {
    // The caller has to free the result. Both sides use 0xAARRGGBB, so pixels are copied without
    // conversion and alpha is kept, even where it is 255 throughout.
    PixelImage image = AllocateImage(source.width, source.height);
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) image.pixels[y * source.width + x] = source.At(x, y);
    return image;
}

// Large saves choose their zlib strategy from a sample of rows; whichever is chosen, the file must
// hold exactly the pixels given.
TEST(PngCodec, ChoosesRunLengthMatchingForPhotosAndKeepsPixelsEitherWay) {
    test::TempDir dir;
    struct Case {
        const char* name;
        PixelImage image;
        // Z_RLE, or -1 when run-length matching is not chosen. -1 is not a strategy to hand to
        // zlib; the slice test below replaces it by Z_FILTERED.
        int expectedStrategy;
    };
    Case cases[] = {
        {"photo", ToPixelImage(test::MakePhotoLike(640, 700, false)), Z_RLE},
        {"photoWithAlpha", ToPixelImage(test::MakePhotoLike(300, 90, true)), Z_RLE},
        {"screenshot", MakeScreenshotLike(640, 700), -1},
    };
    for (Case& c : cases) {
        // The choice and the comparison both use this flag, so alpha is compared just where it
        // varies and is therefore written.
        const bool withAlpha = HasVaryingAlpha(c.image.pixels, c.image.width, c.image.height);
        EXPECT_EQ(ChoosePngStrategy(c.image, withAlpha), c.expectedStrategy) << c.name;
        const std::string path = dir.File(std::string(c.name) + ".png");
        ASSERT_EQ(SavePng(c.image, 100, path), nullptr) << c.name;
        // Must be exactly 0 for either strategy, as the strategy affects the size and not the
        // content. A size mismatch gives -1 and fails as well.
        EXPECT_EQ(test::MaxChannelDifference(c.image, test::DecodeWithImageMagick(path), withAlpha), 0) << c.name;
        FreeImage(c.image);
    }
}

// The data of the IDAT chunks inflated: the filtered rows, one filter byte before each.
std::string FilteredRows(const std::string& png) {
    std::string stream;
    // Starts after the 8-byte signature. A chunk is 4 bytes of length, 4 of type, the data and 4
    // of checksum, so the next one is 12 + length further on: the 13-byte header chunk leads from
    // 8 to 33. A length past the end of the file ends the loop.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const auto* p = reinterpret_cast<const unsigned char*>(png.data() + at);
        const std::size_t length = (std::size_t{p[0]} << 24) | (std::size_t{p[1]} << 16) | (std::size_t{p[2]} << 8) | p[3];
        // The chunks are joined before inflating because they form one zlib stream that may be
        // split at any byte.
        if (png.compare(at + 4, 4, "IDAT") == 0) stream += png.substr(at + 8, length);
        at += 12 + length;
    }
    std::string rows;
    z_stream inflater{};
    if (inflateInit(&inflater) != Z_OK) return {};
    inflater.next_in = reinterpret_cast<Bytef*>(stream.data());
    inflater.avail_in = static_cast<uInt>(stream.size());
    char buffer[65536];
    int status = Z_OK;
    // Refills the buffer until zlib reports the end or an error. When the input runs out early, a
    // call that makes no progress returns Z_BUF_ERROR, so a truncated stream cannot loop forever.
    while (status == Z_OK) {
        inflater.next_out = reinterpret_cast<Bytef*>(buffer);
        inflater.avail_out = sizeof buffer;
        status = inflate(&inflater, Z_NO_FLUSH);
        // Takes the bytes produced in this round; the last round usually leaves part of the buffer
        // unused.
        rows.append(buffer, sizeof buffer - inflater.avail_out);
    }
    inflateEnd(&inflater);
    return status == Z_STREAM_END ? rows : std::string();  // Z_STREAM_END: the Adler-32 sum matched
}

// The sliced writer against libpng writing the same image in one stream: the same filter on every row
// (so the same filtered bytes), pixels that decode exactly, a file pngcheck accepts, and a size within
// 1 % of libpng's, for any number of slices, down to one row each.
TEST(PngCodec, SlicedFileMatchesLibpngsFilteredRows) {
    test::TempDir dir;
    struct Case {
        const char* name;
        PixelImage image;
    };
    // The small pictures are edge cases for cutting: one row cannot be divided, one column has the
    // shortest rows, and one pixel is both.
    Case cases[] = {
        {"photo", ToPixelImage(test::MakePhotoLike(320, 240, false))},
        {"alpha", ToPixelImage(test::MakePhotoLike(200, 150, true))},
        {"screenshot", MakeScreenshotLike(300, 200)},
        {"oneRow", ToPixelImage(test::MakePhotoLike(900, 1, false))},
        {"oneColumn", ToPixelImage(test::MakePhotoLike(1, 500, true))},
        {"onePixel", ToPixelImage(test::MakePhotoLike(1, 1, false))},
    };
    const bool pngcheck = test::HasTool("/usr/bin/pngcheck");
    for (Case& c : cases) {
        const std::string reference = dir.File(std::string(c.name) + "-libpng.png");
        ASSERT_EQ(SavePngWithLibpng(c.image, reference), nullptr) << c.name;
        const std::string referenceBytes = test::ReadFile(reference);
        const std::string referenceRows = FilteredRows(referenceBytes);
        // An empty text is how FilteredRows reports failure, so without this check two unreadable
        // files would count as equal below.
        ASSERT_FALSE(referenceRows.empty()) << c.name;
        const bool withAlpha = HasVaryingAlpha(c.image.pixels, c.image.width, c.image.height);
        // Our decode of libpng's file is the expectation, not the source picture: an RGB file
        // decodes with alpha 0, while the source pixels hold 255.
        PixelImage expected = LoadPng(reference).image;
        ASSERT_FALSE(expected.IsNull()) << c.name;
        const RgbaImage magick = test::DecodeWithImageMagick(reference);
        // 1000 is more than the rows of any case here, the tallest having 500, so it gives the
        // extreme of one row in a slice.
        for (int slices : {1, 2, 3, 8, 1000}) {
            const std::string label = std::string(c.name) + "/" + std::to_string(slices);
            // The label holds a slash and cannot be used as a file name, so the part before it is
            // joined with a dash instead.
            const std::string path = dir.File(label.substr(0, label.find('/')) + "-" + std::to_string(slices) + ".png");
            PngSliceOptions options;
            options.withAlpha = withAlpha;
            const int strategy = ChoosePngStrategy(c.image, withAlpha);
            options.strategy = strategy == -1 ? Z_FILTERED : strategy;
            options.slices = slices;
            options.minSliceBytes = 1;  // as many slices as asked, one row each at the most
            ASSERT_TRUE(WritePngInSlices(c.image, path, options)) << label;
            const std::string bytes = test::ReadFile(path);
            // PNG filters may refer to the row above, so the first row of a slice has to be
            // filtered against the last row of the slice before it; starting afresh would change
            // these bytes. The inflater also checks the sum over all rows, so a wrongly combined
            // Adler-32 gives an empty text and fails here.
            EXPECT_EQ(FilteredRows(bytes), referenceRows) << label;
            // Allows 1 % plus 64 bytes for each slice, in whole numbers scaled by 100. A reference
            // of 10,000 bytes and 8 slices allow 10,612. The fixed part is needed because the cost
            // of ending a slice outweighs 1 % in a tiny file.
            EXPECT_LE(bytes.size() * 100, referenceBytes.size() * 101 + 100 * 64 * slices) << label;
            // Both decoders read the same pixels from both files.
            PixelImage back = LoadPng(path).image;
            ASSERT_FALSE(back.IsNull()) << label;
            EXPECT_TRUE(std::equal(back.pixels, back.pixels + back.PixelCount(), expected.pixels)) << label;
            FreeImage(back);
            EXPECT_EQ(test::DecodeWithImageMagick(path).rgba, magick.rgba) << label;
            // pngcheck is optional: where it is not installed this one check is left out and the
            // rest of the test still runs.
            if (pngcheck) EXPECT_EQ(test::RunProgram("/usr/bin/pngcheck", {"-q", path}), 0) << label;
        }
        // Freed after the inner loop, since all slice counts are compared with the same reference.
        FreeImage(expected);
        FreeImage(c.image);
    }
}

// With slices the size of a real save (256 KiB of samples each) the file stays within 1 % of libpng's.
TEST(PngCodec, SlicedPhotoWithinOnePercentOfLibpng) {
    test::TempDir dir;
    // 1200 x 900 pixels of three bytes are 3,240,000 bytes of samples, enough for about twelve
    // slices of 256 KiB.
    PixelImage image = ToPixelImage(test::MakePhotoLike(1200, 900, false));
    ASSERT_EQ(SavePngWithLibpng(image, dir.File("libpng.png")), nullptr);
    ASSERT_EQ(SavePngInSlices(image, dir.File("sliced.png"), 4), nullptr);
    const double reference = static_cast<double>(std::filesystem::file_size(dir.File("libpng.png")));
    const double sliced = static_cast<double>(std::filesystem::file_size(dir.File("sliced.png")));
    // The bound works in both directions, so a file more than 1 % smaller fails too. Unlike the
    // test above it grants no extra bytes for a slice, because at this size their cost has to
    // vanish within the 1 %.
    EXPECT_LT(std::abs(sliced - reference) / reference, 0.01) << sliced << " vs " << reference;
    FreeImage(image);
}

}  // namespace
}  // namespace brivel
