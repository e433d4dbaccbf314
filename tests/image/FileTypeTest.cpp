/*
 * Checks file type detection from content and name, JPEG size probing, and the path helpers. The
 * type tests write byte strings into a temporary folder, then compare the code, the reported size
 * and the displayed type name. The probe tests run the same JPEG bytes once from memory and once
 * through a file, so both entry points must agree. The byte constants hold little more than a
 * signature, so passing them needs no decodable image.
 */
#include "FileType.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace brivel {
namespace {

using namespace std::string_literals;

// Takes ints so that values such as 0xFF can be listed without a narrowing error; each is then cut
// to one char. Zeros are kept, because the string grows by push_back instead of being read as a C
// string.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) bytes.push_back(static_cast<char>(v));
    return bytes;
}

// The s suffix matters: it keeps the embedded zeros. Built from a plain literal, this string would
// end after "RIFF\x10", 5 bytes long.
const std::string kWebp = "RIFF\x10\0\0\0WEBPVP8 "s;
const std::string kJpeg = Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'});
const std::string kGif = "GIF89a\x01\0\x01\0"s;
const std::string kPng = Bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
const std::string kBmp = "BM\x36\0\0\0\0\0\0\0"s;
const std::string kIco = Bytes({0, 0, 1, 0, 1, 0, 16, 16});
const std::string kQoi = "qoif\0\0\0\x01\0\0\0\x01"s;
const std::string kAvif = Bytes({0, 0, 0, 0x1C, 'f', 't', 'y', 'p', 'a', 'v', 'i', 'f'});
const std::string kLwf = Bytes({0x57, 0x56, 1, 2, 3, 4, 5, 6});
// Twelve bytes that match no signature, long enough for the content tests to run, so the result
// rests on the extension alone.
const std::string kJunk = "junkjunkjunk";

TEST(DetectFileTypeTest, ContentAndExtension) {
    test::TempDir dir;
    struct Case {
        std::string name, bytes;
        int code;
        std::string typeName;
    };
    // A positive code means that content and extension agree, and a negative one that the content
    // was recognised under another extension: WebP bytes in "a.png" give -1 and the name "WEBP".
    // Unrecognised content gives 0 under "png" or "ico", but 11 under "avif" and 13 under "webm",
    // while "tga" or no extension gives 6. The ftyp bytes count as 13, so "x.avif" holding them
    // yields -13.
    const Case cases[] = {
        {"a.webp", kWebp, 1, "WEBP"},      {"a.WEBP", kWebp, 1, "WEBP"},
        {"a.png", kWebp, -1, "WEBP"},      {"photo.jpg", kJpeg, 2, "JPG"},
        {"PHOTO.JPG", kJpeg, 2, "JPG"},    {"a.jpeg", kJpeg, 2, "JPG"},
        {"x.webp", kJpeg, -2, "JPG"},      {"a.gif", kGif, 3, "GIF"},
        {"photo.jpg", kPng, -4, "PNG"},    {"a.png", kPng, 4, "PNG"},
        {"a.bmp", kBmp, 5, "BMP"},         {"a.dib", kBmp, -5, "BMP"},
        {"a.ico", kIco, 9, "ico"},         {"a.cur", kIco, 6, "cur"},
        {"a.qoi", kQoi, 12, "QOI"},        {"a.bin", kQoi, -12, "bin"},
        {"x.avif", kAvif, -13, "avif"},    {"x.mp4", kAvif, 13, "MP4"},
        {"x.webm", kJunk, 13, "MP4"},      {"x.avif", kJunk, 11, "AVIF"},
        {"a.lwf", kLwf, 10, "LWF"},        {"a.raw", kLwf, -10, "LWF"},
        {"a.tga", kJunk, 6, "tga"},        {"noext", kJunk, 6, "Unknown"},
        {"a.png", kJunk, 0, "png"},        {"a.ico", kJunk, 0, "ico"},
        {"short.png", "\x89PNG\r\n\x1A", 0, "png"},  // 7 bytes: too short for any test
        {"nearly.webp", "RIX" + kJunk, 0, "webp"},   // first byte selects a test that fails
    };
    for (const auto& c : cases) {
        const std::string path = dir.File(c.name);
        test::WriteFile(path, c.bytes);
        // Starts at a value no file can have, so a call that leaves the size unwritten is noticed.
        std::int64_t size = -1;
        EXPECT_EQ(DetectFileType(path, &size), c.code) << c.name;
        EXPECT_EQ(size, static_cast<std::int64_t>(c.bytes.size())) << c.name;
        // The size pointer is optional, and leaving it out must not change the code of a file that
        // has content.
        EXPECT_EQ(DetectFileType(path), c.code) << c.name;
        EXPECT_EQ(FileTypeName(path, c.code), c.typeName) << c.name;
        // Names such as "a.png" and "photo.jpg" recur in the table, so each case removes its file
        // before the next one starts.
        std::remove(path.c_str());
    }
}

TEST(DetectFileTypeTest, UnreadableAndEmpty) {
    test::TempDir dir;
    std::int64_t size = -1;
    EXPECT_EQ(DetectFileType(dir.File("missing.png"), &size), kTypeUnreadable);
    // The size is set to 0 on failure too, replacing the -1 from above.
    EXPECT_EQ(size, 0);
    test::WriteFile(dir.File("empty.png"), "");
    EXPECT_EQ(DetectFileType(dir.File("empty.png"), &size), kTypeEmpty);
    EXPECT_EQ(DetectFileType(dir.File("empty.png")), 0);  // without the size the emptiness is not reported
    EXPECT_EQ(FileTypeName("/dir/name", kTypeOther), "Unknown");
    // The dot belongs to a folder, so it must not turn "dir/name" into a type name.
    EXPECT_EQ(FileTypeName("/my.dir/name", kTypeOther), "Unknown");
    EXPECT_EQ(FileTypeName("/dir/a.tga", kTypeOther), "tga");
}

// Only regular files are images. A folder used to report a size of 2^63 - 1 and a FIFO held the caller
// until someone wrote to it; both, and devices, are unreadable now, also behind a symbolic link.
TEST(DetectFileTypeTest, OnlyRegularFiles) {
    test::TempDir dir;
    // The names carry image extensions on purpose: the refusal has to come from the kind of file,
    // not from its name.
    std::filesystem::create_directory(dir.File("folder.gif"));
    ASSERT_EQ(::mkfifo(dir.File("pipe.jpg").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir.File("folder.gif"), dir.File("link.png"));
    test::WriteFile(dir.File("real.png"), kPng);
    std::filesystem::create_symlink(dir.File("real.png"), dir.File("link-to-file.png"));
    for (const std::string& path : {dir.File("folder.gif"), dir.File("pipe.jpg"), dir.File("link.png"),
                                   std::string("/dev/zero"), std::string("/dev/null")}) {
        std::int64_t size = -1;
        EXPECT_EQ(DetectFileType(path, &size), kTypeUnreadable) << path;
        EXPECT_EQ(size, 0) << path;
        int width = 0, height = 0;
        EXPECT_FALSE(ProbeJpegSize(path, width, height)) << path;
    }
    // Links are followed, not refused: one that leads to a regular file gets the type of its
    // target.
    EXPECT_EQ(DetectFileType(dir.File("link-to-file.png")), kTypePng);
}

// Builds a start marker, the given segments and a frame header. Height comes before width, both
// high byte first: 640 becomes 0x02, 0x80. The header declares 17 bytes but stops after the
// component count, 9 bytes short, so a probe that insisted on the whole segment would fail the
// found cases.
std::string JpegWithSegments(const std::string& between, int width, int height, int sof = 0xC0) {
    std::string data = Bytes({0xFF, 0xD8});
    data += between;
    data += Bytes({0xFF, sof, 0, 17, 8, height >> 8, height & 0xFF, width >> 8, width & 0xFF, 3});
    return data;
}

TEST(ProbeJpegSizeTest, Table) {
    // The length 4 counts its own two bytes plus "a" and "b".
    const std::string app0 = Bytes({0xFF, 0xE0, 0, 4, 'a', 'b'});
    struct Case {
        std::string name, data;
        bool found;
        int width, height;
    };
    // Between segments only fill bytes of 0xFF and zeros may be passed over; an "x" there ends the
    // search. Since a length includes its own two bytes, 1 is impossible. The length 0x7FFF points
    // far beyond a 6-byte file. The lossless frame has an empty body, and the size must come from
    // the 0xC0 frame behind it.
    const Case cases[] = {
        {"baseline", JpegWithSegments(app0, 640, 480), true, 640, 480},
        {"progressive", JpegWithSegments(app0, 3, 65535, 0xC2), true, 3, 65535},
        {"extended", JpegWithSegments("", 1, 2, 0xC1), true, 1, 2},
        {"fill bytes before marker", JpegWithSegments(Bytes({0xFF, 0xFF}) + app0, 10, 20), true, 10, 20},
        {"zero padding after segment", JpegWithSegments(app0 + Bytes({0, 0}), 10, 20), true, 10, 20},
        {"restart marker without length", JpegWithSegments(Bytes({0xFF, 0xD3}) + app0, 7, 8), true, 7, 8},
        {"lossless frame skipped", JpegWithSegments(Bytes({0xFF, 0xC3, 0, 2}), 5, 6), true, 5, 6},
        {"not a jpeg", "PNG....", false, 0, 0},
        {"garbage after segment", JpegWithSegments(app0 + "x", 10, 20), false, 0, 0},
        {"length below two", JpegWithSegments(Bytes({0xFF, 0xE1, 0, 1}), 10, 20), false, 0, 0},
        {"truncated frame header", Bytes({0xFF, 0xD8, 0xFF, 0xC0, 0, 17, 8, 1}), false, 0, 0},
        {"segment past the end", Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x7F, 0xFF}), false, 0, 0},
        {"only the start marker", Bytes({0xFF, 0xD8}), false, 0, 0},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        int width = -1, height = -1;
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.data.data());
        EXPECT_EQ(ProbeJpegSizeInMemory(bytes, c.data.size(), width, height), c.found) << c.name;
        // Sizes are compared only on success; what a failed probe leaves in them is not fixed
        // here.
        if (c.found) {
            EXPECT_EQ(width, c.width) << c.name;
            EXPECT_EQ(height, c.height) << c.name;
        }
        const std::string path = dir.File("probe.jpg");
        test::WriteFile(path, c.data);
        int fileWidth = -1, fileHeight = -1;
        EXPECT_EQ(ProbeJpegSize(path, fileWidth, fileHeight), c.found) << c.name;
        if (c.found) EXPECT_EQ(fileWidth, c.width) << c.name;
    }
}

// Joining adds a separator only where the folder lacks one. The folder of a file in the root stays
// "/", and a path without any separator comes back unchanged. An extension keeps its dot and case
// and starts at the last dot of the last path part, while the video check ignores case.
TEST(PathHelpersTest, Table) {
    EXPECT_EQ(AppendPathPart("/home/u", "a.png"), "/home/u/a.png");
    EXPECT_EQ(AppendPathPart("/home/u/", "a.png"), "/home/u/a.png");
    EXPECT_EQ(AppendPathPart("/", "a.png"), "/a.png");
    EXPECT_EQ(FolderOfPath("/home/u/a.png"), "/home/u");
    EXPECT_EQ(FolderOfPath("/a.png"), "/");
    EXPECT_EQ(FolderOfPath("a.png"), "a.png");
    EXPECT_EQ(ExtensionOf("/dir.x/file"), "");  // a dot in a folder name is no extension
    EXPECT_EQ(ExtensionOf("/dir.x/file.PNG"), ".PNG");
    EXPECT_EQ(ExtensionOf("dir.x/file"), "");
    EXPECT_EQ(ExtensionOf("/dir/file"), "");
    EXPECT_EQ(ExtensionOf("a.b.webp"), ".webp");
    EXPECT_TRUE(IsVideoExtension("/a/b.MP4"));
    EXPECT_TRUE(IsVideoExtension("b.webm"));
    EXPECT_FALSE(IsVideoExtension("b.mp3"));
}

TEST(PathHelpersTest, TempFolderHonoursTrace) {
    const char* previous = std::getenv("TMP_TRACE");
    // Copied into a string because the pointer from getenv may no longer be valid once the
    // variable is changed; afterwards the pointer is only tested for null.
    const std::string saved = previous ? previous : "";
    setenv("TMP_TRACE", "/var/trace/", 1);
    EXPECT_EQ(GetTempFolder(), "/var/trace//");  // the separator is added even after one
    unsetenv("TMP_TRACE");
    // With the variable unset the folder depends on the machine, so only its form is checked: not
    // empty and ending in a separator.
    const std::string folder = GetTempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    if (previous) setenv("TMP_TRACE", saved.c_str(), 1);
}

}  // namespace
}  // namespace brivel
