// The GIF decoder against giflib on files made by ImageMagick and gifsicle, and on hand-written byte
// sequences for the rules giflib does not share (delays, loop count, the failing extension labels,
// the LZW edge cases).
#include "GifDecoder.h"
#include "Playback.h"
#include "TestSupport.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace brivel {
namespace {

using test::TempDir;

// ---------------------------------------------------------------------------------------------------
// A small GIF writer for hand-made files. The image data uses 8-bit literal codes only, with a clear
// code often enough that the code size never grows, so each byte of `indices` is one code.
struct Bytes {
    std::string data;
    // Each int is cut to its low byte, so flag expressions and values above 127 can be passed as
    // they stand. Returning the object lets calls be chained in file order.
    Bytes& Add(std::initializer_list<int> values) {
        for (int v : values) data.push_back(static_cast<char>(v));
        return *this;
    }
    // GIF stores 16-bit numbers low byte first: 300 (0x012C) becomes 0x2C, 0x01.
    Bytes& Word(int v) { return Add({v & 0xFF, (v >> 8) & 0xFF}); }
};

// Packs codes in GIF's LZW bit order, least significant bit first, so a code may straddle bytes.
// Put is called once per code, and Finish once at the end to write out what is left.
class BitWriter {
public:
    // Fewer than 8 bits wait between calls, so a new 9-bit code reaches bit 16 at most and fits
    // the 32-bit accumulator. Put(256, 9) on an empty writer emits 0x00 and keeps one bit, 1; a
    // following Put(0, 9) emits 0x01 and keeps two zero bits.
    void Put(int code, int size) {
        // The new code goes above the waiting bits, so it must have no bits set beyond `size`, or
        // they would mix with the next code.
        accumulator_ |= static_cast<std::uint32_t>(code) << bits_;
        bits_ += size;
        while (bits_ >= 8) {
            bytes_.push_back(static_cast<char>(accumulator_ & 0xFF));
            accumulator_ >>= 8;
            bits_ -= 8;
        }
    }
    std::string Finish() {
        // The last partial byte is padded with zero bits. When the codes end exactly on a byte
        // boundary nothing is added.
        if (bits_ > 0) bytes_.push_back(static_cast<char>(accumulator_ & 0xFF));
        bits_ = 0;
        accumulator_ = 0;
        return bytes_;
    }

private:
    std::string bytes_;
    std::uint32_t accumulator_ = 0;
    int bits_ = 0;
};

// LZW data (minimum code size 8) of the indices; `withEnd` adds the end code.
std::string LiteralLzw(const std::vector<int>& indices, bool withEnd = true) {
    BitWriter writer;
    int inGroup = 0;
    // 256 is the clear code and 257 the end code for a minimum code size of 8, so literals 0 to
    // 255 and both of these take 9 bits from the start.
    writer.Put(256, 9);
    for (int index : indices) {
        // The first literal after a clear adds no table entry, and each later one adds one. 253
        // literals therefore fill codes 258 to 509, and the clear code comes before the reader
        // would move to 10-bit codes, which this writer never produces.
        if (inGroup == 253) {  // 1 + 253 literals keep the table below 512 entries
            writer.Put(256, 9);
            inGroup = 0;
        }
        writer.Put(index, 9);
        ++inGroup;
    }
    if (withEnd) writer.Put(257, 9);
    return writer.Finish();
}

// Writes the code size byte, then the data in sub-blocks of at most 255 bytes, each led by its
// length: 300 bytes become blocks of 255 and 45. The code size is written as given and not checked
// against the data, so a test can make the two disagree.
void AddImageData(Bytes& b, const std::string& lzw, int minimumCodeSize = 8) {
    b.Add({minimumCodeSize});
    for (std::size_t at = 0; at < lzw.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, lzw.size() - at);
        b.Add({static_cast<int>(n)});
        b.data += lzw.substr(at, n);
    }
    // A zero length ends the sub-blocks. Without it a reader would take the next block's first
    // byte as a length.
    b.Add({0});
}

// Header with a global table of four colours: 0 red, 1 green, 2 blue, 3 white; background index 2.
Bytes Header(int width, int height) {
    Bytes b;
    b.data = "GIF89a";
    // 0x80 says a global table follows, and the low bits give its size as 2^(1+1) = 4 entries. The
    // last two bytes are the background index and the aspect ratio.
    b.Word(width).Word(height).Add({0x80 | 0x01, 2, 0});  // global table of 4 entries
    b.Add({255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
    return b;
}

// Writes a graphic control extension, which applies to the image after it, so it must be added
// before AddImage. Disposal sits from bit 2 up and the transparency flag in bit 0: disposal 2 with
// transparency gives 9. The delay is stored in hundredths of a second.
void AddControl(Bytes& b, int disposal, bool transparency, int delay, int transparentIndex) {
    b.Add({0x21, 0xF9, 4, (disposal << 2) | (transparency ? 1 : 0)}).Word(delay).Add({transparentIndex, 0});
}

// Writes an image descriptor with a zero flags byte, so no local table and no interlacing, then
// the data. The number of indices is not compared with width times height; the short-data and
// excess-data tests depend on that.
void AddImage(Bytes& b, int left, int top, int width, int height, const std::vector<int>& indices,
              bool withEnd = true) {
    b.Add({0x2C}).Word(left).Word(top).Word(width).Word(height).Add({0});
    AddImageData(b, LiteralLzw(indices, withEnd));
}

// Puts the bytes in a file and returns its path, for tests that go through LoadGif instead of
// OpenMemory.
std::string Write(const TempDir& dir, const std::string& name, const std::string& bytes) {
    const std::string path = dir.File(name);
    test::WriteFile(path, bytes);
    return path;
}

// Pixels are 0xAARRGGBB. These four match palette entries 0 to 3 of Header, so an index list can
// be read directly as expected colours.
constexpr Pixel kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;

// ---------------------------------------------------------------------------------------------------
// giflib as the oracle: its decoded frames composed by the usual rules.
struct Composed {
    int width = 0, height = 0;
    std::vector<std::vector<Pixel>> frames;  // every frame's canvas
    std::vector<Pixel> still;                // frame 1 as a still image
    // Stays false when giflib cannot open or read the file, so callers must check it before using
    // the other fields.
    bool ok = false;
};

Composed ComposeWithGiflib(const std::string& path) {
    Composed result;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) return result;
    // DGifSlurp reads the whole file into memory with interlaced rows already in their final
    // places, so the drawing below can treat each raster as plain rows.
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        return result;
    }
    const int w = gif->SWidth, h = gif->SHeight;
    result.width = w;
    result.height = h;
    // The background is opaque when there is a global table. Without one it is 0, which is black
    // with alpha 0.
    const Pixel background =
        gif->SColorMap ? (0xFF000000u | (Pixel{gif->SColorMap->Colors[gif->SBackGroundColor].Red} << 16) |
                          (Pixel{gif->SColorMap->Colors[gif->SBackGroundColor].Green} << 8) |
                          gif->SColorMap->Colors[gif->SBackGroundColor].Blue)
                       : 0u;
    // Draws frame i over the given canvas. A transparent index keeps the colour beneath and only
    // clears its alpha: green 0xFF00FF00 becomes 0x0000FF00. The hand-made tests expect the same
    // from the decoder.
    auto draw = [&](std::vector<Pixel>& canvas, int i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& d = image.ImageDesc;
        GraphicsControlBlock gcb{};
        // NO_TRANSPARENT_COLOR is -1, which no raster byte can equal, so a frame without a control
        // extension is drawn opaque. The decoder instead carries transparency over from an earlier
        // frame, which is why that rule has its own hand-made test.
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &gcb);
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        // A frame reaching past the right or bottom edge is skipped whole, not clipped, and so is
        // one with neither a local nor a global table.
        if (d.Left + d.Width > w || d.Top + d.Height > h || !map) return;
        for (int y = 0; y < d.Height; ++y) {
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[y * d.Width + x];
                Pixel& p = canvas[static_cast<std::size_t>(d.Top + y) * w + d.Left + x];
                if (index == gcb.TransparentColor) {
                    p &= 0x00FFFFFFu;
                } else {
                    const GifColorType c = map->Colors[index];
                    p = 0xFF000000u | (Pixel{c.Red} << 16) | (Pixel{c.Green} << 8) | c.Blue;
                }
            }
        }
    };
    std::vector<Pixel> canvas(static_cast<std::size_t>(w) * h, background);
    std::vector<Pixel> saved;
    // Disposal belongs to the frame already shown but happens just before the next one is drawn,
    // so its mode and rectangle are carried into the next pass of the loop.
    int previousDisposal = 0;
    GifImageDesc previousRect{};
    for (int i = 0; i < gif->ImageCount; ++i) {
        GraphicsControlBlock gcb{};
        const bool hasControl = DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK &&
                                std::any_of(gif->SavedImages[i].ExtensionBlocks,
                                            gif->SavedImages[i].ExtensionBlocks +
                                                gif->SavedImages[i].ExtensionBlockCount,
                                            [](const ExtensionBlock& e) { return e.Function == 0xF9; });
        if (i > 0 && previousDisposal == 2) {
            // After a screen-sized frame, disposal 2 resets every pixel to the background, alpha
            // included. After a smaller one only the colour is replaced and each pixel keeps its
            // alpha: over a blue background 0x0000FF00 becomes 0x000000FF.
            if (previousRect.Width == w && previousRect.Height == h) {
                std::fill(canvas.begin(), canvas.end(), background);
            } else {
                // The rectangle is clipped here because a frame that was skipped for leaving the
                // screen still has its disposal carried out.
                for (int y = previousRect.Top; y < std::min(h, previousRect.Top + previousRect.Height); ++y)
                    for (int x = previousRect.Left; x < std::min(w, previousRect.Left + previousRect.Width); ++x) {
                        Pixel& p = canvas[static_cast<std::size_t>(y) * w + x];
                        p = (p & 0xFF000000u) | (background & 0x00FFFFFFu);
                    }
            }
        } else if (i > 0 && previousDisposal == 3 && !saved.empty()) {
            canvas = saved;
        }
        // These are updated only after the earlier frame's disposal is done; moving them up would
        // make a frame dispose of itself.
        previousDisposal = hasControl ? gcb.DisposalMode : 0;
        previousRect = gif->SavedImages[i].ImageDesc;
        // The copy for disposal 3 has to be taken before drawing, since it is the state to go back
        // to once this frame has been shown.
        if (previousDisposal == 3) saved = canvas;
        draw(canvas, i);
        result.frames.push_back(canvas);
        // The still differs from the first animation canvas. With a transparent index it starts as
        // white with alpha 0, so see-through pixels end as 0x00FFFFFF; otherwise it starts as the
        // background forced opaque.
        if (i == 0) {
            const GifImageDesc& d = gif->SavedImages[0].ImageDesc;
            const bool transparent = hasControl && gcb.TransparentColor != NO_TRANSPARENT_COLOR;
            result.still.assign(static_cast<std::size_t>(w) * h,
                                transparent ? 0x00FFFFFFu : (background | 0xFF000000u));
            // An opaque screen-sized frame can reuse the canvas, which already holds the
            // background and the frame. Every other case is drawn again over the still's own
            // starting colour.
            if (!transparent && d.Width == w && d.Height == h) result.still = canvas;
            else draw(result.still, 0);
        }
    }
    DGifCloseFile(gif, &error);
    result.ok = true;
    return result;
}

// Makes a copy, so the result stays valid after the image is freed.
std::vector<Pixel> Pixels(const PixelImage& image) {
    return {image.pixels, image.pixels + image.PixelCount()};
}

// Reports the first differing pixel instead of a wall of numbers.
::testing::AssertionResult SamePixels(const std::vector<Pixel>& expected, const std::vector<Pixel>& actual,
                                      int width) {
    // Must come first: the loop below indexes both vectors by the length of `expected`.
    if (expected.size() != actual.size()) return ::testing::AssertionFailure() << "size differs";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] != actual[i]) {
            // `width` serves only to turn the index into a position: index 7 at width 4 is
            // reported as (3,1).
            return ::testing::AssertionFailure() << "pixel (" << i % width << "," << i / width << ") expected "
                                                 << std::hex << expected[i] << " got " << actual[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// gtest's ASSERT macros need a void function, so a failure is recorded with the tool's output and
// the result returned. Callers wrap the call in ASSERT_TRUE to stop there.
bool RunTool(const std::string& program, const std::vector<std::string>& arguments) {
    std::string output;
    const int status = test::RunProgram(program, arguments, &output);
    if (status != 0) ADD_FAILURE() << program << " failed: " << output;
    return status == 0;
}

struct PeerFile {
    // Becomes part of the gtest name, so only letters, digits and underscores are allowed.
    const char* name;
    std::vector<std::string> magick;    // ImageMagick arguments before the output path
    std::vector<std::string> gifsicle;  // when not empty: gifsicle arguments applied to the magick output
};

class GifPeerFiles : public ::testing::TestWithParam<PeerFile> {};

// Makes a file with the outside tools, lets giflib work out the expected pixels from that same
// file, then compares LoadGif's still and, when there are several frames, its playback. Nothing
// expected is stored, so other tool versions or random pictures do no harm.
TEST_P(GifPeerFiles, EveryFrameMatchesGiflib) {
    if (!std::filesystem::exists("/usr/bin/convert") || !std::filesystem::exists("/usr/bin/gifsicle"))
        GTEST_SKIP() << "ImageMagick or gifsicle missing";
    const PeerFile& peer = GetParam();
    TempDir dir;
    std::string path = dir.File("made.gif");
    std::vector<std::string> args = peer.magick;
    args.push_back(path);
    ASSERT_TRUE(RunTool("/usr/bin/convert", args));
    if (!peer.gifsicle.empty()) {
        const std::string edited = dir.File("edited.gif");
        std::vector<std::string> g = peer.gifsicle;
        // gifsicle takes its options first, then the input, then -o with the output. Writing to a
        // second file leaves the ImageMagick output untouched.
        g.insert(g.end(), {path, "-o", edited});
        ASSERT_TRUE(RunTool("/usr/bin/gifsicle", g));
        path = edited;
    }
    const Composed expected = ComposeWithGiflib(path);
    ASSERT_TRUE(expected.ok);

    // With false LoadGif gives a single still, which is compared with `still` and not with
    // frames[0], as the two differ when the first frame is transparent.
    PixelImage still = LoadGif(path, false).image;
    ASSERT_FALSE(still.IsNull());
    ASSERT_EQ(still.width, expected.width);
    ASSERT_EQ(still.height, expected.height);
    EXPECT_TRUE(SamePixels(expected.still, Pixels(still), still.width));
    FreeImage(still);

    if (expected.frames.size() > 1) {
        test::Playback play(LoadGif(path, true));
        ASSERT_TRUE(play.Animates());
        // An animation reports no alpha even though its canvases can hold pixels with alpha 0, as
        // with the transparent first picture of kThreeFrames.
        EXPECT_EQ(play.Facts().hasAlpha, 0);
        // Twice round, so the rewind and the clearing before frame 0 are covered too.
        for (int round = 0; round < 2; ++round) {
            for (std::size_t i = 0; i < expected.frames.size(); ++i) {
                // The opened animation already shows frame 0, so only the very first step reads
                // Canvas. Three frames played twice take five calls of Next, the third of which
                // wraps round to frame 0.
                const PixelImage frame = round == 0 && i == 0 ? play.Canvas() : play.Next();
                ASSERT_FALSE(frame.IsNull());
                EXPECT_EQ(play.Frame(), static_cast<int>(i));
                EXPECT_TRUE(SamePixels(expected.frames[i], Pixels(frame), frame.width))
                    << "frame " << i << " round " << round;
            }
        }
    }
}

// Two screen-sized pictures, one on a transparent ground and one with up to 200 colours, then a 20
// by 20 patch at 13,9. The plasma has no seed here, so its pixels can change from run to run.
const std::vector<std::string> kThreeFrames = {
    "-size", "61x47", "-delay", "7", "xc:none", "-fill", "red", "-draw", "circle 30,23 30,5",
    "(", "-size", "61x47", "plasma:fractal", "-colors", "200", ")",
    "(", "-size", "20x20", "xc:blue", "-repage", "+13+9", ")"};

// The first four cases are stills: opaque, interlaced, transparent, and a frame smaller than its
// screen. The other five run kThreeFrames through gifsicle to vary disposal, optimisation and
// interlacing.
INSTANTIATE_TEST_SUITE_P(
    Files, GifPeerFiles,
    ::testing::Values(
        PeerFile{"still_opaque", {"-size", "97x61", "-seed", "3", "plasma:", "-colors", "256"}, {}},
        PeerFile{"still_interlaced", {"-size", "97x61", "-seed", "4", "plasma:", "-interlace", "GIF"}, {}},
        PeerFile{"still_transparent",
                 {"-size", "40x30", "xc:none", "-fill", "green", "-draw", "rectangle 5,5 20,20"}, {}},
        PeerFile{"small_frame_on_screen", {"-size", "30x20", "xc:red", "-repage", "50x40+7+9"}, {}},
        PeerFile{"animation_background", kThreeFrames, {"--disposal", "background"}},
        PeerFile{"animation_previous", kThreeFrames, {"--disposal", "previous"}},
        PeerFile{"animation_local_tables_optimised", kThreeFrames, {"-O2"}},
        PeerFile{"animation_optimised_transparent", kThreeFrames, {"-O3"}},
        PeerFile{"animation_interlaced", kThreeFrames, {"--interlace"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------
// Hand-made files.

TEST(GifDecoder, DelaysLoopCountAndComment) {
    struct Case {
        const char* name;
        std::vector<int> delays;          // stored values; -1: no control extension
        int loopExtension;                // -1: none
        std::vector<int> expectedDelays;  // milliseconds
        int expectedLoops;
    };
    // Stored delays are hundredths of a second: 5 gives 50 ms and 2 gives 20 ms, while 0 and 1 are
    // replaced by 100 ms. A stored loop count is the number of repeats, so 3 means four plays; 0
    // means endless, reported as 0, and no extension means one play.
    const Case cases[] = {
        {"short delays", {0, 1, 5}, -1, {100, 100, 50}, 1},
        {"endless", {2, 20}, 0, {20, 200}, 0},
        {"three loops", {10}, 3, {100}, 4},
    };
    for (const Case& c : cases) {
        Bytes b = Header(2, 1);
        if (c.loopExtension >= 0) {
            // An application extension with an 11-byte name, then a 3-byte sub-block holding 1 and
            // the loop count, then the terminator.
            b.Add({0x21, 0xFF, 11});
            b.data += "NETSCAPE2.0";
            b.Add({3, 1}).Word(c.loopExtension).Add({0});
        }
        b.Add({0x21, 0xFE, 5});
        b.data += "hello";
        b.Add({0});
        for (int delay : c.delays) {
            AddControl(b, 0, false, delay, 0);
            AddImage(b, 0, 0, 2, 1, {0, 1});
        }
        b.Add({0x3B});
        GifDecoder decoder;
        ASSERT_TRUE(decoder.OpenMemory(reinterpret_cast<const std::uint8_t*>(b.data.data()), b.data.size()))
            << c.name;
        EXPECT_EQ(decoder.FrameCount(), static_cast<int>(c.delays.size())) << c.name;
        EXPECT_EQ(decoder.Delays(), c.expectedDelays) << c.name;
        EXPECT_EQ(decoder.PlayCount(), c.expectedLoops) << c.name;
        EXPECT_EQ(decoder.Comment(), "hello");
        // An index before the first frame or after the last one gives the default of 100 ms.
        EXPECT_EQ(decoder.FrameDelay(-1), 100);
        EXPECT_EQ(decoder.FrameDelay(static_cast<int>(c.delays.size())), 100);
        EXPECT_STREQ(decoder.Version(), "89a");
    }
}

// Files the decoder must refuse (open fails) or whose first frame must fail.
TEST(GifDecoder, HostileAndBrokenFiles) {
    struct Case {
        const char* name;
        std::string bytes;
        bool opens;
    };
    std::vector<Case> cases;
    {
        Bytes b = Header(2, 1);
        // The extension is well formed, with one data byte and a terminator, and the rest of the
        // file is valid, so only the label 0x02 can be the reason for refusal.
        b.Add({0x21, 0x02, 1, 0, 0});
        AddImage(b, 0, 0, 2, 1, {0, 1});
        b.Add({0x3B});
        cases.push_back({"unknown extension label", b.data, false});
    }
    {
        Bytes b = Header(2, 1);
        b.Add({0x2C}).Word(0).Word(0).Word(2).Word(1).Add({0});
        // Opening must succeed because the block structure is intact; the code size is only
        // refused when the frame is read.
        AddImageData(b, LiteralLzw({0, 1}), 12);
        b.Add({0x3B});
        cases.push_back({"minimum code size 12", b.data, true});
    }
    {
        Bytes b = Header(2, 1);
        b.Add({0x2C}).Word(0).Word(0).Word(2).Word(1).Add({0});
        BitWriter w;
        w.Put(257, 9);  // end code first
        AddImageData(b, w.Finish());
        b.Add({0x3B});
        cases.push_back({"first code is the end code", b.data, true});
    }
    {
        // Eight pixels leave room for the bad codes: 0 gives one pixel and 400 two more, so the
        // failure at 450 comes from the code and not from a full frame.
        Bytes b = Header(8, 1);
        b.Add({0x2C}).Word(0).Word(0).Word(8).Word(1).Add({0});
        BitWriter w;
        w.Put(256, 9);
        w.Put(0, 9);
        w.Put(400, 9);  // far past the table (previous code 0 exists, so this is "previous + first")
        w.Put(450, 9);  // and the previous code now has no string: failure
        AddImageData(b, w.Finish());
        b.Add({0x3B});
        cases.push_back({"codes past the table", b.data, true});
    }
    {
        Bytes b = Header(2, 1);
        // Too much data fails the frame, while too little is accepted, as
        // ShortDataKeepsWhatWasDecoded shows.
        AddImage(b, 0, 0, 2, 1, {0, 1, 2, 3});  // more pixels than the frame holds
        b.Add({0x3B});
        cases.push_back({"more data than pixels", b.data, true});
    }
    cases.push_back({"not a gif", "GIF88a\x02\0\x01\0\0\0\0;", false});
    cases.push_back({"header only", "GIF89a\x02\0\x01\0", false});
    cases.push_back({"no frames", "GIF89a\x02\0\x01\0\0\0\0;", false});

    for (const Case& c : cases) {
        GifDecoder decoder;
        const bool opened =
            decoder.OpenMemory(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(opened, c.opens) << c.name;
        if (opened) {
            EXPECT_FALSE(decoder.ReadNextFrame()) << c.name;
        }
    }
}

TEST(GifDecoder, ShortDataKeepsWhatWasDecoded) {
    Bytes b = Header(4, 2);
    // The clear code and three literals take 36 bits, so the five bytes end in four padding bits,
    // too few for another code. The decoder runs out of data without meeting an end code.
    AddImage(b, 0, 0, 4, 2, {1, 2, 3}, /*withEnd=*/false);
    b.Add({0x3B});
    TempDir dir;
    const std::string path = Write(dir, "short.gif", b.data);
    PixelImage image = LoadGif(path, false).image;
    ASSERT_FALSE(image.IsNull());
    // Unreached index bytes are 0, palette entry 0 (red).
    const std::vector<Pixel> expected = {kGreen, kBlue, kWhite, kRed, kRed, kRed, kRed, kRed};
    EXPECT_TRUE(SamePixels(expected, Pixels(image), 4));
    FreeImage(image);
}

TEST(GifDecoder, InterlacedRowsMatchTheirPlainEquivalent) {
    const int w = 3, h = 11;
    // The index (y + x) % 4 stays within the four-colour table and differs between neighbouring
    // rows.
    std::vector<int> rows(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) rows[static_cast<std::size_t>(y) * w + x] = (y + x) % 4;
    // The interlaced order of the same rows: 0, 8, then 4, then 2, 6, 10, then 1, 3, 5, 7, 9.
    std::vector<int> interlacedOrder = {0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9};
    std::vector<int> interlaced;
    for (int y : interlacedOrder)
        interlaced.insert(interlaced.end(), rows.begin() + y * w, rows.begin() + (y + 1) * w);

    Bytes plain = Header(w, h);
    AddImage(plain, 0, 0, w, h, rows);
    plain.Add({0x3B});
    Bytes inter = Header(w, h);
    // The descriptor is written by hand because AddImage always writes zero flags; 0x40 marks the
    // image as interlaced.
    inter.Add({0x2C}).Word(0).Word(0).Word(w).Word(h).Add({0x40});
    AddImageData(inter, LiteralLzw(interlaced));
    inter.Add({0x3B});

    TempDir dir;
    PixelImage a = LoadGif(Write(dir, "plain.gif", plain.data), false).image;
    PixelImage b = LoadGif(Write(dir, "interlaced.gif", inter.data), false).image;
    ASSERT_FALSE(a.IsNull());
    ASSERT_FALSE(b.IsNull());
    EXPECT_TRUE(SamePixels(Pixels(a), Pixels(b), w));
    FreeImage(a);
    FreeImage(b);
}

TEST(GifDecoder, AnimationInheritsTransparencySkipsFramesOutsideAndClearsBeforeFrameZero) {
    // Screen 2 x 1, background blue. Frame 0 red|green opaque; frame 1 with transparent index 0 over
    // the whole screen; frame 2 without its own extension (inherits index 0 transparent) and a frame
    // wider than the screen, which is skipped.
    Bytes b = Header(2, 1);
    AddImage(b, 0, 0, 2, 1, {0, 1});
    // Index 0 becomes transparent here and stays so for the next frame, which has no control
    // extension. That frame's index 0 therefore leaves white with alpha 0 at x = 0 instead of
    // drawing red.
    AddControl(b, 0, true, 10, 0);
    AddImage(b, 0, 0, 2, 1, {3, 0});
    AddImage(b, 0, 0, 2, 1, {0, 2});
    // Left 1 plus width 2 is 3, past the screen width of 2.
    AddImage(b, 1, 0, 2, 1, {3, 3});
    b.Add({0x3B});
    TempDir dir;
    const std::string path = Write(dir, "anim.gif", b.data);
    const std::vector<std::vector<Pixel>> expected = {
        {kRed, kGreen},
        {kWhite, kGreen & 0x00FFFFFFu},
        {0x00FFFFFFu, kBlue},
        {0x00FFFFFFu, kBlue},  // the skipped frame leaves the canvas as it was
    };
    test::Playback play(LoadGif(path, true));
    ASSERT_TRUE(play.Animates());
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < expected.size(); ++i) {
            PixelImage frame = round == 0 && i == 0 ? play.Canvas() : play.Next();
            ASSERT_FALSE(frame.IsNull());
            EXPECT_EQ(play.Frame(), static_cast<int>(i));
            EXPECT_TRUE(SamePixels(expected[i], Pixels(frame), 2)) << "frame " << i << " round " << round;
        }
    }
    // The skipped frame still counts and takes its turn in playback. Frame 0 has no control
    // extension, so its delay is the default 100 ms.
    EXPECT_EQ(play.Source().FrameCount(), 4);
    EXPECT_EQ(play.Source().FrameDelay(0), 100);
}

TEST(GifDecoder, StillPreparation) {
    TempDir dir;
    {
        // A transparent first frame smaller than the screen: the rest is white with alpha 0.
        Bytes b = Header(3, 1);
        // Index 1 is transparent. The frame covers x = 1 and 2, so red lands at 1, the pixel at 2
        // keeps the white start colour with alpha 0, and x = 0 is never touched.
        AddControl(b, 0, true, 0, 1);
        AddImage(b, 1, 0, 2, 1, {0, 1});
        b.Add({0x3B});
        const DecodedImage decoded = LoadGif(Write(dir, "t.gif", b.data), false);
        PixelImage image = decoded.image;
        ASSERT_FALSE(image.IsNull());
        EXPECT_TRUE(SamePixels({0x00FFFFFFu, kRed, 0x00FFFFFFu}, Pixels(image), 3));
        EXPECT_EQ(decoded.facts.hasAlpha, 1);
        EXPECT_EQ(decoded.facts.nativeDecode, 1);
        FreeImage(image);
    }
    {
        // An opaque frame smaller than the screen: background (blue) around it.
        Bytes b = Header(3, 1);
        AddImage(b, 0, 0, 1, 1, {0});
        b.Add({0x3B});
        const DecodedImage decoded = LoadGif(Write(dir, "s.gif", b.data), false);
        PixelImage image = decoded.image;
        ASSERT_FALSE(image.IsNull());
        EXPECT_TRUE(SamePixels({kRed, kBlue, kBlue}, Pixels(image), 3));
        EXPECT_EQ(decoded.facts.hasAlpha, 0);
        FreeImage(image);
    }
    {
        // A screen-sized frame placed partly off the screen is not drawn: the background shows.
        Bytes b = Header(2, 1);
        // The part that would fit, red at x = 1, is not drawn either.
        AddImage(b, 1, 0, 2, 1, {0, 0});
        b.Add({0x3B});
        PixelImage image = LoadGif(Write(dir, "off.gif", b.data), false).image;
        ASSERT_FALSE(image.IsNull());
        EXPECT_TRUE(SamePixels({kBlue, kBlue}, Pixels(image), 2));
        FreeImage(image);
    }
}

}  // namespace
}  // namespace brivel
