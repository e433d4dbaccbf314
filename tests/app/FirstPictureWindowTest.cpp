// A first look at a large photo reaches the window while the rest still decodes: its top rows where the
// whole image then takes their place unchanged (100 % from the corner), a smaller picture of it where
// the image is fitted; the finished display is the one a plain load makes.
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

TEST_F(FirstPictureWindowTest, ALargePhotoShowsItsTopRowsOrASmallerPictureFirst) {
    const std::string large = Photo("large.jpg", "2400x1400");
    const std::string small = Photo("small.jpg", "640x480");
    struct Case {
        const char* what;
        std::string path;
        bool lockFit;
        EarlyKind early;
    };
    const Case cases[] = {
        {"a large photo at 100 %", large, false, EarlyKind::TopRows},
        {"a small photo", small, false, EarlyKind::None},
        {"a small photo with the zoom locked to fit", small, true, EarlyKind::None},
        {"a large photo with the zoom locked to fit", large, true, EarlyKind::Preview},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewerState& state = TheViewerState();
        state.lockZoom = c.lockFit;
        state.lockedZoom = c.lockFit ? -1.0f : 1.0f;
        frame->OpenDocument(dir.File("none.png"));  // a new file every time
        frame->OpenDocument(c.path);
        EXPECT_EQ(frame->View()->LastTimings().earlyKind, c.early);
        EXPECT_EQ(frame->View()->LastTimings().earlyUs > 0, c.early != EarlyKind::None);
        ASSERT_TRUE(frame->View()->HasPixels());
        if (!c.lockFit) EXPECT_TRUE(DisplayShowsThePixels());
        // What is shown after the first look is what the image installed again shows.
        const QImage shown = frame->View()->DisplayImage().copy();
        frame->SendViewCommand(Cmd::Reinstall);
        EXPECT_TRUE(shown == frame->View()->DisplayImage());
        EXPECT_EQ(frame->View()->LastTimings().earlyKind, EarlyKind::None);
    }
}

}  // namespace
}  // namespace brivel
