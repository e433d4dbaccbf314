// BGRA, ICO and QOI: round trips through our writers and readers, files made by peers, and our files
// read by peers (ImageMagick, the QOI reference decoder).
#include "BgraCodec.h"
#include "IcoCodec.h"
#include "QoiCodec.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#define QOI_NO_STDIO
#include <qoi.h>

namespace brivel {
namespace {

using test::TempDir;

// Runs three codecs on small images computed pixel by pixel: each is saved to a temporary folder,
// loaded again and compared bit for bit. Because a writer and reader could share the same mistake,
// the tests also look at bytes at fixed offsets and let independent decoders read the result. The
// refusal tests mostly start from a good file and spoil one thing, then expect a null image.
// OwnedImage frees its pixels when the scope ends, also when an ASSERT returns early, so an image
// held by one must not be freed by hand as well.
struct OwnedImage {
    PixelImage image;
    explicit OwnedImage(PixelImage i = {}) : image(i) {}
    ~OwnedImage() { FreeImage(image); }
    // A copy would hold the same pixel pointer and free it a second time.
    OwnedImage(const OwnedImage&) = delete;
    OwnedImage& operator=(const OwnedImage&) = delete;
};

// An image whose pixel (x, y) comes from `make`.
template <typename F>
PixelImage MakeImage(int w, int h, F make) {
    // The caller owns the result. Rows are stored without padding, so pixel (x, y) is at y * w +
    // x.
    PixelImage image = AllocateImage(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.pixels[y * w + x] = make(x, y);
    return image;
}

bool SameImage(const PixelImage& a, const PixelImage& b) {
    // The sizes come first because memcmp reads a's pixel count from both blocks. Alpha bytes
    // count as well, even where a pixel is transparent; neither image may be null.
    return a.width == b.width && a.height == b.height && std::memcmp(a.pixels, b.pixels, a.PixelCount() * 4) == 0;
}

bool HaveMagick() { return std::filesystem::exists("/usr/bin/convert"); }

// What ImageMagick decodes from a file, as BGRA pixels.
std::vector<Pixel> MagickPixels(const std::string& path, int& w, int& h) {
    std::string out;
    // The first run asks only for the size, the second for the pixels. Failure gives an empty
    // vector, and callers start w and h at 0 so that their size checks then fail.
    if (test::RunProgram("/usr/bin/convert", {path, "-format", "%w %h", "info:"}, &out) != 0) return {};
    if (std::sscanf(out.c_str(), "%d %d", &w, &h) != 2) return {};
    return test::ImageMagickBgra(path);
}

// ----------------------------------------------------------------------------------------------- BGRA

TEST(Bgra, FileLayoutRoundTripAndAlphaFlag) {
    TempDir dir;
    // Only the middle column has alpha 128, so alpha varies across the image, which is what sets
    // hasAlpha below.
    OwnedImage source(MakeImage(3, 2, [](int x, int y) { return MakePixel(0x102030u * (x + 1) + y, x == 1 ? 128 : 255); }));
    const std::string path = dir.File("a.bgra");
    ASSERT_EQ(SaveBgra(source.image, path), nullptr);
    const std::string bytes = test::ReadFile(path);
    // A 4-byte header, then 3 * 2 pixels of 4 bytes.
    ASSERT_EQ(bytes.size(), 4u + 24u);
    // Width and height as 16-bit numbers, low byte first. The explicit length is needed because
    // the text contains zero bytes.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x03\x00\x02\x00", 4));

    DecodedImage decoded = LoadBgra(path);
    // Wrapped before the first ASSERT, so a failing check still frees the pixels.
    OwnedImage loaded(decoded.image);
    ASSERT_FALSE(loaded.image.IsNull());
    EXPECT_TRUE(SameImage(source.image, loaded.image));
    EXPECT_EQ(decoded.facts.hasAlpha, 1);

    // Uniform alpha does not set the flag.
    OwnedImage opaque(MakeImage(3, 2, [](int, int) { return 0xFF123456u; }));
    ASSERT_EQ(SaveBgra(opaque.image, path), nullptr);
    DecodedImage decoded2 = LoadBgra(path);
    OwnedImage loaded2(decoded2.image);
    ASSERT_FALSE(loaded2.image.IsNull());
    EXPECT_FALSE(DecodeFacts::IsSet(decoded2.facts.hasAlpha));
}

TEST(Bgra, ShortOrEmptyFilesGiveNull) {
    TempDir dir;
    // "One pixel short" is 2 x 1 and needs 8 bytes of pixels but has 7. The largest size asks for
    // 65535 * 65535 * 4 = 17179344900 bytes, a count that does not fit in 32 bits.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"shorter than the header", std::string("\x01\x00", 2)},
        {"zero width", std::string("\x00\x00\x01\x00", 4)},
        {"one pixel short", std::string("\x02\x00\x01\x00", 4) + std::string(7, 'x')},
        {"largest size, no pixels", std::string("\xFF\xFF\xFF\xFF", 4)},
    };
    for (const auto& c : cases) {
        const std::string path = dir.File("bad.bgra");
        test::WriteFile(path, c.bytes);
        EXPECT_TRUE(LoadBgra(path).IsNull()) << c.name;
    }
    EXPECT_TRUE(LoadBgra(dir.File("missing.bgra")).IsNull());
    OwnedImage one(MakeImage(1, 1, [](int, int) { return 0u; }));
    // The writers return null on success and a message on failure; missing folders are not
    // created.
    EXPECT_STREQ(SaveBgra(one.image, dir.File("no/such/folder.bgra")), "Could not write file");
}

// ------------------------------------------------------------------------------------------------ ICO

struct IcoCase {
    // Also becomes part of the test's name, so only letters, digits and underscores are allowed.
    const char* name;
    int colours;  // distinct colours in the image
    // The smallest depth of 1, 4, 8 or 24 bits whose palette holds the colours; 24 has no palette.
    int expectedBits;
    // Gives pixel (0, 0) alpha 0, so the mask has a bit to carry.
    bool transparentCorner;
};

class IcoRoundTrip : public ::testing::TestWithParam<IcoCase> {};

TEST_P(IcoRoundTrip, WritesSmallestDepthAndReadsBack) {
    const IcoCase& c = GetParam();
    // The 323 pixels are enough for all 300 colours of the largest case. At 1 bit a row takes 3
    // bytes padded to 4, at 24 bits 57 padded to 60.
    const int w = 19, h = 17;  // odd sizes exercise the row padding
    OwnedImage source(MakeImage(w, h, [&](int x, int y) {
        // The remainder runs through exactly c.colours values, and each gives a different colour.
        // Index 0 gives 0x000100 rather than black, so the round trip also shows that a
        // transparent pixel keeps its colour.
        const std::uint32_t colour = static_cast<std::uint32_t>((y * w + x) % c.colours) * 0x010203u + 0x000100u;
        return MakePixel(colour, c.transparentCorner && x == 0 && y == 0 ? 0 : 255);
    }));
    TempDir dir;
    const std::string path = dir.File("round.ico");
    ASSERT_EQ(SaveIco(source.image, path), nullptr);

    int count = 0, planes = 0, bits = 0;
    ASSERT_TRUE(ProbeIcon(path, count, planes, bits));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(planes, 1);
    EXPECT_EQ(bits, c.expectedBits);

    OwnedImage loaded(LoadIco(path));
    ASSERT_FALSE(loaded.image.IsNull());
    EXPECT_TRUE(SameImage(source.image, loaded.image));

    // Skips only after the round trip, so our own writer and reader are checked on machines
    // without ImageMagick too.
    if (!HaveMagick()) GTEST_SKIP() << "ImageMagick missing";
    int mw = 0, mh = 0;
    const std::vector<Pixel> magick = MagickPixels(path, mw, mh);
    ASSERT_EQ(mw, w);
    ASSERT_EQ(mh, h);
    ASSERT_EQ(magick.size(), source.image.PixelCount());
    for (std::size_t i = 0; i < magick.size(); ++i) {
        const Pixel ours = source.image.pixels[i];
        // Under the mask another decoder may report any colour, so only the alpha has to agree.
        if (AlphaOf(ours) == 0) {
            EXPECT_EQ(AlphaOf(magick[i]), 0u) << i;
        } else {
            // ASSERT stops at the first wrong pixel instead of reporting hundreds.
            ASSERT_EQ(magick[i], ours) << c.name << " pixel " << i;
        }
    }
}

// The counts sit at the limits: 2 and 16 are the most that 1 and 4 bits can index, 17 is the first
// to need 8, and 300 exceeds the 256 entries of a palette.
INSTANTIATE_TEST_SUITE_P(Depths, IcoRoundTrip,
                         ::testing::Values(IcoCase{"one_colour", 1, 1, false}, IcoCase{"two_colours", 2, 1, true},
                                           IcoCase{"sixteen", 16, 4, false}, IcoCase{"seventeen", 17, 8, true},
                                           IcoCase{"many", 300, 24, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Ico, PaletteListsColoursInAscendingOrder) {
    TempDir dir;
    const std::string path = dir.File("two.ico");
    // Green comes first in the image but is the larger number, so a palette in order of appearance
    // would fail.
    OwnedImage two(MakeImage(2, 1, [](int x, int) { return x == 0 ? 0xFF00FF00u : 0xFF0000FFu; }));
    ASSERT_EQ(SaveIco(two.image, path), nullptr);
    std::string bytes = test::ReadFile(path);
    // The directory takes 6 + 16 = 22 bytes and the info header 40, which puts the palette at 62.
    // Checked first because substr throws when it starts past the end.
    ASSERT_GE(bytes.size(), 22u + 40u + 8u);
    // Palette right after the info header: 0x0000FF first, then 0x00FF00, as blue, green, red, 0.
    EXPECT_EQ(bytes.substr(62, 8), std::string("\xFF\x00\x00\x00\x00\xFF\x00\x00", 8));
    // One colour: the second entry stays 0.
    OwnedImage one(MakeImage(2, 1, [](int, int) { return 0xFFABCDEFu; }));
    ASSERT_EQ(SaveIco(one.image, path), nullptr);
    bytes = test::ReadFile(path);
    EXPECT_EQ(bytes.substr(62, 8), std::string("\xEF\xCD\xAB\x00\x00\x00\x00\x00", 8));
    // After the palette of two entries comes one row of colour bits and one row of mask bits, each
    // 2 bits padded to 4 bytes.
    EXPECT_EQ(bytes.size(), 22u + 40u + 8u + 4u + 4u);
}

TEST(Ico, ReadsImageMagickIcons) {
    if (!HaveMagick()) GTEST_SKIP() << "ImageMagick missing";
    TempDir dir;
    const std::string path = dir.File("magick.ico");
    ASSERT_EQ(test::RunProgram("/usr/bin/convert", {"-size", "24x20", "gradient:red-blue", "-alpha", "set",
                                                    "-fill", "none", "-draw", "rectangle 0,0 5,5", path}),
              0);
    OwnedImage ours(LoadIco(path));
    ASSERT_FALSE(ours.image.IsNull());
    int mw = 0, mh = 0;
    const std::vector<Pixel> magick = MagickPixels(path, mw, mh);
    // With equal sizes, index i means the same pixel in both images.
    ASSERT_EQ(ours.image.width, mw);
    ASSERT_EQ(ours.image.height, mh);
    for (std::size_t i = 0; i < magick.size(); ++i) {
        // The mask makes alpha 0 or 255; compare colours where the icon is opaque.
        if (AlphaOf(magick[i]) == 255) {
            ASSERT_EQ(ours.image.pixels[i], magick[i]) << i;
        } else if (AlphaOf(magick[i]) == 0) {
            EXPECT_EQ(AlphaOf(ours.image.pixels[i]), 0u) << i;
        }
    }
}

TEST(Ico, RefusesBrokenAndUnsupportedIcons) {
    TempDir dir;
    OwnedImage source(MakeImage(4, 4, [](int x, int y) { return MakePixel(0x112233u * (x + y), 255); }));
    const std::string good = dir.File("good.ico");
    ASSERT_EQ(SaveIco(source.image, good), nullptr);
    const std::string bytes = test::ReadFile(good);
    // Overwrites bytes in a copy of the good icon without changing its length, so the other fields
    // keep their offsets and each case has a single defect.
    auto patched = [&](std::size_t at, std::string with) {
        std::string b = bytes;
        b.replace(at, with.size(), with);
        return b;
    };
    // Offsets below 6 belong to the directory, 6 to 21 to its entry and those from 22 to the info
    // header. A count of 255 entries would need 6 + 255 * 16 = 4086 bytes for the directory alone.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"width 0 (256)", patched(6, std::string("\x00", 1))},
        {"type 2 (cursor)", patched(2, std::string("\x02", 1))},
        {"offset past the end", patched(18, std::string("\xFF\xFF\x00\x00", 4))},
        {"stored as PNG", patched(22, "\x89PNG\r\n\x1a\n")},
        {"compressed", patched(22 + 16, std::string("\x01", 1))},
        {"bit count 2", patched(22 + 14, std::string("\x02", 1))},
        {"truncated", bytes.substr(0, bytes.size() - 1)},
        {"no entries", patched(4, std::string("\x00", 1))},
        {"more entries than bytes", patched(4, std::string("\xFF", 1))},
    };
    for (const auto& c : cases) {
        const std::string path = dir.File("bad.ico");
        test::WriteFile(path, c.bytes);
        EXPECT_TRUE(LoadIco(path).IsNull()) << c.name;
    }
}

TEST(BmpProbe, ReadsHeadersOfImageMagickBmp) {
    if (!HaveMagick()) GTEST_SKIP() << "ImageMagick missing";
    TempDir dir;
    const std::string path = dir.File("probe.bmp");
    // The BMP3 prefix asks for the old 40-byte info header, and TrueColor prevents a palette,
    // which a single colour would otherwise allow.
    ASSERT_EQ(test::RunProgram("/usr/bin/convert", {"-size", "7x5", "xc:red", "-type", "TrueColor", "BMP3:" + path}), 0);
    BmpFileHeader file;
    BmpInfoHeader info;
    ASSERT_TRUE(ProbeBmp(path, file, info));
    EXPECT_EQ(info.width, 7);
    EXPECT_EQ(info.height, 5);
    EXPECT_EQ(info.bitCount, 24);
    EXPECT_EQ(info.size, 40u);
    const std::string png = dir.File("probe.png");
    // At 68 bytes the file is longer than both BMP headers together (14 + 40), so it has to be
    // refused for its content, not its length.
    test::WriteFile(png, std::string("\x89PNG\r\n\x1a\n") + std::string(60, '\0'));
    EXPECT_FALSE(ProbeBmp(png, file, info));
}

// ------------------------------------------------------------------------------------------------ QOI

std::string EncodeReference(const std::vector<std::uint8_t>& pixels, int w, int h, int channels) {
    // The last member is the colour space, 0 for sRGB with linear alpha; it is only stored and
    // does not change the pixels.
    const qoi_desc desc{static_cast<unsigned>(w), static_cast<unsigned>(h), static_cast<unsigned char>(channels), 0};
    int length = 0;
    void* encoded = qoi_encode(pixels.data(), &desc, &length);
    std::string bytes(static_cast<const char*>(encoded), static_cast<std::size_t>(length));
    // The library allocates the result with malloc, so it is released with free once the bytes are
    // copied.
    std::free(encoded);
    return bytes;
}

TEST(Qoi, ReadsThreeAndFourChannelFiles) {
    TempDir dir;
    const std::vector<std::uint8_t> rgb = {10, 20, 30, 40, 50, 60};
    test::WriteFile(dir.File("rgb.qoi"), EncodeReference(rgb, 2, 1, 3));
    OwnedImage a(LoadQoi(dir.File("rgb.qoi")));
    ASSERT_FALSE(a.image.IsNull());
    // Red 10, green 20 and blue 30 become 0A, 14 and 1E with blue in the lowest byte. Three
    // channels carry no alpha and it stays 0, the kind of image that the save test below expects
    // to be written opaque.
    EXPECT_EQ(a.image.pixels[0], 0x000A141Eu);  // blue, green, red, alpha 0
    EXPECT_EQ(a.image.pixels[1], 0x0028323Cu);

    const std::vector<std::uint8_t> rgba = {10, 20, 30, 7, 40, 50, 60, 255};
    test::WriteFile(dir.File("rgba.qoi"), EncodeReference(rgba, 2, 1, 4));
    OwnedImage b(LoadQoi(dir.File("rgba.qoi")));
    ASSERT_FALSE(b.image.IsNull());
    EXPECT_EQ(b.image.pixels[0], 0x070A141Eu);
    EXPECT_EQ(b.image.pixels[1], 0xFF28323Cu);
}

TEST(Qoi, SavedFilesDecodeWithTheReferenceAndOpaqueImagesStayOpaque) {
    TempDir dir;
    struct Case {
        const char* name;
        // Not an OwnedImage: the loop frees it after the last comparison.
        PixelImage image;
        // False means that every pixel of the written file must decode with alpha 255.
        bool alphaKept;
    };
    // The first image has alpha 0, 50, 100, 150 and 200 by column, so some transparent pixels
    // alone must not make a file opaque.
    Case cases[] = {
        {"varying alpha", MakeImage(5, 3, [](int x, int y) { return MakePixel(0x030201u * (x * 7 + y), x * 50); }), true},
        // A decoder that leaves alpha 0 (JPEG, PNG without alpha) must not give a transparent file.
        {"alpha all zero", MakeImage(5, 3, [](int x, int y) { return MakePixel(0x050403u * (x + y), 0); }), false},
    };
    for (Case& c : cases) {
        const std::string path = dir.File("out.qoi");
        ASSERT_EQ(SaveQoi(c.image, path), nullptr) << c.name;
        const std::string bytes = test::ReadFile(path);
        qoi_desc desc{};
        // Asking for 4 channels gives four bytes per pixel even if the file stores three, so the
        // indexing below holds for both cases.
        auto* decoded = static_cast<std::uint8_t*>(qoi_decode(bytes.data(), static_cast<int>(bytes.size()), &desc, 4));
        ASSERT_NE(decoded, nullptr) << c.name;
        ASSERT_EQ(desc.width, 5u);
        ASSERT_EQ(desc.height, 3u);
        for (std::size_t i = 0; i < c.image.PixelCount(); ++i) {
            const Pixel p = c.image.pixels[i];
            // The reference returns red first, while a Pixel has red in bits 16 to 23 and blue in
            // the lowest byte.
            EXPECT_EQ(decoded[i * 4 + 0], (p >> 16) & 0xFF) << c.name;
            EXPECT_EQ(decoded[i * 4 + 1], (p >> 8) & 0xFF) << c.name;
            EXPECT_EQ(decoded[i * 4 + 2], p & 0xFF) << c.name;
            EXPECT_EQ(decoded[i * 4 + 3], c.alphaKept ? AlphaOf(p) : 255u) << c.name;
        }
        std::free(decoded);
        OwnedImage back(LoadQoi(path));
        ASSERT_FALSE(back.image.IsNull());
        // Without kept alpha there is nothing firm to compare: a three-channel file loads with
        // alpha 0, a four-channel one with the stored 255.
        if (c.alphaKept) EXPECT_TRUE(SameImage(back.image, c.image)) << c.name;
        FreeImage(c.image);
    }
}

TEST(Qoi, RefusesBrokenFiles) {
    TempDir dir;
    const std::vector<std::uint8_t> rgba(4 * 4 * 4, 9);
    const std::string good = EncodeReference(rgba, 4, 4, 4);
    std::string huge = good;
    // Width and height follow the 4-byte magic with the high byte first. Each becomes 2147483647,
    // so their product is far beyond 32 bits.
    huge.replace(4, 8, std::string("\x7F\xFF\xFF\xFF\x7F\xFF\xFF\xFF", 8));
    // The header is 14 bytes, so "header only" has no pixel data at all. The 1000 x 1000 case
    // needs 1000000 pixels, and as one QOI byte stands for at most 62 of them, at least 16130
    // bytes of data.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"bad magic", "qoix" + good.substr(4)},
        {"size overflows", huge},
        {"header only", good.substr(0, 14)},
        {"more pixels than the data can hold", good.substr(0, 4) + std::string("\0\0\x03\xE8\0\0\x03\xE8", 8) + good.substr(12)},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        test::WriteFile(dir.File("bad.qoi"), c.bytes);
        EXPECT_TRUE(LoadQoi(dir.File("bad.qoi")).IsNull()) << c.name;
    }
    OwnedImage one(MakeImage(1, 1, [](int, int) { return 0u; }));
    // The wording differs from that of the BGRA writer, and the test pins it exactly.
    EXPECT_STREQ(SaveQoi(one.image, dir.File("no/such/dir.qoi")), "Couldn't write/encode file");
}

}  // namespace
}  // namespace brivel
