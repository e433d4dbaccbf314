// The two attempts, the region handed over, and the result text's handling, with a stand-in reader.
#include "BarcodeReading.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace brivel {
namespace {

// The arguments of one reader call. The grey bytes are copied, so a test can compare them after
// the reading has ended.
struct Call {
    int width;
    int height;
    std::vector<std::uint8_t> grey;
};

// Records what it was given and answers from a script of return values.
struct ScriptedReader {
    // One return value per expected call, in order: positive for found, 0 for nothing found,
    // negative for a failure.
    std::vector<int> answers;
    std::string text = "QRCode:found";
    std::vector<Call> calls;

    // The returned function holds a pointer to this object, so the ScriptedReader must stay alive
    // and in place while the function is in use; the tests read `calls` from the same object
    // afterwards.
    BarcodeReader Reader() {
        return [this](int width, int height, const unsigned char* grey, int capacity, char* result) {
            EXPECT_EQ(capacity, kBarcodeResultCapacity);
            // The buffer has to arrive as an empty string on each attempt, the second included.
            EXPECT_EQ(result[0], '\0');
            // Grey is one byte per pixel with no padding between rows, so width * height bytes are
            // the whole picture.
            calls.push_back({width, height, std::vector<std::uint8_t>(grey, grey + width * height)});
            // The call was recorded just above, so the first one takes answers[0]. A call beyond
            // the script makes at() throw, which fails the test instead of inventing an answer.
            const int answer = answers.at(calls.size() - 1);
            if (answer > 0) std::strcpy(result, text.c_str());
            return answer;
        };
    }
};

// A dark square (luminance 40) on a light field (luminance 220), 8 x 6.
std::vector<Pixel> DarkSquareOnLight() {
    // All three channels are equal, so the luminance is the channel value: 0xDC is 220 and 0x28 is
    // 40. The square covers x 2 to 4 and y 1 to 3, which leaves pixel 0 light and makes index 8 +
    // 2 the first dark one.
    std::vector<Pixel> pixels(48, 0xFFDCDCDCu);
    for (int y = 1; y < 4; ++y)
        for (int x = 2; x < 5; ++x) pixels[static_cast<std::size_t>(y * 8 + x)] = 0xFF282828u;
    return pixels;
}

TEST(BarcodeAttempts, TheSecondAttemptReadsTheInvertedColours) {
    std::vector<Pixel> pixels = DarkSquareOnLight();
    const PixelImage image{pixels.data(), 8, 6};
    // The 0 says that nothing was found, which is what brings on the second attempt; the 1 ends it
    // with a result.
    ScriptedReader reader{{0, 1}};
    const auto result = ReadBarcodeInImage(image, std::nullopt, reader.Reader());
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, "QRCode:found");
    ASSERT_EQ(reader.calls.size(), 2u);
    EXPECT_EQ(reader.calls[0].grey[0], 255);  // the light field is white at first
    // Row 1, column 2: the top left corner of the dark square.
    EXPECT_EQ(reader.calls[0].grey[8 + 2], 0);
    EXPECT_EQ(reader.calls[1].grey[0], 0);  // and black once inverted
    EXPECT_EQ(reader.calls[1].grey[8 + 2], 255);
}

// Any positive value counts as found, as the 7 shows. Only a 0 from the first attempt leads to a
// second; a negative value ends the reading at once, and its outcome is the same empty optional as
// for nothing found.
TEST(BarcodeAttempts, OutcomesOfTheReader) {
    struct Case {
        const char* what;
        std::vector<int> answers;
        std::size_t calls;
        bool found;
    } const cases[] = {
        {"found at once: no second attempt", {1}, 1, true},
        {"found in the second attempt", {0, 7}, 2, true},
        {"nothing in either", {0, 0}, 2, false},
        {"a failure ends the reading without a second attempt", {-1}, 1, false},
        {"a failure in the second attempt", {0, -3}, 2, false},
    };
    for (const Case& c : cases) {
        std::vector<Pixel> pixels = DarkSquareOnLight();
        const PixelImage image{pixels.data(), 8, 6};
        ScriptedReader reader{c.answers};
        EXPECT_EQ(ReadBarcodeInImage(image, std::nullopt, reader.Reader()).has_value(), c.found) << c.what;
        EXPECT_EQ(reader.calls.size(), c.calls) << c.what;
    }
}

TEST(BarcodeAttempts, TheSelectionClippedToTheImageIsRead) {
    std::vector<Pixel> pixels = DarkSquareOnLight();
    const PixelImage image{pixels.data(), 8, 6};
    struct Case {
        // Left, top, right and bottom, with right and bottom exclusive: {2, 1, 5, 4} is 3 x 3
        // pixels, and {6, 4, 100, 100} is cut to 6..8 x 4..6, so 2 x 2.
        std::optional<ImageRect> selection;
        int width, height;
        // The threshold comes from the selected region, not from the whole image. The light field
        // turns 255 only where the region also holds a dark pixel; in a region of one level the
        // threshold is 252, and 220 falls on the black side.
        std::uint8_t firstGrey;
    } const cases[] = {
        {std::nullopt, 8, 6, 255},
        {ImageRect{2, 1, 5, 4}, 3, 3, 0},      // the dark square alone: one level, all black
        {ImageRect{1, 0, 3, 2}, 2, 2, 255},    // top-left of the region is light
        {ImageRect{-5, -5, 3, 2}, 3, 2, 255},  // partly outside: clipped to 0..3 x 0..2
        {ImageRect{6, 4, 100, 100}, 2, 2, 0},  // one level only: all black
    };
    for (const Case& c : cases) {
        // A single answer is enough, as a code found at once allows no second call.
        ScriptedReader reader{{1}};
        ASSERT_TRUE(ReadBarcodeInImage(image, c.selection, reader.Reader()));
        ASSERT_EQ(reader.calls.size(), 1u);
        EXPECT_EQ(reader.calls[0].width, c.width);
        EXPECT_EQ(reader.calls[0].height, c.height);
        EXPECT_EQ(reader.calls[0].grey[0], c.firstGrey);
    }
}

TEST(BarcodeAttempts, AResultWithoutTerminatorEndsAtTheCapacity) {
    std::vector<Pixel> pixels = DarkSquareOnLight();
    const PixelImage image{pixels.data(), 8, 6};
    const auto result =
        ReadBarcodeInImage(image, std::nullopt, [](int, int, const unsigned char*, int capacity, char* out) {
            // Fills the capacity and the one byte after it that is kept for the terminator, so the
            // buffer must hold capacity + 1 bytes. That last byte must not become part of the
            // result.
            std::memset(out, 'x', static_cast<std::size_t>(capacity) + 1);  // no terminator at all
            return 1;
        });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->size(), static_cast<std::size_t>(kBarcodeResultCapacity));
}

// Later colons stay in the text, so a link survives whole. Without a colon both parts are empty,
// while a leading colon gives an empty type and keeps the text.
TEST(BarcodeResult, SplitAtTheFirstColon) {
    struct Case {
        const char* result;
        const char* type;
        const char* text;
    } const cases[] = {
        {"QRCode:https://example.org/a:b", "QRCode", "https://example.org/a:b"},
        {"EAN-13:5901234123457", "EAN-13", "5901234123457"},
        {"Code128:", "Code128", ""},
        {"no colon here", "", ""},
        {":starts with one", "", "starts with one"},
    };
    for (const Case& c : cases) {
        const BarcodeResultParts parts = SplitBarcodeResult(c.result);
        EXPECT_EQ(parts.type, c.type) << c.result;
        EXPECT_EQ(parts.text, c.text) << c.result;
    }
}

// The text as a whole, apart from white space around it, must be an http or https address with a
// host; a link inside a sentence does not count. Scheme and host come back in lower case. A
// refused text gives a link whose string is empty, so one comparison serves both outcomes.
TEST(BarcodeResult, OnlyWebLinksAreOpened) {
    struct Case {
        const char* text;
        const char* link;  // what is opened, or "" for no Open Link
    } const cases[] = {
        {"https://example.org/path?q=1", "https://example.org/path?q=1"},
        {"http://example.org", "http://example.org"},
        {"HTTPS://Example.org/", "https://example.org/"},
        {"  https://example.org/\n", "https://example.org/"},
        {"file:///etc/passwd", ""},
        {"smb://server/share", ""},
        {"javascript://example.org/%0Aalert(1)", ""},
        {"myapp://do/something", ""},
        {"https://", ""},
        {"see https://example.org for more", ""},
        {"plain text", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(OpenableLink(c.text).toString().toStdString(), c.link) << c.text;
}

}  // namespace
}  // namespace brivel
