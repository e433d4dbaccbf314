// SVG and SVGZ through librsvg against rsvg-convert, AVIF through avifdec, and the system decoder.
#include "AvifDecoder.h"
#include "SvgCodec.h"
#include "SystemDecoder.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace brivel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Owns the pixels of one decoded image and frees them when the scope ends, also when a failed
// ASSERT leaves the test early. Copying is deleted because two owners would free the same pixels.
struct OwnedImage {
    PixelImage image;
    explicit OwnedImage(PixelImage i = {}) : image(i) {}
    ~OwnedImage() { FreeImage(image); }
    OwnedImage(const OwnedImage&) = delete;
    OwnedImage& operator=(const OwnedImage&) = delete;
};

// 4 x 2 inches at 96 dpi = 384 x 192 pixels; a red left half with a half-transparent blue square.
const char* const kDrawing = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4in" height="2in" viewBox="0 0 40 20">
  <rect x="0" y="0" width="20" height="20" fill="#ff0000"/>
  <rect x="25" y="5" width="10" height="10" fill="#0000ff" fill-opacity="0.5"/>
</svg>)";

// Packs text as one gzip member, the form of an .svgz file. Its last four bytes hold the
// uncompressed length, low byte first, which the Svgz test overwrites to make false claims.
std::string Gzip(const std::string& text) {
    z_stream stream{};
    // Window bits 31 are 15, the largest window, plus 16, which asks zlib for a gzip header and
    // trailer instead of its own.
    deflateInit2(&stream, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst case, so the single Z_FINISH call below has room for the whole
    // stream and needs no loop.
    std::string out(deflateBound(&stream, text.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // Cuts off the unused space; without this the last four bytes would be padding and not the
    // length field.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// rsvg-convert's rendering on white, as BGRA pixels (through ImageMagick's raw output).
std::vector<Pixel> ReferenceRender(const TempDir& dir, const std::string& svg, int width) {
    const std::string png = dir.File("reference.png");
    // With the width alone given, the height follows the drawing's proportions. A failed run gives
    // an empty vector, which the caller's size check reports.
    if (test::RunProgram("/usr/bin/rsvg-convert", {"-w", std::to_string(width), "-b", "white", "-o", png, svg}) != 0)
        return {};
    return test::ImageMagickBgra(png);
}

TEST(Svg, SizesFollowTheTargetsAndTheCacheParsesOnce) {
    TempDir dir;
    const std::string path = dir.File("d.svg");
    test::WriteFile(path, kDrawing);
    // The counter also holds the drawings parsed by earlier tests, so the checks below use
    // differences.
    const int parsedBefore = SvgDrawingsParsed();
    // A width alone keeps the 2:1 shape (100 gives 50), and both sizes together are taken as they
    // are. A height alone does not scale the width: 77 gives 384 x 77.
    const struct {
        int targetWidth, targetHeight, width, height;
    } cases[] = {{0, 0, 384, 192}, {100, 0, 100, 50}, {100, 30, 100, 30}, {0, 77, 384, 77}};
    for (const auto& c : cases) {
        OwnedImage image(LoadSvg(path, c.targetWidth, c.targetHeight));
        ASSERT_FALSE(image.image.IsNull());
        EXPECT_EQ(image.image.width, c.width);
        EXPECT_EQ(image.image.height, c.height);
        // The background is opaque white; the red half is red.
        EXPECT_EQ(image.image.pixels[image.image.width - 1], 0xFFFFFFFFu);
        // Row 0 lies above the blue square, which starts at y = 5 of 20, so its left end shows the
        // red half and its right end the bare background.
        EXPECT_EQ(image.image.pixels[0], 0xFFFF0000u);
    }
    // Four loads at different sizes share one parse, so the target size must not be part of what
    // makes a drawing count as new.
    EXPECT_EQ(SvgDrawingsParsed() - parsedBefore, 1);
    // Another file is parsed; the first one then again.
    const std::string other = dir.File("e.svg");
    test::WriteFile(other, kDrawing);
    OwnedImage a(LoadSvg(other, 10, 0));
    OwnedImage b(LoadSvg(path, 10, 0));
    // One parse from the loop, one for the other file and one more for the first file, because
    // loading the other drawing pushed it out of the cache. The order of the two loads matters.
    EXPECT_EQ(SvgDrawingsParsed() - parsedBefore, 3);
}

TEST(Svg, MatchesRsvgConvertWithinTolerance) {
    if (!fs::exists("/usr/bin/rsvg-convert") || !fs::exists("/usr/bin/convert"))
        GTEST_SKIP() << "rsvg-convert or ImageMagick missing";
    TempDir dir;
    const std::string path = dir.File("ref.svg");
    test::WriteFile(path, kDrawing);
    for (int width : {384, 128, 50}) {
        const std::vector<Pixel> reference = ReferenceRender(dir, path, width);
        OwnedImage ours(LoadSvg(path, width, 0));
        ASSERT_FALSE(ours.image.IsNull());
        // Stops the test when the reference run failed, and keeps the index below inside our
        // pixels.
        ASSERT_EQ(reference.size(), ours.image.PixelCount()) << width;
        // Same renderer underneath; allow 2 levels per channel for rounding of the white blend.
        for (std::size_t i = 0; i < reference.size(); ++i) {
            // Runs over all four bytes, so alpha has to match the opaque reference as well.
            for (int shift = 0; shift < 32; shift += 8) {
                const int r = static_cast<int>((reference[i] >> shift) & 0xFF);
                const int o = static_cast<int>((ours.image.pixels[i] >> shift) & 0xFF);
                ASSERT_LE(std::abs(r - o), 2) << "width " << width << " pixel " << i;
            }
        }
    }
}

TEST(Svgz, DecodesAndRefusesBombsAndBrokenStreams) {
    TempDir dir;
    const std::string good = Gzip(kDrawing);
    test::WriteFile(dir.File("good.svgz"), good);
    OwnedImage image(LoadSvgz(dir.File("good.svgz"), 40, 0));
    ASSERT_FALSE(image.image.IsNull());
    EXPECT_EQ(image.image.width, 40);
    EXPECT_EQ(image.image.height, 20);

    // The length field is read low byte first: 00 00 00 02 is 0x02000000, or 33,554,432. The
    // explicit 4 is needed because the literal starts with a zero byte and would otherwise become
    // an empty string.
    std::string bigClaim = good;
    bigClaim.replace(bigClaim.size() - 4, 4, std::string("\x00\x00\x00\x02", 4));  // 32 MiB: one above the limit
    std::string smallClaim = good;
    smallClaim.replace(smallClaim.size() - 4, 4, std::string("\x10\x00\x00\x00", 4));  // 16 bytes: stream does not end
    // A real bomb: 40 MB of spaces compress to a few kB; its trailer tells the truth and is refused.
    const std::string bomb = Gzip(std::string(40'000'000, ' '));
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"claims above the limit", bigClaim},
        {"stream longer than the claim", smallClaim},
        {"bomb", bomb},
        {"truncated", good.substr(0, good.size() / 2)},
        {"too short for a trailer", "abc"},
        {"not compressed", kDrawing},
    };
    for (const auto& c : cases) {
        // The position in the array numbers the files, as c is a reference into it; a copy of the
        // element would break the subtraction.
        const std::string path = dir.File(std::string("bad") + std::to_string(&c - cases) + ".svgz");
        test::WriteFile(path, c.bytes);
        EXPECT_TRUE(LoadSvgz(path, 40, 0).IsNull()) << c.name;
        std::string text;
        // The same bytes go straight to the inflater too, so the refusal is shown to come from
        // there and not just from a later failure to parse the text.
        EXPECT_FALSE(InflateSvgz(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size(), text)) << c.name;
    }
}

TEST(Svg, BrokenDrawingsGiveNull) {
    TempDir dir;
    // The targets are 0, so the size has to come from the drawing; the second case is valid XML
    // with no width, height or viewBox to take it from.
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"not xml", "this is not a drawing"},
        {"no size at all", R"(<svg xmlns="http://www.w3.org/2000/svg"></svg>)"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.File(std::string("broken") + std::to_string(&c - cases) + ".svg");
        test::WriteFile(path, c.text);
        EXPECT_TRUE(LoadSvg(path, 0, 0).IsNull()) << c.name;
    }
    EXPECT_TRUE(LoadSvg(dir.File("missing.svg"), 0, 0).IsNull());
}

// ----------------------------------------------------------------------------------------------- AVIF

class ScopedEnvironment {
public:
    // Sets a variable for the whole process until the end of the scope. The old value is copied
    // before setenv, which may invalidate the pointer getenv returned.
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (had_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Kept as a pointer, not copied, so the name must outlive this object; string literals do.
    const char* name_;
    std::string old_;
    // Tells a variable that was unset from one that was set to an empty text, so the destructor
    // restores the right state.
    bool had_ = false;
};

TEST(Avif, DecodesThroughAvifdecAndRemovesItsTemporaryFile) {
    if (!IsAvifDecoderAvailable() || !fs::exists("/usr/bin/avifenc") || !fs::exists("/usr/bin/convert"))
        GTEST_SKIP() << "avifdec, avifenc or ImageMagick missing";
    TempDir dir;
    TempDir temporary;
    // Points at a folder of its own, apart from the source files, so that the folder being empty
    // means nothing was left behind. Declared after the folder, it is undone before the folder
    // object goes.
    const ScopedEnvironment trace("TMP_TRACE", temporary.path().string());
    const std::string png = dir.File("source.png");
    ASSERT_EQ(test::RunProgram("/usr/bin/convert", {"-size", "24x16", "xc:#3366cc", png}), 0);
    const std::string avif = dir.File("image.avif");
    // Lossless, so the colour can be compared exactly below.
    ASSERT_EQ(test::RunProgram("/usr/bin/avifenc", {"--lossless", png, avif}), 0);
    OwnedImage image(LoadAvif(avif).image);
    ASSERT_FALSE(image.image.IsNull());
    EXPECT_EQ(image.image.width, 24);
    EXPECT_EQ(image.image.height, 16);
    EXPECT_EQ(ColourOf(image.image.pixels[5]), 0x3366CCu);
    EXPECT_TRUE(fs::is_empty(temporary.path()));

    // A file avifdec cannot read: null, and still no temporary file left.
    test::WriteFile(dir.File("junk.avif"), "not an avif file");
    EXPECT_TRUE(LoadAvif(dir.File("junk.avif")).IsNull());
    EXPECT_TRUE(fs::is_empty(temporary.path()));
}

// Grey AVIF files store limited-range samples by default; shown as stored, dark greys come out lighter.
TEST(Avif, LimitedRangeGreyIsExpandedToFullRange) {
    if (!IsAvifDecoderAvailable() || !fs::exists("/usr/bin/avifenc") || !fs::exists("/usr/bin/convert"))
        GTEST_SKIP() << "avifdec, avifenc or ImageMagick missing";
    TempDir dir;
    // Limited range maps 0..255 to 16..235. Grey 30 is stored as about 42 and would be shown 12
    // too light if not expanded, and 250 as about 231. At 128 the stored value is about 126, so
    // that case alone could not tell the difference.
    for (const int grey : {0, 30, 128, 250}) {
        SCOPED_TRACE(grey);
        const std::string png = dir.File("grey.png");
        const std::string colour =
            "rgb(" + std::to_string(grey) + "," + std::to_string(grey) + "," + std::to_string(grey) + ")";
        ASSERT_EQ(test::RunProgram("/usr/bin/convert",
                                   {"-size", "16x16", "xc:" + colour, "-colorspace", "Gray", png}),
                  0);
        const std::string avif = dir.File("grey.avif");
        // Quantizers of 0 keep compression from shifting the grey, which leaves the rounding to
        // 220 levels, covered by the tolerance of 2 below.
        ASSERT_EQ(test::RunProgram("/usr/bin/avifenc",
                                   {"-y", "400", "-r", "limited", "--min", "0", "--max", "0", png, avif}),
                  0);
        OwnedImage image(LoadAvif(avif).image);
        ASSERT_FALSE(image.image.IsNull());
        const int shown = static_cast<int>(image.image.pixels[40] & 0xFF);
        EXPECT_LE(std::abs(shown - grey), 2) << "shown as " << shown;
    }
}

TEST(Avif, WithoutADecoderNothingIsDecoded) {
    // The search must look at PATH again on this call: an answer remembered from an earlier test
    // would make the checks fail where avifdec is installed.
    const ScopedEnvironment path("PATH", "/nonexistent-folder");
    EXPECT_FALSE(IsAvifDecoderAvailable());
    EXPECT_TRUE(AvifDecoderPath().empty());
    EXPECT_TRUE(LoadAvif("/nonexistent-folder/a.avif").IsNull());
}

// ------------------------------------------------------------------------------------- system decoder

TEST(SystemDecoder, ReadsFormatsWithoutOwnDecoder) {
    if (!fs::exists("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick missing";
    TempDir dir;
    // (Qt's Targa reader takes only files with the 2.0 footer, which ImageMagick does not write.)
    for (const char* name : {"a.tif", "a.bmp", "a.xpm", "a.pcx"}) {
        const std::string path = dir.File(name);
        ASSERT_EQ(test::RunProgram("/usr/bin/convert", {"-size", "11x7", "xc:#204060", path}), 0);
        const QImage image = LoadWithSystemDecoder(path);
        // The std::string makes this a comparison of text; two const char pointers would be
        // compared by address. PCX stands for a format without a reader, so null is the right
        // answer and the size checks are skipped.
        if (std::string(name) == "a.pcx") {
            EXPECT_TRUE(image.isNull()) << "no reader for PCX expected";
            continue;
        }
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_EQ(image.width(), 11);
        EXPECT_EQ(image.height(), 7);
        EXPECT_EQ(image.pixel(3, 3) & 0xFFFFFFu, 0x204060u) << name;
    }
    test::WriteFile(dir.File("junk.tga"), "junk");
    EXPECT_TRUE(LoadWithSystemDecoder(dir.File("junk.tga")).isNull());
    EXPECT_TRUE(LoadWithSystemDecoder(dir.File("missing.tif")).isNull());
}

}  // namespace
}  // namespace brivel
