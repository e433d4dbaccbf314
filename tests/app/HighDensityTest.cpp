// On a high-density screen (here: every pixel scaled by 2) 100 % still means one image pixel per
// device pixel, so a photo is as sharp as the screen allows and half as large in layout units.
#include "FrameFixture.h"

#include <QPixmap>

namespace brivel {
namespace {

// Set before the application object exists (static initialisation runs before main).
const bool kScaledScreen = qputenv("QT_SCALE_FACTOR", "2");

TEST_F(MainFrameTest, HundredPercentIsOneImagePixelPerDevicePixel) {
    ASSERT_TRUE(kScaledScreen);
    ASSERT_DOUBLE_EQ(frame->View()->devicePixelRatioF(), 2.0);
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    for (int y = 0; y < 20; ++y) image.setPixelColor(0, y, QColor(255, 0, 0));  // a one-pixel red column
    const std::string path = dir.File("sharp.png");
    ASSERT_TRUE(image.save(QString::fromStdString(path)));
    UseList({path});
    frame->OpenFile(path);
    ASSERT_FLOAT_EQ(TheViewerState().zoom, 1.0f);
    EXPECT_EQ(frame->View()->DisplaySize(), QSize(40, 20));  // device pixels
    EXPECT_EQ(frame->View()->PaintedSize(), QSize(20, 10));  // layout units

    const QImage painted = frame->View()->viewport()->grab().toImage();
    ASSERT_DOUBLE_EQ(painted.devicePixelRatio(), 2.0);
    // Device pixel column 0 is the red column, column 1 already blue: no pixel was doubled.
    EXPECT_EQ(painted.pixelColor(0, 5), QColor(255, 0, 0));
    EXPECT_EQ(painted.pixelColor(1, 5), QColor(0, 0, 255));
    EXPECT_EQ(painted.pixelColor(39, 19), QColor(0, 0, 255));
    EXPECT_EQ(painted.pixelColor(40, 5), QColor(0, 0, 0));  // the background starts after 40 device pixels
}

}  // namespace
}  // namespace brivel
