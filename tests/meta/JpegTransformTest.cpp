// Lossless transforms against jpegtran, the in-place flows and their failure cases.
#include "AtomicReplace.h"
#include "ExifReader.h"
#include "FileType.h"
#include "JpegFixtures.h"
#include "JpegScanCheck.h"
#include "JpegTransform.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cerrno>
#include <filesystem>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brivel {
namespace {

namespace fs = std::filesystem;
using test::DecodeJpeg;
using test::InsertSegment;
using test::MakeJpeg;
using test::MarkersBeforeScan;
using test::ReadFile;
using test::TiffBuilder;
using test::WriteFile;

// Tests that compare against this program skip themselves when the path does not exist, so the
// rest of the suite still runs on a machine without jpegtran.
constexpr const char* kJpegtran = "/usr/bin/jpegtran";

// A JPEG with an EXIF block (orientation as given, in either byte order) and a COM segment.
std::string JpegWithMetadata(int width, int height, int subsampling, int orientation, bool motorola) {
    // Marker 0xFE is COM and 0xE1 is APP1, the segment that carries EXIF. Tag 0x010F is the camera
    // make and 0x0112 the orientation. The automatic rotation test reads the make, the orientation
    // and the comment back to see what survives a transform.
    TiffBuilder t(motorola);
    std::string jpeg = InsertSegment(MakeJpeg(width, height, subsampling), 0xFE, "a comment");
    return InsertSegment(jpeg, 0xE1, t.Build({t.Ascii(0x010F, "Brand"), t.Short(0x0112, static_cast<std::uint16_t>(orientation))}));
}

// The two word lists are separate because they differ for StripMetadata: ours needs "-copy none"
// spelled out, while jpegtran's list stays empty since the test body always passes it a -copy
// switch derived from markersKept.
struct OracleCase {
    const char* name;
    std::vector<std::string> ours;      // our switch words
    std::vector<std::string> jpegtran;  // jpegtran's equivalent
    // Serves twice: it picks "all" or "none" for jpegtran's -copy switch, and it is the expected
    // answer to whether our output still holds the EXIF and COM segments.
    bool markersKept;
};

// The int is a TJSAMP_* value handed to MakeJpeg. It sets the tile size (8 x 8 for 4:4:4 and gray,
// 16 x 8 for 4:2:2, 16 x 16 for 4:2:0), and with it how much a rotation trims and where a crop may
// start.
class TransformOracleTest : public ::testing::TestWithParam<std::tuple<OracleCase, int>> {};

// Both outputs are decoded and compared as pixels, not as file bytes, so a different but
// equivalent encoding does not fail the test. Markers are compared separately, because decoded
// pixels say nothing about metadata.
TEST_P(TransformOracleTest, SamePixelsAndMarkersAsJpegtran) {
    if (!fs::exists(kJpegtran)) GTEST_SKIP() << "jpegtran not installed";
    const auto& [c, subsampling] = GetParam();
    test::TempDir dir;
    const std::string source = dir.File("in.jpg");
    // 100 x 75: partial tiles at the right and bottom edges in every subsampling.
    WriteFile(source, JpegWithMetadata(100, 75, subsampling, 6, false));

    // No -trim word is passed here, while jpegtran gets one below. Equal results therefore require
    // that TransformJpegFile drops partial edge tiles without being asked.
    ASSERT_EQ(TransformJpegFile(source, dir.File("ours.jpg"), c.ours), kTransformOk);
    std::vector<std::string> args = {"-trim", "-copy", c.markersKept ? "all" : "none"};
    args.insert(args.end(), c.jpegtran.begin(), c.jpegtran.end());
    // The input name goes last because jpegtran reads its switches before the file argument.
    args.insert(args.end(), {"-outfile", dir.File("theirs.jpg"), source});
    // jpegtran ends with status 2 when it only warns, so demanding 0 also demands that the fixture
    // causes no warning.
    ASSERT_EQ(test::RunProgram(kJpegtran, args), 0);

    const std::string ours = ReadFile(dir.File("ours.jpg"));
    const std::string theirs = ReadFile(dir.File("theirs.jpg"));
    const auto a = DecodeJpeg(ours), b = DecodeJpeg(theirs);
    // Without this check two empty decodes would compare equal below and the test would pass
    // without having looked at a picture.
    ASSERT_FALSE(a.rgb.empty());
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_TRUE(a.rgb == b.rgb);

    const auto markers = MarkersBeforeScan(ours);
    // These two checks tie our output to markersKept directly. The comparison with jpegtran alone
    // would not notice if both sides lost the same segment.
    const bool hasExif = std::find(markers.begin(), markers.end(), 0xE1) != markers.end();
    const bool hasComment = std::find(markers.begin(), markers.end(), 0xFE) != markers.end();
    EXPECT_EQ(hasExif, c.markersKept);
    EXPECT_EQ(hasComment, c.markersKept);
    // The markers jpegtran copies are the ones we copy.
    auto extra = [](const std::vector<int>& list) {
        // Keeps COM and APP1 to APP15, in list order and with duplicates, so a segment that is
        // missing, doubled or moved shows up. APP0 (0xE0), the quantization and Huffman tables and
        // the frame header are dropped, since they are not copied metadata.
        std::vector<int> out;
        for (int m : list)
            if (m == 0xFE || (m >= 0xE1 && m <= 0xEF)) out.push_back(m);
        return out;
    };
    EXPECT_EQ(extra(markers), extra(MarkersBeforeScan(theirs)));
}

// A lossless crop can only start on a tile corner, so the crop cases cover three situations.
// 50x40+3+5 starts inside a tile and is widened to the left and upwards. 32x32+16+16 lies on a
// corner in every sampling used here. 61x30+39+45 ends exactly at the image edge, as 39+61=100 and
// 45+30=75; with 16 x 16 tiles its start moves back to 32,32 and the result grows to 68 x 43.
const OracleCase kOracleCases[] = {
    {"Rotate90", {"-rotate", "90"}, {"-rotate", "90"}, true},
    {"Rotate180", {"-rotate", "180"}, {"-rotate", "180"}, true},
    {"Rotate270", {"-rotate", "270"}, {"-rotate", "270"}, true},
    {"StripMetadata", {"-copy", "none"}, {}, false},
    {"FlipVertical", {"-flip", "vertical"}, {"-flip", "vertical"}, true},
    {"FlipHorizontal", {"-flip", "horizontal"}, {"-flip", "horizontal"}, true},
    {"CropOffTile", {"-crop", "50x40+3+5"}, {"-crop", "50x40+3+5"}, true},
    {"CropOnTile", {"-crop", "32x32+16+16"}, {"-crop", "32x32+16+16"}, true},
    {"CropToEdge", {"-crop", "61x30+39+45"}, {"-crop", "61x30+39+45"}, true},
    {"Grayscale", {"-grayscale"}, {"-grayscale"}, true},
};

// Ten cases times four samplings give 40 tests.
INSTANTIATE_TEST_SUITE_P(Jpegtran, TransformOracleTest,
                         ::testing::Combine(::testing::ValuesIn(kOracleCases),
                                            ::testing::Values(TJSAMP_444, TJSAMP_422, TJSAMP_420, TJSAMP_GRAY)),
                         [](const auto& info) {
                             // GoogleTest needs unique names of letters, digits and underscores.
                             // The case name repeats for every sampling, so the sampling number is
                             // added, as in Rotate90_sampling2 for 4:2:0.
                             return std::string(std::get<0>(info.param).name) + "_sampling" +
                                    std::to_string(std::get<1>(info.param));
                         });

// These words are the same ones the jpegtran comparison feeds to TransformJpegFile, so a changed
// spelling here would send the turns down a path that comparison does not cover.
TEST(JpegTransform, SwitchWordsOfEachTurn) {
    EXPECT_EQ(SwitchesFor(JpegTurn::Rotate90), (std::vector<std::string>{"-rotate", "90"}));
    EXPECT_EQ(SwitchesFor(JpegTurn::Rotate180), (std::vector<std::string>{"-rotate", "180"}));
    EXPECT_EQ(SwitchesFor(JpegTurn::Rotate270), (std::vector<std::string>{"-rotate", "270"}));
    EXPECT_EQ(SwitchesFor(JpegTurn::StripMetadata), (std::vector<std::string>{"-copy", "none"}));
    EXPECT_EQ(SwitchesFor(JpegTurn::FlipVertical), (std::vector<std::string>{"-flip", "vertical"}));
    EXPECT_EQ(SwitchesFor(JpegTurn::FlipHorizontal), (std::vector<std::string>{"-flip", "horizontal"}));
    EXPECT_EQ(TurnForAngle(180), JpegTurn::Rotate180);
    EXPECT_EQ(TurnForAngle(270), JpegTurn::Rotate270);
    EXPECT_EQ(TurnForAngle(90), JpegTurn::Rotate90);
    // An angle that is not one of the three turns falls back to Rotate90 instead of failing.
    EXPECT_EQ(TurnForAngle(45), JpegTurn::Rotate90);
}

// With 4:2:0 a tile is 16 x 16, and 75 rows are 4 whole tiles plus 11 rows. A clockwise quarter
// turn moves the bottom edge to the left, where a partial tile cannot stand, so the 11 rows go and
// the new width is 64. The right edge becomes the bottom, where a partial tile is allowed, so all
// 100 columns survive as the height.
TEST(JpegTransform, RotationTrimsThePartialTileRow) {
    test::TempDir dir;
    const std::string path = dir.File("a.jpg");
    WriteFile(path, MakeJpeg(100, 75, TJSAMP_420));
    ASSERT_TRUE(RotateJpegFile(path, JpegTurn::Rotate90));
    int width = 0, height = 0;
    ASSERT_TRUE(ProbeJpegSize(path, width, height));
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 100);
}

// Equal pixels after a full circle show that the turns do not re-encode the picture, since each
// lossy round would add its own error. The size matters: 64 x 48 is 4 x 3 tiles of 16, and a
// partial tile would be trimmed on the way round.
TEST(JpegTransform, FourRotationsGiveTheOriginalPixels) {
    test::TempDir dir;
    const std::string path = dir.File("a.jpg");
    const std::string original = MakeJpeg(64, 48, TJSAMP_420);  // whole tiles: nothing trimmed
    WriteFile(path, original);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(RotateJpegFile(path, JpegTurn::Rotate90));
    EXPECT_TRUE(DecodeJpeg(ReadFile(path)).rgb == DecodeJpeg(original).rgb);
}

TEST(JpegTransform, RotationKeepsTimesAndPermissionsAndLeavesNoTemporary) {
    test::TempDir dir;
    const std::string path = dir.File("a.jpg");
    WriteFile(path, JpegWithMetadata(64, 48, TJSAMP_444, 1, false));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // The first entry is the access time, the second the modification time. Only the second is
    // checked afterwards, down to the nanosecond, so a copy that rounds to seconds or microseconds
    // fails. The times are set after WriteFile, because writing would move the modification time
    // again.
    const struct timespec times[2] = {{1000000000, 0}, {1234567890, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    ASSERT_TRUE(RotateJpegFile(path, JpegTurn::Rotate270));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask 07777 drops the file type bits of st_mode and keeps the permission, set-id and
    // sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1234567890);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
    // An exact listing of the folder: a temporary file left under whatever name makes it differ.
    EXPECT_EQ(test::FilesIn(dir.path()), std::vector<std::string>{"a.jpg"});
    EXPECT_EQ(DecodeJpeg(ReadFile(path)).width, 48);
}

// The first argument gives the times and the second receives them. The two failing calls check
// that a missing file on either side is reported as false.
TEST(JpegTransform, CopyFileTimes) {
    test::TempDir dir;
    WriteFile(dir.File("a"), "a");
    WriteFile(dir.File("b"), "b");
    const struct timespec times[2] = {{1000000000, 0}, {1500000000, 42}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.File("a").c_str(), times, 0), 0);
    EXPECT_TRUE(CopyFileTimes(dir.File("a"), dir.File("b")));
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("b").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1500000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 42);
    EXPECT_FALSE(CopyFileTimes(dir.File("missing"), dir.File("b")));
    EXPECT_FALSE(CopyFileTimes(dir.File("a"), dir.File("missing")));
}

TEST(JpegTransform, ResultCodes) {
    test::TempDir dir;
    const std::string source = dir.File("a.jpg");
    const std::string original = MakeJpeg(32, 32, TJSAMP_420);
    WriteFile(source, original);
    // Each failing call that reaches the output stage names its own destination, so what one call
    // may leave behind cannot influence the next.
    EXPECT_EQ(TransformJpegFile(dir.File("missing.jpg"), dir.File("b.jpg"), {"-rotate", "90"}), kTransformSourceUnreadable);
    EXPECT_EQ(TransformJpegFile(source, dir.File("no/such/folder/b.jpg"), {"-rotate", "90"}), kTransformDestinationUncreatable);
    EXPECT_EQ(TransformJpegFile(source, source, {"-rotate", "90"}), kTransformSamePath);
    // Another name of the same file must not be emptied by opening it for writing.
    ASSERT_EQ(::link(source.c_str(), dir.File("hard.jpg").c_str()), 0);
    EXPECT_EQ(TransformJpegFile(source, dir.File("hard.jpg"), {"-rotate", "90"}), kTransformSamePath);
    // The same file spelled with "/./" in its path. Together with the hard link above this shows
    // that comparing the two path strings is not enough to detect the same file.
    EXPECT_EQ(TransformJpegFile(source, dir.path().string() + "/./a.jpg", {"-rotate", "90"}), kTransformSamePath);
    // Checked after all three same-path calls, so it also covers the one through the hard link,
    // which shares its data with the source.
    EXPECT_EQ(ReadFile(source), original);
    WriteFile(dir.File("garbage.jpg"), "not a jpeg at all");
    EXPECT_EQ(TransformJpegFile(dir.File("garbage.jpg"), dir.File("c.jpg"), {"-rotate", "90"}), kTransformLibraryError);
    // Switch words that cannot be carried out give the same code as a source that cannot be
    // decoded: an angle that is no quarter turn, two transforms in one call, and a crop starting
    // at x 40 in an image 32 wide.
    EXPECT_EQ(TransformJpegFile(source, dir.File("d.jpg"), {"-rotate", "45"}), kTransformLibraryError);
    EXPECT_EQ(TransformJpegFile(source, dir.File("e.jpg"), {"-rotate", "90", "-flip", "vertical"}), kTransformLibraryError);
    EXPECT_EQ(TransformJpegFile(source, dir.File("f.jpg"), {"-crop", "10x10+40+0"}), kTransformLibraryError);
}

// Runs in both TIFF byte orders because the orientation value has to be found and changed in place
// in the order the file uses. The camera make and the comment must come through the turn and the
// orientation change.
TEST(JpegTransform, AutomaticRotationTurnsUprightAndResetsOrientation) {
    for (bool motorola : {false, true}) {
        test::TempDir dir;
        const std::string path = dir.File("a.jpg");
        WriteFile(path, JpegWithMetadata(64, 48, TJSAMP_420, 6, motorola));
        EXPECT_EQ(AutoRotateFile(path), 90);
        // 64 x 48 turned by 90 degrees gives a width of 48, so the pixels really moved and not
        // just the tag.
        EXPECT_EQ(DecodeJpeg(ReadFile(path)).width, 48);
        ExifInfo info;
        ASSERT_TRUE(ReadJpegMetadata(path, info));
        EXPECT_TRUE(info.IsExif);
        EXPECT_EQ(info.Orientation, 1);
        EXPECT_STREQ(info.CameraMake, "Brand");
        EXPECT_STREQ(info.Comments, "a comment");
        // Running it again changes nothing.
        const std::string once = ReadFile(path);
        // The first run left orientation 1, so the second finds nothing to turn. Without that
        // reset every run would turn the picture by another 90 degrees.
        EXPECT_EQ(AutoRotateFile(path), 0);
        EXPECT_EQ(ReadFile(path), once);
    }
}

// Only orientations 3, 6 and 8 are pure rotations and lead to a turn. Orientation 1 is already
// upright, and 2, 4, 5 and 7 involve mirroring; all five give NothingToDo and must leave the file
// byte for byte as it was.
TEST(JpegTransform, AutomaticRotationAngles) {
    struct Case { int orientation, angle; };
    for (const Case c : {Case{1, 0}, Case{2, 0}, Case{3, 180}, Case{4, 0}, Case{5, 0}, Case{6, 90}, Case{7, 0}, Case{8, 270}}) {
        test::TempDir dir;
        const std::string path = dir.File("a.jpg");
        const std::string original = JpegWithMetadata(64, 48, TJSAMP_444, c.orientation, false);
        WriteFile(path, original);
        const AutoRotateResult result = RotateByOrientation(path);
        EXPECT_EQ(result.angle, c.angle) << c.orientation;
        EXPECT_EQ(result.outcome, c.angle ? AutoRotateOutcome::Rotated : AutoRotateOutcome::NothingToDo);
        if (c.angle == 0) EXPECT_EQ(ReadFile(path), original);
    }
    // A missing file also gives 0, so a caller of AutoRotateFile cannot tell it from an upright
    // picture. RotateByOrientation returns an outcome next to the angle.
    EXPECT_EQ(AutoRotateFile("/no/such/file.jpg"), 0);
}

TEST(JpegTransform, LandscapeTurnsPortraitAndResetsOrientationInBothOrders) {
    for (bool motorola : {false, true}) {
        test::TempDir dir;
        const std::string path = dir.File("a.jpg");
        WriteFile(path, JpegWithMetadata(300, 400, TJSAMP_420, 6, motorola));
        EXPECT_TRUE(LandscapeFile(path));
        int width = 0, height = 0;
        ASSERT_TRUE(ProbeJpegSize(path, width, height));
        // Nothing is trimmed although 300 is no multiple of 16. In a clockwise quarter turn the
        // 400 rows, 25 whole tiles, become the width, and the 12 odd columns of the 300 land at
        // the bottom edge, where a partial tile may stay.
        EXPECT_EQ(width, 400);
        EXPECT_EQ(height, 300);
        ExifInfo info;
        ASSERT_TRUE(ReadJpegMetadata(path, info));
        EXPECT_EQ(info.Orientation, 1);
    }
    test::TempDir dir;
    const std::string wide = dir.File("wide.jpg");
    // Carries orientation 6 like the files above but is already wider than high. It must be
    // refused untouched, which shows that the stored width and height decide here and not the tag.
    const std::string original = JpegWithMetadata(400, 300, TJSAMP_420, 6, false);
    WriteFile(wide, original);
    EXPECT_FALSE(LandscapeFile(wide));
    EXPECT_EQ(ReadFile(wide), original);
    EXPECT_FALSE(LandscapeFile(dir.File("missing.jpg")));
}

// The extension check ignores case, needs the dot and looks only at the last extension, so "jpg"
// and "a.jpg.png" fail. The proposed names replace the extension with a suffix and ".jpg", or
// append them when there is none; a dot in a folder name, as in "/p.d/photo", is not taken for an
// extension.
TEST(JpegTransform, NamesAndChecks) {
    EXPECT_TRUE(IsJpegExtension("a.jpg"));
    EXPECT_TRUE(IsJpegExtension("/x/A.JPEG"));
    EXPECT_FALSE(IsJpegExtension("a.jpe"));
    EXPECT_FALSE(IsJpegExtension("jpg"));
    EXPECT_FALSE(IsJpegExtension("a.jpg.png"));
    EXPECT_EQ(ProposedCropName("/p/photo.JPG"), "/p/photo_crop.jpg");
    EXPECT_EQ(ProposedGrayName("/p/photo.jpeg"), "/p/photo_gray.jpg");
    EXPECT_EQ(ProposedCropName("/p/photo"), "/p/photo_crop.jpg");
    EXPECT_EQ(ProposedCropName("/p.d/photo"), "/p.d/photo_crop.jpg");
    // The arguments are left, top, right and bottom, with right and bottom exclusive: 103-3=100
    // wide and 85-5=80 high.
    EXPECT_EQ(CropRegionText(3, 5, 103, 85), "100x80+3+5");

    test::TempDir dir;
    WriteFile(dir.File("ok.jpg"), MakeJpeg(8, 8, TJSAMP_444));
    // The name ends in .jpg but the content starts like a GIF, so IsValidJpegFile has to judge by
    // the bytes.
    WriteFile(dir.File("bad.jpg"), "GIF89a....");
    EXPECT_TRUE(IsValidJpegFile(dir.File("ok.jpg")));
    EXPECT_FALSE(IsValidJpegFile(dir.File("bad.jpg")));
    EXPECT_FALSE(IsValidJpegFile(dir.File("missing.jpg")));
}

TEST(JpegTransform, CropAndGrayscaleIntoTheCurrentFileOnlyOnSuccess) {
    test::TempDir dir;
    const std::string path = dir.File("a.jpg");
    WriteFile(path, MakeJpeg(100, 75, TJSAMP_420));
    // Into another file.
    ASSERT_TRUE(LosslessCropFile(path, dir.File("a_crop.jpg"), CropRegionText(3, 5, 100, 75)));
    const auto cropped = DecodeJpeg(ReadFile(dir.File("a_crop.jpg")));
    EXPECT_EQ(cropped.width, 100);  // 97 wide from x 3, widened back to the tile at 0
    EXPECT_EQ(cropped.height, 75);
    // Into the current file: a region outside the image fails and leaves it alone.
    const std::string before = ReadFile(path);
    EXPECT_FALSE(LosslessCropFile(path, path, "10x10+200+0"));
    EXPECT_EQ(ReadFile(path), before);
    // This region starts on a tile corner, so unlike the crop at 3,5 it is not widened and the
    // width is exactly 32.
    ASSERT_TRUE(LosslessCropFile(path, path, "32x32+16+16"));
    EXPECT_EQ(DecodeJpeg(ReadFile(path)).width, 32);
    ASSERT_TRUE(LosslessGrayscaleFile(path, path));
    tjhandle handle = tjInitDecompress();
    // The values start at -1 so that a field the header reader did not fill cannot be mistaken for
    // a real sampling value.
    int w = 0, h = 0, sampling = -1, colourspace = -1;
    const std::string gray = ReadFile(path);
    ASSERT_EQ(tjDecompressHeader3(handle, reinterpret_cast<const unsigned char*>(gray.data()), gray.size(), &w, &h,
                                  &sampling, &colourspace), 0);
    tjDestroy(handle);
    // TJSAMP_GRAY means the file holds a luminance component only. The header is read because
    // decoded RGB pixels could look gray while the colour components were still stored.
    EXPECT_EQ(sampling, TJSAMP_GRAY);
    EXPECT_EQ(test::FilesIn(dir.path()), (std::vector<std::string>{"a.jpg", "a_crop.jpg"}));
}

// --- Warnings that lose nothing against damage that would ---

// The length of the first segment after the SOI (the JFIF APP0 of TurboJPEG's files) ends it.
std::size_t EndOfFirstSegment(const std::string& jpeg) {
    // Bytes 0-1 are the SOI and 2-3 the segment's marker. Bytes 4-5 hold a big-endian length that
    // counts itself but not the marker, so the end is 4 plus the length: a JFIF segment of length
    // 16 ends at offset 20. The casts keep bytes of 0x80 and above from turning negative where
    // char is signed. The string must have at least 6 bytes.
    return 4 + ((static_cast<unsigned char>(jpeg[4]) << 8) | static_cast<unsigned char>(jpeg[5]));
}

// The explicit length 4 is needed because the third byte is zero and would otherwise end the
// string. None of the bytes is 0xFF, so they cannot be read as a marker.
std::string WithStrayBytesBetweenSegments(const std::string& jpeg) {
    const std::size_t end = EndOfFirstSegment(jpeg);
    return jpeg.substr(0, end) + std::string("\x12\x34\x00\x56", 4) + jpeg.substr(end);
}

std::string WithJfifVersion2(const std::string& jpeg) {
    std::string changed = jpeg;
    // Offsets: SOI 0-1, marker 2-3, length 4-5, the five bytes of "JFIF\0" 6-10, so the major
    // version stands at 11. Nothing of the picture itself changes.
    changed[11] = 2;  // FFD8 FFE0 length "JFIF\0" major
    return changed;
}

// Keeps the first two thirds, so the file stops without an end marker. Multiplying before dividing
// keeps the integer result close: 1000 bytes become 666, while dividing first would give 666 only
// by luck of the size.
std::string Truncated(const std::string& jpeg) { return jpeg.substr(0, jpeg.size() * 2 / 3); }

// The scan ends early but the file is closed properly: an end marker in the middle of the data.
std::string ScanCutShort(const std::string& jpeg) { return jpeg.substr(0, jpeg.size() / 2) + "\xFF\xD9"; }

// The make function turns a good JPEG into the file under test, and expected is the verdict
// CheckJpegScan must give for it. The same verdict also decides whether the in-place rotation has
// to succeed.
struct DamageCase {
    const char* name;
    std::string (*make)(const std::string&);
    ScanCheck expected;
};

const DamageCase kDamageCases[] = {
    {"StrayBytesBetweenSegments", WithStrayBytesBetweenSegments, ScanCheck::Intact},
    {"UnknownJfifVersion", WithJfifVersion2, ScanCheck::Intact},
    {"Truncated", Truncated, ScanCheck::Damaged},
    {"ScanCutShort", ScanCutShort, ScanCheck::Damaged},
};

class DamageTest : public ::testing::TestWithParam<DamageCase> {};

// Rotating in place destroys the source, so it is allowed only when the scan check says Intact.
// The test checks verdict and rotation separately, so that a change to one without the other is
// noticed.
TEST_P(DamageTest, InPlaceRotationRefusesOnlyLostData) {
    const DamageCase& c = GetParam();
    const std::string whole = MakeJpeg(256, 192, TJSAMP_420);
    const std::string damaged = c.make(whole);
    // Guards the fixture: if make had changed nothing, the Intact cases would pass without testing
    // any damage.
    ASSERT_NE(damaged, whole);
    const auto* bytes = reinterpret_cast<const unsigned char*>(damaged.data());
    EXPECT_EQ(CheckJpegScan(bytes, damaged.size()), c.expected);

    test::TempDir dir;
    const std::string path = dir.File("a.jpg");
    WriteFile(path, damaged);
    const bool rotated = RotateJpegFile(path, JpegTurn::Rotate90);
    EXPECT_EQ(rotated, c.expected == ScanCheck::Intact);
    // Holds for both outcomes, and has to come before the jpegtran part below, which adds files of
    // its own to the folder.
    EXPECT_EQ(test::FilesIn(dir.path()), std::vector<std::string>{"a.jpg"});
    if (!rotated) {
        EXPECT_EQ(ReadFile(path), damaged);
        // Another in-place transform must refuse the same file, so the rule is not tied to
        // rotation.
        EXPECT_FALSE(LosslessGrayscaleFile(path, path));
        EXPECT_EQ(ReadFile(path), damaged);
        return;
    }
    // What jpegtran makes of the same file, pixel for pixel.
    if (!fs::exists(kJpegtran)) GTEST_SKIP() << "jpegtran not installed";
    // The file at path is already rotated by now, so jpegtran gets the damaged bytes under a new
    // name.
    WriteFile(dir.File("in.jpg"), damaged);
    // jpegtran reports the warning with status 2 and writes its result all the same.
    const int status = test::RunProgram(kJpegtran, {"-rotate", "90", "-trim", "-copy", "all", "-outfile",
                                                    dir.File("theirs.jpg"), dir.File("in.jpg")});
    ASSERT_TRUE(status == 0 || status == 2) << status;
    const auto ours = DecodeJpeg(ReadFile(path)), theirs = DecodeJpeg(ReadFile(dir.File("theirs.jpg")));
    ASSERT_FALSE(ours.rgb.empty());
    EXPECT_EQ(ours.width, 192);
    EXPECT_EQ(ours.height, 256);
    EXPECT_TRUE(ours.rgb == theirs.rgb);
}

INSTANTIATE_TEST_SUITE_P(Sources, DamageTest, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first text begins with a real SOI marker and nothing usable after it, the second has no
// marker at all. Only "not Intact" is required for them, which leaves the choice between the other
// verdicts open; a null pointer with size 0 must give Unreadable.
TEST(JpegScanCheck, NotAJpegIsNeverIntact) {
    for (const std::string garbage : {"\xFF\xD8 garbage", "no marker at all"})
        EXPECT_NE(CheckJpegScan(reinterpret_cast<const unsigned char*>(garbage.data()), garbage.size()), ScanCheck::Intact)
            << garbage;
    EXPECT_EQ(CheckJpegScan(nullptr, 0), ScanCheck::Unreadable);
}

// --- Crop and grayscale into a file that exists: replaced whole, or not at all ---

long FailingWriteForChosen(int, const void*, std::size_t) {
    // Mimics what write(2) does on a full disk: a return of -1 with errno set to ENOSPC.
    errno = ENOSPC;
    return -1;
}

// The destination holds plain text that no transform could produce, so any write to it is visible.
// Three causes are tried: a region outside the image, a source that cannot be decoded, and an
// error while writing.
TEST(JpegTransformChosenFile, AFailedTransformLeavesTheChosenFileAsItWas) {
    test::TempDir dir;
    const std::string current = dir.File("a.jpg");
    const std::string other = dir.File("other.jpg");
    WriteFile(current, MakeJpeg(64, 48, TJSAMP_420));
    WriteFile(other, "the user's other file");
    EXPECT_FALSE(LosslessCropFile(current, other, "10x10+200+0"));  // outside the image
    EXPECT_EQ(ReadFile(other), "the user's other file");
    WriteFile(dir.File("garbage.jpg"), "not a jpeg");
    EXPECT_FALSE(LosslessGrayscaleFile(dir.File("garbage.jpg"), other));
    EXPECT_EQ(ReadFile(other), "the user's other file");
    // A failing write (a full disk) as well.
    SetReplaceWriteFunctionForTesting(&FailingWriteForChosen);
    EXPECT_FALSE(LosslessGrayscaleFile(current, other));
    // The write function is shared state that stays set until it is changed, so it is put back at
    // once; otherwise the next call would fail for the wrong reason.
    SetReplaceWriteFunctionForTesting(nullptr);
    EXPECT_EQ(ReadFile(other), "the user's other file");
    // And a new file is not created at all.
    EXPECT_FALSE(LosslessCropFile(current, dir.File("new.jpg"), "10x10+200+0"));
    EXPECT_EQ(test::FilesIn(dir.path()), (std::vector<std::string>{"a.jpg", "garbage.jpg", "other.jpg"}));
}

// Writing through a symbolic link must replace the file it points to and keep the link. Replacing
// the link itself would leave the target with its old content and lose the connection.
TEST(JpegTransformChosenFile, ReplacingKeepsPermissionsAndLinks) {
    test::TempDir dir;
    const std::string current = dir.File("a.jpg");
    WriteFile(current, MakeJpeg(64, 48, TJSAMP_420));
    const std::string target = dir.File("target.jpg");
    WriteFile(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(::symlink(target.c_str(), dir.File("link.jpg").c_str()), 0);
    // The region is 32x16+16+16 and starts on a tile corner, so the size checked below is exact.
    ASSERT_TRUE(LosslessCropFile(current, dir.File("link.jpg"), CropRegionText(16, 16, 48, 32)));
    EXPECT_TRUE(fs::is_symlink(dir.File("link.jpg")));
    const auto cropped = DecodeJpeg(ReadFile(target));
    EXPECT_EQ(cropped.width, 32);
    EXPECT_EQ(cropped.height, 16);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // A damaged source may still be copied out into another file: the source itself stays as it is.
    const std::string truncated = Truncated(MakeJpeg(256, 192, TJSAMP_420));
    WriteFile(current, truncated);
    EXPECT_TRUE(LosslessGrayscaleFile(current, dir.File("gray.jpg")));
    EXPECT_EQ(ReadFile(current), truncated);
    // The same damaged source that was just accepted for another file is refused here, because
    // success would overwrite the only copy of what is left of it.
    EXPECT_FALSE(LosslessGrayscaleFile(current, current));
    EXPECT_EQ(ReadFile(current), truncated);
    EXPECT_EQ(test::FilesIn(dir.path()), (std::vector<std::string>{"a.jpg", "gray.jpg", "link.jpg", "target.jpg"}));
}

// --- The source survives every failure, and nothing is left behind ---

TEST(JpegTransformFailure, DamagedSourceIsNeverReplaced) {
    test::TempDir dir;
    const std::string path = dir.File("a.jpg");
    const std::string whole = MakeJpeg(256, 256, TJSAMP_420);
    const std::string truncated = whole.substr(0, whole.size() * 2 / 3);  // the library only warns
    WriteFile(path, truncated);
    EXPECT_FALSE(RotateJpegFile(path, JpegTurn::Rotate90));
    EXPECT_EQ(ReadFile(path), truncated);
    WriteFile(path, "\xFF\xD8 garbage");
    EXPECT_FALSE(RotateJpegFile(path, JpegTurn::Rotate180));
    EXPECT_EQ(ReadFile(path), "\xFF\xD8 garbage");
    EXPECT_EQ(test::FilesIn(dir.path()), std::vector<std::string>{"a.jpg"});
    EXPECT_FALSE(RotateJpegFile(dir.File("missing.jpg"), JpegTurn::Rotate90));
}

// Fails at the first call, so not a single byte of the new file gets written.
long FailingWrite(int, const void*, std::size_t) {
    errno = ENOSPC;
    return -1;
}

// Writes half of the first block and fails on the call after it, so the failure comes with a
// partly written file: of 1000 bytes, 500 arrive and the attempt to write the rest gets ENOSPC.
// The flag is set back on failure so that the next use starts over. Blocks of one byte fail
// directly, since half of one is zero.
long HalfThenFail(int fd, const void* data, std::size_t size) {
    static bool first = true;
    if (first && size > 1) {
        first = false;
        return ::write(fd, data, size / 2);
    }
    first = true;
    errno = ENOSPC;
    return -1;
}

TEST(JpegTransformFailure, FullDiskInjected) {
    test::TempDir dir;
    const std::string path = dir.File("a.jpg");
    const std::string original = MakeJpeg(64, 64, TJSAMP_420);
    for (WriteFunction function : {&FailingWrite, &HalfThenFail}) {
        WriteFile(path, original);
        SetReplaceWriteFunctionForTesting(function);
        EXPECT_FALSE(RotateJpegFile(path, JpegTurn::Rotate90));
        // Restored before the checks, so a failing expectation cannot leave the failing function
        // active for later tests.
        SetReplaceWriteFunctionForTesting(nullptr);
        EXPECT_EQ(ReadFile(path), original);
        EXPECT_EQ(test::FilesIn(dir.path()), std::vector<std::string>{"a.jpg"});
    }
}

TEST(JpegTransformFailure, FullFileSystem) {
    test::TempDir dir;
    const std::string folder = dir.File("small");
    fs::create_directory(folder);
    test::SmallFileSystem small(folder, "size=96k");
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::string path = folder + "/a.jpg";
    const std::string original = MakeJpeg(400, 400, TJSAMP_444);  // more than half the space
    // The bounds make the test meaningful. The file system holds 96 x 1024 = 98304 bytes: under
    // 90000 the original fits, but over 50000 a second copy of similar size does not fit beside
    // it. The encoded size depends on the encoder, so it is checked and not assumed.
    ASSERT_GT(original.size(), 50000u);
    ASSERT_LT(original.size(), 90000u);
    WriteFile(path, original);
    EXPECT_FALSE(RotateJpegFile(path, JpegTurn::Rotate90));
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_EQ(test::FilesIn(folder), std::vector<std::string>{"a.jpg"});
}

// The replacement needs to create a file in the folder, and both branches take that ability away,
// one through a read-only file system and one through the folder's permissions.
TEST(JpegTransformFailure, UnwritableFolder) {
    test::TempDir dir;
    const std::string folder = dir.File("ro");
    fs::create_directory(folder);
    const std::string path = folder + "/a.jpg";
    const std::string original = MakeJpeg(64, 64, TJSAMP_420);
    if (::geteuid() == 0) {
        // Permission bits do not stop root: make the folder's file system read-only instead.
        test::SmallFileSystem small(folder, "size=1m");
        if (!small.mounted()) GTEST_SKIP() << "root, and cannot mount a tmpfs here";
        // Has to happen before the remount, after which nothing can be written here.
        WriteFile(path, original);
        ASSERT_TRUE(small.Remount(MS_RDONLY, "size=1m"));
        EXPECT_FALSE(RotateJpegFile(path, JpegTurn::Rotate90));
        EXPECT_FALSE(LosslessGrayscaleFile(path, path));
        EXPECT_EQ(ReadFile(path), original);
        EXPECT_EQ(test::FilesIn(folder), std::vector<std::string>{"a.jpg"});
        return;
    }
    WriteFile(path, original);
    // Without write permission on the folder no entry can be added or renamed, though the file
    // itself stays writable. The rotation must therefore fail and not fall back to overwriting the
    // file directly.
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    EXPECT_FALSE(RotateJpegFile(path, JpegTurn::Rotate90));
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_EQ(test::FilesIn(folder), std::vector<std::string>{"a.jpg"});
    ::chmod(folder.c_str(), 0755);
}

}  // namespace
}  // namespace brivel
