// "-autorotate" and "-landscape" run by the built viewer without a display.
#include "ExifReader.h"
#include "FileType.h"
#include "JpegFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

namespace brivel {
namespace {

// The tests write a JPEG with an EXIF orientation into a temporary folder, run the viewer on it as
// a separate process, then read size and orientation back from the same path, so the turn is
// checked in place. A turned file must end with its sides swapped and orientation 1.
const std::vector<std::string> kNoDisplay = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};

std::string Viewer() { return test::ProgramFolder() + "/Brivel"; }

// The orientation travels as tag 0x0112 in an APP1 (0xE1) segment; the two tests cover one byte
// order each.
std::string PhotoWithOrientation(int width, int height, int orientation, bool motorola) {
    test::TiffBuilder t(motorola);
    return test::InsertSegment(test::MakeJpeg(width, height, TJSAMP_420), 0xE1,
                               t.Build({t.Short(0x0112, static_cast<std::uint16_t>(orientation))}));
}

// A failed ASSERT leaves only this helper; the calling test goes on.
void ExpectSizeAndOrientation(const std::string& path, int width, int height, int orientation) {
    int w = 0, h = 0;
    ASSERT_TRUE(ProbeJpegSize(path, w, h));
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    ExifInfo info;
    ASSERT_TRUE(ReadJpegMetadata(path, info));
    EXPECT_EQ(info.Orientation, orientation);
}

TEST(LosslessModesTest, AutorotateTurnsUprightOnce) {
    test::TempDir dir;
    test::PrivateSettings settings;
    const std::string path = dir.File("photo with space.jpg");
    test::WriteFile(path, PhotoWithOrientation(64, 48, 6, true));
    std::string output;
    ASSERT_EQ(test::RunProgram(Viewer(), {"-autorotate", path}, &output, kNoDisplay), 0) << output;
    ExpectSizeAndOrientation(path, 48, 64, 1);
    // The first run left orientation 1, so this one must find nothing to turn: still 48x64, not
    // 64x48 again.
    ASSERT_EQ(test::RunProgram(Viewer(), {"-autorotate", path}, &output, kNoDisplay), 0) << output;
    ExpectSizeAndOrientation(path, 48, 64, 1);
}

TEST(LosslessModesTest, LandscapeTurnsPortraitsOnly) {
    test::TempDir dir;
    test::PrivateSettings settings;
    const std::string portrait = dir.File("p.jpg");
    const std::string landscape = dir.File("l.jpg");
    test::WriteFile(portrait, PhotoWithOrientation(300, 400, 6, false));
    // The stored size decides, not the displayed one: 400x300 with orientation 6 displays as a
    // portrait, yet the file must keep every byte.
    test::WriteFile(landscape, PhotoWithOrientation(400, 300, 6, false));
    const std::string before = test::ReadFile(landscape);
    ASSERT_EQ(test::RunProgram(Viewer(), {"-landscape", portrait}, nullptr, kNoDisplay), 0);
    ASSERT_EQ(test::RunProgram(Viewer(), {"-landscape", landscape}, nullptr, kNoDisplay), 0);
    ExpectSizeAndOrientation(portrait, 400, 300, 1);
    EXPECT_EQ(test::ReadFile(landscape), before);
}

}  // namespace
}  // namespace brivel
