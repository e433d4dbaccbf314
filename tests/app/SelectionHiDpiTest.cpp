// The selection on a screen of device pixel ratio 2, where one image pixel at 100 % is one device
// pixel and so half a view pixel: the mouse works in view pixels, the selection in image pixels.
#include "CommandTable.h"
#include "FrameFixture.h"
#include "ViewerState.h"

#include <QtGlobal>

namespace brivel {
namespace {

// Before the application exists, so its screens get the ratio.
[[maybe_unused]] const bool kScaled = qputenv("QT_SCALE_FACTOR", "2");

TEST_F(MainFrameTest, SelectionOnAHighDensityScreenCountsDevicePixels) {
    const std::string path = WriteImage(dir, "picture.png", 200, 100);
    UseList({path});
    frame->OpenFile(path);
    CVelloView& view = *frame->View();
    ASSERT_DOUBLE_EQ(view.devicePixelRatioF(), 2.0);
    ASSERT_EQ(view.PaintedSize(), QSize(100, 50));
    QWidget* port = view.viewport();

    QTest::mousePress(port, Qt::LeftButton, {}, {10, 5});
    QTest::mouseMove(port, {30, 15});
    QTest::mouseRelease(port, Qt::LeftButton, {}, {30, 15});
    EXPECT_EQ(view.SelectionInImage(), (ImageRect{20, 10, 60, 30}));
    EXPECT_EQ(frame->Document().Selections().front().display, QRect(10, 5, 20, 10));

    QTest::mousePress(port, Qt::LeftButton, {}, {20, 10});  // the middle, moved by 10 view pixels
    QTest::mouseMove(port, {30, 10});
    QTest::mouseRelease(port, Qt::LeftButton, {}, {30, 10});
    EXPECT_EQ(view.SelectionInImage(), (ImageRect{40, 10, 80, 30}));

    ASSERT_TRUE(frame->RunCommand(Cmd::SelectAll));
    EXPECT_EQ(frame->Document().Selections().front().display, QRect(0, 0, 100, 50));
}

}  // namespace
}  // namespace brivel
