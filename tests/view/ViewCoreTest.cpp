/*
 * Pins down the numbers behind the view: how far an image is zoomed and by which method, how it is
 * padded for display, and which texts and bars are drawn over it. Most tests feed a small table or
 * a hand-made set of facts to one function and compare exact results. Windowed and Fullscreen
 * build the input of the fit tests, while Facts and Texts serve the overlay tests. Pixel buffers
 * from AllocateImage are released by hand with FreeImage at the end of their test.
 */
#include "DisplayImage.h"
#include "OverlayText.h"
#include "ProgressLine.h"
#include "StatusTexts.h"
#include "ZoomMath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace brivel {
namespace {

// The window area is 1920 x 1040, less than the full 1080 lines of the screen. The two trailing
// factors leave a margin: 0.97 goes with the width and 0.9 with the height.
FitInput Windowed(float code, int w, int h) { return {code, w, h, 1920, 1040, false, 0.97, 0.9}; }
// The same factors are passed in, but the 0.9 appears in none of the fullscreen expectations
// below. There, a fit along one side uses 0.97 or no factor, depending on the image's orientation.
FitInput Fullscreen(float code, int w, int h) { return {code, w, h, 1920, 1080, true, 0.97, 0.9}; }

TEST(FitFactorTest, PhotoOnAFullHdWorkArea) {
    // min(1920 / 4000 x 0.97, 1040 / 3000 x 0.9) = min(0.4656, 0.312)
    const float fit = FitFactor(Windowed(kFitScreen, 4000, 3000));
    EXPECT_FLOAT_EQ(fit, 0.312f);
    // Six steps double the zoom, since 1.122462 to the sixth power is 2. One step up from 0.312
    // gives about 0.350.
    EXPECT_FLOAT_EQ(fit * kZoomStep, 0.312f * 1.122462f);
}

TEST(FitFactorTest, Table) {
    struct Case {
        FitInput input;
        double expected;
    };
    // The last row shows that small images are enlarged to fit: 1920 / 100 x 0.97 = 18.624 against
    // 1040 / 50 x 0.9 = 18.72, so the width decides by a narrow margin.
    const Case cases[] = {
        {Windowed(kFitWidth, 4000, 3000), 1920.0 / 4000 * 0.97},
        {Windowed(kFitHeight, 4000, 3000), 1040.0 / 3000 * 0.9},
        {Fullscreen(kFitScreen, 4000, 3000), 1080.0 / 3000},           // no factors in fullscreen
        {Fullscreen(kFitWidth, 3000, 4000), 1920.0 / 3000 * 0.97},     // portrait: 0.97 on width fit
        {Fullscreen(kFitWidth, 4000, 3000), 1920.0 / 4000},
        {Fullscreen(kFitHeight, 4000, 3000), 1080.0 / 3000 * 0.97},    // landscape: 0.97 on height fit
        {Fullscreen(kFitHeight, 3000, 4000), 1080.0 / 4000},
        {Windowed(kFitScreen, 100, 50), 1920.0 / 100 * 0.97 < 1040.0 / 50 * 0.9 ? 1920.0 / 100 * 0.97 : 1040.0 / 50 * 0.9},
    };
    // The expected values are computed in double and narrowed, so the comparison allows for the
    // last bits of a float instead of asking for equality.
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(FitFactor(c.input), static_cast<float>(c.expected))
            << c.input.zoomCode << " " << c.input.imageWidth << "x" << c.input.imageHeight;
}

TEST(ScaleChoiceTest, Table) {
    struct Case {
        float zoom;
        bool vector;
        ScaleMethod method;
    };
    // The rows sit close to the limits. Zooms within 0.0005 of 1 count as unscaled while 1.0015
    // does not, and Nearest starts at exactly 2, with 1.999 still resampled. The check for 1 comes
    // before the one for vector images, so a vector image at 1.0 gets None.
    const Case cases[] = {
        {1.0f, false, ScaleMethod::None},      {1.0005f, false, ScaleMethod::None},
        {0.9995f, false, ScaleMethod::None},   {1.0015f, false, ScaleMethod::Resample},
        {1.999f, false, ScaleMethod::Resample}, {2.0f, false, ScaleMethod::Nearest},
        {0.312f, false, ScaleMethod::Resample}, {8.0f, false, ScaleMethod::Nearest},
        {3.0f, true, ScaleMethod::Vector},      {1.0f, true, ScaleMethod::None},
    };
    for (const Case& c : cases) EXPECT_EQ(ChooseScaleMethod(c.zoom, c.vector), c.method) << c.zoom;
}

TEST(ScaledSizeTest, RoundsHalfUpAndNeverReachesZero) {
    // Starts as false so that the first EXPECT_TRUE proves the function has written it.
    bool fits = false;
    ScaledSize size = ScaledSizeFor(4000, 3000, 0.312f, &fits);
    EXPECT_TRUE(fits);
    EXPECT_EQ(size.width, 1248);
    EXPECT_EQ(size.height, 936);
    size = ScaledSizeFor(3, 3, 0.5f, &fits);  // 1.5 rounds up
    EXPECT_EQ(size.width, 2);
    // 100 x 0.0001 is 0.01, which would round to 0. The size is raised to 1 and still counts as
    // fitting.
    size = ScaledSizeFor(100, 100, 0.0001f, &fits);
    EXPECT_TRUE(fits);
    EXPECT_EQ(size.width, 1);
    EXPECT_EQ(size.height, 1);
    // This would be 4,000,000 x 3,000,000 pixels. Just the flag is checked, so the test makes no
    // promise about the size returned with it.
    size = ScaledSizeFor(4000, 3000, 1000.0f, &fits);  // far beyond what may be allocated
    EXPECT_FALSE(fits);
}

TEST(DisplayImageTest, WidthRoundedUpWithLastColumnRepeated) {
    // Widths go up to the next multiple of 4, and one that is already a multiple stays as it is.
    EXPECT_EQ(DisplayWidthFor(101), 104);
    EXPECT_EQ(DisplayWidthFor(104), 104);
    EXPECT_EQ(DisplayWidthFor(1), 4);
    PixelImage image = AllocateImage(101, 3);
    ASSERT_FALSE(image.IsNull());
    // y * 1000 + x differs for every pixel because x stays below 1000, so a wrong value in the
    // result shows which row and column it came from.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 101; ++x) image.pixels[y * 101 + x] = MakePixel(static_cast<std::uint32_t>(y * 1000 + x), 0);
    QImage display;
    ASSERT_TRUE(MakeDisplayImage(image, display));
    EXPECT_EQ(display.width(), 104);
    EXPECT_EQ(display.height(), 3);
    for (int y = 0; y < 3; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(display.constScanLine(y));
        EXPECT_EQ(row[0], 0xFF000000u | static_cast<std::uint32_t>(y * 1000));
        // Column 100 is the last real one and 101 to 103 are padding. In row 2 all four must hold
        // 2100 under an opaque top byte.
        for (int x = 100; x < 104; ++x) EXPECT_EQ(row[x], 0xFF000000u | static_cast<std::uint32_t>(y * 1000 + 100)) << x;
    }
    // A second image of the same size reuses the display buffer.
    const uchar* before = display.constBits();
    ASSERT_TRUE(MakeDisplayImage(image, display));
    EXPECT_EQ(display.constBits(), before);
    FreeImage(image);
    // A null image must also clear the 104 x 3 picture left from before, so a failure cannot leave
    // the previous image on display.
    EXPECT_FALSE(MakeDisplayImage(PixelImage{}, display));
    EXPECT_TRUE(display.isNull());
}

TEST(StatusTextTest, Table) {
    EXPECT_EQ(PositionText(3, 17), "3/17");
    EXPECT_EQ(PixelSizeText(640, 480), "640 x 480");
    EXPECT_EQ(LoadingText("/p/a.jpg"), "/p/a.jpg ...");
    EXPECT_EQ(ZoomText(1.0f), "Z:100%");
    EXPECT_EQ(ZoomText(0.312f), "Z:31%");
    EXPECT_EQ(ZoomText(0.3125f * 1.122462f), "Z:35%");
    struct Case {
        std::uint64_t bytes;
        const char* text;
    };
    // A unit is left only when its limit is exceeded: 1024 is still in bytes and 1048576 still in
    // K. The last row adds 5242 bytes to 3 M, which is 3.004999 and so just short of printing as
    // 3.01.
    const Case sizes[] = {{0, "0 B"},           {1000, "1000 B"},        {1024, "1024 B"},
                          {1025, "1.00 K"},     {2048, "2.00 K"},        {1048576, "1024.00 K"},
                          {1048577, "1.00 M"},  {3 * 1048576 + 5242, "3.00 M"}};
    for (const Case& c : sizes) EXPECT_EQ(FileSizeText(c.bytes), c.text) << c.bytes;
}

// Describes an unscaled image, drawn at its own size, that is alone in its list. With one file
// there is no "#:" line, so the details start with "W:".
OverlayFacts Facts(int width, int height, std::uint64_t size) {
    OverlayFacts facts;
    facts.path = "/pictures/holiday/a.jpg";
    facts.width = facts.drawWidth = width;
    facts.height = facts.drawHeight = height;
    facts.fileSize = size;
    facts.listCount = 1;
    facts.listIndex = 1;
    return facts;
}

// Drops the positions so that a whole block of lines can be compared at once. The tests check the
// coordinates that matter separately.
std::vector<std::string> Texts(const std::vector<OverlayLine>& lines) {
    std::vector<std::string> texts;
    for (const OverlayLine& line : lines) texts.push_back(line.text);
    return texts;
}

TEST(OverlayTest, NameLinePlacement) {
    OverlayFacts facts = Facts(200, 150, 10);
    facts.path = "/p/" + std::string(26, 'n') + ".jpg";  // a 30-character name
    OverlayLine line = NameLine(facts);
    EXPECT_EQ(line.text.size(), 30u);
    EXPECT_EQ(line.x, 120);  // (200 - 420) / 2 is negative
    EXPECT_EQ(line.y, 120);  // 150 - 40 is below the floor
    // Large enough to stay clear of both floors. The 7 characters take 14 pixels apiece, so x is
    // (1200 - 98) / 2 = 551.
    facts = Facts(1200, 900, 10);
    facts.path = "/p/abc.jpg";
    line = NameLine(facts);
    EXPECT_EQ(line.text, "abc.jpg");
    EXPECT_EQ(line.x, (1200 - 14 * 7) / 2);
    EXPECT_EQ(line.y, 900 - 40);
    facts.spansSeveralFolders = true;  // the whole path then
    EXPECT_EQ(NameLine(facts).text, "/p/abc.jpg");
    facts.fullscreen = true;
    // The image is centred on a 1920 x 1080 screen: 1200 + 2 x 360 and 900 + 2 x 90. The path's 10
    // characters take 140 pixels, which puts x at 360 + 530 = 890 and y at 1080 - 40 = 1040.
    facts.x0 = 360;
    facts.y0 = 90;
    line = NameLine(facts);
    EXPECT_EQ(line.x, 360 + (1200 - 14 * 10) / 2);
    EXPECT_EQ(line.y, 900 + 180 - 40);  // 40 above the bottom of the screen
}

// The name line keeps its place where the details leave room for it and moves below them where its
// floor falls among them (a 101 x 50 PNG put it on the "R:" line).
TEST(OverlayTest, NoTwoLinesAreDrawnOverEachOther) {
    struct Case {
        const char* what;
        int width, height, listCount;
        bool exif;
        int nameY;  // where the name line goes at level 2
    };
    // Detail lines start at y = 40 and are 20 apart. In a list, "#:", "W:", "H:", "S:" and "R:"
    // fill 40 to 120, so a name at its floor of 120 must move to 140. Camera facts add an empty
    // line, then make, model, ISO, latitude and longitude from 160 to 240, which moves it to 260.
    // The tall image has its name at 860, far below them all.
    const Case cases[] = {
        {"small PNG, one file", 101, 50, 1, false, 120},                               // "R:" ends at 100
        {"small PNG in a list", 101, 50, 5, false, 120 + kOverlayLineSpacing},         // "R:" at 120
        {"small PNG with camera facts", 101, 50, 5, true, 240 + kOverlayLineSpacing},  // "Lon:" at 240
        {"tall image", 400, 900, 5, true, 900 - 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OverlayFacts facts = Facts(c.width, c.height, 3000);
        // The type code and the decoder facts together bring out the "R:" line, without which the
        // details would end one line higher and the collision would not occur.
        facts.typeCode = 4;
        facts.decoderFacts = true;
        facts.listCount = c.listCount;
        if (c.exif) {
            facts.exif.present = true;
            facts.exif.make = "Make";
            facts.exif.model = "Model";
            facts.exif.iso = 100;
            facts.exif.latitudeRef = 'N';
            facts.exif.longitudeRef = 'E';
        }
        const std::vector<OverlayLine> lines = OverlayLines(facts, 2);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.back().text, "a.jpg");
        EXPECT_EQ(lines.back().y, c.nameY);
        // Compares all pairs, not just neighbours, because the name is last in the vector wherever
        // it lies on the screen.
        for (std::size_t i = 0; i < lines.size(); ++i)
            for (std::size_t j = i + 1; j < lines.size(); ++j)
                EXPECT_GE(std::abs(lines[i].y - lines[j].y), kOverlayLineSpacing)
                    << lines[i].text << " and " << lines[j].text;
        // Level 1 shows the name alone, at its own place.
        const std::vector<OverlayLine> nameOnly = OverlayLines(facts, 1);
        ASSERT_EQ(nameOnly.size(), 1u);
        EXPECT_EQ(nameOnly[0].y, NameLine(facts).y);
    }
    EXPECT_TRUE(OverlayLines(Facts(101, 50, 3000), 0).empty());
}

TEST(OverlayTest, DetailLines) {
    OverlayFacts facts = Facts(100, 100, 1000);
    facts.typeCode = 7;
    std::vector<OverlayLine> lines = DetailLines(facts);
    EXPECT_EQ(Texts(lines), (std::vector<std::string>{"W: 100", "H: 100", "S: 1000 B"}));
    EXPECT_EQ(lines[0].x, 20);
    EXPECT_EQ(lines[0].y, 40);
    EXPECT_EQ(lines[2].y, 80);

    // The "#:" line takes the first place and pushes "W:" from 40 down to 60. The size reads "2
    // KB" here, unlike the "2.00 K" of FileSizeText.
    facts.listCount = 2;
    facts.listIndex = 2;
    facts.fileSize = 2048;
    lines = DetailLines(facts);
    EXPECT_EQ(Texts(lines), (std::vector<std::string>{"#: 2/2", "W: 100", "H: 100", "S: 2 KB"}));
    EXPECT_EQ(lines[1].y, 60);

    // A PNG without alpha of 100 x 100 and 15000 bytes: 15000 / 30000.
    facts = Facts(100, 100, 15000);
    facts.typeCode = 4;
    facts.decoderFacts = true;
    // The ratio is the file size over the unpacked size. Colour type 2 has three bytes per pixel,
    // and type 6 adds alpha, so 15000 / 40000 gives 37.5%.
    facts.pngColourType = 2;
    EXPECT_EQ(DetailLines(facts).back().text, "R: 50.0%");
    facts.pngColourType = 6;
    EXPECT_EQ(DetailLines(facts).back().text, "R: 37.5%");
    facts.decoderFacts = false;  // no facts, no ratio
    EXPECT_EQ(DetailLines(facts).size(), 3u);

    // A JPEG (also mislabelled) always has B = 3; without EXIF there is no empty line.
    facts = Facts(100, 100, 15000);
    facts.typeCode = -2;
    lines = DetailLines(facts);
    EXPECT_EQ(Texts(lines).back(), "R: 50.0%");
    EXPECT_EQ(lines.back().y, 100);

    // A 1 x 1 placeholder gets no ratio.
    facts = Facts(1, 1, 0);
    facts.typeCode = 2;
    EXPECT_EQ(DetailLines(facts).size(), 3u);
}

TEST(OverlayTest, ExifAndCommentLines) {
    OverlayFacts facts = Facts(100, 100, 15000);
    facts.typeCode = 2;
    // A reference into facts, so the changes made further down reach the second DetailLines call
    // too.
    OverlayExif& exif = facts.exif;
    exif.present = true;
    exif.make = "Maker";
    // An empty model still takes up a line of its own, as the "" in the expected texts shows.
    exif.model = "";
    exif.dateTaken = "2024:05:01 10:00:00";
    exif.iso = 200;
    exif.latitudeRef = 'N';
    exif.latDegrees = 48;
    exif.latMinutes = 8;
    // Lies exactly halfway between 23.2 and 23.3, and 23.2 is expected. No longitude is set, so
    // there is no "Lon:" line.
    exif.latSeconds = 23.25;
    exif.altitude = 12;
    // A reference of 1 means below sea level and turns 12 into "-12".
    exif.altitudeRef = 1;
    // Longer than the 63 characters that are shown, to test the cut.
    exif.comment = std::string(70, 'c');
    const std::vector<OverlayLine> lines = DetailLines(facts);
    const std::vector<std::string> expected = {"W: 100", "H: 100", "S: 14 KB", "R: 50.0%", "Maker", "",
                                               "2024:05:01 10:00:00", "ISO: 200", "Lat: 48 8' 23.2\" N",
                                               "Alt: -12", std::string(63, 'c')};
    EXPECT_EQ(Texts(lines), expected);
    EXPECT_EQ(lines[4].y, lines[3].y + 40);  // one empty line before the camera
    EXPECT_EQ(lines.back().y, lines[lines.size() - 2].y + 40);

    // A date of all zeros counts as no date. Together with the zero values below it removes its
    // line, and the empty lines before the missing parts must go as well.
    exif.dateTaken = "0000:00:00 00:00:00";
    exif.iso = 0;
    exif.latitudeRef = 0;
    exif.altitude = 0;
    exif.altitudeRef = 0;
    exif.comment.clear();
    EXPECT_EQ(Texts(DetailLines(facts)),
              (std::vector<std::string>{"W: 100", "H: 100", "S: 14 KB", "R: 50.0%", "Maker", ""}));
}

}  // namespace
}  // namespace brivel

namespace brivel {
namespace {

TEST(ProgressLineTest, GrowsByOneNinthPerFrame) {
    // A width of 90 makes one ninth exactly 10 pixels, so the counts below need no rounding.
    PixelImage frame = AllocateImage(90, 4);
    ASSERT_FALSE(frame.IsNull());
    for (std::size_t i = 0; i < frame.PixelCount(); ++i) frame.pixels[i] = 0xFF123456u;
    // Counts the dark pixels of the last row. It captures the frame by reference and so sees the
    // state after the latest draw.
    auto dark = [&] {
        int count = 0;
        for (int x = 0; x < 90; ++x) count += frame.pixels[3 * 90 + x] == 0x00333333u;
        return count;
    };
    DrawProgressLine(frame, 0, 8);  // eight frames: no bar
    EXPECT_EQ(frame.pixels[3 * 90], 0xFF123456u);
    for (int k = 0; k < 9; ++k) {
        DrawProgressLine(frame, k, 9);
        EXPECT_EQ(dark(), 10 * (k + 1)) << k;
    }
    EXPECT_EQ(frame.pixels[2 * 90], 0xFF123456u);  // only the last row
    // Going back from the full bar to frame 3 must repaint the rest: pixels 0 to 39 are dark and
    // pixel 40 is the first light one.
    DrawProgressLine(frame, 3, 9);
    EXPECT_EQ(frame.pixels[3 * 90 + 40], 0x00CFCFCFu);
    // With nine frames the last valid index is 8. The 40 dark pixels of the previous call must
    // survive.
    DrawProgressLine(frame, 9, 9);  // out of range: unchanged
    EXPECT_EQ(dark(), 40);
    FreeImage(frame);
}

}  // namespace
}  // namespace brivel
