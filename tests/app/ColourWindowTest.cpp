// Colour management in the real window: the display image of a file with a wide-gamut profile against
// Little CMS's tificc conversion of the same pixels, untagged files shown as they are, the setting,
// and saving, which writes the file's own pixels, not the converted ones.
#include "FrameFixture.h"
#include "JpegCodec.h"
#include "PngCodec.h"
#include "SettingsStore.h"

#include <QClipboard>

#include <cstdlib>

namespace brivel {
namespace {

// Used both to tag the test images and to tag the pixels handed to tificc, so the two conversions
// being compared start from the same source profile.
const std::string kWideGamut = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";

class ColourWindowTest : public MainFrameTest {
protected:
    // ASSERT_EQ returns from this helper only, so after a failed convert the calling test is
    // marked as failed but still goes on to its next line.
    void Run(const std::vector<std::string>& args) {
        ASSERT_EQ(test::RunProgram("/usr/bin/convert", args), 0);
    }

    // The view's pixels as a PPM with the profile attached, converted by tificc to sRGB.
    std::vector<std::uint32_t> TificcOfShownPixels() {
        const PixelImage& pixels = frame->View()->Pixels();
        std::string ppm =
            "P6\n" + std::to_string(pixels.width) + " " + std::to_string(pixels.height) + "\n255\n";
        // Each pixel is a 0xAARRGGBB number, and the shifts 16, 8 and 0 put out red, green, blue
        // in the order a P6 file needs: 0xFF102030 becomes the bytes 10 20 30. Alpha is dropped
        // because P6 has no place for it.
        for (std::size_t i = 0; i < pixels.PixelCount(); ++i)
            for (int shift : {16, 8, 0}) ppm.push_back(static_cast<char>((pixels.pixels[i] >> shift) & 0xFF));
        test::WriteFile(dir.File("shown.ppm"), ppm);
        // The pixels come from the view and are untagged as a PPM, so -profile only attaches the
        // profile here and leaves the numbers as they are. TIFF is the format tificc reads.
        Run({dir.File("shown.ppm"), "-profile", kWideGamut, dir.File("shown.tif")});
        // No output profile is named, so tificc falls back to its built-in sRGB. EXPECT_EQ is used
        // because an ASSERT cannot return from a function that has a result.
        EXPECT_EQ(test::RunProgram("/usr/bin/tificc", {"-t0", dir.File("shown.tif"), dir.File("srgb.tif")}),
                  0);
        return test::ImageMagickBgra(dir.File("srgb.tif"));
    }

    // The display image's pixels that cover the image (the padding columns left out).
    std::vector<std::uint32_t> DisplayPixels() {
        const QImage& display = frame->View()->DisplayImage();
        // The width comes from the image and not from the display, whose rows may be longer.
        // Taking display.width() would mix padding into the result and shift each later row
        // against the reference.
        const int width = frame->View()->Pixels().width;
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < display.height(); ++y) {
            // Rows are fetched one at a time because a QImage may pad its scan lines. The cast
            // relies on the display image having 32 bits per pixel.
            const auto* row = reinterpret_cast<const std::uint32_t*>(display.constScanLine(y));
            pixels.insert(pixels.end(), row, row + width);
        }
        return pixels;
    }

    // Returns the largest difference in a single colour channel, leaving alpha out: 0xFF102030
    // against 0xFF122030 gives 2. Lists of different length start at 256, one more than two bytes
    // can differ by, so an upper limit cannot pass by accident.
    static int LargestDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
        int largest = a.size() == b.size() ? 0 : 256;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            for (int shift : {0, 8, 16})
                largest = std::max(largest, std::abs(static_cast<int>((a[i] >> shift) & 0xFF) -
                                                     static_cast<int>((b[i] >> shift) & 0xFF)));
        return largest;
    }

    // Works on a copy, so the view's own pixels stay untouched. Alpha is forced to 0xFF so that
    // the result can also be compared as whole 32-bit values, as the clipboard test does.
    std::vector<std::uint32_t> ShownPixelsOpaque() {
        const PixelImage& pixels = frame->View()->Pixels();
        std::vector<std::uint32_t> opaque(pixels.pixels, pixels.pixels + pixels.PixelCount());
        for (auto& pixel : opaque) pixel |= 0xFF000000u;
        return opaque;
    }
};

TEST_F(ColourWindowTest, TaggedFilesAreShownAsTificcConvertsThemAndUntaggedOnesAsTheyAre) {
    // The loss of JPEG compression does not disturb the comparison, because the reference is made
    // from the pixels the view decoded and not from the gradient.
    Run({"-size", "64x40", "gradient:orange-navy", "-profile", kWideGamut, "-quality", "92",
         dir.File("tagged.jpg")});
    Run({"-size", "64x40", "gradient:orange-navy", "-profile", kWideGamut, dir.File("tagged.png")});
    Run({"-size", "64x40", "gradient:orange-navy", "-profile", kWideGamut, "-define", "webp:lossless=true",
         dir.File("tagged.webp")});
    Run({"-size", "64x40", "gradient:orange-navy", dir.File("plain.png")});
    for (const char* name : {"tagged.jpg", "tagged.png", "tagged.webp"}) {
        SCOPED_TRACE(name);
        frame->OpenDocument(dir.File(name));
        // One step per channel is allowed for rounding between the two conversions. The reference
        // is built anew for each file, from the document opened just before.
        EXPECT_LE(LargestDifference(DisplayPixels(), TificcOfShownPixels()), 1);
        // Without this the check above could pass with a profile that changes next to nothing.
        // Some channel has to move by more than 10.
        EXPECT_GT(LargestDifference(DisplayPixels(), ShownPixelsOpaque()), 10);
    }
    frame->OpenDocument(dir.File("plain.png"));
    EXPECT_EQ(LargestDifference(DisplayPixels(), ShownPixelsOpaque()), 0);

    // Switched off, a tagged file is shown as its numbers say.
    ASSERT_TRUE(
        WriteRegistryText(SettingsRoot::CurrentUser, kViewerSettingsKey, "ColourManagement", "false"));
    // The same file was shown converted in the loop above, so a difference of 0 now can only come
    // from the setting. It is written before the file is opened again.
    frame->OpenDocument(dir.File("tagged.png"));
    EXPECT_EQ(LargestDifference(DisplayPixels(), ShownPixelsOpaque()), 0);
}

TEST_F(ColourWindowTest, ZoomingKeepsTheConversionAndAHostileProfileLeavesTheImageAlone) {
    Run({"-size", "64x40", "gradient:orange-navy", "-profile", kWideGamut, dir.File("tagged.png")});
    frame->OpenDocument(dir.File("tagged.png"));
    // Kept by value, because the zoom commands below may replace the display image.
    const std::vector<std::uint32_t> converted = DisplayPixels();
    frame->RunCommand(Cmd::ZoomIn);
    // Back at the original size the display has one pixel per image pixel again, which the
    // comparison with the first copy needs.
    frame->RunCommand(Cmd::OriginalSize);
    EXPECT_EQ(DisplayPixels(), converted);

    // A JPEG whose profile has a tag table reaching past its end: Little CMS refuses it.
    Run({"-size", "64x40", "gradient:orange-navy", "-profile", kWideGamut, dir.File("tagged.jpg")});
    std::string hostile = test::ReadFile(dir.File("tagged.jpg"));
    // The length 12 is given because the marker ends in a zero byte, at which a string built from
    // the bare literal would stop after 11 characters.
    const std::size_t at = hostile.find(std::string("ICC_PROFILE\0", 12));
    ASSERT_NE(at, std::string::npos);
    // After the 12 marker bytes come a sequence number and a count, so the profile starts at 14.
    // Its header takes 128 bytes and is followed by the tag count, high byte first; 0x7F there
    // claims over two billion tags.
    hostile[at + 14 + 128] = 0x7F;
    test::WriteFile(dir.File("hostile.jpg"), hostile);
    frame->OpenDocument(dir.File("tagged.jpg"));
    ASSERT_GT(LargestDifference(DisplayPixels(), ShownPixelsOpaque()), 10);  // the intact one is converted
    frame->OpenDocument(dir.File("hostile.jpg"));
    EXPECT_EQ(LargestDifference(DisplayPixels(), ShownPixelsOpaque()), 0);
}

TEST_F(ColourWindowTest, SavingWritesTheFilesOwnPixels) {
    Run({"-size", "64x40", "gradient:orange-navy", "-profile", kWideGamut, dir.File("tagged.png")});
    frame->OpenDocument(dir.File("tagged.png"));
    // Answers the save prompt in place of a dialog. The filter goes back through the reference
    // parameter and the path as the result, so both have to be set.
    frame->Prompts().saveFile = [this](const QStringList&, const QString&, const QString&, int& filter) {
        filter = 5;  // PNG
        return QString::fromStdString(dir.File("saved.png"));
    };
    frame->SaveImageDialog(false);
    DecodeFacts facts;
    const std::string original = test::ReadFile(dir.File("tagged.png"));
    const std::string saved = test::ReadFile(dir.File("saved.png"));
    // Both files are decoded and compared as pixels, since two PNG files can hold the same image
    // in different bytes.
    PixelImage a = DecodePng(reinterpret_cast<const std::uint8_t*>(original.data()), original.size(), facts);
    PixelImage b = DecodePng(reinterpret_cast<const std::uint8_t*>(saved.data()), saved.size(), facts);
    // Checked before the pixel pointers are used below, as a failed decode leaves nothing to read.
    ASSERT_FALSE(a.IsNull());
    ASSERT_FALSE(b.IsNull());
    EXPECT_EQ(std::vector<Pixel>(a.pixels, a.pixels + a.PixelCount()),
              std::vector<Pixel>(b.pixels, b.pixels + b.PixelCount()));
    // The images are released by hand, and only after the comparison has copied their pixels into
    // vectors.
    FreeImage(a);
    FreeImage(b);
}

// Copy gives the image's own pixels, as Save writes them, at every zoom; only Copy Frame gives what
// the screen shows.
TEST_F(ColourWindowTest, CopyTakesTheFilesOwnPixelsAndCopyFrameTheConvertedOnes) {
    Run({"-size", "64x40", "gradient:orange-navy", "-profile", kWideGamut, dir.File("tagged.png")});
    frame->OpenDocument(dir.File("tagged.png"));
    ASSERT_GT(LargestDifference(DisplayPixels(), ShownPixelsOpaque()), 10);  // the display is converted
    // Reads the clipboard as 32-bit values with alpha 0xFF, which makes them comparable with
    // ShownPixelsOpaque. An empty clipboard gives a null image and so an empty list.
    auto clipboardPixels = [] {
        const QImage copied = QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < copied.height(); ++y)
            for (int x = 0; x < copied.width(); ++x) pixels.push_back(copied.pixel(x, y));
        return pixels;
    };
    struct Case {
        const char* what;
        float zoom;
    };
    // A copy taken from the zoomed view would show up by its size alone: at 200 % it would hold
    // 128x80 pixels where 64x40 are expected.
    for (const Case& c : {Case{"100 %", 1.0f}, Case{"200 %", 2.0f}, Case{"50 %", 0.5f}}) {
        SCOPED_TRACE(c.what);
        TheViewerState().zoom = c.zoom;
        // The zoom is set directly in the shared state, so the document has to be shown again
        // before the key is sent.
        frame->View()->ShowDocumentFile();
        Key(Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(clipboardPixels(), ShownPixelsOpaque());
    }
    // The loop ends at 50 %, so the zoom is put back first: DisplayPixels reads a full image width
    // from each row and needs the display at original size.
    TheViewerState().zoom = 1.0f;
    frame->View()->ShowDocumentFile();
    Key(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(clipboardPixels(), DisplayPixels());
}

}  // namespace
}  // namespace brivel
