// What the Properties dialog gathers about the shown image and its file, from small files made here.
#include "PropertiesSources.h"

#include "FileType.h"
#include "TestSupport.h"
#include "VideoFacts.h"
#include "ViewerState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace brivel {
namespace {

using test::WriteFile;

// Writes small GIF, BMP, icon, JPEG, WebP, PNG and MP4 files into a temporary folder and checks
// what GatherPropertiesInputs reports about them. The helpers return raw bytes as strings, which a
// test writes to disk and passes on by path, together with a 3 x 2 image and the shared viewer
// state. The profile test goes one step further and feeds the result to BuildPropertiesReport to
// look at the finished text. Since the state outlives a single test, the fixture clears it
// afterwards.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    // Appending one char at a time keeps zero bytes, at which a plain string literal would end.
    for (int v : values) out += static_cast<char>(v);
    return out;
}

// One 1 x 1 frame with a two-entry local colour table, after a graphic control extension with the
// given delay (hundredths of a second); a negative delay leaves the extension out.
std::string GifFrame(int delay) {
    std::string frame;
    // The delay is stored low byte first: 25 becomes 25, 0 and 300 becomes 44, 1.
    if (delay >= 0) frame += Bytes({0x21, 0xF9, 4, 0, delay & 0xFF, delay >> 8, 0, 0});
    // The 0x80 flag announces a local colour table of two entries, here red and blue. It has to be
    // there, as Gif writes no global table to fall back on.
    frame += Bytes({0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x80, 255, 0, 0, 0, 0, 255});
    // The two data bytes 0x44, 1 hold three 3-bit codes, read from the lowest bit: 4 (clear), 0
    // (the pixel), 5 (end). The closing 0 ends the data blocks.
    frame += Bytes({2, 2, 0x44, 1, 0});  // LZW: code size 2, one pixel of index 0
    return frame;
}

// A GIF without a global colour table, with an optional comment, and frames of the given delays.
std::string Gif(const std::string& comment, const std::vector<int>& delays) {
    std::string gif = "GIF89a" + Bytes({1, 0, 1, 0, 0x00, 0, 0});
    // The length goes into a single byte, so a comment may have at most 255 characters. An empty
    // comment leaves the whole extension out instead of writing one of length 0.
    if (!comment.empty()) gif += Bytes({0x21, 0xFE, static_cast<int>(comment.size())}) + comment + Bytes({0});
    for (int delay : delays) gif += GifFrame(delay);
    return gif + ";";
}

// A BMP file header and info header (nothing after them: only the headers are read).
std::string BmpHeaders(int planes, int bitCount, int compression, int coloursUsed) {
    auto le16 = [](int v) { return Bytes({v & 0xFF, (v >> 8) & 0xFF}); };
    auto le32 = [](long v) {
        return Bytes({static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                      static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 24) & 0xFF)});
    };
    // 54 is both the file size and the pixel offset: 14 bytes of file header plus 40 of info
    // header. The last two fields are the colours used and the important colours, so coloursUsed
    // must stay second to last.
    return "BM" + le32(54) + le32(0) + le32(54) + le32(40) + le32(2) + le32(2) + le16(planes) +
           le16(bitCount) + le32(compression) + le32(0) + le32(0) + le32(0) + le32(coloursUsed) + le32(0);
}

class PropertiesSourcesTest : public ::testing::Test {
protected:
    // The video test leaves its source and the present flag in the shared state. Without this
    // clean-up a later test would gather facts about that video.
    void TearDown() override {
        ClearAnimation(state);
        state.ClearLoadFlags();
        ClearExifInfo(state.exif);
    }

    ViewerState& state = TheViewerState();
    test::TempDir dir;
    // Six pixels but four colours, as black and green come twice; the colour count test relies on
    // the 4.
    std::vector<Pixel> pixels = {0xFF000000u, 0xFF000000u, 0xFFFF0000u,
                                 0xFF00FF00u, 0xFF00FF00u, 0xFF0000FFu};
    // The image only points into the vector above, so pixels must be declared first and must not
    // be resized afterwards.
    PixelImage shown{pixels.data(), 3, 2};
};

TEST_F(PropertiesSourcesTest, GifCommentColourTableAndPlayTime) {
    const std::string path = dir.File("a.gif");
    // 10 and 25 hundredths, then a frame without a control extension, which plays for 100 ms.
    WriteFile(path, Gif("made here", {10, 25, -1}));
    const PropertiesInputs in =
        GatherPropertiesInputs(shown, path, false, state.exif, AnimationFactsOf(state));
    ASSERT_TRUE(in.isFile);
    EXPECT_EQ(in.typeCode, kTypeGif);
    EXPECT_TRUE(in.gifHasComment);
    EXPECT_EQ(in.gifComment, "made here");
    EXPECT_FALSE(in.gifGlobalColourTable);
    // Delays are in hundredths of a second, hence 10 and 25 count as 100 and 250 ms; with the 100
    // ms of the frame without a delay the sum is 450.
    EXPECT_DOUBLE_EQ(in.animationDurationMs, 100 + 250 + 100);

    // The same path is written again with other content, so the second result also shows that
    // nothing from the first read is kept.
    WriteFile(path, Gif("", {5}));
    const PropertiesInputs plain =
        GatherPropertiesInputs(shown, path, false, state.exif, AnimationFactsOf(state));
    EXPECT_FALSE(plain.gifHasComment);
    EXPECT_DOUBLE_EQ(plain.animationDurationMs, 50);
}

TEST_F(PropertiesSourcesTest, BmpAndIconHeaders) {
    const std::string bmp = dir.File("a.bmp");
    WriteFile(bmp, BmpHeaders(1, 8, 1, 16));
    const PropertiesInputs in =
        GatherPropertiesInputs(shown, bmp, false, state.exif, AnimationFactsOf(state));
    ASSERT_TRUE(in.bmp.present);
    EXPECT_EQ(in.bmp.bitPlanes, 1);
    EXPECT_EQ(in.bmp.bitDepth, 8);
    EXPECT_EQ(in.bmp.compression, 1);
    EXPECT_EQ(in.bmp.coloursUsed, 16);

    // These 12 bytes start with the BMP signature but end long before the 54 bytes of both
    // headers, so no header facts may be reported.
    WriteFile(bmp, "BM too short");
    EXPECT_FALSE(GatherPropertiesInputs(shown, bmp, false, state.exif, AnimationFactsOf(state)).bmp.present);

    const std::string ico = dir.File("a.ico");
    // ImageMagick writes one entry for each size listed, 32 and 16, which gives the icon count of
    // 2 expected below.
    ASSERT_EQ(test::RunProgram("/usr/bin/convert",
                               {"-size", "32x32", "xc:red", "-define", "icon:auto-resize=32,16", ico}),
              0);
    const PropertiesInputs icon =
        GatherPropertiesInputs(shown, ico, false, state.exif, AnimationFactsOf(state));
    ASSERT_TRUE(icon.icon.present);
    EXPECT_EQ(icon.icon.iconCount, 2);
    EXPECT_EQ(icon.icon.bitPlanes, 1);
    EXPECT_EQ(icon.icon.bitDepth, 32);
}

TEST_F(PropertiesSourcesTest, TheEmbeddedProfileIsNamedAndADamagedOneSaidSo) {
    const std::string profile = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
    for (const char* name : {"tagged.jpg", "tagged.webp", "plain.png"}) {
        std::vector<std::string> args = {"-size", "8x8", "xc:teal"};
        // Only plain.png goes without a profile. It is the case where the report must have no
        // profile line at all.
        if (std::string(name) != "plain.png") args.insert(args.end(), {"-profile", profile});
        args.push_back(dir.File(name));
        ASSERT_EQ(test::RunProgram("/usr/bin/convert", args), 0);
    }
    // The JPEG's profile with a tag table reaching past its end: the colour library refuses it.
    std::string damaged = test::ReadFile(dir.File("tagged.jpg"));
    // The explicit length 12 keeps the zero byte that ends the marker name; without it the search
    // text would stop before that byte.
    const std::size_t at = damaged.find(std::string("ICC_PROFILE\0", 12));
    ASSERT_NE(at, std::string::npos);
    // After the 12-byte name come two bytes, chunk number and chunk count, then the 128-byte
    // profile header. The byte changed is the highest of the big-endian tag count, so the profile
    // now claims more than two thousand million tags.
    damaged[at + 14 + 128] = 0x7F;
    WriteFile(dir.File("damaged.jpg"), damaged);
    struct Case {
        const char* file;
        const char* line;  // null: no profile line
    };
    for (const Case& c :
         {Case{"tagged.jpg", "Profile: Compatible with Adobe RGB (1998)\r\n"},
          Case{"tagged.webp", "Profile: Compatible with Adobe RGB (1998)\r\n"},
          Case{"damaged.jpg", "Profile: damaged, not applied\r\n"}, Case{"plain.png", nullptr}}) {
        SCOPED_TRACE(c.file);
        const PropertiesInputs in =
            GatherPropertiesInputs(shown, dir.File(c.file), false, state.exif, AnimationFactsOf(state));
        const std::string text = BuildPropertiesReport(in, state, state.exif, AnimationFactsOf(state)).text;
        if (c.line) {
            // The expected text includes the line end, so a longer name that merely starts the
            // same way would not match.
            EXPECT_NE(text.find(c.line), std::string::npos) << text;
        } else {
            EXPECT_FALSE(in.hasProfile);
            EXPECT_EQ(text.find("Profile:"), std::string::npos) << text;
        }
    }
}

TEST_F(PropertiesSourcesTest, ImageFactsWithoutAFile) {
    // A pasted image has no file lines, whatever its name would find on disk.
    const PropertiesInputs pasted =
        GatherPropertiesInputs(shown, "Clipboard", true, state.exif, AnimationFactsOf(state));
    EXPECT_FALSE(pasted.isFile);
    // Width, height and colours come from the image in memory, so they are filled in although
    // there is no file.
    EXPECT_EQ(pasted.width, 3u);
    EXPECT_EQ(pasted.height, 2u);
    EXPECT_EQ(pasted.distinctColours, 4u);
    EXPECT_FALSE(
        GatherPropertiesInputs(shown, dir.File("missing.png"), false, state.exif, AnimationFactsOf(state))
            .isFile);
    // Nothing decoded: no size, no colours.
    const PropertiesInputs none = GatherPropertiesInputs(PixelImage{}, dir.File("missing.png"), false,
                                                         state.exif, AnimationFactsOf(state));
    EXPECT_EQ(none.width, 0u);
    EXPECT_EQ(none.distinctColours, 0u);
    // The colours of a running animation's frame are not counted.
    state.animationPresent = 1;
    EXPECT_EQ(
        GatherPropertiesInputs(shown, "Clipboard", true, state.exif, AnimationFactsOf(state)).distinctColours,
        0u);
    state.animationPresent = 0;
}

// Deriving from both interfaces lets one object serve as the running animation and answer for the
// video's facts. It delivers no frames, as only its facts are asked for.
class FakeVideo final : public FrameAnimation, public VideoFacts {
public:
    AnimationKind Kind() const override { return AnimationKind::Video; }
    int FrameCount() const override { return 0; }
    bool NextFrame(PixelImage&, int&) override { return false; }
    int FrameDelay(int) const override { return 40; }
    int PlayCount() const override { return 0; }
    bool HasAudio() const override { return true; }
    int FrameRateHundredths() const override { return 2500; }
    // With a frame count of 0, no sum over frame delays could give this value, so a match proves
    // that the duration was taken from here.
    int DurationMs() const override { return 12340; }
};

TEST_F(PropertiesSourcesTest, VideoFactsComeFromTheRunningSource) {
    const std::string path = dir.File("a.mp4");
    // The explicit length 4 is needed because the box size starts with zero bytes, which would
    // otherwise make the string empty.
    WriteFile(path, std::string("\0\0\0\x18", 4) + "ftypmp42" + std::string(16, '\0'));
    EXPECT_FALSE(GatherPropertiesInputs(shown, path, false, state.exif, AnimationFactsOf(state))
                     .videoHasAudio);  // no source yet
    {
        // The source, its kind and the flag change together under the state's lock. The block ends
        // before the facts are gathered, so the lock is free again by then.
        std::lock_guard guard(state.lock);
        state.animationSource = std::make_unique<FakeVideo>();
        state.animationKind = AnimationKind::Video;
        state.animationPresent = 1;
    }
    const PropertiesInputs in =
        GatherPropertiesInputs(shown, path, false, state.exif, AnimationFactsOf(state));
    EXPECT_EQ(in.typeCode, kTypeVideo);
    EXPECT_TRUE(in.videoHasAudio);
    EXPECT_EQ(in.videoFrameRateHundredths, 2500);
    EXPECT_DOUBLE_EQ(in.animationDurationMs, 12340);
}

}  // namespace
}  // namespace brivel
