// The embedded profile of JPEG, PNG and WebP files, against what libjpeg, libpng and libwebp's demuxer
// find in the same bytes. Fixtures are written here: ImageMagick attaches real profiles, and JPEG
// chains are put together by hand where the cases need broken ones.
#include "EmbeddedProfile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/demux.h>

#include <csetjmp>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace brivel {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

const std::string kWideGamut = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
const std::string kSrgb = "/usr/share/color/icc/sRGB.icc";

// ---- the libraries' answers ----

struct JpegError {
    // The base must stay the first member: libjpeg hands back a pointer to it, and the error
    // handler casts that pointer to the whole struct to reach the jump buffer.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// Returns the profile libjpeg assembles from the APP2 markers, or nothing when there is none, when
// the chain is broken or when the header cannot be read.
std::optional<Bytes> LibjpegProfile(const Bytes& file) {
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.base);
    // libjpeg's standard handler ends the process on a fatal error. Jumping back instead lets a
    // broken file count as "no profile".
    error.base.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<JpegError*>(common->err)->jump, 1);
    };
    // Warnings are dropped: broken profile chains are expected input here and would fill the test
    // output.
    error.base.emit_message = [](j_common_ptr, int) {};
    std::optional<Bytes> result;
    // setjmp returns 0 on the first pass. After a fatal error it returns 1, which skips the block
    // and goes straight to the clean-up below.
    if (setjmp(error.jump) == 0) {
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
        // Markers are discarded unless saving is requested before the header is read. The limit
        // 0xFFFF keeps a segment of any possible length whole.
        jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
        jpeg_read_header(&info, TRUE);
        JOCTET* data = nullptr;
        unsigned length = 0;
        if (jpeg_read_icc_profile(&info, &data, &length)) {
            result = Bytes(data, data + length);
            // libjpeg allocates this buffer with malloc and leaves it to the caller, so it is
            // copied and then released with free.
            std::free(data);
        }
    }
    jpeg_destroy_decompress(&info);
    return result;
}

std::optional<Bytes> LibpngProfile(const Bytes& file) {
    // With no error handler given, libpng reports an error and jumps to the setjmp below; the
    // empty lambda silences warnings.
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, [](png_structp, png_const_charp) {});
    png_infop info = png_create_info_struct(png);
    struct Reader {
        const Bytes* file;
        std::size_t offset;
    } reader{&file, 0};
    std::optional<Bytes> result;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, png_size_t length) {
            auto* r = static_cast<Reader*>(png_get_io_ptr(p));
            // Subtracting from the size avoids the overflow that offset + length could have, and
            // offset never passes the size because of this same check. png_error does not return,
            // so the copy is not reached with a short file.
            if (length > r->file->size() - r->offset) png_error(p, "short");
            std::copy_n(r->file->data() + r->offset, length, out);
            r->offset += length;
        });
        // Reads the chunks before the image data, which is where the PNG format requires iCCP to
        // be.
        png_read_info(png, info);
        png_charp name = nullptr;
        int method = 0;
        png_bytep profile = nullptr;
        png_uint_32 length = 0;
        // The profile pointer refers to memory owned by the info struct, so the bytes are copied
        // before that struct is destroyed.
        if (png_get_iCCP(png, info, &name, &method, &profile, &length))
            result = Bytes(profile, profile + length);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
}

std::optional<Bytes> LibwebpProfile(const Bytes& file) {
    WebPData data{file.data(), file.size()};
    WebPDemuxer* demux = WebPDemux(&data);
    if (!demux) return std::nullopt;
    std::optional<Bytes> result;
    WebPChunkIterator chunk;
    // The flag in the file's header is asked first, so a file with an ICCP chunk but no flag
    // announcing it counts as having no profile. Chunk numbers start at 1.
    if ((WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS) & ICCP_FLAG) &&
        WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
        result = Bytes(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    WebPDemuxDelete(demux);
    return result;
}

// Passing true says that these bytes are the whole file, so asking for more is a failure here. Any
// status other than Found becomes an empty optional, which can be compared directly with the
// library's answer.
std::optional<Bytes> Ours(const Bytes& file) {
    ProfileScanResult result = FindEmbeddedProfile(file.data(), file.size(), true);
    EXPECT_NE(result.status, ProfileScan::NeedMore);
    if (result.status != ProfileScan::Found) return std::nullopt;
    return result.profile;
}

// ---- fixtures ----

// A small photograph-like image written by ImageMagick, with the profile attached when given.
Bytes MadeByImageMagick(const test::TempDir& dir, const std::string& name, const std::string& profile) {
    const std::string path = dir.File(name);
    std::vector<std::string> args = {"-size", "40x30", "gradient:orange-navy"};
    // The option has to follow the image on the command line, since ImageMagick applies it to
    // images already read. The extension of the output name selects the format.
    if (!profile.empty()) args.insert(args.end(), {"-profile", profile});
    args.push_back(path);
    EXPECT_EQ(test::RunProgram("/usr/bin/convert", args), 0);
    return ToBytes(test::ReadFile(path));
}

// A JPEG with APP2 profile pieces inserted after its start: each piece (sequence number, count, bytes).
struct Piece {
    int sequence;
    int count;
    Bytes bytes;
};

// Writes the pieces exactly as given, with no check on order or numbering, so that broken chains
// can be built.
Bytes JpegWithPieces(const Bytes& plainJpeg, const std::vector<Piece>& pieces) {
    // The first two bytes are the start-of-image marker, which must stay in front of the inserted
    // segments.
    Bytes out(plainJpeg.begin(), plainJpeg.begin() + 2);
    for (const Piece& piece : pieces) {
        // A segment's length counts its own two bytes, the 12-byte tag, the two numbers and the
        // data, but not the FF E2 marker. A piece of 1000 bytes gives 1016, written high byte
        // first as 03 F8. The field has 16 bits, so a piece can hold at most 65519 bytes.
        const std::size_t length = 2 + 12 + 2 + piece.bytes.size();
        out.insert(out.end(),
                   {0xFF, 0xE2, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
        const char tag[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
        out.insert(out.end(), tag, tag + 12);
        out.push_back(static_cast<std::uint8_t>(piece.sequence));
        out.push_back(static_cast<std::uint8_t>(piece.count));
        out.insert(out.end(), piece.bytes.begin(), piece.bytes.end());
    }
    out.insert(out.end(), plainJpeg.begin() + 2, plainJpeg.end());
    return out;
}

// Cuts the bytes into pieces of equal size, rounded up, with the remainder last: 10 bytes in 3
// parts give 4, 4 and 2. Short input can give fewer pieces than asked for (4 bytes in 3 parts give
// 2 and 2), and empty input gives none. parts must not be zero.
std::vector<Bytes> Split(const Bytes& bytes, std::size_t parts) {
    std::vector<Bytes> pieces;
    const std::size_t step = (bytes.size() + parts - 1) / parts;
    for (std::size_t at = 0; at < bytes.size(); at += step)
        pieces.emplace_back(bytes.begin() + static_cast<long>(at),
                            bytes.begin() + static_cast<long>(std::min(bytes.size(), at + step)));
    return pieces;
}

class EmbeddedProfileTest : public ::testing::Test {
protected:
    test::TempDir dir;
    Bytes wide = ToBytes(test::ReadFile(kWideGamut));
    Bytes srgb = ToBytes(test::ReadFile(kSrgb));
};

TEST_F(EmbeddedProfileTest, FilesWrittenWithAProfileGiveItBackAsTheLibrariesDo) {
    ASSERT_FALSE(wide.empty()) << "icc-profiles-free is needed";
    struct Case {
        const char* name;
        // The library's reader for that format; its answer is what ours is held against.
        std::optional<Bytes> (*oracle)(const Bytes&);
    };
    for (const Case& c :
         {Case{"p.jpg", LibjpegProfile}, Case{"p.png", LibpngProfile}, Case{"p.webp", LibwebpProfile}}) {
        SCOPED_TRACE(c.name);
        const Bytes file = MadeByImageMagick(dir, c.name, kWideGamut);
        const std::optional<Bytes> expected = c.oracle(file);
        ASSERT_TRUE(expected.has_value());
        // Comparing the library's answer with the original file first shows that ImageMagick
        // stored the profile unchanged, so a later mismatch lies on our side.
        EXPECT_EQ(*expected, wide);
        EXPECT_EQ(Ours(file), expected);
        EXPECT_EQ(ReadEmbeddedProfile(dir.File(c.name)), wide);
        const Bytes plain = MadeByImageMagick(dir, std::string("plain-") + c.name, "");
        EXPECT_FALSE(c.oracle(plain).has_value());
        EXPECT_FALSE(Ours(plain).has_value());
    }
}

TEST_F(EmbeddedProfileTest, JpegChainsAreJudgedAsLibjpegJudgesThem) {
    const Bytes plain = MadeByImageMagick(dir, "plain.jpg", "");
    const std::vector<Bytes> parts = Split(srgb, 3);
    // The cases index three parts, and Split may return fewer for a very short profile.
    ASSERT_EQ(parts.size(), 3u);
    struct Case {
        const char* what;
        std::vector<Piece> pieces;
        // States the outcome independently of libjpeg, so a fixture that both readers misjudge in
        // the same way still fails.
        bool found;
    };
    const std::vector<Case> cases = {
        {"in order", {{1, 3, parts[0]}, {2, 3, parts[1]}, {3, 3, parts[2]}}, true},
        {"out of order", {{3, 3, parts[2]}, {1, 3, parts[0]}, {2, 3, parts[1]}}, true},
        {"a piece missing", {{1, 3, parts[0]}, {3, 3, parts[2]}}, false},
        {"a piece twice", {{1, 3, parts[0]}, {2, 3, parts[1]}, {2, 3, parts[1]}, {3, 3, parts[2]}}, false},
        {"counts disagree", {{1, 3, parts[0]}, {2, 4, parts[1]}, {3, 3, parts[2]}}, false},
        {"sequence number 0", {{0, 3, parts[0]}, {2, 3, parts[1]}, {3, 3, parts[2]}}, false},
        {"sequence beyond the count", {{1, 2, parts[0]}, {3, 2, parts[1]}}, false},
        {"one empty piece", {{1, 1, {}}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = JpegWithPieces(plain, c.pieces);
        const std::optional<Bytes> expected = LibjpegProfile(file);
        EXPECT_EQ(expected.has_value(), c.found);
        EXPECT_EQ(Ours(file), expected);
        if (c.found) EXPECT_EQ(*Ours(file), srgb);
    }
}

TEST_F(EmbeddedProfileTest, AProfileBeyondTheFirstReadIsStillFound) {
    // A large segment before the profile pushes it past the first piece of the file that is read.
    const Bytes plain = MadeByImageMagick(dir, "plain.jpg", "");
    Bytes file(plain.begin(), plain.begin() + 2);
    // Each APP3 segment takes 2 marker bytes plus 0xFFFF, a length that includes its own two
    // bytes, hence 0xFFFF - 2 of filling. Three of them put the profile more than 196,600 bytes
    // into the file.
    for (int i = 0; i < 3; ++i) {
        file.insert(file.end(), {0xFF, 0xE3, 0xFF, 0xFF});
        file.insert(file.end(), 0xFFFF - 2, static_cast<std::uint8_t>('x'));
    }
    const Bytes withProfile = JpegWithPieces(plain, {{1, 1, srgb}});
    // The start-of-image marker is already in the output, so the copy begins after it.
    file.insert(file.end(), withProfile.begin() + 2, withProfile.end());
    test::WriteFile(dir.File("late.jpg"), std::string(file.begin(), file.end()));
    EXPECT_EQ(ReadEmbeddedProfile(dir.File("late.jpg")), srgb);
    EXPECT_EQ(LibjpegProfile(file), srgb);
}

TEST_F(EmbeddedProfileTest, TheStartOfAFileAsksForMoreOrAnswersAsTheWholeFile) {
    for (const char* name : {"cut.jpg", "cut.png", "cut.webp"}) {
        SCOPED_TRACE(name);
        const Bytes file = MadeByImageMagick(dir, name, kWideGamut);
        for (std::size_t size = 0; size < file.size(); size += 7) {
            // With false, more bytes may follow, so any status is acceptable as long as a profile
            // reported as Found is the right one.
            const ProfileScanResult start = FindEmbeddedProfile(file.data(), size, false);
            if (start.status == ProfileScan::Found) EXPECT_EQ(start.profile, wide) << size;
            // A file that really ends there has no complete profile, or exactly the right one.
            const Bytes cut(file.begin(), file.begin() + static_cast<long>(size));
            const ProfileScanResult whole = FindEmbeddedProfile(cut.data(), cut.size(), true);
            EXPECT_NE(whole.status, ProfileScan::NeedMore);
            if (whole.status == ProfileScan::Found) EXPECT_EQ(whole.profile, wide) << size;
        }
    }
}

TEST_F(EmbeddedProfileTest, DamagedPngAndWebpContainersGiveNoProfile) {
    const Bytes png = MadeByImageMagick(dir, "p.png", kWideGamut);
    const Bytes webp = MadeByImageMagick(dir, "p.webp", kWideGamut);
    // Gives the offset of the tag's first byte, or the file size when the tag is absent; at() then
    // throws instead of changing a wrong byte.
    auto find = [](const Bytes& file, const char* tag) {
        return static_cast<std::size_t>(std::search(file.begin(), file.end(), tag, tag + 4) - file.begin());
    };
    struct Case {
        const char* what;
        Bytes file;
    };
    std::vector<Case> cases;
    {
        Bytes broken = png;  // a profile byte changed: the chunk's check sum fails
        // The check sum covers the chunk's type and data, so a change to any byte of the data
        // breaks it, and XOR with a non-zero value is sure to change the byte.
        broken.at(find(broken, "iCCP") + 20) ^= 0x55;
        cases.push_back({"PNG check sum", broken});
    }
    {
        Bytes broken = png;  // the compression method is not deflate
        const std::size_t at = find(broken, "iCCP") + 4;
        // The chunk's data starts with the profile name, ended by a zero byte. The method byte
        // comes right after that, and 0 (deflate) is the one value PNG defines.
        const std::size_t nul = static_cast<std::size_t>(
            std::find(broken.begin() + static_cast<long>(at), broken.end(), 0) - broken.begin());
        broken.at(nul + 1) = 1;
        cases.push_back({"PNG method", broken});
    }
    {
        Bytes broken = webp;  // the flag that announces the profile is cleared
        // The flags byte follows the 12-byte RIFF header and the 8-byte header of the VP8X chunk;
        // 0x20 is its ICC bit. The ICCP chunk itself stays in the file.
        broken.at(20) &= static_cast<std::uint8_t>(~0x20);
        cases.push_back({"WebP flag", broken});
    }
    {
        Bytes broken = webp;  // the profile chunk claims more than the file holds
        const std::size_t at = find(broken, "ICCP") + 4;
        // Chunk lengths are little-endian, so the fourth byte is the highest and the claimed
        // length becomes at least 0x7F000000.
        broken.at(at + 3) = 0x7F;
        cases.push_back({"WebP length", broken});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Ours(c.file).has_value());
    }
    // These indices follow the order of the blocks above: 0 is the PNG check sum and 2 the WebP
    // flag. A case inserted earlier would shift them.
    EXPECT_FALSE(LibpngProfile(cases[0].file).has_value());
    EXPECT_FALSE(LibwebpProfile(cases[2].file).has_value());
}

}  // namespace
}  // namespace brivel
