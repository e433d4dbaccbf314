// The HEIF, JPEG XL and AVIF plug-ins through the viewer's plug-in calls, compared with the decodes of
// the libraries' own tools; and how the load and save dispatchers route these formats.
#include <gtest/gtest.h>

#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "AvifDecoder.h"
#include "Conversion.h"
#include "FileType.h"
#include "FormatFilters.h"
#include "ImageLoader.h"
#include "PluginTestSupport.h"
#include "Plugins.h"
#include "SrchDir.h"

namespace brivel {
namespace {

namespace fs = std::filesystem;
using test::LoadedImage;
using test::RgbaImage;

class PluginFormats : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseBuiltPlugins();
        (void)TheFormatFilters();
    }
    std::string File(const std::string& name) const { return dir.File(name); }
    // A photo-like PNG fixture of the given size.
    std::string Source(const std::string& name, int width, int height, bool alpha, unsigned seed = 3) {
        source = test::MakePhotoLike(width, height, alpha, seed);
        test::WritePng(File(name), source, alpha);
        return File(name);
    }
    // A 16-bit PNG with smooth detail, for the high bit depth cases.
    std::string DeepSource(const std::string& name) {
        EXPECT_TRUE(test::Tool("/usr/bin/convert", {"-size", "96x64", "-seed", "5", "plasma:", "-blur", "0x2",
                                                    "-depth", "16", "PNG48:" + File(name)}));
        return File(name);
    }
    test::TempDir dir;
    RgbaImage source;
};

// The largest channel difference of ours against an oracle's decode; sizes that differ count as a
// difference larger than any channel can have, so no bound accepts them.
constexpr int kSizesDiffer = 1000;
int Difference(const PixelImage& ours, const std::string& oraclePath, bool alpha = true) {
    const RgbaImage oracle = test::DecodeWithImageMagick(oraclePath);
    EXPECT_GT(oracle.width, 0) << oraclePath;
    const int difference = test::MaxChannelDifference(ours, oracle, alpha);
    return difference < 0 ? kSizesDiffer : difference;
}

// ---- HEIF ----

TEST_F(PluginFormats, HeicMatchesHeifConvertIncludingAlphaAndDeepSamples) {
    REQUIRE_PLUGIN("heic");
    REQUIRE_TOOL("/usr/bin/heif-enc");
    REQUIRE_TOOL("/usr/bin/heif-convert");
    struct Case {
        std::string name;
        bool alpha;
        bool deep;  // 10-bit samples: within 1 of the 16-bit oracle, else identical
    };
    for (const Case& c : std::vector<Case>{{"opaque", false, false}, {"alpha", true, false}, {"ten-bit", false, true}}) {
        SCOPED_TRACE(c.name);
        const std::string png = c.deep ? DeepSource(c.name + ".png") : Source(c.name + ".png", 67, 45, c.alpha);
        const std::string heic = File(c.name + ".heic");
        std::vector<std::string> args = {"-q", "80", png, "-o", heic};
        if (c.deep) args.insert(args.begin(), {"-b", "10"});
        ASSERT_TRUE(test::Tool("/usr/bin/heif-enc", args));
        ASSERT_TRUE(test::Tool("/usr/bin/heif-convert", {"--quiet", heic, File(c.name + ".oracle.png")}));
        LoadedImage ours{LoadWithPlugin(heic)};
        ASSERT_FALSE(ours.image.IsNull());
        EXPECT_LE(Difference(ours.image, File(c.name + ".oracle.png")), c.deep ? 1 : 0);
    }
}

// A HEIC made with a thumbnail, then its references broken in place: the primary box naming the
// thumbnail, the thumbnail reference turned round, a reference of an unknown kind (the thumbnail
// becomes a second image). Whatever the references say, the picture shown is the one heif-convert
// writes first, and a thumbnail never stands in for it.
TEST_F(PluginFormats, HeicWithBrokenReferencesShowsThePrimaryImageAsHeifConvertDoes) {
    REQUIRE_PLUGIN("heic");
    REQUIRE_TOOL("/usr/bin/heif-enc");
    REQUIRE_TOOL("/usr/bin/heif-convert");
    ASSERT_TRUE(test::Tool("/usr/bin/heif-enc", {"-q", "90", "-t", "32", Source("s.png", 128, 96, false),
                                                 "-o", File("made.heic")}));
    const std::string made = test::ReadFile(File("made.heic"));
    // The thumbnail reference box: size, "thmb", the thumbnail's item, one reference, the picture's item.
    const std::size_t thmb = made.find("thmb");
    const std::size_t pitm = made.find("pitm");
    ASSERT_NE(thmb, std::string::npos);
    ASSERT_NE(pitm, std::string::npos);
    ASSERT_EQ(made.substr(thmb + 6, 2), std::string("\0\1", 2));
    const std::string thumbnailId = made.substr(thmb + 4, 2), pictureId = made.substr(thmb + 8, 2);
    ASSERT_EQ(made.substr(pitm + 8, 2), pictureId);  // version 0: a 16-bit item number after the flags

    struct Case {
        std::string name;
        std::string bytes;
        int width;  // of the picture to show
    };
    std::vector<Case> cases = {{"as made", made, 128}};
    cases.push_back(
        {"primary names the thumbnail", std::string(made).replace(pitm + 8, 2, thumbnailId), 128});
    cases.push_back({"reference turned round",
                     std::string(made).replace(thmb + 4, 2, pictureId).replace(thmb + 8, 2, thumbnailId),
                     32});
    cases.push_back({"reference of an unknown kind", std::string(made).replace(thmb, 4, "xxxx"), 128});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string heic = File("broken.heic"), oracle = File("broken.png");
        test::WriteFile(heic, c.bytes);
        for (const char* old : {"broken.png", "broken-1.png", "broken-2.png"}) fs::remove(File(old));
        ASSERT_TRUE(test::Tool("/usr/bin/heif-convert", {"--quiet", heic, oracle}));
        // Several top-level images come out numbered; the first is the primary one.
        const std::string first = fs::exists(oracle) ? oracle : File("broken-1.png");
        LoadedImage ours{LoadWithPlugin(heic)};
        ASSERT_FALSE(ours.image.IsNull());
        EXPECT_EQ(ours.image.width, c.width);
        EXPECT_EQ(Difference(ours.image, first), 0);
    }
}

// Encodes a HEIC whose rotation and mirror boxes show the picture turned as the EXIF orientation says.
void WriteOrientedHeic(const std::string& path, const RgbaImage& picture, heif_orientation orientation) {
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    ASSERT_EQ(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code, heif_error_Ok);
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_image* image = nullptr;
    ASSERT_EQ(heif_image_create(picture.width, picture.height, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, &image).code,
              heif_error_Ok);
    ASSERT_EQ(heif_image_add_plane(image, heif_channel_interleaved, picture.width, picture.height, 8).code, heif_error_Ok);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(plane + y * stride, picture.rgba.data() + y * picture.width * 4, picture.width * 4);
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = orientation;
    ASSERT_EQ(heif_context_encode_image(context, image, encoder, options, nullptr).code, heif_error_Ok);
    ASSERT_EQ(heif_context_write_to_file(context, path.c_str()).code, heif_error_Ok);
    heif_encoding_options_free(options);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
}

TEST_F(PluginFormats, HeicRotationAndMirrorBoxesAreAppliedAsLibheifDoes) {
    REQUIRE_PLUGIN("heic");
    REQUIRE_TOOL("/usr/bin/heif-convert");
    const RgbaImage picture = test::MakePhotoLike(64, 40, false, 9);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const std::string heic = File("o" + std::to_string(orientation) + ".heic");
        WriteOrientedHeic(heic, picture, static_cast<heif_orientation>(orientation));
        ASSERT_TRUE(test::Tool("/usr/bin/heif-convert", {"--quiet", heic, heic + ".png"}));
        LoadedImage ours{LoadWithPlugin(heic)};
        ASSERT_FALSE(ours.image.IsNull());
        EXPECT_EQ(ours.image.width, orientation >= 5 ? 40 : 64);
        EXPECT_EQ(Difference(ours.image, heic + ".png"), 0);
    }
}

TEST_F(PluginFormats, HeicExifOrientationDoesNotTurnThePictureASecondTime) {
    // In HEIF the boxes decide; the EXIF tag only repeats them for other programs. heif-enc copies a
    // JPEG's EXIF block (orientation 6 here) without adding a rotation box.
    REQUIRE_PLUGIN("heic");
    REQUIRE_TOOL("/usr/bin/heif-enc");
    REQUIRE_TOOL("/usr/bin/exiftool");
    const std::string jpeg = File("tagged.jpg");
    ASSERT_TRUE(test::Tool("/usr/bin/convert", {Source("s.png", 64, 40, false), "-quality", "95", jpeg}));
    ASSERT_TRUE(test::Tool("/usr/bin/exiftool", {"-q", "-overwrite_original", "-n", "-Orientation=6", jpeg}));
    ASSERT_TRUE(test::Tool("/usr/bin/heif-enc", {jpeg, "-o", File("tagged.heic")}));
    ASSERT_TRUE(test::Tool("/usr/bin/heif-convert", {"--quiet", File("tagged.heic"), File("tagged.oracle.png")}));
    LoadedImage ours{LoadWithPlugin(File("tagged.heic"))};
    ASSERT_FALSE(ours.image.IsNull());
    EXPECT_EQ(ours.image.width, 64);
    EXPECT_EQ(Difference(ours.image, File("tagged.oracle.png")), 0);
}

// ---- JPEG XL ----

TEST_F(PluginFormats, JxlMatchesDjxl) {
    REQUIRE_PLUGIN("jxl");
    REQUIRE_TOOL("/usr/bin/cjxl");
    REQUIRE_TOOL("/usr/bin/djxl");
    struct Case {
        std::string name;
        std::vector<std::string> cjxl;
        bool alpha, deep;
    };
    const std::vector<Case> cases = {
        {"lossless", {"-d", "0"}, true, false},
        {"lossy", {"-d", "1.5"}, false, false},
        {"lossy-alpha", {"-d", "2"}, true, false},
        {"sixteen-bit", {"-d", "1"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string png = c.deep ? DeepSource(c.name + ".png") : Source(c.name + ".png", 61, 37, c.alpha);
        const std::string jxl = File(c.name + ".jxl");
        std::vector<std::string> args = {png, jxl, "--quiet"};
        args.insert(args.end(), c.cjxl.begin(), c.cjxl.end());
        ASSERT_TRUE(test::Tool("/usr/bin/cjxl", args));
        ASSERT_TRUE(test::Tool("/usr/bin/djxl", {jxl, jxl + ".png", "--quiet"}));
        LoadedImage ours{LoadWithPlugin(jxl)};
        ASSERT_FALSE(ours.image.IsNull());
        EXPECT_LE(Difference(ours.image, jxl + ".png"), c.deep ? 1 : 0);
        if (c.name == "lossless") EXPECT_EQ(test::MaxChannelDifference(ours.image, source, true), 0);
    }
}

TEST_F(PluginFormats, JxlAnimationShowsItsFirstFrame) {
    REQUIRE_PLUGIN("jxl");
    REQUIRE_TOOL("/usr/bin/cjxl");
    const std::string gif = File("anim.gif");
    ASSERT_TRUE(test::Tool("/usr/bin/convert", {"-delay", "10", "-size", "20x10", "xc:#ff0000", "xc:#00ff00",
                                                "xc:#0000ff", "-loop", "0", gif}));
    ASSERT_TRUE(test::Tool("/usr/bin/cjxl", {gif, File("anim.jxl"), "-d", "0", "--quiet"}));
    LoadedImage ours{LoadWithPlugin(File("anim.jxl"))};
    ASSERT_FALSE(ours.image.IsNull());
    ASSERT_EQ(ours.image.width, 20);
    EXPECT_EQ(ours.image.pixels[0], 0xFFFF0000u);
    EXPECT_EQ(ours.image.pixels[199], 0xFFFF0000u);
}

TEST_F(PluginFormats, JxlSavesLosslessAndByQuality) {
    REQUIRE_PLUGIN("jxl");
    REQUIRE_TOOL("/usr/bin/djxl");
    Source("s.png", 80, 52, true);
    PixelImage image = AllocateImage(source.width, source.height);
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) image.pixels[y * source.width + x] = source.At(x, y);

    const PluginSaveOptions lossless{0, true};
    ASSERT_EQ(SaveWithPlugin(image, File("lossless.jxl"), &lossless), nullptr);
    ASSERT_TRUE(test::Tool("/usr/bin/djxl", {File("lossless.jxl"), File("lossless.png"), "--quiet"}));
    EXPECT_EQ(Difference(image, File("lossless.png")), 0);

    std::map<int, std::uintmax_t> sizes;
    for (int quality : {30, 90}) {
        const PluginSaveOptions lossy{quality, false};
        const std::string path = File("q" + std::to_string(quality) + ".jxl");
        ASSERT_EQ(SaveWithPlugin(image, path, &lossy), nullptr);
        ASSERT_TRUE(test::Tool("/usr/bin/djxl", {path, path + ".png", "--quiet"}));
        const int difference = Difference(image, path + ".png", false);
        EXPECT_GT(difference, 0);
        EXPECT_LT(difference, quality == 90 ? 40 : 120);
        sizes[quality] = fs::file_size(path);
    }
    EXPECT_LT(sizes[30], sizes[90]);
    // The save dialog's call, without options, takes the default distance.
    EXPECT_EQ(SaveWithPlugin(image, File("default.jxl")), nullptr);
    EXPECT_TRUE(test::Tool("/usr/bin/djxl", {File("default.jxl"), File("default.png"), "--quiet"}));
    FreeImage(image);
}

// ---- AVIF ----

TEST_F(PluginFormats, AvifMatchesAvifdecIncludingAlphaGridsAndDeepSamples) {
    REQUIRE_PLUGIN("avif");
    REQUIRE_TOOL("/usr/bin/avifenc");
    REQUIRE_TOOL("/usr/bin/avifdec");
    struct Case {
        std::string name;
        std::vector<std::string> avifenc;
        bool alpha, deep;
    };
    const std::vector<Case> cases = {
        {"opaque", {}, false, false},
        {"alpha", {}, true, false},
        {"grid", {"--grid", "2x2"}, false, false},
        {"ten-bit", {"-d", "10"}, false, true},
        {"twelve-bit-444", {"-d", "12", "-y", "444"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Grid cells must be at least 64 x 64.
        const int width = c.name == "grid" ? 160 : 64, height = c.name == "grid" ? 128 : 48;
        const std::string png = c.deep ? DeepSource(c.name + ".png") : Source(c.name + ".png", width, height, c.alpha);
        const std::string avif = File(c.name + ".avif");
        std::vector<std::string> args = c.avifenc;
        args.insert(args.end(), {"--min", "10", "--max", "30", png, avif});
        ASSERT_TRUE(test::Tool("/usr/bin/avifenc", args));
        ASSERT_TRUE(test::Tool("/usr/bin/avifdec", {"-d", c.deep ? "16" : "8", avif, avif + ".png"}));
        LoadedImage ours{LoadWithPlugin(avif)};
        ASSERT_FALSE(ours.image.IsNull());
        EXPECT_LE(Difference(ours.image, avif + ".png"), c.deep ? 1 : 0);
    }
}

// The grey picture a Y4M file of avifdec's holds: its luma samples as they are coded, turned into
// grey levels by the range the file declares (limited range puts black at 16 and white at 235, scaled
// to the bit depth; full range spans every code), rounded. Empty when the file is not grey.
RgbaImage GreyFromY4m(const std::string& path) {
    const std::string bytes = test::ReadFile(path);
    const std::size_t headerEnd = bytes.find('\n');
    const std::size_t frame = bytes.find("FRAME", headerEnd);
    if (headerEnd == std::string::npos || frame == std::string::npos) return {};
    const std::size_t samples = bytes.find('\n', frame) + 1;
    std::istringstream header(bytes.substr(0, headerEnd));
    int width = 0, height = 0, bits = 0;
    bool limited = false;
    for (std::string field; header >> field;) {
        if (field[0] == 'W') width = std::stoi(field.substr(1));
        if (field[0] == 'H') height = std::stoi(field.substr(1));
        if (field == "Cmono") bits = 8;
        if (field.rfind("Cmono", 0) == 0 && field.size() > 5) bits = std::stoi(field.substr(5));
        if (field == "XCOLORRANGE=LIMITED") limited = true;
    }
    const std::size_t sampleBytes = bits > 8 ? 2 : 1;
    if (bits == 0 || samples + static_cast<std::size_t>(width) * height * sampleBytes > bytes.size())
        return {};
    const double scale = 1 << (bits - 8), black = limited ? 16 * scale : 0;
    const double span = limited ? 219 * scale : (1 << bits) - 1;
    RgbaImage image{width, height,
                    std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, 255)};
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        const auto* at = reinterpret_cast<const std::uint8_t*>(bytes.data() + samples + i * sampleBytes);
        const int code = sampleBytes == 1 ? at[0] : at[0] | (at[1] << 8);
        const double grey = std::clamp((code - black) * 255.0 / span, 0.0, 255.0);
        for (int c = 0; c < 3; ++c) image.rgba[i * 4 + c] = static_cast<std::uint8_t>(std::lround(grey));
    }
    return image;
}

// Grey AVIF files, limited and full range, 8 and 10 bits, against two readings of avifdec's: the
// samples it decodes (Y4M) turned into grey levels by the range rule, and its 16-bit conversion. Its
// 8-bit PNG is no oracle here: for 8-bit limited-range grey, avifdec 0.11 writes the coded samples
// into a grey PNG unscaled, so black comes out as 16.
TEST_F(PluginFormats, AvifGreyMatchesAvifdecInBothRanges) {
    REQUIRE_PLUGIN("avif");
    REQUIRE_TOOL("/usr/bin/avifenc");
    REQUIRE_TOOL("/usr/bin/avifdec");
    // Dark and light areas both: a range error moves the two ends in opposite directions.
    ASSERT_TRUE(test::Tool("/usr/bin/convert", {"-size", "64x48", "-seed", "7", "plasma:black-white",
                                                "-colorspace", "Gray", "-depth", "8", File("grey.png")}));
    for (const char* range : {"limited", "full"})
        for (const char* depth : {"8", "10"}) {
            const std::string name = std::string("grey-") + range + "-" + depth;
            SCOPED_TRACE(name);
            const std::string avif = File(name + ".avif");
            ASSERT_TRUE(test::Tool("/usr/bin/avifenc", {"-y", "400", "-r", range, "-d", depth, "--min", "10",
                                                        "--max", "30", File("grey.png"), avif}));
            ASSERT_TRUE(test::Tool("/usr/bin/avifdec", {avif, avif + ".y4m"}));
            ASSERT_TRUE(test::Tool("/usr/bin/avifdec", {"-d", "16", avif, avif + ".png"}));
            const RgbaImage samples = GreyFromY4m(avif + ".y4m");
            ASSERT_EQ(samples.width, 64);
            LoadedImage ours{LoadWithPlugin(avif)};
            ASSERT_FALSE(ours.image.IsNull());
            EXPECT_LE(test::MaxChannelDifference(ours.image, samples, true), 1);
            EXPECT_LE(Difference(ours.image, avif + ".png"), 1);
        }
}

// The AVIF files of the fuzzing seeds that carry no rotation or mirror box, against avifdec.
TEST_F(PluginFormats, AvifSeedFilesMatchAvifdec) {
    REQUIRE_PLUGIN("avif");
    REQUIRE_TOOL("/usr/bin/avifdec");
    for (const char* name : {"small.avif", "ten-bit.avif"}) {
        SCOPED_TRACE(name);
        const std::string avif = test::SourceFolder() + "/fuzz/corpus/fuzz_plugin_avif/" + name;
        ASSERT_TRUE(test::Tool("/usr/bin/avifdec", {"-d", "16", avif, File(std::string(name) + ".png")}));
        LoadedImage ours{LoadWithPlugin(avif)};
        ASSERT_FALSE(ours.image.IsNull());
        EXPECT_LE(Difference(ours.image, File(std::string(name) + ".png")), 1);
    }
}

TEST_F(PluginFormats, AvifRotationAndMirrorBoxesTurnThePicture) {
    REQUIRE_PLUGIN("avif");
    REQUIRE_TOOL("/usr/bin/avifenc");
    REQUIRE_TOOL("/usr/bin/avifdec");
    // avifdec writes the stored picture; ImageMagick turns it as the boxes say: rotation first
    // (anticlockwise quarter turns), then the mirror (0 exchanges top and bottom, 1 left and right).
    struct Case {
        std::vector<std::string> boxes;
        std::vector<std::string> turn;
    };
    const std::vector<Case> cases = {
        {{"--irot", "1"}, {"-rotate", "-90"}},
        {{"--irot", "2"}, {"-rotate", "180"}},
        {{"--irot", "3"}, {"-rotate", "90"}},
        {{"--imir", "0"}, {"-flip"}},
        {{"--imir", "1"}, {"-flop"}},
        {{"--irot", "1", "--imir", "0"}, {"-rotate", "-90", "-flip"}},
    };
    const std::string png = Source("s.png", 48, 30, true);
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index);
        const std::string avif = File("t" + std::to_string(index++) + ".avif");
        std::vector<std::string> args = c.boxes;
        args.insert(args.end(), {png, avif});
        ASSERT_TRUE(test::Tool("/usr/bin/avifenc", args));
        ASSERT_TRUE(test::Tool("/usr/bin/avifdec", {avif, avif + ".stored.png"}));
        std::vector<std::string> turn = {avif + ".stored.png"};
        turn.insert(turn.end(), c.turn.begin(), c.turn.end());
        turn.push_back("PNG32:" + avif + ".png");
        ASSERT_TRUE(test::Tool("/usr/bin/convert", turn));
        LoadedImage ours{LoadWithPlugin(avif)};
        ASSERT_FALSE(ours.image.IsNull());
        EXPECT_EQ(Difference(ours.image, avif + ".png"), 0);
    }
}

TEST_F(PluginFormats, AvifFromATaggedJpegShowsItUpright) {
    // avifenc turns a JPEG's EXIF orientation into rotation and mirror boxes.
    REQUIRE_PLUGIN("avif");
    REQUIRE_TOOL("/usr/bin/avifenc");
    REQUIRE_TOOL("/usr/bin/exiftool");
    const std::string jpeg = File("tagged.jpg");
    ASSERT_TRUE(test::Tool("/usr/bin/convert", {Source("s.png", 64, 40, false), "-quality", "95", jpeg}));
    ASSERT_TRUE(test::Tool("/usr/bin/exiftool", {"-q", "-overwrite_original", "-n", "-Orientation=6", jpeg}));
    ASSERT_TRUE(test::Tool("/usr/bin/avifenc", {"--min", "0", "--max", "0", "-y", "444", jpeg, File("tagged.avif")}));
    ASSERT_TRUE(test::Tool("/usr/bin/convert", {jpeg, "-auto-orient", "PNG24:" + File("upright.png")}));
    LoadedImage ours{LoadWithPlugin(File("tagged.avif"))};
    ASSERT_FALSE(ours.image.IsNull());
    EXPECT_EQ(ours.image.width, 40);
    EXPECT_LE(Difference(ours.image, File("upright.png"), false), 3);
}

TEST_F(PluginFormats, AvifSavesLosslessAndByQuality) {
    REQUIRE_PLUGIN("avif");
    REQUIRE_TOOL("/usr/bin/avifdec");
    Source("s.png", 64, 40, true);
    PixelImage image = AllocateImage(source.width, source.height);
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) image.pixels[y * source.width + x] = source.At(x, y);
    const PluginSaveOptions lossless{0, true};
    ASSERT_EQ(SaveWithPlugin(image, File("lossless.avif"), &lossless), nullptr);
    ASSERT_TRUE(test::Tool("/usr/bin/avifdec", {File("lossless.avif"), File("lossless.png")}));
    EXPECT_EQ(Difference(image, File("lossless.png")), 0);

    std::map<int, std::uintmax_t> sizes;
    for (int quality : {20, 90}) {
        const PluginSaveOptions lossy{quality, false};
        const std::string path = File("q" + std::to_string(quality) + ".avif");
        ASSERT_EQ(SaveWithPlugin(image, path, &lossy), nullptr);
        ASSERT_TRUE(test::Tool("/usr/bin/avifdec", {path, path + ".png"}));
        EXPECT_LT(Difference(image, path + ".png", false), quality == 90 ? 40 : 120);
        sizes[quality] = fs::file_size(path);
    }
    EXPECT_LT(sizes[20], sizes[90]);
    FreeImage(image);
}

TEST_F(PluginFormats, ImagesWithoutMeaningfulAlphaAreSavedOpaque) {
    // Decoders of opaque formats leave 0 in every alpha byte: that is no transparency to keep.
    int ran = 0;
    for (const auto& [extension, decoder] : std::vector<std::pair<std::string, std::string>>{
             {"jxl", "/usr/bin/djxl"}, {"avif", "/usr/bin/avifdec"}}) {
        SCOPED_TRACE(extension);
        if (!test::HasPlugin(extension) || !test::HasTool(decoder)) continue;
        ++ran;
        PixelImage image = AllocateImage(24, 16);
        for (std::size_t i = 0; i < image.PixelCount(); ++i) image.pixels[i] = 0x00000000u | (i * 0x030507u & 0xFFFFFFu);
        const PluginSaveOptions lossless{0, true};
        const std::string path = File("zero-alpha." + extension);
        ASSERT_EQ(SaveWithPlugin(image, path, &lossless), nullptr);
        ASSERT_TRUE(test::Tool(decoder, {path, path + ".png"}));
        const RgbaImage back = test::DecodeWithImageMagick(path + ".png");
        ASSERT_EQ(back.width, 24);
        EXPECT_EQ(test::MaxChannelDifference(image, back, false), 0);
        for (int i = 0; i < 24 * 16; ++i) EXPECT_EQ(back.rgba[i * 4 + 3], 255) << i;
        FreeImage(image);
    }
    if (ran == 0) GTEST_SKIP() << "no saving plug-in is built";
}

// ---- Hostile files ----

TEST_F(PluginFormats, DamagedFilesGiveNothing) {
    // A valid file of each format, then cut short, with its middle overwritten, and plain garbage.
    struct Format {
        std::string extension, encoder;
        std::vector<std::string> arguments;  // {in} and {out} are replaced
    };
    const std::vector<Format> formats = {
        {"heic", "/usr/bin/heif-enc", {"{in}", "-o", "{out}"}},
        {"jxl", "/usr/bin/cjxl", {"{in}", "{out}", "--quiet"}},
        {"avif", "/usr/bin/avifenc", {"{in}", "{out}"}},
    };
    const std::string png = Source("s.png", 40, 30, false);
    int ran = 0;
    for (const Format& f : formats) {
        SCOPED_TRACE(f.extension);
        if (!test::HasPlugin(f.extension) || !test::HasTool(f.encoder)) continue;
        ++ran;
        const std::string good = File("good." + f.extension);
        std::vector<std::string> args = f.arguments;
        for (std::string& a : args) a = a == "{in}" ? png : a == "{out}" ? good : a;
        ASSERT_TRUE(test::Tool(f.encoder, args));
        const std::string bytes = test::ReadFile(good);
        std::string scribbled = bytes;
        for (std::size_t i = bytes.size() / 3; i < bytes.size() * 2 / 3; ++i) scribbled[i] = static_cast<char>(i * 37);
        const std::vector<std::pair<std::string, std::string>> damaged = {
            {"empty", ""},
            {"first-half", bytes.substr(0, bytes.size() / 2)},
            {"header-only", bytes.substr(0, 40)},
            {"garbage", std::string(3000, '\x5a')},
        };
        for (const auto& [name, content] : damaged) {
            SCOPED_TRACE(name);
            const std::string path = File(name + "." + f.extension);
            test::WriteFile(path, content);
            PixelImage image = LoadWithPlugin(path);
            EXPECT_TRUE(image.IsNull());
            FreeImage(image);
        }
        // Damage inside the coded data may still decode to some picture; it must not crash or leak.
        test::WriteFile(File("scribbled." + f.extension), scribbled);
        PixelImage image = LoadWithPlugin(File("scribbled." + f.extension));
        if (!image.IsNull()) EXPECT_EQ(image.width, 40);
        FreeImage(image);
    }
    if (ran == 0) GTEST_SKIP() << "none of these plug-ins is built";
}

// ---- Routing through the viewer's dispatchers ----

TEST_F(PluginFormats, AvifGoesThroughThePluginBeforeAvifdec) {
    REQUIRE_TOOL("/usr/bin/avifenc");
    // A rotation box tells the two routes apart: avifdec writes the stored picture, a plug-in turns it.
    ASSERT_TRUE(test::Tool("/usr/bin/avifenc", {"--irot", "1", Source("s.png", 48, 30, false), File("x.avif")}));
    PixelImage image = LoadImageFile(File("x.avif")).TakeImage();
    if (test::HasPlugin("avif")) {
        ASSERT_FALSE(image.IsNull());
        EXPECT_EQ(image.width, 30);
    } else if (IsAvifDecoderAvailable()) {
        ASSERT_FALSE(image.IsNull());
        EXPECT_EQ(image.width, 48);
    }
    FreeImage(image);
    // A file the plug-in cannot read still goes on to avifdec and the later fallbacks without harm.
    test::WriteFile(File("broken.avif"), std::string("\0\0\0\x18" "ftypavif", 12) + std::string(100, '\x01'));
    image = LoadImageFile(File("broken.avif")).TakeImage();
    EXPECT_TRUE(image.IsNull());
    FreeImage(image);
}

TEST_F(PluginFormats, FtypStillImagesReachTheirPluginInBothDispatchers) {
    // HEIC shares the "ftyp" signature with video; the extension's plug-in is asked first.
    REQUIRE_PLUGIN("heic");
    REQUIRE_TOOL("/usr/bin/heif-enc");
    ASSERT_TRUE(test::Tool("/usr/bin/heif-enc", {Source("s.png", 40, 30, false), "-o", File("photo.HEIC")}));
    PixelImage reference = LoadWithPlugin(File("photo.HEIC"));
    ASSERT_FALSE(reference.IsNull());
    PixelImage image = LoadImageFile(File("photo.HEIC")).TakeImage();
    ASSERT_FALSE(image.IsNull());
    EXPECT_EQ(std::memcmp(image.pixels, reference.pixels, reference.PixelCount() * 4), 0);
    FreeImage(image);
    ViewLoadResult shown = LoadViewFile(File("photo.HEIC"), ViewLoadHooks{});
    ASSERT_FALSE(shown.decoded.IsNull());
    EXPECT_EQ(shown.code, -kTypeVideo);
    EXPECT_EQ(std::memcmp(shown.decoded.image.pixels, reference.pixels, reference.PixelCount() * 4), 0);
    FreeImage(shown.decoded.image);
    FreeImage(reference);
}

// Cameras write HEIF stills as ".hif": such a file opens, is listed with its folder's images, and the
// installed desktop entry claims the type the desktop gives it.
TEST_F(PluginFormats, HifFilesAreHeifEverywhere) {
    REQUIRE_PLUGIN("heic");
    REQUIRE_TOOL("/usr/bin/heif-enc");
    EXPECT_TRUE(test::HasPlugin("hif"));
    EXPECT_TRUE(IsOpenableExtension("x.hif"));
    EXPECT_TRUE(IsOpenableExtension("X.HIF"));
    EXPECT_NE(OpenFilter().find("(*.hif)|*.hif|"), std::string::npos) << OpenFilter();

    ASSERT_TRUE(test::Tool("/usr/bin/heif-enc", {Source("s.png", 40, 30, false), "-o", File("photo.heic")}));
    PixelImage reference = LoadWithPlugin(File("photo.heic"));
    ASSERT_FALSE(reference.IsNull());
    fs::create_directory(File("camera"));
    for (const char* name : {"camera/DSC00001.HIF", "camera/DSC00002.hif"}) {
        SCOPED_TRACE(name);
        fs::copy_file(File("photo.heic"), File(name));
        PixelImage image = LoadImageFile(File(name)).TakeImage();
        ASSERT_FALSE(image.IsNull());
        EXPECT_EQ(std::memcmp(image.pixels, reference.pixels, reference.PixelCount() * 4), 0);
        FreeImage(image);
        ViewLoadResult shown = LoadViewFile(File(name), ViewLoadHooks{});
        ASSERT_FALSE(shown.decoded.IsNull());
        EXPECT_EQ(std::memcmp(shown.decoded.image.pixels, reference.pixels, reference.PixelCount() * 4), 0);
        FreeImage(shown.decoded.image);
    }
    FreeImage(reference);
    CSrchDir folder;
    EXPECT_EQ(folder.Search(File("camera"), PatternList()), 2);

    REQUIRE_TOOL("/usr/bin/gio");
    std::string info;
    ASSERT_EQ(test::RunProgram("/usr/bin/gio",
                               {"info", "-a", "standard::content-type", File("camera/DSC00002.hif")}, &info),
              0);
    const std::string key = "standard::content-type: ";
    ASSERT_NE(info.find(key), std::string::npos) << info;
    const std::string type = info.substr(info.find(key) + key.size(),
                                         info.find('\n', info.find(key)) - info.find(key) - key.size());
    EXPECT_EQ(type, "image/heif");
    const std::string entry = test::ReadFile(test::SourceFolder() + "/viewer/res/brivel.desktop");
    EXPECT_NE(entry.find(";" + type + ";"), std::string::npos) << entry;
}

TEST_F(PluginFormats, FiltersListWhatTheBuiltPluginsRead) {
    struct Entry {
        std::string extension;
        bool saves;
    };
    for (const Entry& e : std::vector<Entry>{{"heic", false},
                                             {"heif", false},
                                             {"hif", false},
                                             {"jxl", true},
                                             {"avif", true},
                                             {"dng", false},
                                             {"cr2", false},
                                             {"raf", false}}) {
        SCOPED_TRACE(e.extension);
        const bool built = test::HasPlugin(e.extension);
        EXPECT_EQ(OpenFilter().find("(*." + e.extension + ")|*." + e.extension) != std::string::npos, built);
        if (e.extension != "avif") EXPECT_EQ(IsOpenableExtension("x." + e.extension), built);
        EXPECT_EQ(IsSavableExtension("x." + e.extension), built && e.saves);
    }
}

TEST_F(PluginFormats, ConversionPassesQualityAndLosslessToThePlugin) {
    REQUIRE_PLUGIN("jxl");
    REQUIRE_TOOL("/usr/bin/djxl");
    const std::string png = Source("s.png", 50, 40, true);
    ASSERT_TRUE(ConvertFile(png, File("lossless.jxl"), true, 0, false, -1, -1, -1, -1).written);
    ASSERT_TRUE(test::Tool("/usr/bin/djxl", {File("lossless.jxl"), File("lossless.png"), "--quiet"}));
    // The viewer's own reading of the PNG is what the conversion wrote.
    PixelImage loaded = LoadImageFile(png).TakeImage();
    ASSERT_FALSE(loaded.IsNull());
    EXPECT_EQ(Difference(loaded, File("lossless.png")), 0);
    FreeImage(loaded);
    ASSERT_TRUE(ConvertFile(png, File("q20.jxl"), false, 20, false, -1, -1, -1, -1).written);
    ASSERT_TRUE(ConvertFile(png, File("q95.jxl"), false, 95, false, -1, -1, -1, -1).written);
    EXPECT_LT(fs::file_size(File("q20.jxl")), fs::file_size(File("q95.jxl")));
    EXPECT_LT(fs::file_size(File("q95.jxl")), fs::file_size(File("lossless.jxl")));
}

}  // namespace
}  // namespace brivel
