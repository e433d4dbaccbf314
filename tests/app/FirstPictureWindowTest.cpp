// The top rows of a large photo reach the window while the rest still decodes, only where the whole
// image then takes their place unchanged; the finished display is the one a plain load makes.
#include "FrameFixture.h"

namespace brivel {
namespace {

class FirstPictureWindowTest : public MainFrameTest {
protected:
    std::string Photo(const std::string& name, const char* size) {
        const std::string path = dir.File(name);
        EXPECT_EQ(test::RunProgram("/usr/bin/convert", {"-size", size, "-seed", "5", "plasma:fractal", path}), 0);
        return path;
    }

    // The display's image columns, opaque, against the view's pixels.
    bool DisplayShowsThePixels() {
        const QImage& display = frame->View()->DisplayImage();
        const PixelImage& pixels = frame->View()->Pixels();
        if (display.height() != pixels.height || display.width() < pixels.width) return false;
        for (int y = 0; y < pixels.height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(display.constScanLine(y));
            for (int x = 0; x < pixels.width; ++x)
                if (row[x] != (pixels.pixels[std::size_t(y) * pixels.width + x] | 0xFF000000u)) return false;
        }
        return true;
    }
};

TEST_F(FirstPictureWindowTest, TheTopOfALargePhotoIsPaintedFirstOnlyWhereTheWholeReplacesItInPlace) {
    const std::string large = Photo("large.jpg", "2400x1400");
    const std::string small = Photo("small.jpg", "640x480");
    struct Case {
        const char* what;
        std::string path;
        bool lockFit;
        bool early;
    };
    const Case cases[] = {
        {"a large photo at 100 %", large, false, true},
        {"a small photo", small, false, false},
        {"a large photo with the zoom locked to fit", large, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewerState& state = TheViewerState();
        state.lockZoom = c.lockFit;
        state.lockedZoom = c.lockFit ? -1.0f : 1.0f;
        frame->OpenDocument(dir.File("none.png"));  // a new file every time
        frame->OpenDocument(c.path);
        EXPECT_EQ(frame->View()->LastTimings().earlyRowsUs > 0, c.early);
        ASSERT_TRUE(frame->View()->HasPixels());
        if (!c.lockFit) EXPECT_TRUE(DisplayShowsThePixels());
    }
}

}  // namespace
}  // namespace brivel
