// The properties report and the map link, line by line.
#include "FileType.h"
#include "JpegFixtures.h"
#include "PropertiesReport.h"
#include "TestSupport.h"
#include "ValueNames.h"
#include "ViewerState.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstring>
#include <functional>

namespace brivel {
namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Fills only the facts a JPEG on disk has; the remaining fields keep their defaults. Tests add the
// viewer state and EXIF values they need.
PropertiesInputs JpegInputs(unsigned width, unsigned height, std::int64_t size) {
    PropertiesInputs in;
    in.width = width;
    in.height = height;
    in.isFile = true;
    in.fileSize = size;
    in.typeCode = kTypeJpeg;
    in.typeName = "JPG";
    return in;
}

// isFile stays false, which leaves out every line about the file, its type and its compression.
// The whole text is compared, so an extra line fails too.
TEST(PropertiesReport, ClipboardImageHasOnlySizeAndColours) {
    ViewerState state;
    PropertiesInputs in;
    in.width = 10;
    in.height = 20;
    in.distinctColours = 7;
    EXPECT_EQ(BuildPropertiesReport(in, state, state.exif, AnimationFactsOf(state)).text,
              "Width: 10\r\nHeight: 20\r\nUnique Colours: 7\r\n");
    state.animationPresent = 1;  // colours are not counted while animating
    EXPECT_EQ(BuildPropertiesReport(in, state, state.exif, AnimationFactsOf(state)).text,
              "Width: 10\r\nHeight: 20\r\n");
}

// The ratio is the file size against three bytes per pixel: 7500 / (100 x 100 x 3) = 25.0%.
// Neither nativeDecode nor jpegColourSpace is set here, and the report has no colour space or
// progressive line.
TEST(PropertiesReport, JpegWithCommentOnly) {
    ViewerState state;
    std::strcpy(state.exif.Comments, "hello");
    state.exif.Orientation = 6;  // ignored: not an EXIF file
    const PropertiesReport r =
        BuildPropertiesReport(JpegInputs(100, 100, 7500), state, state.exif, AnimationFactsOf(state));
    EXPECT_EQ(r.text,
              "Width: 100\r\nHeight: 100\r\nIs File: True\r\nFile Size: 7500\r\nFile Type: JPG\r\n"
              "Compression Ratio: 25.0%\r\nComments: hello\r\n");
    EXPECT_FALSE(r.hasMapLink);
}

// Fills almost every EXIF field and compares the complete text, which fixes the order, labels,
// spacing and number formats of the lines. A new line in the report has to be added here at its
// place.
TEST(PropertiesReport, FullExifReport) {
    ViewerState state;
    state.nativeDecode = 1;
    state.jpegColourSpace = 3;
    ExifInfo& e = state.exif;
    e.IsExif = true;
    std::strcpy(e.CameraMake, "Brand");
    std::strcpy(e.CameraModel, "Cam");
    std::strcpy(e.DateTaken, "2020:01:02 03:04:05");
    e.IsoEquivalent = 200;
    e.XResolution = 118.11f;
    e.YResolution = 118.11f;
    // The resolution is divided by this unit to get dots per inch: 118.11 / 0.3937008 = 300.0. The
    // unit is the length of a centimetre in inches.
    e.ResolutionUnit = 0.3937008f;
    e.FlashUsed = 1;
    e.FocalLength = 50;
    // The sensor width is stored in inches, hence the division of 36 mm by 25.4.
    e.CcdWidth = 36.0f / 25.4f;  // a full-frame sensor: 35 mm equivalent equals the focal length
    // Short times also get a fraction: 1 / 0.004 = 250, shown as (1/250). The two-second exposure
    // in the next test has none.
    e.ExposureTime = 0.004f;
    e.Brightness = 1.5f;
    e.ApertureFNumber = 5.6f;
    // A negative distance is printed as Infinite, not as a number.
    e.SubjectDistance = -1;
    e.ExposureBias = -0.7f;
    e.LightSource = 10;
    e.MeteringMode = 5;
    e.CompressionLevel = 4;
    e.SceneCaptureType = 1;
    e.ColourSpace = 65535;
    e.SensingMethod = 2;
    std::strcpy(e.GpsLatitudeRef, "N");
    // Degrees, minutes and seconds. The report prints all three, but the link folds the seconds
    // into the minutes: 30 + 30/60 = 30.500 for the latitude and 7 + 36/60 = 7.600 for the
    // longitude.
    e.GpsLatitude[0] = 51; e.GpsLatitude[1] = 30; e.GpsLatitude[2] = 30;
    std::strcpy(e.GpsLongitudeRef, "W");
    e.GpsLongitude[0] = 0; e.GpsLongitude[1] = 7; e.GpsLongitude[2] = 36;
    // A reference of 1 means below sea level, so the altitude of 12 is printed as -12.
    e.GpsAltitudeRef = 1;
    e.GpsAltitude = 12;
    const PropertiesReport r =
        BuildPropertiesReport(JpegInputs(100, 100, 7500), state, state.exif, AnimationFactsOf(state));
    // The link carries its own line break, and the report adds another after it, so the text ends
    // with an empty line. Anyone using mapLink gets the break as well.
    const std::string link = "https://www.google.com/maps?q=51%2030.500N%200%207.600W\r\n";
    EXPECT_EQ(r.text,
              "Width: 100\r\nHeight: 100\r\nIs File: True\r\nFile Size: 7500\r\nFile Type: JPG\r\n"
              "Compression Ratio: 25.0%\r\nJPEG Colour Space: YCbCr\r\nProgressive: No\r\n"
              "Camera Make: Brand\r\nCamera Model: Cam\r\nTime Taken: 2020:01:02 03:04:05\r\n"
              "ISO Equivalent: 200\r\nX-resolution (dpi): 300.0\r\nY-resolution (dpi): 300.0\r\n"
              "Orientation: Horizontal (Normal)\r\nFlash Used: Yes\r\n"
              "Focal Length: 50.0mm (35mm equivalent: 50mm)\r\n"
              "Exposure Time:  0.004 s  (1/250)\r\nBrightness:  1.500\r\nAperture: f/5.6\r\n"
              "Focus Distance: Infinite\r\nExposure Bias: -0.70\r\nWhitebalance: Cloudy\r\n"
              "Metering Mode: Matrix\r\nCompression Level: Fine\r\nScene Capture Type: Landscape\r\n"
              "Colour Space: Uncalibrated\r\nSensing Method: One-chip Colour Area\r\n"
              "Latitude: 51 30' 30.0\" N\r\nLongitude: 0 7' 36.0\" W\r\nAltitude: -12\r\n"
              "Google Maps: " + link + "\r\n");
    EXPECT_TRUE(r.hasMapLink);
    EXPECT_EQ(r.mapLink, link);
}

// Checks the cases in which a line is left out or changes form: a date of zeros, sensing method 1,
// an exposure of 2 seconds without the fraction, and a position with latitude only, which prints
// the latitude but gives no link.
TEST(PropertiesReport, ExifLineConditions) {
    ViewerState state;
    ExifInfo& e = state.exif;
    e.IsExif = true;
    std::strcpy(e.DateTaken, "0000:00:00 00:00:00");
    e.SensingMethod = 1;
    e.ExposureTime = 2;
    e.SubjectDistance = 1.5f;
    std::strcpy(e.GpsLatitudeRef, "S");
    e.GpsLatitude[0] = 10;
    const PropertiesReport r =
        BuildPropertiesReport(JpegInputs(1, 1, 100), state, state.exif, AnimationFactsOf(state));
    EXPECT_FALSE(Contains(r.text, "Compression Ratio"));  // one pixel
    EXPECT_FALSE(Contains(r.text, "Time Taken"));
    EXPECT_FALSE(Contains(r.text, "Sensing Method"));
    EXPECT_TRUE(Contains(r.text, "Orientation: Horizontal (Normal)\r\n"));
    EXPECT_TRUE(Contains(r.text, "Flash Used: No\r\n"));
    EXPECT_TRUE(Contains(r.text, "Exposure Time:  2.000 s \r\n"));
    EXPECT_TRUE(Contains(r.text, "Focus Distance: 1.50m\r\n"));
    EXPECT_TRUE(Contains(r.text, "Latitude: 10 0' 0.0\" S\r\n"));
    EXPECT_FALSE(Contains(r.text, "Longitude"));
    EXPECT_FALSE(Contains(r.text, "Google Maps"));
    EXPECT_FALSE(r.hasMapLink);
    // The starting text proves that a failed BuildMapLink leaves its output argument alone instead
    // of clearing it.
    std::string link = "untouched";
    EXPECT_FALSE(BuildMapLink(e, link));
    EXPECT_EQ(link, "untouched");
}

// The reference letters come straight from the file. An unescaped "&" would end the q parameter
// and start another one, so it has to appear as %26.
TEST(PropertiesReport, MapLinkEscapesWhatTheFileSays) {
    ExifInfo e{};
    std::strcpy(e.GpsLatitudeRef, "&x");
    std::strcpy(e.GpsLongitudeRef, "E");
    std::string link;
    ASSERT_TRUE(BuildMapLink(e, link));
    EXPECT_EQ(link, "https://www.google.com/maps?q=0%200.000%26x%200%200.000E\r\n");
}

// With no sensor width the result is 0, which avoids a division by zero. Otherwise the focal
// length is scaled by 36 mm over the sensor width: 0.2362205 inches are 6 mm, and 10 x 36 / 6 =
// 60.
TEST(PropertiesReport, FocalLength35mm) {
    ExifInfo e{};
    e.FocalLength = 10;
    EXPECT_EQ(FocalLength35mm(e), 0);
    e.CcdWidth = 0.2362205f;  // 6 mm
    EXPECT_EQ(FocalLength35mm(e), 60);
}

TEST(PropertiesReport, OtherFormats) {
    struct Case {
        const char* name;
        int code;
        const char* typeName;
        // Runs after the common inputs are filled in, so a case states only what differs from a
        // 100 x 100 file of 4000 bytes.
        std::function<void(ViewerState&, PropertiesInputs&)> setUp;
        const char* expectedTail;  // the lines after "File Type: ..."
    };
    // The ratio depends on the bytes per pixel assumed for the format. 4000 bytes against 30000
    // (three per pixel) give the 13.3% of the still GIF; against 40000 (four per pixel) they give
    // the 10.0% of the WebP, PNG and AVIF cases. The animated cases and the video have no ratio
    // line.
    const Case cases[] = {
        {"WebpStill", kTypeWebp, "WEBP",
         [](ViewerState& s, PropertiesInputs&) { s.nativeDecode = 1; s.webpLossless = 1; s.webpHasAlpha = 1; },
         "Compression Ratio: 10.0%\r\nLossless: Yes\r\nHas Alpha: Yes\r\nAnimated: No\r\n"},
        {"WebpAnimated", -kTypeWebp, "WEBP",
         [](ViewerState& s, PropertiesInputs& in) {
             s.nativeDecode = 1;
             // The WebP case marks its animation through animationKind and a negative type code,
             // while the GIF and video cases set animationPresent.
             s.animationKind = AnimationKind::Webp;
             s.frameCount = 12;
             // 1250 ms is expected as "1.2 s", not 1.3, so a change in how the duration is rounded
             // shows up here.
             in.animationDurationMs = 1250;
         },
         "Has Alpha: No\r\nAnimated: Yes\r\nFrames: 12\r\nDuration: 1.2 s\r\n"},
        {"WebpNotNative", kTypeWebp, "WEBP", [](ViewerState&, PropertiesInputs&) {}, ""},
        {"GifStill", kTypeGif, "GIF",
         [](ViewerState& s, PropertiesInputs& in) {
             s.nativeDecode = 1;
             std::strcpy(s.gifVersion, "89a");
             s.gifColourResolution = 8;
             in.gifHasComment = true;
             in.gifComment = "made here";
         },
         "Compression Ratio: 13.3%\r\nVersion: 89a\r\nAnimated: No\r\nHas Alpha: No\r\nBit Depth: 8\r\n"
         "Comments: made here\r\n"},
        {"GifAnimated", kTypeGif, "GIF",
         [](ViewerState& s, PropertiesInputs& in) {
             s.nativeDecode = 1;
             s.animationPresent = 1;
             s.frameCount = 3;
             std::strcpy(s.gifVersion, "89a");
             s.gifColourResolution = 4;
             in.animationDurationMs = 300;
             in.gifGlobalColourTable = true;
         },
         "Version: 89a\r\nAnimated: Yes\r\nFrames: 3\r\nDuration: 0.3 s\r\nColour Table: Global\r\nBit Depth: 4\r\n"},
        {"Png", kTypePng, "PNG",
         [](ViewerState& s, PropertiesInputs&) { s.nativeDecode = 1; s.pngColourType = 6; s.pngBitDepth = 8; },
         "Compression Ratio: 10.0%\r\nColour Space: RGB+Alpha\r\nBit Depth: 8\r\nHas Alpha: Yes\r\n"},
        {"Bmp", kTypeBmp, "BMP",
         [](ViewerState&, PropertiesInputs& in) { in.bmp = {true, 1, 8, 1, 256}; },
         "Bit Planes: 1\r\nBit Depth: 8\r\nCompression: RLE8\r\nColours Used: 256\r\n"},
        {"Icon", kTypeIco, "ICO",
         [](ViewerState&, PropertiesInputs& in) { in.icon = {true, 3, 1, 32}; },
         "Icon Count: 3\r\nBit Planes: 1\r\nBit Depth: 32\r\n"},
        {"Avif", kTypeAvif, "AVIF", [](ViewerState&, PropertiesInputs&) {}, "Compression Ratio: 10.0%\r\n"},
        {"Video", kTypeVideo, "MP4",
         [](ViewerState& s, PropertiesInputs& in) {
             s.nativeDecode = 1;
             s.animationPresent = 1;
             in.videoHasAudio = true;
             in.animationDurationMs = 61000;
             // The rate is a whole number of hundredths: 2997 is printed as 29.97.
             in.videoFrameRateHundredths = 2997;
         },
         "Animated: Yes\r\nAudio: Yes\r\nDuration: 61.0 s\r\nFrames/sec: 29.97\r\n"},
        {"Bgra", kTypeOther, "BGRA", [](ViewerState& s, PropertiesInputs&) { s.hasAlpha = 1; }, "Has Alpha: Yes\r\n"},
        {"OtherExtension", kTypeOther, "tga", [](ViewerState&, PropertiesInputs&) {}, ""},
    };
    for (const Case& c : cases) {
        // State and inputs are created anew for each case, so flags set by one setUp cannot leak
        // into the next.
        ViewerState state;
        PropertiesInputs in;
        in.width = 100;
        in.height = 100;
        in.isFile = true;
        in.fileSize = 4000;
        in.typeCode = c.code;
        in.typeName = c.typeName;
        c.setUp(state, in);
        // The type name goes into the report as given, so the lower-case "tga" of the last case
        // must not be capitalised.
        const std::string head = std::string("Width: 100\r\nHeight: 100\r\nIs File: True\r\nFile Size: 4000\r\nFile Type: ") +
                                 c.typeName + "\r\n";
        EXPECT_EQ(BuildPropertiesReport(in, state, state.exif, AnimationFactsOf(state)).text,
                  head + c.expectedTail)
            << c.name;
    }
}

// A value without an entry is printed as its number, like light source 5. Orientation behaves
// differently: values outside 1 to 8, such as 0 and 9, count as the normal one.
TEST(PropertiesReport, ValueTables) {
    EXPECT_EQ(NameOf(kLightSourceNames, 12), "Daylight Fluorescent (7100K)");
    EXPECT_EQ(NameOf(kLightSourceNames, 5), "5");
    EXPECT_EQ(NameOf(kSensingMethodNames, 8), "Colour Sequential Linea");
    EXPECT_EQ(NameOf(kExifColourSpaceNames, 65534), "ICC Profile");
    EXPECT_EQ(OrientationName(0), "Horizontal (Normal)");
    EXPECT_EQ(OrientationName(8), "Rotate 270 C");
    EXPECT_EQ(OrientationName(9), "Horizontal (Normal)");
}

// The stale camera make must disappear although the new file has none, so old metadata has to be
// cleared before reading; otherwise the report would mix two pictures.
TEST(PropertiesReport, FileFactsReadTheMetadataAgain) {
    test::TempDir dir;
    const std::string path = dir.File("a.jpg");
    test::WriteFile(path, test::InsertSegment(test::MakeJpeg(16, 16, TJSAMP_444), 0xFE, "note"));
    ViewerState state;
    std::strcpy(state.exif.CameraMake, "stale");
    PropertiesInputs in;
    ReadFileFacts(path, false, in, state.exif);
    EXPECT_TRUE(in.isFile);
    EXPECT_EQ(in.typeCode, kTypeJpeg);
    EXPECT_EQ(in.typeName, "JPG");
    EXPECT_GT(in.fileSize, 0);
    EXPECT_STREQ(state.exif.CameraMake, "");
    EXPECT_STREQ(state.exif.Comments, "note");
    PropertiesInputs clip;
    // The second argument marks a clipboard image. The path still names an existing file, yet the
    // facts must not describe it as one.
    ReadFileFacts(path, true, clip, state.exif);
    EXPECT_FALSE(clip.isFile);
    PropertiesInputs missing;
    ReadFileFacts(dir.File("missing.jpg"), false, missing, state.exif);
    EXPECT_FALSE(missing.isFile);
}

}  // namespace
}  // namespace brivel
