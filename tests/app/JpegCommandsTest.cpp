// The lossless JPEG commands in the real window: keys and menu ids against jpegtran's output, the
// messages, the save dialog's proposal, and the shown file read again after it was rewritten.
#include "AtomicReplace.h"
#include "CommandTable.h"
#include "FrameFixture.h"
#include "JpegFixtures.h"
#include "ViewerState.h"

#include <turbojpeg.h>

#include <cerrno>
#include <filesystem>

namespace brivel {
namespace {

namespace fs = std::filesystem;
using test::DecodeJpeg;
using test::MakeJpeg;
using test::ReadFile;
using test::WriteFile;

// Runs the lossless JPEG commands in a real frame and compares the outcome with what jpegtran
// makes of the same input. The fixture swaps the save prompt for a hook that records the proposal
// and returns saveChoice, so a test steers a save by setting that string and, for an overwrite,
// the answer to the question. OpenJpeg puts a file on screen, Jpegtran builds the expected result
// from a copy, and ExpectViewShows ties the window's pixels back to the bytes on disk. In-place
// commands share one parameterised test; the rest cover automatic rotation, crops, grayscale
// copies and failures that must leave files untouched.
constexpr const char* kJpegtran = "/usr/bin/jpegtran";

// GoogleTest builds a new fixture object for each test, so the recorded proposals and the dialog
// count start from their initial values every time.
class JpegCommandsTest : public MainFrameTest {
protected:
    void SetUp() override {
        MainFrameTest::SetUp();
        // An empty saveChoice plays a cancelled dialog. The hook notes the incoming filter index
        // and does not change it, so the proposed file type stays selected.
        frame->Prompts().saveFile = [this](const QStringList& filters, const QString& folder,
                                           const QString& name, int& filter) {
            saveFilters = filters;
            saveFolder = folder.toStdString();
            saveName = name.toStdString();
            saveFilter = filter;
            ++saveDialogs;
            return QString::fromStdString(saveChoice);
        };
    }

    // Opens a fresh JPEG of the given size (partial tiles at both edges unless a multiple of 16).
    std::string OpenJpeg(const std::string& name, int width, int height) {
        const std::string path = dir.File(name);
        // With 4:2:0 sampling a tile is 16 x 16 pixels, the unit that a lossless transform moves.
        // At 100 x 75 a strip 4 pixels wide and one 11 pixels high are left over.
        WriteFile(path, MakeJpeg(width, height, TJSAMP_420));
        UseList({path});
        frame->OpenFile(path);
        return path;
    }

    // jpegtran's result for the same request on a copy of `source`.
    std::string Jpegtran(const std::string& source, std::vector<std::string> request) {
        // Working on a copy keeps jpegtran away from the file on screen. Both names are reused by
        // later calls, hence overwrite_existing.
        const std::string copy = dir.File("oracle-in.jpg"), out = dir.File("oracle-out.jpg");
        fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
        // Without -trim, jpegtran keeps partial edge tiles that it cannot transform in their old
        // place; with it they are cut off, which is the result expected of the commands.
        request.insert(request.begin(), "-trim");
        // jpegtran wants its switches first and the input file last.
        request.insert(request.end(), {"-outfile", out, copy});
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(test::RunProgram(kJpegtran, request), 0);
        return ReadFile(out);
    }

    // The view's pixels against a decode of the file it shows.
    void ExpectViewShows(const std::string& jpeg) {
        const auto decoded = DecodeJpeg(jpeg);
        const PixelImage& shown = frame->View()->Pixels();
        // The sizes must agree before the loop, since the index runs over the shown pixels and is
        // used to read the decoded buffer too.
        ASSERT_EQ(shown.width, decoded.width);
        ASSERT_EQ(shown.height, decoded.height);
        for (std::size_t i = 0; i < shown.PixelCount(); ++i) {
            // A pixel holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, while the
            // decode has three bytes per pixel without row padding. Pixel 0 of row 1 in an image
            // 32 wide is therefore index 32 here and byte 96 there.
            const Pixel p = shown.pixels[i];
            const unsigned char* rgb = &decoded.rgb[i * 3];
            ASSERT_EQ((p >> 16) & 0xFF, rgb[0]) << i;
            ASSERT_EQ((p >> 8) & 0xFF, rgb[1]) << i;
            ASSERT_EQ(p & 0xFF, rgb[2]) << i;
        }
    }

    QStringList saveFilters;
    std::string saveFolder, saveName, saveChoice;
    int saveFilter = 0;
    int saveDialogs = 0;
};

// One command that rewrites the shown file, with the jpegtran switches that should give the same
// picture.
struct InPlaceCase {
    const char* name;
    Cmd id;
    Qt::Key key;  // Qt::Key_unknown: the command has no key, run from the menu
    std::vector<std::string> jpegtran;
    int width, height;  // of the result, from 100 x 75 with 16-pixel tiles
};

// WithParamInterface adds the parameter to an existing fixture, which is why TestWithParam is not
// the base here.
class JpegInPlaceTest : public JpegCommandsTest, public ::testing::WithParamInterface<InPlaceCase> {};

TEST_P(JpegInPlaceTest, RewritesTheFileAsJpegtranWouldAndShowsIt) {
    if (!fs::exists(kJpegtran)) GTEST_SKIP() << "jpegtran not installed";
    const InPlaceCase& c = GetParam();
    const std::string path = OpenJpeg("a.jpg", 100, 75);
    // Must come before the command runs, because the command overwrites this same path.
    const std::string expected = Jpegtran(path, c.jpegtran);
    // Set just so that its disappearance can be checked: a selection made on the old picture has
    // no meaning after the reload.
    frame->View()->SetSelection(2, 2, 20, 20);
    if (c.key != Qt::Key_unknown)
        Key(c.key);
    else
        ASSERT_TRUE(frame->RunCommand(c.id));
    EXPECT_TRUE(errors.empty());
    const std::string rewritten = ReadFile(path);
    const auto ours = DecodeJpeg(rewritten), theirs = DecodeJpeg(expected);
    ASSERT_FALSE(ours.rgb.empty());
    EXPECT_EQ(ours.width, c.width);
    EXPECT_EQ(ours.height, c.height);
    // Decoded pixels are compared, not file bytes, so differences in headers or entropy coding do
    // not matter.
    EXPECT_TRUE(ours.rgb == theirs.rgb);
    ExpectViewShows(rewritten);  // read again from disk
    EXPECT_FALSE(frame->View()->HasSelection());
    EXPECT_EQ(TheViewerState().currentPath, path);
}

// The expected sizes follow from trimming 100 to 96 and 75 to 64, but just on the edge that would
// have to move to the left or top. Rotating by 90 turns the bottom edge into the left one, so 75
// becomes 64 and the result is 64 x 100; rotating by 270 trims the width instead and gives 75 x
// 96. Stripping metadata moves no tile and trims nothing.
const InPlaceCase kInPlaceCases[] = {
    {"F9Rotate90", Cmd::JpegRotate90, Qt::Key_F9, {"-rotate", "90"}, 64, 100},
    {"F8Rotate180", Cmd::JpegRotate180, Qt::Key_F8, {"-rotate", "180"}, 96, 64},
    {"F7Rotate270", Cmd::JpegRotate270, Qt::Key_F7, {"-rotate", "270"}, 75, 96},
    {"F6StripMetadata", Cmd::JpegRotate360, Qt::Key_F6, {"-copy", "none"}, 100, 75},
    {"FlipVertical", Cmd::JpegFlipVertical, Qt::Key_unknown, {"-flip", "vertical"}, 100, 64},
    {"FlipHorizontal", Cmd::JpegFlipHorizontal, Qt::Key_unknown, {"-flip", "horizontal"}, 96, 75},
};

// The name becomes the suffix of the test name, so it must be unique and purely alphanumeric.
INSTANTIATE_TEST_SUITE_P(Commands, JpegInPlaceTest, ::testing::ValuesIn(kInPlaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JpegCommandsTest, ADamagedFileIsReportedAndLeftAlone) {
    const std::string path = OpenJpeg("a.jpg", 256, 192);
    const std::string whole = ReadFile(path);
    // Keeping two thirds leaves the header readable, so the damage lies in the image data.
    const std::string truncated = whole.substr(0, whole.size() * 2 / 3);
    WriteFile(path, truncated);  // damaged on disk after it was shown
    Key(Qt::Key_F9);
    EXPECT_EQ(errors, std::vector<std::string>{"Could not perform transformation"});
    EXPECT_EQ(ReadFile(path), truncated);
    // A rotation would have made the view 192 wide.
    EXPECT_EQ(frame->View()->Pixels().width, 256);  // the view stays as it was
}

TEST_F(JpegCommandsTest, RotateAutomaticFollowsTheOrientation) {
    test::TiffBuilder t(false);
    // Orientation 6 asks for a quarter turn, so 64 x 48 becomes 48 wide; orientation 1 is already
    // upright and stays 64. Both sides are multiples of 16, so no trimming blurs the result.
    for (const auto& [orientation, width] : std::vector<std::pair<int, int>>{{6, 48}, {1, 64}}) {
        const std::string path = dir.File("o" + std::to_string(orientation) + ".jpg");
        // 0xE1 is the APP1 marker that carries Exif, and 0x0112 is the orientation tag.
        WriteFile(path,
                  test::InsertSegment(MakeJpeg(64, 48, TJSAMP_420), 0xE1,
                                      t.Build({t.Short(0x0112, static_cast<std::uint16_t>(orientation))})));
        UseList({path});
        frame->OpenFile(path);
        Key(Qt::Key_F10);
        EXPECT_EQ(frame->View()->Pixels().width, width) << orientation;
        EXPECT_EQ(DecodeJpeg(ReadFile(path)).width, width) << orientation;
    }
    EXPECT_TRUE(errors.empty());  // "nothing to do" is not a failure
}

TEST_F(JpegCommandsTest, LosslessCropIntoANewFile) {
    if (!fs::exists(kJpegtran)) GTEST_SKIP() << "jpegtran not installed";
    const std::string path = OpenJpeg("photo.jpg", 64, 48);
    const std::string original = ReadFile(path);
    frame->View()->SetSelection(17, 17, 48, 32);  // image pixels 16..47 x 16..31
    saveChoice = dir.File("chosen.jpg");
    frame->RefreshCommandStates();  // as after drawing the selection with the mouse
    ASSERT_TRUE(frame->ActionFor(Cmd::LosslessCrop)->isEnabled());
    Key(Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(saveDialogs, 1);
    EXPECT_EQ(saveName, "photo_crop.jpg");
    EXPECT_EQ(fs::path(saveFolder), dir.path());
    EXPECT_EQ(saveFilters, QStringList{QStringLiteral("Independent JPEG Group (*.jpg)")});
    EXPECT_TRUE(questions.empty());  // a new file needs no question
    EXPECT_TRUE(errors.empty());
    const auto cropped = DecodeJpeg(ReadFile(saveChoice));
    EXPECT_EQ(cropped.width, 32);
    EXPECT_EQ(cropped.height, 16);
    // The selection's corners count from 1 and are inclusive: 48 - 17 + 1 = 32 wide and 32 - 17 +
    // 1 = 16 high, starting at offset 16, which is a tile boundary.
    EXPECT_TRUE(cropped.rgb == DecodeJpeg(Jpegtran(path, {"-crop", "32x16+16+16"})).rgb);
    // The shown file and the view are left as they were.
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_EQ(frame->View()->Pixels().width, 64);
    EXPECT_TRUE(frame->View()->HasSelection());
}

TEST_F(JpegCommandsTest, LosslessCropIntoTheCurrentFileAsksAndReloads) {
    const std::string path = OpenJpeg("photo.jpg", 64, 48);
    const std::string original = ReadFile(path);
    frame->View()->SetSelection(17, 17, 48, 32);
    frame->RefreshCommandStates();
    saveChoice = path;
    answer = false;
    Key(Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(questions, std::vector<std::string>{"Overwrite existing file?"});
    EXPECT_EQ(ReadFile(path), original);  // No: nothing written
    answer = true;
    Key(Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(DecodeJpeg(ReadFile(path)).width, 32);
    ExpectViewShows(ReadFile(path));
    EXPECT_FALSE(frame->View()->HasSelection());
    // Without a selection the command is disabled and does nothing.
    EXPECT_FALSE(frame->RunCommand(Cmd::LosslessCrop));
    // Two key presses opened two dialogs; the refused command added none.
    EXPECT_EQ(saveDialogs, 2);
}

TEST_F(JpegCommandsTest, GrayscaleCopyAndItsRefusals) {
    if (!fs::exists(kJpegtran)) GTEST_SKIP() << "jpegtran not installed";
    const std::string path = OpenJpeg("photo.jpeg", 64, 48);
    saveChoice.clear();  // cancelled: nothing happens
    ASSERT_TRUE(frame->RunCommand(Cmd::JpegGrayscale));
    // The proposal takes the base name, adds the suffix and turns .jpeg into .jpg.
    EXPECT_EQ(saveName, "photo_gray.jpg");
    EXPECT_FALSE(fs::exists(dir.File("photo_gray.jpg")));
    saveChoice = dir.File("photo_gray.jpg");
    ASSERT_TRUE(frame->RunCommand(Cmd::JpegGrayscale));
    EXPECT_TRUE(errors.empty());
    const std::string gray = ReadFile(saveChoice);
    tjhandle handle = tjInitDecompress();
    int w = 0, h = 0, sampling = -1, colourspace = -1;
    // The header tells a true one-component JPEG from a colour file that merely looks gray, which
    // the pixel comparison below could not.
    ASSERT_EQ(tjDecompressHeader3(handle, reinterpret_cast<const unsigned char*>(gray.data()), gray.size(),
                                  &w, &h, &sampling, &colourspace),
              0);
    tjDestroy(handle);
    EXPECT_EQ(sampling, TJSAMP_GRAY);
    EXPECT_TRUE(DecodeJpeg(gray).rgb == DecodeJpeg(Jpegtran(path, {"-grayscale"})).rgb);

    // A file named .jpg that is not a JPEG.
    const std::string fake = WriteImage(dir, "fake.jpg", 8, 8);  // PNG content
    UseList({fake});
    frame->OpenFile(fake);
    ASSERT_TRUE(frame->RunCommand(Cmd::JpegGrayscale));
    // The menu goes by the extension, so the command does start; the content is checked before the
    // dialog opens, and the count stays at 2.
    EXPECT_EQ(errors, std::vector<std::string>{"Not a valid jpeg file"});
    EXPECT_EQ(saveDialogs, 2);
    // Other extensions: the whole menu is disabled.
    const std::string png = WriteImage(dir, "b.png", 8, 8);
    frame->OpenFile(png);
    for (Cmd id : {Cmd::JpegRotate90, Cmd::JpegRotateAuto, Cmd::JpegGrayscale, Cmd::LosslessCrop})
        EXPECT_FALSE(frame->ActionFor(id)->isEnabled()) << id;
}

// Fails the way write() does on a full disk: -1 with errno set to ENOSPC.
long FullDisk(int, const void*, std::size_t) {
    errno = ENOSPC;
    return -1;
}

TEST_F(JpegCommandsTest, AFailedCopyNeverEmptiesTheFileItWasToReplace) {
    const std::string path = OpenJpeg("photo.jpg", 64, 48);
    const std::string other = dir.File("keep.jpg");
    WriteFile(other, "the user's file");
    saveChoice = other;
    answer = true;
    SetReplaceWriteFunctionForTesting(&FullDisk);
    ASSERT_TRUE(frame->RunCommand(Cmd::JpegGrayscale));
    // Back to real writing, so that the second half fails because of the damaged source and not
    // the disk.
    SetReplaceWriteFunctionForTesting(nullptr);
    EXPECT_EQ(questions, std::vector<std::string>{"Overwrite existing file?"});
    EXPECT_EQ(errors, std::vector<std::string>{"Could not perform transformation"});
    EXPECT_EQ(ReadFile(other), "the user's file");

    // Into the current file, which was damaged on disk since it was shown: refused, kept whole.
    const std::string whole = ReadFile(path);
    const std::string truncated = whole.substr(0, whole.size() - 200);
    WriteFile(path, truncated);
    saveChoice = path;
    ASSERT_TRUE(frame->RunCommand(Cmd::JpegGrayscale));
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(ReadFile(path), truncated);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Directory order is unspecified, hence the sort. Jpegtran is not called in this test, so its
    // work files cannot appear in the list.
    EXPECT_EQ(names, (std::vector<std::string>{"keep.jpg", "photo.jpg"}));  // no temporary left
}

}  // namespace
}  // namespace brivel
