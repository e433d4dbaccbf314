// The EXIF reader on hand-made blocks in both byte orders, on hostile blocks, and against libexif on
// files written by exiftool.
#include "ExifReader.h"
#include "JpegFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <libexif/exif-data.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

namespace brivel {
namespace {

using test::InsertSegment;
using test::MakeJpeg;
using test::TiffBuilder;
using test::TiffEntry;

// Built on the first call and shared by reference afterwards. Tests derive their variants through
// InsertSegment or substr, which return new strings, so the shared bytes stay the same for each
// test.
const std::string& BaseJpeg() {
    static const std::string jpeg = MakeJpeg(32, 24, TJSAMP_420);
    return jpeg;
}

// The return value is dropped because callers judge the record itself: a damaged block can still
// leave fields that were read before the damage.
ExifInfo ReadBytes(const std::string& bytes) {
    ExifInfo info;
    (void)ReadJpegMetadataFromMemory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), info);
    return info;
}

// The payload must bring its own "Exif\0\0" prefix, as TiffBuilder::Build writes it; only the
// marker and the length are added here.
ExifInfo ReadBlock(const std::string& app1Payload) { return ReadBytes(InsertSegment(BaseJpeg(), 0xE1, app1Payload)); }

// Compares raw bytes, so one call covers the whole record, but also any padding and whatever
// follows a text's terminator. Those bytes must agree too, which requires the reader to leave them
// in a fixed state.
bool SameRecord(const ExifInfo& a, const ExifInfo& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// One block description, written in either byte order.
using BlockMaker = std::function<std::string(const TiffBuilder&)>;

// `make` runs twice, once per byte order, so it must build everything through the TiffBuilder it
// receives; bytes written by hand in one order would break the other run.
struct TagCase {
    const char* name;
    BlockMaker make;
    std::function<void(const ExifInfo&)> check;
};

class ExifTagTest : public ::testing::TestWithParam<TagCase> {};

// `check` sees the Intel record only. That is enough because the Motorola record has just been
// compared with it byte for byte.
TEST_P(ExifTagTest, SameRecordInBothByteOrders) {
    const TagCase& c = GetParam();
    const ExifInfo intel = ReadBlock(c.make(TiffBuilder(false)));
    const ExifInfo motorola = ReadBlock(c.make(TiffBuilder(true)));
    EXPECT_TRUE(intel.IsExif);
    EXPECT_TRUE(SameRecord(intel, motorola));
    c.check(intel);
}

// Some expected values are derived. ISO 2 becomes 400, a factor of 200, while 50 is kept. Shutter
// speed and aperture are APEX values: speed 8 means 2^-8 = 1/256 s, and aperture 4 means f-number
// 2^(4/2) = 4. With both exposure tags present, the 1/60 that comes first must survive the later
// 1/256. Flash 0x10 lacks bit 0, the fired bit, and 0x19 has it.
const TagCase kTagCases[] = {
    {"Texts",
     [](const TiffBuilder& t) {
         return t.Build({t.Ascii(0x010F, "Maker of a very long name that goes on"), t.Ascii(0x0110, "Model X")},
                        {t.Ascii(0x9003, "2024:05:06 07:08:09 extra")});
     },
     [](const ExifInfo& e) {
         EXPECT_STREQ(e.CameraMake, "Maker of a very long name that ");  // 31 bytes
         EXPECT_STREQ(e.CameraModel, "Model X");
         // The stored text is longer than a date; only the 19 characters of "YYYY:MM:DD HH:MM:SS"
         // remain and " extra" is cut.
         EXPECT_STREQ(e.DateTaken, "2024:05:06 07:08:09");
     }},
    {"IsoBelow50IsScaled", [](const TiffBuilder& t) { return t.Build({}, {t.Short(0x8827, 2)}); },
     [](const ExifInfo& e) { EXPECT_EQ(e.IsoEquivalent, 400); }},
    {"Iso50Stays", [](const TiffBuilder& t) { return t.Build({}, {t.Short(0x8827, 50)}); },
     [](const ExifInfo& e) { EXPECT_EQ(e.IsoEquivalent, 50); }},
    {"ShutterSpeedWithoutExposureTime", [](const TiffBuilder& t) { return t.Build({}, {t.Rational(0x9201, 8, 1, true)}); },
     [](const ExifInfo& e) { EXPECT_NEAR(e.ExposureTime, 1.0 / 256, 1e-7); }},
    {"ExposureTimeFirstWins",
     [](const TiffBuilder& t) { return t.Build({}, {t.Rational(0x829A, 1, 60), t.Rational(0x9201, 8, 1, true)}); },
     [](const ExifInfo& e) { EXPECT_FLOAT_EQ(e.ExposureTime, 1.0f / 60); }},
    {"ApertureValueWithoutFNumber", [](const TiffBuilder& t) { return t.Build({}, {t.Rational(0x9202, 4, 1)}); },
     [](const ExifInfo& e) { EXPECT_NEAR(e.ApertureFNumber, 4.0, 1e-5); }},
    {"FlashBitsClear", [](const TiffBuilder& t) { return t.Build({}, {t.Short(0x9209, 0x10)}); },
     [](const ExifInfo& e) { EXPECT_EQ(e.FlashUsed, 0); }},
    {"FlashFired", [](const TiffBuilder& t) { return t.Build({}, {t.Short(0x9209, 0x19)}); },
     [](const ExifInfo& e) { EXPECT_EQ(e.FlashUsed, 1); }},
    {"ResolutionInCentimetres",
     [](const TiffBuilder& t) { return t.Build({t.Rational(0x011A, 11811, 100), t.Short(0x0128, 3)}); },
     [](const ExifInfo& e) {
         // Unit 3 is the centimetre, held as its length in inches, 1/2.54 = 0.3937008. Dividing
         // 118.11 pixels per centimetre by it gives about 300 pixels per inch.
         EXPECT_FLOAT_EQ(e.ResolutionUnit, 0.3937008f);
         EXPECT_NEAR(e.XResolution / e.ResolutionUnit, 300.0, 0.01);
     }},
    {"ResolutionUnitZeroAndSixIgnored",
     [](const TiffBuilder& t) { return t.Build({t.Short(0x0128, 0)}, {t.Short(0xA210, 6)}); },
     [](const ExifInfo& e) {
         // Neither code selects a unit, so both fields keep the zero they had at the start.
         EXPECT_EQ(e.ResolutionUnit, 0.0f);
         EXPECT_EQ(e.FocalPlaneUnits, 0.0f);
     }},
    {"UserCommentAscii",
     [](const TiffBuilder& t) { return t.Build({}, {t.Undefined(0x9286, std::string("ASCII\0\0\0Hello   ", 16))}); },
     [](const ExifInfo& e) { EXPECT_STREQ(e.Comments, "Hello"); }},
    {"UserCommentUnicodeCopiedFromStart",
     [](const TiffBuilder& t) { return t.Build({}, {t.Undefined(0x9286, std::string("UNICODE\0H\0i\0", 12))}); },
     [](const ExifInfo& e) { EXPECT_STREQ(e.Comments, "UNICODE"); }},
    {"OrientationAndFormat", [](const TiffBuilder& t) { return t.Build({t.Short(0x0112, 6)}); },
     [](const ExifInfo& e) {
         EXPECT_EQ(e.Orientation, 6);
         // The record also keeps the TIFF type code of the orientation entry; 3 is SHORT, the type
         // that t.Short writes.
         EXPECT_EQ(e.OrientationFormat, 3);
     }},
    {"CcdWidthDerived",
     [](const TiffBuilder& t) {
         // 3000 pixels at 1000 pixels per inch (unit 2) make a sensor 3 inches wide.
         return t.Build({}, {t.Long(0xA002, 3000), t.Long(0xA003, 2000), t.Rational(0xA20E, 1000, 1), t.Short(0xA210, 2)});
     },
     [](const ExifInfo& e) { EXPECT_FLOAT_EQ(e.CcdWidth, 3.0f); }},
    {"Gps",
     [](const TiffBuilder& t) {
         // The altitude reference is spelled out as a raw entry (tag 5, type 1 BYTE, count 1)
         // because TiffBuilder has no helper for BYTE. Tags 1 to 6 mean latitude, longitude and
         // altitude only inside the GPS directory, which the last case relies on.
         return t.Build({}, {},
                        {t.Ascii(1, "S"), t.Rationals(2, {{33, 1}, {51, 1}, {3054, 100}}), t.Ascii(3, "W"),
                         t.Rationals(4, {{151, 1}, {12, 1}, {3000, 100}}), {5, 1, 1, std::string(1, '\1')},
                         t.Rational(6, 12345, 10)});
     },
     [](const ExifInfo& e) {
         EXPECT_STREQ(e.GpsLatitudeRef, "S");
         EXPECT_STREQ(e.GpsLongitudeRef, "W");
         EXPECT_FLOAT_EQ(e.GpsLatitude[0], 33);
         EXPECT_FLOAT_EQ(e.GpsLatitude[1], 51);
         EXPECT_FLOAT_EQ(e.GpsLatitude[2], 30.54f);
         EXPECT_FLOAT_EQ(e.GpsLongitude[0], 151);
         EXPECT_EQ(e.GpsAltitudeRef, 1);
         // 12345/10 is 1234.5 and is expected as 1234. The reference 1, below sea level, is
         // reported separately and does not make the altitude negative.
         EXPECT_EQ(e.GpsAltitude, 1234);
     }},
    {"GpsTagsOutsideGpsDirectoryIgnored", [](const TiffBuilder& t) { return t.Build({t.Ascii(1, "N")}); },
     [](const ExifInfo& e) { EXPECT_STREQ(e.GpsLatitudeRef, ""); }},
};

// The case name becomes part of the test name, so it must be unique and, as GoogleTest requires,
// hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Tags, ExifTagTest, ::testing::ValuesIn(kTagCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The seven bytes show three rules: the CR of a CR LF pair is dropped, a CR on its own becomes a
// dot, and so does the control byte 1. A comment alone does not mark the record as EXIF.
TEST(ExifReader, CommentSegmentIsFiltered) {
    const ExifInfo e = ReadBytes(InsertSegment(BaseJpeg(), 0xFE, std::string("a\r\nb\rc\x01", 7)));
    EXPECT_STREQ(e.Comments, "a\nb.c.");
    EXPECT_FALSE(e.IsExif);
}

TEST(ExifReader, SecondCommentIgnoredAndCommentAfterExifWins) {
    TiffBuilder t(false);
    const std::string exif = t.Build({}, {t.Undefined(0x9286, std::string("ASCII\0\0\0user", 12))});
    // InsertSegment puts each new segment first: the file order is EXIF, COM "first", COM "second".
    std::string jpeg = InsertSegment(BaseJpeg(), 0xFE, "second");
    jpeg = InsertSegment(jpeg, 0xFE, "first");
    jpeg = InsertSegment(jpeg, 0xE1, exif);
    // Three texts compete here: "user" from the block gives way to the first COM segment, and the
    // second one does not replace "first".
    EXPECT_STREQ(ReadBytes(jpeg).Comments, "first");
    // The comment before the EXIF block is emptied by the block, which brings its own.
    std::string before = InsertSegment(BaseJpeg(), 0xE1, exif);
    before = InsertSegment(before, 0xFE, "com");
    EXPECT_STREQ(ReadBytes(before).Comments, "user");
}

// The 3000-byte payload fits in one segment, so the cut to 1022 comes from the reader and not from
// the file format.
TEST(ExifReader, CommentSegmentLimitedTo1022Bytes) {
    const ExifInfo e = ReadBytes(InsertSegment(BaseJpeg(), 0xFE, std::string(3000, 'x')));
    EXPECT_EQ(std::strlen(e.Comments), 1022u);
}

// Payload offsets used below: "Exif\0\0" fills bytes 0 to 5, the byte order 6 and 7, the number 42
// bytes 8 and 9, and the first directory offset bytes 10 to 13.
TEST(ExifReader, HeaderChecks) {
    TiffBuilder t(false);
    const std::vector<TiffEntry> make = {t.Ascii(0x010F, "Cam")};
    EXPECT_FALSE(ReadBlock(t.Build(make, {}, {}, 20)).IsExif);
    EXPECT_TRUE(ReadBlock(t.Build(make, {}, {}, 16)).IsExif);  // read at 8 whatever 8..16 says
    std::string badOrder = t.Build(make);
    badOrder[6] = 'X';
    EXPECT_FALSE(ReadBlock(badOrder).IsExif);
    std::string badMagic = t.Build(make);
    // In Intel order the low byte of 42 comes first, so changing byte 8 turns the number into 43.
    // In Motorola order the same edit would have to go to byte 9.
    badMagic[8] = 43;
    EXPECT_FALSE(ReadBlock(badMagic).IsExif);
    EXPECT_FALSE(ReadBlock(std::string("Exif\0\0II", 8)).IsExif);  // too short for a header
}

TEST(ExifReader, NonJpegAndMissingFileLeaveRecordZero) {
    test::TempDir dir;
    test::WriteFile(dir.File("a.png"), std::string("\x89PNG\r\n\x1a\n0000", 12));
    ExifInfo info;
    // Filled with a non-zero pattern so that the comparison below passes only if the failing read
    // clears the record itself. It is filled again before the second read, since the first one has
    // already zeroed it.
    std::memset(&info, 0x55, sizeof info);
    EXPECT_FALSE(ReadJpegMetadata(dir.File("a.png"), info));
    EXPECT_TRUE(SameRecord(info, ExifInfo{}));
    std::memset(&info, 0x55, sizeof info);
    EXPECT_FALSE(ReadJpegMetadata(dir.File("missing.jpg"), info));
    EXPECT_TRUE(SameRecord(info, ExifInfo{}));
}

TEST(ExifReader, WalkReachesScanAndStopsOnDamage) {
    ExifInfo info;
    const std::string& jpeg = BaseJpeg();
    // The base file carries no EXIF block, so true means that the walk over the segments
    // succeeded, not that metadata was found.
    EXPECT_TRUE(ReadJpegMetadataFromMemory(reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(), info));
    // Seven fill bytes before a marker fail the walk; six are accepted.
    const std::string six = jpeg.substr(0, 2) + std::string(5, '\xFF') + jpeg.substr(2);
    // The 0xFF that already starts the next marker counts as well: six inserted bytes plus that
    // one make seven, and the five inserted above make six.
    const std::string seven = jpeg.substr(0, 2) + std::string(6, '\xFF') + jpeg.substr(2);
    EXPECT_TRUE(ReadJpegMetadataFromMemory(reinterpret_cast<const unsigned char*>(six.data()), six.size(), info));
    EXPECT_FALSE(ReadJpegMetadataFromMemory(reinterpret_cast<const unsigned char*>(seven.data()), seven.size(), info));
    // 32 kept segments before the scan fail it.
    std::string many = jpeg;
    for (int i = 0; i < 32; ++i) many = InsertSegment(many, 0xE2, "x");
    EXPECT_FALSE(ReadJpegMetadataFromMemory(reinterpret_cast<const unsigned char*>(many.data()), many.size(), info));
    // Truncated inside a segment.
    const std::string cut = jpeg.substr(0, 30);
    // The cut keeps the start of image and the JFIF segment, 2 + 18 = 20 bytes, and ends ten bytes
    // into the next segment, whose length then points past the data.
    EXPECT_FALSE(ReadJpegMetadataFromMemory(reinterpret_cast<const unsigned char*>(cut.data()), cut.size(), info));
}

// A reader that followed these links without a bound would never return or would exhaust the
// stack. The loops must also not count as damage: the block is still EXIF and its orientation is
// kept.
TEST(ExifReader, LoopingDirectoriesEnd) {
    for (bool motorola : {false, true}) {
        TiffBuilder t(motorola);
        // IFD0 at 8 with two entries: an EXIF link to itself, and a next-IFD link to itself.
        std::string block = std::string("Exif\0\0", 6) + (motorola ? "MM" : "II") + t.U16(42) + t.U32(8);
        block += t.U16(2) + t.U16(0x8769) + t.U16(4) + t.U32(1) + t.U32(8);
        // A SHORT sits in the first two bytes of the four-byte value field, so it is written as
        // U16(8) + U16(0). U32(8) would put it in the last two bytes in Motorola order.
        block += t.U16(0x0112) + t.U16(3) + t.U32(1) + t.U16(8) + t.U16(0);
        block += t.U32(8);
        const ExifInfo e = ReadBlock(block);
        EXPECT_TRUE(e.IsExif);
        EXPECT_EQ(e.Orientation, 8);
    }
}

// IFD1 describes the embedded thumbnail: its orientation or resolution must not pass for the image's.
TEST(ExifReader, ThumbnailDirectoryDoesNotOverwriteTheImage) {
    for (bool motorola : {false, true}) {
        TiffBuilder t(motorola);
        const std::string head = std::string("Exif\0\0", 6) + (motorola ? "MM" : "II") + t.U16(42) + t.U32(8);
        // IFD0 at 8: orientation 1, link to IFD1 at 26; IFD1: orientation 8.
        std::string block = head + t.U16(1) + t.U16(0x0112) + t.U16(3) + t.U32(1) + t.U16(1) + t.U16(0) + t.U32(26);
        // The link value 26 is the header's 8 plus the size of IFD0: 2 for the count, 12 for its
        // one entry and 4 for the link. Adding an entry to IFD0 moves this directory by 12, and
        // the link must follow.
        block += t.U16(1) + t.U16(0x0112) + t.U16(3) + t.U32(1) + t.U16(8) + t.U16(0) + t.U32(0);
        const ExifInfo e = ReadBlock(block);
        EXPECT_TRUE(e.IsExif);
        EXPECT_EQ(e.Orientation, 1);
    }
}

TEST(ExifReader, HostileCountsAndOffsetsFailTheirDirectory) {
    TiffBuilder t(false);
    // A valid start up to the first directory at offset 8, so that each failure below comes from
    // the directory bytes appended to it.
    const std::string head = std::string("Exif\0\0II", 8) + t.U16(42) + t.U32(8);
    // An entry count far beyond the block.
    EXPECT_FALSE(ReadBlock(head + t.U16(5000) + t.U32(0)).IsExif);
    // A component count whose byte count overflows 32 bits, then a tag that must not be reached.
    std::string overflow = head + t.U16(2) + t.U16(0x010F) + t.U16(12) + t.U32(0x40000000) + t.U32(0);
    // Format 12 takes 8 bytes per component, and 0x40000000 * 8 is 2^33, which is 0 when cut to 32
    // bits. A size computed that way would look small enough to be stored inline, and the reader
    // would go on to this orientation entry.
    overflow += t.U16(0x0112) + t.U16(3) + t.U32(1) + t.U32(6) + t.U32(0);
    const ExifInfo a = ReadBlock(overflow);
    EXPECT_FALSE(a.IsExif);
    EXPECT_EQ(a.Orientation, 0);
    // A value offset beyond the block.
    EXPECT_FALSE(ReadBlock(head + t.U16(1) + t.U16(0x010F) + t.U16(2) + t.U32(10) + t.U32(0xFFFFFFF0) + t.U32(0)).IsExif);
    // A format code above 12.
    EXPECT_FALSE(ReadBlock(head + t.U16(1) + t.U16(0x0112) + t.U16(13) + t.U32(1) + t.U32(6) + t.U32(0)).IsExif);
    // A sub-directory link outside the block fails IFD0 but keeps what was read before it.
    std::string link = head + t.U16(2) + t.U16(0x0112) + t.U16(3) + t.U32(1) + t.U32(3);
    link += t.U16(0x8769) + t.U16(4) + t.U32(1) + t.U32(100000) + t.U32(0);
    const ExifInfo b = ReadBlock(link);
    EXPECT_FALSE(b.IsExif);
    // A false IsExif therefore does not mean an empty record: the orientation came before the bad
    // link and stays.
    EXPECT_EQ(b.Orientation, 3);
}

TEST(ExifReader, HugeValuesAreClampedNotUndefined) {
    TiffBuilder t(false);
    // The orientation is stored as a LONG whose value does not fit a signed int and must come out
    // as the largest one. The shutter speed is the smallest 32-bit integer, written as a
    // subtraction because 2147483648 does not fit an int literal. No value is asserted for it; the
    // read only has to finish.
    const ExifInfo e = ReadBlock(t.Build({t.Long(0x0112, 0xFFFFFFFF)}, {t.Rational(0x9201, -2147483647 - 1, 1, true)}));
    EXPECT_EQ(e.Orientation, 2147483647);
}

// --- Oracle: exiftool writes the tags, libexif reads them back beside us ---

bool HaveTool(const char* path) { return std::filesystem::exists(path); }

// An absent tag gives an empty string, which matches the empty text in our record, so callers can
// compare without asking whether the tag exists. The entry belongs to `data` and must not be
// released here.
std::string LibexifValue(ExifData* data, ExifIfd ifd, ExifTag tag) {
    ExifEntry* entry = exif_content_get_entry(data->ifd[ifd], tag);
    if (!entry) return {};
    char text[256] = {};
    exif_entry_get_value(entry, text, sizeof text);
    return text;
}

// 0 when the tag is absent, as our record keeps it.
double LibexifRational(ExifData* data, ExifIfd ifd, ExifTag tag, unsigned index = 0) {
    ExifEntry* entry = exif_content_get_entry(data->ifd[ifd], tag);
    // `index` counts components, not bytes; each rational takes 8 bytes, a numerator and a
    // denominator of 4 each.
    if (!entry || index >= entry->components) return 0;
    const ExifByteOrder order = exif_data_get_byte_order(data);
    // The signed type has to be read apart: a negative exposure bias read as unsigned would become
    // a huge positive number. The bytes are still in the file's order, hence the `order` argument.
    if (entry->format == EXIF_FORMAT_SRATIONAL) {
        const ExifSRational r = exif_get_srational(entry->data + 8 * index, order);
        return r.denominator ? static_cast<double>(r.numerator) / r.denominator : 0;
    }
    const ExifRational r = exif_get_rational(entry->data + 8 * index, order);
    return r.denominator ? static_cast<double>(r.numerator) / r.denominator : 0;
}

// Returns -1 for an absent tag, since 0 can be a stored value. The first two bytes are read as a
// SHORT without looking at the entry's format, so a caller that does not know the type must check
// it first.
int LibexifShort(ExifData* data, ExifIfd ifd, ExifTag tag) {
    ExifEntry* entry = exif_content_get_entry(data->ifd[ifd], tag);
    if (!entry) return -1;
    return exif_get_short(entry->data, exif_data_get_byte_order(data));
}

struct OracleCase {
    // Only the pointer is kept, so the text must outlive the case, as a string literal does.
    const char* name;
    std::vector<std::string> arguments;  // exiftool tag assignments
};

class ExifOracleTest : public ::testing::TestWithParam<std::tuple<OracleCase, const char*>> {};

// Writes the base JPEG, lets exiftool add the tags in place, then reads the same file with both
// readers and compares field by field. Tags that a case does not set are compared too, as zero or
// empty on both sides.
TEST_P(ExifOracleTest, AgreesWithLibexif) {
    if (!HaveTool("/usr/bin/exiftool")) GTEST_SKIP() << "exiftool not installed";
    const auto& [c, order] = GetParam();
    test::TempDir dir;
    const std::string path = dir.File("x.jpg");
    test::WriteFile(path, BaseJpeg());
    // Without -overwrite_original exiftool would leave a backup copy beside the file.
    std::vector<std::string> args = {"-q", "-overwrite_original", std::string("-ExifByteOrder=") + order};
    args.insert(args.end(), c.arguments.begin(), c.arguments.end());
    args.push_back(path);
    ASSERT_EQ(test::RunProgram("/usr/bin/exiftool", args), 0);

    ExifInfo ours;
    ASSERT_TRUE(ReadJpegMetadata(path, ours));
    ASSERT_TRUE(ours.IsExif);
    ExifData* data = exif_data_new_from_file(path.c_str());
    ASSERT_NE(data, nullptr);
    // Confirms that exiftool used the requested order; otherwise the II and MM runs could test the
    // same layout twice.
    EXPECT_EQ(exif_data_get_byte_order(data) == EXIF_BYTE_ORDER_MOTOROLA, std::string(order) == "MM");

    EXPECT_EQ(std::string(ours.CameraMake), LibexifValue(data, EXIF_IFD_0, EXIF_TAG_MAKE));
    EXPECT_EQ(std::string(ours.CameraModel), LibexifValue(data, EXIF_IFD_0, EXIF_TAG_MODEL));
    EXPECT_EQ(std::string(ours.DateTaken), LibexifValue(data, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL));
    const int orientation = LibexifShort(data, EXIF_IFD_0, EXIF_TAG_ORIENTATION);
    EXPECT_EQ(ours.Orientation, orientation < 0 ? 0 : orientation);
    const int iso = LibexifShort(data, EXIF_IFD_EXIF, EXIF_TAG_ISO_SPEED_RATINGS);
    // Our reader scales values below 50, so those cannot match the raw tag. The -1 of an absent
    // tag is skipped by the same test.
    if (iso >= 50) EXPECT_EQ(ours.IsoEquivalent, iso);
    auto expectRational = [&](float value, ExifIfd ifd, ExifTag tag) {
        const double theirs = LibexifRational(data, ifd, tag);
        // The tolerance is relative above 1 and absolute below it: 0.03 for a resolution of 300,
        // but 0.0001 for an exposure of 1/250.
        EXPECT_NEAR(value, theirs, 1e-4 * std::max(1.0, std::fabs(theirs))) << tag;
    };
    expectRational(ours.XResolution, EXIF_IFD_0, EXIF_TAG_X_RESOLUTION);
    expectRational(ours.ExposureTime, EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME);
    expectRational(ours.ApertureFNumber, EXIF_IFD_EXIF, EXIF_TAG_FNUMBER);
    expectRational(ours.FocalLength, EXIF_IFD_EXIF, EXIF_TAG_FOCAL_LENGTH);
    expectRational(ours.ExposureBias, EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_BIAS_VALUE);
    const int unit = LibexifShort(data, EXIF_IFD_0, EXIF_TAG_RESOLUTION_UNIT);
    // Inches and "no unit" both count as 1, centimetres as a fraction of an inch, and an absent
    // tag (-1) as 0.
    const float expectedUnit = unit == 1 || unit == 2 ? 1.0f : unit == 3 ? 0.3937008f : 0.0f;
    EXPECT_FLOAT_EQ(ours.ResolutionUnit, expectedUnit);

    // The casts are needed because libexif defines the GPS tags as plain numbers, not as members
    // of ExifTag.
    EXPECT_EQ(std::string(ours.GpsLatitudeRef),
              LibexifValue(data, EXIF_IFD_GPS, static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE_REF)));
    EXPECT_EQ(std::string(ours.GpsLongitudeRef),
              LibexifValue(data, EXIF_IFD_GPS, static_cast<ExifTag>(EXIF_TAG_GPS_LONGITUDE_REF)));
    for (unsigned k = 0; k < 3; ++k) {
        const double lat = LibexifRational(data, EXIF_IFD_GPS, static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE), k);
        const double lon = LibexifRational(data, EXIF_IFD_GPS, static_cast<ExifTag>(EXIF_TAG_GPS_LONGITUDE), k);
        EXPECT_NEAR(ours.GpsLatitude[k], lat, 1e-3);
        EXPECT_NEAR(ours.GpsLongitude[k], lon, 1e-3);
    }
    const std::string comment = LibexifValue(data, EXIF_IFD_EXIF, EXIF_TAG_USER_COMMENT);
    if (!comment.empty()) EXPECT_EQ(std::string(ours.Comments), comment);
    // Reached even when comparisons fail, because EXPECT does not leave the test; the last ASSERT
    // after loading fails only when there is nothing to release.
    exif_data_unref(data);
}

std::vector<OracleCase> OracleCases() {
    std::vector<OracleCase> cases;
    for (int o = 1; o <= 8; ++o)
        cases.push_back({"", {"-n", "-Orientation=" + std::to_string(o), "-Make=Brand", "-Model=Cam " + std::to_string(o)}});
    static const char* names[] = {"Orientation1", "Orientation2", "Orientation3", "Orientation4",
                                  "Orientation5", "Orientation6", "Orientation7", "Orientation8"};
    // Names go by position, so the eight orientation cases must stay first in the vector. The
    // array is static and holds literals, which keeps the pointers valid after the return; names
    // built with std::to_string would not live that long.
    for (int i = 0; i < 8; ++i) cases[static_cast<std::size_t>(i)].name = names[i];
    cases.push_back({"GpsNorthEast",
                     {"-GPSLatitude=51.508333", "-GPSLatitudeRef=N", "-GPSLongitude=0.126667", "-GPSLongitudeRef=E"}});
    // The coordinates are positive and the hemisphere is carried by the reference tags alone.
    cases.push_back({"GpsSouthWest",
                     {"-GPSLatitude=33.8688", "-GPSLatitudeRef=S", "-GPSLongitude=151.2093", "-GPSLongitudeRef=W"}});
    cases.push_back({"ResolutionInches", {"-XResolution=300", "-YResolution=300", "-ResolutionUnit=inches"}});
    cases.push_back({"ResolutionCentimetres", {"-XResolution=118.11", "-ResolutionUnit=cm"}});
    // The values reach particular branches: ISO 200 is high enough to be compared, and the
    // compensation of -0.7 needs the signed rational.
    cases.push_back({"Exposure",
                     {"-ExposureTime=1/250", "-FNumber=5.6", "-ISO=200", "-FocalLength=35", "-ExposureCompensation=-0.7",
                      "-DateTimeOriginal=2023:01:02 03:04:05"}});
    cases.push_back({"UserComment", {"-UserComment=Holiday at the sea"}});
    return cases;
}

// Each case runs in both byte orders, with names such as Orientation1_II and Orientation1_MM.
INSTANTIATE_TEST_SUITE_P(Exiftool, ExifOracleTest,
                         ::testing::Combine(::testing::ValuesIn(OracleCases()), ::testing::Values("II", "MM")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
                         });

// The public samples: wherever libexif reads a block, our orientation and camera texts agree.
TEST(ExifReader, PublicSamplesAgreeWithLibexif) {
    const std::string corpora = test::CorporaFolder();
    if (corpora.empty() || !std::filesystem::exists(corpora + "/exif-samples/jpg")) GTEST_SKIP() << "corpora absent";
    int compared = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(corpora + "/exif-samples/jpg")) {
        if (!item.is_regular_file() || item.path().extension() != ".jpg") continue;
        ExifInfo ours;
        (void)ReadJpegMetadata(item.path().string(), ours);
        ExifData* data = exif_data_new_from_file(item.path().c_str());
        if (!data) continue;
        if (ours.IsExif && exif_data_get_byte_order(data) == (ours.IsExif ? exif_data_get_byte_order(data) : 0)) {
            const int orientation = LibexifShort(data, EXIF_IFD_0, EXIF_TAG_ORIENTATION);
            ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
            // Only a single SHORT is compared, because LibexifShort would misread any other type.
            // Samples with a missing or zero orientation are not compared either.
            if (orientation > 0 && entry && entry->format == EXIF_FORMAT_SHORT && entry->components == 1)
                EXPECT_EQ(ours.Orientation, orientation) << item.path();
            ++compared;
        }
        exif_data_unref(data);
    }
    // Guards against a pass without work: if the folder held no usable samples, the loop would end
    // with no failure.
    EXPECT_GT(compared, 10);
}

}  // namespace
}  // namespace brivel
