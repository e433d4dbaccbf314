// LoadWebp and SaveWebp against libwebp's own tools: cwebp makes still files, webpmux assembles
// animations with known offsets, disposal and blending, dwebp decodes what we write.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "OracleImages.h"
#include "TestSupport.h"

#include "Playback.h"
#include "WebpCodec.h"

namespace brivel {
namespace {

using test::RgbaImage;

bool HaveWebpTools() {
    return test::HasTool("/usr/bin/cwebp") && test::HasTool("/usr/bin/dwebp") && test::HasTool("/usr/bin/webpmux");
}

PixelImage ToPixels(const RgbaImage& source) {
    PixelImage image = AllocateImage(source.width, source.height);
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) image.pixels[y * source.width + x] = source.At(x, y);
    return image;
}

class WebpTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveWebpTools()) GTEST_SKIP() << "webp tools missing";
    }
    test::TempDir dir;
};

struct StillCase {
    const char* name;
    std::vector<std::string> cwebpOptions;
    bool alpha;
    bool lossless;
};

class WebpStill : public WebpTest, public ::testing::WithParamInterface<StillCase> {};

TEST_P(WebpStill, DecodesLikeDwebp) {
    const StillCase& c = GetParam();
    test::WritePam(dir.File("in.pam"), test::MakePhotoLike(83, 47, c.alpha, 5), c.alpha);
    std::vector<std::string> arguments = c.cwebpOptions;
    arguments.insert(arguments.end(), {"-quiet", dir.File("in.pam"), "-o", dir.File("x.webp")});
    ASSERT_TRUE(test::Tool("/usr/bin/cwebp", arguments));
    ASSERT_TRUE(test::Tool("/usr/bin/dwebp", {"-quiet", "-pam", dir.File("x.webp"), "-o", dir.File("oracle.pam")}));
    const RgbaImage oracle = test::ReadPnm(dir.File("oracle.pam"));

    DecodedImage decoded = LoadWebp(dir.File("x.webp"), true);
    // The same library decodes both: identical pixels, alpha included.
    EXPECT_EQ(test::MaxChannelDifference(decoded.image, oracle, true), 0);
    const DecodeFacts& facts = decoded.facts;
    EXPECT_EQ(facts.hasAlpha, c.alpha ? 1 : 0);
    EXPECT_EQ(facts.webpHasAlpha, c.alpha ? 1 : 0);
    EXPECT_EQ(facts.webpLossless, c.lossless ? 1 : 0);
    EXPECT_EQ(facts.nativeDecode, 1);
    EXPECT_EQ(decoded.animation, nullptr);  // a still file never comes with an animation
    FreeImage(decoded.image);
}

INSTANTIATE_TEST_SUITE_P(Kinds, WebpStill,
                         ::testing::Values(StillCase{"lossy", {"-q", "80"}, false, false},
                                           StillCase{"lossyAlpha", {"-q", "60"}, true, false},
                                           StillCase{"lossless", {"-lossless"}, false, true},
                                           StillCase{"losslessAlpha", {"-lossless", "-exact"}, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebpTest, LibwebpTestFilesDecodeLikeDwebp) {
    const std::string corpora = test::CorporaFolder();
    const std::filesystem::path folder = std::filesystem::path(corpora) / "libwebp-test-data";
    if (corpora.empty() || !std::filesystem::exists(folder)) GTEST_SKIP() << "libwebp-test-data absent";
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".webp") continue;
        const std::string name = entry.path().filename().string();
        const bool oracleDecodes =
            test::RunProgram("/usr/bin/dwebp", {"-quiet", "-pam", entry.path().string(), "-o", dir.File("o.pam")}) == 0;
        PixelImage image = LoadWebp(entry.path().string(), false).image;
        if (!oracleDecodes) {
            EXPECT_TRUE(image.IsNull()) << name;
        } else {
            EXPECT_EQ(test::MaxChannelDifference(image, test::ReadPnm(dir.File("o.pam")), true), 0) << name;
            ++checked;
        }
        FreeImage(image);
    }
    EXPECT_GT(checked, 20);
}

// One frame as a lossless WebP file (exact colours under transparency).
std::string MakeFrame(const test::TempDir& dir, const std::string& name, int width, int height,
                      const std::vector<std::uint32_t>& pixels) {
    RgbaImage frame{width, height, {}};
    for (std::uint32_t p : pixels) {
        frame.rgba.push_back(static_cast<std::uint8_t>(p >> 16));
        frame.rgba.push_back(static_cast<std::uint8_t>(p >> 8));
        frame.rgba.push_back(static_cast<std::uint8_t>(p));
        frame.rgba.push_back(static_cast<std::uint8_t>(p >> 24));
    }
    test::WritePam(dir.File(name + ".pam"), frame, true);
    EXPECT_TRUE(test::Tool("/usr/bin/cwebp", {"-quiet", "-lossless", "-exact", dir.File(name + ".pam"), "-o",
                                              dir.File(name + ".webp")}));
    return dir.File(name + ".webp");
}

constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
constexpr std::uint32_t kBackground = 0xFF0A141E;  // what "-bgcolor 255,10,20,30" stores
constexpr std::uint32_t kHalfGreen = 0x8000C000;

// An 8 x 8 animation:
//   frame 1: all red, 100 ms, no disposal, blend;
//   frame 2: 4 x 4 green at (2, 2) whose top-left pixel is transparent and next one half transparent,
//            70000 ms (stored modulo 65536), disposed to the background;
//   frame 3: 2 x 2 blue at (0, 0), 0 ms, no blending.
std::string MakeAnimation(const test::TempDir& dir) {
    const std::string f1 = MakeFrame(dir, "f1", 8, 8, std::vector<std::uint32_t>(64, kRed));
    std::vector<std::uint32_t> green(16, kGreen);
    green[0] = 0x00000000;
    green[1] = kHalfGreen;
    const std::string f2 = MakeFrame(dir, "f2", 4, 4, green);
    const std::string f3 = MakeFrame(dir, "f3", 2, 2, std::vector<std::uint32_t>(4, kBlue));
    const std::string out = dir.File("anim.webp");
    EXPECT_TRUE(test::Tool("/usr/bin/webpmux", {"-frame", f1, "+100+0+0+0+b", "-frame", f2, "+70000+2+2+1+b",
                                                "-frame", f3, "+0+0+0+0-b", "-loop", "3", "-bgcolor",
                                                "255,10,20,30", "-o", out}));
    return out;
}

std::uint32_t At(const PixelImage& image, int x, int y) { return image.pixels[y * image.width + x]; }

TEST_F(WebpTest, AnimationComposesDisposesAndWraps) {
    const std::string path = MakeAnimation(dir);
    test::Playback play(LoadWebp(path, true));
    PixelImage canvas = play.Canvas();
    ASSERT_FALSE(canvas.IsNull());
    ASSERT_TRUE(play.Animates());
    FrameAnimation& source = play.Source();
    EXPECT_EQ(canvas.width, 8);
    EXPECT_EQ(canvas.height, 8);
    EXPECT_EQ(source.Kind(), AnimationKind::Webp);
    EXPECT_EQ(source.FrameCount(), 3);
    EXPECT_EQ(play.Frame(), 0);
    EXPECT_EQ(At(canvas, 0, 0), kRed);
    EXPECT_EQ(At(canvas, 7, 7), kRed);
    EXPECT_EQ(source.FrameDelay(0), 100);
    EXPECT_EQ(source.FrameDelay(1), 70000 % 65536);
    EXPECT_EQ(source.FrameDelay(2), 100);  // a duration of 0 plays as 100 ms
    EXPECT_EQ(source.FrameDelay(3), 100);  // beyond the last frame
    EXPECT_EQ(source.TotalDurationMs(), 100 + 70000 % 65536 + 0);
    EXPECT_EQ(source.PlayCount(), 4);  // the file's 3 loops mean 4 plays

    canvas = play.Next();
    ASSERT_EQ(canvas.pixels, play.Canvas().pixels);  // composed on the same canvas
    EXPECT_EQ(play.Frame(), 1);
    EXPECT_EQ(At(canvas, 2, 2), kRed);        // alpha 0 leaves the canvas alone
    EXPECT_EQ(At(canvas, 3, 2), kHalfGreen);  // no blending: the pixel replaces the canvas
    EXPECT_EQ(At(canvas, 5, 5), kGreen);
    EXPECT_EQ(At(canvas, 1, 1), kRed);
    EXPECT_EQ(At(canvas, 6, 6), kRed);

    canvas = play.Next();
    EXPECT_EQ(play.Frame(), 2);
    EXPECT_EQ(At(canvas, 0, 0), kBlue);
    EXPECT_EQ(At(canvas, 1, 1), kBlue);
    EXPECT_EQ(At(canvas, 2, 2), kBackground);  // frame 2's rectangle disposed to the background
    EXPECT_EQ(At(canvas, 5, 5), kBackground);
    EXPECT_EQ(At(canvas, 6, 6), kRed);         // and only that rectangle
    EXPECT_EQ(At(canvas, 1, 2), kRed);

    canvas = play.Next();  // wraps to frame 1
    EXPECT_EQ(play.Frame(), 0);
    EXPECT_EQ(At(canvas, 0, 0), kRed);
    EXPECT_EQ(At(canvas, 4, 4), kRed);
}

TEST_F(WebpTest, AnimationWithoutTheFlagGivesTheFirstFrameAndKeepsNoState) {
    const std::string path = MakeAnimation(dir);
    DecodedImage decoded = LoadWebp(path, false);
    ASSERT_FALSE(decoded.IsNull());
    EXPECT_EQ(decoded.animation, nullptr);
    EXPECT_EQ(At(decoded.image, 3, 3), kRed);
    FreeImage(decoded.image);  // owned by the caller
}

// The bytes of an animated file with its last frame chunk removed (webpmux writes a single frame as
// a still file, so a one-frame animation is made this way).
std::string WithoutLastFrame(const std::string& file) {
    std::size_t position = 12, lastFrame = std::string::npos;
    while (position + 8 <= file.size()) {
        const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(file[i])); };
        const std::uint32_t size = byte(position + 4) | byte(position + 5) << 8 | byte(position + 6) << 16 |
                                   byte(position + 7) << 24;
        if (file.compare(position, 4, "ANMF") == 0) lastFrame = position;
        position += 8 + size + (size & 1);
    }
    std::string result = file.substr(0, lastFrame);
    const std::uint32_t riffSize = static_cast<std::uint32_t>(result.size() - 8);
    for (int i = 0; i < 4; ++i) result[4 + i] = static_cast<char>(riffSize >> (8 * i));
    return result;
}

TEST_F(WebpTest, TransparentWhiteBackgroundFillsOpaqueWhiteAndOneFrameIsStillAnAnimation) {
    const std::string f1 = MakeFrame(dir, "small", 2, 2, std::vector<std::uint32_t>(4, kBlue));
    // A 2 x 2 frame at (2, 2) on a 4 x 4 canvas; the rest of the canvas is background.
    ASSERT_TRUE(test::Tool("/usr/bin/webpmux", {"-frame", f1, "+50+2+2+0+b", "-frame", f1, "+50+0+0+0+b", "-bgcolor",
                                                "0,255,255,255", "-loop", "0", "-o", dir.File("two.webp")}));
    const std::string path = dir.File("one.webp");
    test::WriteFile(path, WithoutLastFrame(test::ReadFile(dir.File("two.webp"))));
    test::Playback play(LoadWebp(path, true));
    PixelImage canvas = play.Canvas();
    ASSERT_FALSE(canvas.IsNull());
    ASSERT_TRUE(play.Animates());
    EXPECT_EQ(play.Source().FrameCount(), 1);
    EXPECT_EQ(play.Source().PlayCount(), 0);
    EXPECT_EQ(At(canvas, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(At(canvas, 3, 3), kBlue);
    canvas = play.Next();
    EXPECT_EQ(play.Frame(), 0);
    EXPECT_EQ(At(canvas, 3, 3), kBlue);
}

TEST_F(WebpTest, BrokenFilesGiveNull) {
    test::WritePam(dir.File("in.pam"), test::MakePhotoLike(40, 30, true), true);
    ASSERT_TRUE(test::Tool("/usr/bin/cwebp", {"-quiet", dir.File("in.pam"), "-o", dir.File("x.webp")}));
    const std::string still = test::ReadFile(dir.File("x.webp"));
    const std::string animation = test::ReadFile(MakeAnimation(dir));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"riffOnly", still.substr(0, 12)},
        {"stillCut", still.substr(0, still.size() / 2)},
        {"animationCut", animation.substr(0, animation.size() - 20)},
        {"garbage", "RIFF" + std::string(200, '\x33')},
    };
    for (const auto& [name, bytes] : cases) {
        test::WriteFile(dir.File(name + ".webp"), bytes);
        for (bool animate : {false, true}) {
            test::Playback decoded(LoadWebp(dir.File(name + ".webp"), animate));
            EXPECT_TRUE(decoded.Canvas().IsNull()) << name << " " << animate;
            EXPECT_FALSE(decoded.Animates()) << name;
        }
    }
}

TEST_F(WebpTest, SaveChoosesLosslessLossyAndRefusesBadQualities) {
    RgbaImage source = test::MakePhotoLike(64, 40, true);
    // The encoder may change the colour under fully transparent pixels; keep every alpha above 0 so
    // that the whole image must come back exactly.
    for (std::size_t i = 3; i < source.rgba.size(); i += 4) source.rgba[i] = std::max<std::uint8_t>(source.rgba[i], 1);
    PixelImage image = ToPixels(source);

    // Lossless with alpha: dwebp gives back exactly what we wrote.
    ASSERT_EQ(SaveWebp(image, 100, true, dir.File("lossless.webp").c_str()), nullptr);
    ASSERT_TRUE(test::Tool("/usr/bin/dwebp", {"-quiet", "-pam", dir.File("lossless.webp"), "-o", dir.File("l.pam")}));
    EXPECT_EQ(test::MaxChannelDifference(image, test::ReadPnm(dir.File("l.pam")), true), 0);
    DecodedImage back = LoadWebp(dir.File("lossless.webp"), false);
    EXPECT_EQ(back.facts.webpLossless, 1);
    FreeImage(back.image);

    // Without alpha the alpha bytes are not written: opaque, colours exact when lossless.
    ASSERT_EQ(SaveWebp(image, 100, false, dir.File("opaque.webp").c_str()), nullptr);
    ASSERT_TRUE(test::Tool("/usr/bin/dwebp", {"-quiet", "-pam", dir.File("opaque.webp"), "-o", dir.File("o.pam")}));
    const RgbaImage opaque = test::ReadPnm(dir.File("o.pam"));
    EXPECT_EQ(test::MaxChannelDifference(image, opaque, false), 0);
    EXPECT_EQ(opaque.At(5, 5) >> 24, 255u);
    back = LoadWebp(dir.File("opaque.webp"), false);
    EXPECT_EQ(back.facts.webpHasAlpha, 0);
    FreeImage(back.image);

    // Quality 0 is the encoder's default of 75: the same bytes. Lossy decodes close to the source.
    ASSERT_EQ(SaveWebp(image, 0, false, dir.File("q0.webp").c_str()), nullptr);
    ASSERT_EQ(SaveWebp(image, 75, false, dir.File("q75.webp").c_str()), nullptr);
    ASSERT_EQ(SaveWebp(image, 30, false, dir.File("q30.webp").c_str()), nullptr);
    EXPECT_EQ(test::ReadFile(dir.File("q0.webp")), test::ReadFile(dir.File("q75.webp")));
    EXPECT_NE(test::ReadFile(dir.File("q30.webp")), test::ReadFile(dir.File("q75.webp")));
    back = LoadWebp(dir.File("q0.webp"), false);
    EXPECT_EQ(back.facts.webpLossless, 0);
    EXPECT_LE(test::MaxChannelDifference(back.image, source, false), 80);
    FreeImage(back.image);

    EXPECT_STREQ(SaveWebp(image, 101, false, dir.File("bad.webp").c_str()), "Invalid config");
    EXPECT_STREQ(SaveWebp(image, -1, false, dir.File("bad.webp").c_str()), "Invalid config");
    EXPECT_FALSE(std::filesystem::exists(dir.File("bad.webp")));
    EXPECT_STREQ(SaveWebp(image, 80, false, dir.File("no/folder/x.webp").c_str()), "Could not write file");
    EXPECT_EQ(SaveWebp(image, 80, false, nullptr), nullptr);  // encode only
    FreeImage(image);
}

TEST_F(WebpTest, SaveRefusesImagesBeyondTheFormatLimit) {
    for (const auto& [width, height] : {std::pair{16384, 1}, std::pair{1, 16384}}) {
        PixelImage image = AllocateImage(width, height);
        ASSERT_FALSE(image.IsNull());
        std::fill(image.pixels, image.pixels + image.PixelCount(), 0xFF808080u);
        EXPECT_STREQ(SaveWebp(image, 80, false, dir.File("wide.webp").c_str()), "Could not encode");
        FreeImage(image);
    }
    PixelImage edge = AllocateImage(16383, 1);
    std::fill(edge.pixels, edge.pixels + edge.PixelCount(), 0xFF808080u);
    EXPECT_EQ(SaveWebp(edge, 80, false, dir.File("edge.webp").c_str()), nullptr);
    FreeImage(edge);
}

// Handing the block over saves memory, not bytes: the file is the one SaveWebp writes from a copy, for
// lossy and lossless quality, with and without alpha (and a JPEG's alpha bytes of 0), and the block is
// taken in every case, failures included.
TEST_F(WebpTest, TakingThePixelsWritesTheSameFile) {
    struct Case {
        const char* name;
        bool alpha;
        int quality;
        std::uint32_t forcedAlpha;  // 256: keep the source's alpha
    };
    const Case cases[] = {
        {"lossy", false, 80, 0},       {"lossyDefault", false, 0, 0}, {"lossyAlpha", true, 75, 256},
        {"lossless", false, 100, 0},   {"losslessAlpha", true, 100, 256},
    };
    for (const Case& c : cases) {
        PixelImage image = ToPixels(test::MakePhotoLike(61, 37, c.alpha, 9));
        if (c.forcedAlpha < 256)
            for (std::size_t i = 0; i < image.PixelCount(); ++i) image.pixels[i] = MakePixel(image.pixels[i], c.forcedAlpha);
        ASSERT_EQ(SaveWebp(image, c.quality, c.alpha, dir.File("copy.webp").c_str()), nullptr) << c.name;
        ASSERT_EQ(SaveWebpTakingPixels(image, c.quality, c.alpha, dir.File("taken.webp").c_str()), nullptr)
            << c.name;
        EXPECT_TRUE(image.IsNull()) << c.name;
        EXPECT_TRUE(test::ReadFile(dir.File("copy.webp")) == test::ReadFile(dir.File("taken.webp"))) << c.name;
    }
    PixelImage image = ToPixels(test::MakePhotoLike(8, 8, false, 1));
    EXPECT_STREQ(SaveWebpTakingPixels(image, 80, false, dir.File("no/folder/x.webp").c_str()),
                 "Could not write file");
    EXPECT_TRUE(image.IsNull());
}

}  // namespace
}  // namespace brivel
