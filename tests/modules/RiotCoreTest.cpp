// The optimiser without its window: the packed bitmap between the viewer and the module, the encodes
// (the same bytes the viewer's own Save writes), the texts, and the encoding thread.
#include "JpegCodec.h"
#include "OptimiserEncoder.h"
#include "OptimiserEncoding.h"
#include "PackedDib.h"
#include "PngCodec.h"
#include "RiotExport.h"
#include "TestSupport.h"
#include "WebpCodec.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>

namespace brivel {
namespace {

// Every pixel different, alpha varying: orientation, channel order and the alpha rule all show.
std::vector<Pixel> Gradient(int width, int height) {
    std::vector<Pixel> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Worked example for 5 x 3, pixel (4, 2): alpha 4 * 37 + 2 = 150, red 4 * 255 / 5 = 204, green
    // 2 * 255 / 3 = 170, blue 4 + 2 = 6. Alpha and blue wrap at 256 in larger images.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y * width + x)] =
                static_cast<Pixel>((x * 37 + y) & 0xFF) << 24 | static_cast<Pixel>(x * 255 / width) << 16 |
                static_cast<Pixel>(y * 255 / height) << 8 | static_cast<Pixel>((x + y) & 0xFF);
    return pixels;
}

std::uint32_t Read32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint32_t value = 0;
    // Copying the bytes avoids a misaligned read. The value comes out in the machine's own byte
    // order, so the comparisons below expect a little-endian machine. The caller must leave four
    // bytes from the offset on.
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

TEST(PackedDib, TheViewerWritesBottomUpRowsWithOpaquePixels) {
    std::vector<Pixel> pixels = Gradient(5, 3);
    const PixelImage image{pixels.data(), 5, 3};
    std::vector<std::uint8_t> dib;
    ASSERT_TRUE(PackDib(image, dib));
    // A 40-byte header, then 3 rows of 5 pixels with 4 bytes each: 100 bytes in all. Rows of
    // 32-bit pixels need no padding.
    ASSERT_EQ(dib.size(), 40u + 4u * 5u * 3u);
    EXPECT_EQ(Read32(dib, 0), 40u);
    EXPECT_EQ(Read32(dib, 4), 5u);
    EXPECT_EQ(Read32(dib, 8), 3u);
    EXPECT_EQ(Read32(dib, 12), 1u | 32u << 16);  // planes, bits per pixel
    for (std::size_t at = 16; at < 40; at += 4) EXPECT_EQ(Read32(dib, at), 0u) << at;
    // The last stored row is the image's top row; the fourth byte is 255 whatever the alpha.
    EXPECT_EQ(Read32(dib, 40 + 2 * 20), pixels[0] | 0xFF000000u);
    // The first stored row is the image's bottom row, y = 2, which begins at index 2 * 5 = 10.
    EXPECT_EQ(Read32(dib, 40), pixels[10] | 0xFF000000u);

    PixelImage back = ReadPackedDib(dib.data(), dib.size());
    ASSERT_FALSE(back.IsNull());
    ASSERT_EQ(back.width, 5);
    ASSERT_EQ(back.height, 3);
    // Reading back turns the rows upright again, so index i is the same pixel on both sides and
    // only the alpha differs.
    for (std::size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(back.pixels[i], pixels[i] | 0xFF000000u) << i;
    // The image read back owns its pixels and has to be freed, unlike the one above, which borrows
    // the vector's.
    FreeImage(back);
}

// A 3 x 2 bitmap of 24 bits, top-down, rows padded to 12 bytes, with a 2-entry palette before the rows.
std::vector<std::uint8_t> TopDown24() {
    // Header, two palette entries of 4 bytes, two rows of 12: a row holds 3 * 3 = 9 bytes, rounded
    // up to a multiple of 4.
    std::vector<std::uint8_t> dib(40 + 8 + 24, 0);
    const auto put = [&](std::size_t at, std::uint32_t value) { std::memcpy(dib.data() + at, &value, 4); };
    put(0, 40);
    put(4, 3);
    // The negative height is what marks the rows as stored from top to bottom.
    put(8, static_cast<std::uint32_t>(-2));
    put(12, 1 | 24u << 16);
    put(32, 2);  // colours used: two palette entries to skip
    std::uint8_t* rows = dib.data() + 48;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            std::uint8_t* pixel = rows + y * 12 + x * 3;
            pixel[0] = static_cast<std::uint8_t>(10 * x);       // blue
            pixel[1] = static_cast<std::uint8_t>(100 + y);      // green
            pixel[2] = static_cast<std::uint8_t>(200 + x + y);  // red
        }
    return dib;
}

TEST(PackedDib, ReadsTopDownRowsOf24Bits) {
    const std::vector<std::uint8_t> dib = TopDown24();
    PixelImage image = ReadPackedDib(dib.data(), dib.size());
    ASSERT_FALSE(image.IsNull());
    // Pixel (0, 0) has red 200 = 0xC8, green 100 = 0x64 and blue 0. Starting at the palette
    // instead of behind it would give other values.
    EXPECT_EQ(image.pixels[0], 0xFFC86400u);
    EXPECT_EQ(image.pixels[2], 0xFFCA6414u);
    // Index 3 is the first pixel of the second row, red 201 and green 101. It is right only if the
    // three padding bytes of the first row are skipped.
    EXPECT_EQ(image.pixels[3], 0xFFC96500u);
    FreeImage(image);
}

TEST(PackedDib, RefusesWhatItCannotRead) {
    const std::vector<std::uint8_t> good = TopDown24();
    // Each case spoils one thing in a block that is otherwise readable, so a refusal can be put
    // down to that one thing. Two values sit at the edge of 32-bit arithmetic: a height of -2^31
    // has no positive counterpart, and 0x40000000 palette entries of 4 bytes make 2^32, which
    // would wrap to 0.
    struct Case {
        const char* what;
        std::size_t at;  // a 32-bit field to change, or SIZE_MAX
        std::uint32_t value;
        std::size_t size;  // bytes handed over
    } const cases[] = {
        {"shorter than a header", SIZE_MAX, 0, 39},
        {"rows cut short by one byte", SIZE_MAX, 0, good.size() - 1},
        {"header size 39", 0, 39, good.size()},
        {"header longer than the block", 0, 1000, good.size()},
        {"width 0", 4, 0, good.size()},
        {"negative width", 4, static_cast<std::uint32_t>(-3), good.size()},
        {"height 0", 8, 0, good.size()},
        {"height -2^31", 8, 0x80000000u, good.size()},
        {"two planes", 12, 2 | 24u << 16, good.size()},
        {"16 bits per pixel", 12, 1 | 16u << 16, good.size()},
        {"compressed", 16, 1, good.size()},
        {"a palette past the end", 32, 0x40000000u, good.size()},
        {"a size beyond what the viewer holds", 4, 0x7FFFFFFFu, good.size()},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> dib = good;
        if (c.at != SIZE_MAX) std::memcpy(dib.data() + c.at, &c.value, 4);
        // Only the size handed over is shortened; the buffer keeps its full 72 bytes.
        PixelImage image = ReadPackedDib(dib.data(), c.size);
        EXPECT_TRUE(image.IsNull()) << c.what;
        // The loop goes on after a failed expectation, so an image returned by mistake is freed
        // here.
        FreeImage(image);
    }
    EXPECT_TRUE(ReadPackedDib(nullptr, 100).IsNull());
}

TEST(OptimiserEncoding, TheSameBytesAsTheViewersSave) {
    std::vector<Pixel> pixels = Gradient(64, 48);
    for (Pixel& p : pixels) p |= 0xFF000000u;  // what the module holds: opaque pixels
    const PixelImage image{pixels.data(), 64, 48};
    test::TempDir dir;
    struct Case {
        OptimiserFormat format;
        int quality;
        std::string saved;
    } const cases[] = {
        {OptimiserFormat::WebpLossy, 80, dir.File("a.webp")},
        {OptimiserFormat::WebpLossless, 0, dir.File("b.webp")},
        {OptimiserFormat::Jpeg, 90, dir.File("c.jpg")},
        {OptimiserFormat::Png, 0, dir.File("d.png")},
    };
    ASSERT_EQ(SaveWebp(image, 80, false, cases[0].saved.c_str()), nullptr);
    // The save is given quality 100 and the encoder 0 for the same lossless result, so equal bytes
    // also show that the encoder does not let the quality affect this format.
    ASSERT_EQ(SaveWebp(image, 100, false, cases[1].saved.c_str()), nullptr);
    ASSERT_EQ(SaveJpeg(image, 90, cases[2].saved), nullptr);
    ASSERT_EQ(SavePng(image, 0, cases[3].saved), nullptr);
    // The files saved above are matched to the table by index; a new row needs its own save call
    // before this loop.
    for (const Case& c : cases) {
        const EncodedImage encoded = EncodeForOptimiser(image, c.format, c.quality);
        ASSERT_EQ(encoded.error, nullptr) << InfoOf(c.format).name;
        const std::string file = test::ReadFile(c.saved);
        EXPECT_EQ(std::string(encoded.bytes.begin(), encoded.bytes.end()), file) << InfoOf(c.format).name;
        EXPECT_EQ(encoded.preview.size(), QSize(64, 48)) << InfoOf(c.format).name;
    }
}

TEST(OptimiserEncoding, LosslessPreviewsShowThePixels) {
    std::vector<Pixel> pixels = Gradient(33, 17);
    for (Pixel& p : pixels) p |= 0xFF000000u;
    const PixelImage image{pixels.data(), 33, 17};
    for (const OptimiserFormat format : {OptimiserFormat::WebpLossless, OptimiserFormat::Png}) {
        const EncodedImage encoded = EncodeForOptimiser(image, format, kDefaultQuality);
        ASSERT_FALSE(encoded.preview.isNull());
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 33; ++x)
                ASSERT_EQ(encoded.preview.pixel(x, y), pixels[static_cast<std::size_t>(y * 33 + x)])
                    << InfoOf(format).name << " " << x << "," << y;
    }
}

TEST(OptimiserEncoding, AStoppedEncodeGivesNoBytes) {
    std::vector<Pixel> pixels = Gradient(256, 256);
    const PixelImage image{pixels.data(), 256, 256};
    // The flag is set before the encode begins, so the result does not depend on timing.
    const std::atomic<bool> stop{true};
    for (const OptimiserFormat format :
         {OptimiserFormat::WebpLossy, OptimiserFormat::WebpLossless, OptimiserFormat::Png}) {
        const EncodedImage encoded = EncodeForOptimiser(image, format, 50, &stop);
        EXPECT_NE(encoded.error, nullptr) << InfoOf(format).name;
        EXPECT_TRUE(encoded.bytes.empty()) << InfoOf(format).name;
    }
}

TEST(OptimiserTexts, ProposedSavePath) {
    // Only the part after the last dot of the file name is replaced, so archive.tar.gz keeps its
    // .tar. A dot in a folder name or at the start of the file name does not begin an extension;
    // there the new one is appended.
    struct Case {
        const char* current;
        OptimiserFormat format;
        const char* proposed;
    } const cases[] = {
        {"/pics/holiday.png", OptimiserFormat::WebpLossy, "/pics/holiday.webp"},
        {"/pics/holiday.png", OptimiserFormat::Jpeg, "/pics/holiday.jpg"},
        {"/pics/holiday.webp", OptimiserFormat::WebpLossless, "/pics/holiday.webp"},
        {"/pics/archive.tar.gz", OptimiserFormat::Png, "/pics/archive.tar.png"},
        {"/pics/no extension", OptimiserFormat::Png, "/pics/no extension.png"},
        {"/pics.d/photo", OptimiserFormat::Jpeg, "/pics.d/photo.jpg"},
        {"/pics/.hidden", OptimiserFormat::Jpeg, "/pics/.hidden.jpg"},
        {"", OptimiserFormat::WebpLossy, "image.webp"},
    };
    for (const Case& c : cases) EXPECT_EQ(ProposedSavePath(c.current, c.format), c.proposed) << c.current;
}

TEST(OptimiserTexts, SizeAgainstTheOriginal) {
    // The share is rounded to one decimal: 48213 / 152008 gives 31.7 %, and 1234567 / 1000000
    // gives 123.5 %. An original of 0 bytes has no share, so the text stops after the size.
    struct Case {
        std::uint64_t encoded;
        OriginalSize original;
        const char* text;
    } const cases[] = {
        {48213, {152008, true}, "48,213 bytes (31.7 % of the original file)"},
        {999, {1000, true}, "999 bytes (99.9 % of the original file)"},
        {1234567, {1000000, false}, "1,234,567 bytes (123.5 % of the uncompressed image)"},
        {12, {0, true}, "12 bytes"},
    };
    for (const Case& c : cases) EXPECT_EQ(SizeText(c.encoded, c.original).toStdString(), c.text);

    test::TempDir dir;
    test::WriteFile(dir.File("original.png"), std::string(1234, 'x'));
    // The file's 1234 bytes win over the 10 x 10 pixels passed along.
    const OriginalSize fromFile = OriginalSizeOf(dir.File("original.png"), 10, 10);
    EXPECT_EQ(fromFile.bytes, 1234u);
    EXPECT_TRUE(fromFile.isFile);
    // A missing file, a folder and an empty path all fall back to the uncompressed image, three
    // bytes a pixel: 10 * 20 * 3 = 600.
    for (const std::string& path : {dir.File("missing.png"), dir.path().string(), std::string()}) {
        const OriginalSize raw = OriginalSizeOf(path, 10, 20);
        EXPECT_EQ(raw.bytes, 600u) << path;
        EXPECT_FALSE(raw.isFile) << path;
    }
}

TEST(OptimiserEncoderThread, OnlyTheNewestRequestIsDelivered) {
    std::vector<Pixel> pixels = Gradient(600, 400);
    const PixelImage image{pixels.data(), 600, 400};
    // What the callback uses is declared outside the encoder's block, so it is still there while
    // the encoder shuts down.
    std::mutex lock;
    std::condition_variable done;
    std::vector<std::uint64_t> delivered;
    std::size_t lastSize = 0;
    {
        OptimiserEncoder encoder(image, [&](std::uint64_t request, EncodedImage result) {
            // Results arrive while the test may be waiting, so the list and the size are touched
            // only under the lock.
            std::lock_guard guard(lock);
            delivered.push_back(request);
            lastSize = result.bytes.size();
            done.notify_all();
        });
        std::uint64_t newest = 0;
        for (int quality = 10; quality <= 90; quality += 10)
            newest = encoder.Request(OptimiserFormat::Jpeg, quality);
        // The condition is checked before waiting, so a result that came in earlier is not missed.
        // The guard is declared after the encoder and so is released first, which lets a callback
        // waiting for the lock finish while the encoder is destroyed.
        std::unique_lock guard(lock);
        ASSERT_TRUE(done.wait_for(guard, std::chrono::seconds(30),
                                  [&] { return !delivered.empty() && delivered.back() == newest; }));
        // Some of the earlier requests may be delivered too, depending on timing. What must hold
        // is that no older result follows a newer one and that the last one is the newest, quality
        // 90.
        EXPECT_TRUE(std::is_sorted(delivered.begin(), delivered.end()));
        EXPECT_EQ(lastSize, EncodeForOptimiser(image, OptimiserFormat::Jpeg, 90).bytes.size());
    }
    // A request left running when the encoder goes away is stopped, not waited out to its end.
    OptimiserEncoder encoder(image, [](std::uint64_t, EncodedImage) {});
    // The encoder is destroyed right after this call, at the end of the test. The pixels were
    // declared before it and so outlive it.
    encoder.Request(OptimiserFormat::WebpLossless, 0);
}

}  // namespace
}  // namespace brivel
