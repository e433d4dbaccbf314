// The Properties dialog and the map link in the real window: a JPEG with a GPS position (written by
// exiftool, and a camera file of the shared corpus), an animated GIF, fullscreen around the dialog.
#include "CommandTable.h"
#include "FrameFixture.h"
#include "JpegFixtures.h"
#include "ModalAnswer.h"
#include "PropertiesDlg.h"
#include "ViewerState.h"

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

#include <turbojpeg.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace brivel {
namespace {

namespace fs = std::filesystem;

// Drives the frame with Shift+F10 and, for the map link, Ctrl+G, then checks the text the
// Properties dialog reports and the addresses the viewer asks to open. The fixture replaces the
// frame's URL prompt with a recorder, so those requests end up in a list instead of a browser.
// Each test makes or copies a file, opens it as the sole list entry and judges a snapshot taken
// while the dialog is up. That snapshot's reader has to be armed before the key press that opens
// the dialog.
constexpr const char* kExiftool = "/usr/bin/exiftool";

// What the dialog showed, read from its fields by object name.
struct Shown {
    bool opened = false;
    std::string path;
    std::string report;
    bool linkVisible = false;
    // Starts true so that a dialog that was never read cannot pass for one that left fullscreen.
    bool fullscreenWhileOpen = true;
};

class PropertiesDialogTest : public MainFrameTest {
protected:
    void SetUp() override {
        // Has to come first: the base makes the frame whose prompt is replaced next.
        MainFrameTest::SetUp();
        // Stored percent-encoded, so expected links must spell a space as %20.
        frame->Prompts().openUrl = [this](const QUrl& url) { urls.push_back(url.toEncoded().toStdString()); };
    }

    // Opens the dialog with Shift+F10, reads it, optionally presses its link button, closes it with
    // its Close button.
    Shown ShowProperties(bool pressLink = false) {
        Shown shown;
        // Armed before the key press, because the dialog is modal and is answered while it runs.
        // The callback writes into the local snapshot by reference, so it must have finished
        // before this method returns.
        test::AnswerModal<CPropertiesDlg>(
            [&shown, pressLink](CPropertiesDlg* dialog) {
                shown.opened = true;
                // The object names and widget types used here must match the dialog's own, as
                // findChild gives null for anything else.
                shown.path = dialog->findChild<QLineEdit*>("path")->text().toStdString();
                shown.report = dialog->findChild<QPlainTextEdit*>("report")->toPlainText().toStdString();
                auto* link = dialog->findChild<QPushButton*>("linkButton");
                // Asks whether the button is hidden within the dialog, whatever the state of the
                // dialog itself.
                shown.linkVisible = link->isVisibleTo(dialog);
                shown.fullscreenWhileOpen = TheViewerState().fullscreen;
                EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Properties"));
                EXPECT_TRUE(dialog->findChild<QLineEdit*>("path")->isReadOnly());
                EXPECT_TRUE(dialog->findChild<QPlainTextEdit*>("report")->isReadOnly());
                // Pressed before Close, while the dialog is still there to handle it.
                if (pressLink) link->click();
                dialog->findChild<QPushButton*>("close")->click();
            },
            QStringLiteral("PropertiesDlg"));
        Key(Qt::Key_F10, Qt::ShiftModifier);
        // Offscreen, nothing hands the activation back to the window when the dialog closes.
        QApplication::setActiveWindow(frame.get());
        return shown;
    }

    std::string WriteJpeg(const std::string& name, const std::vector<std::string>& exiftoolTags) {
        const std::string path = dir.File(name);
        test::WriteFile(path, test::MakeJpeg(120, 80, TJSAMP_420));
        // Without -overwrite_original exiftool would leave a backup copy beside the picture.
        std::vector<std::string> arguments = {"-q", "-overwrite_original"};
        arguments.insert(arguments.end(), exiftoolTags.begin(), exiftoolTags.end());
        arguments.push_back(path);
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value; a failed run is recorded and the path still returned.
        EXPECT_EQ(test::RunProgram(kExiftool, arguments), 0);
        return path;
    }

    void Open(const std::string& path) {
        UseList({path});
        frame->OpenFile(path);
    }

    std::vector<std::string> urls;
};

// Plain substring search. Callers end a full line with "\n", so that "Width: 120\n" does not match
// a width of 1200.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(PropertiesDialogTest, JpegWithAPositionShowsItsLinkAndOpensIt) {
    if (!fs::exists(kExiftool)) GTEST_SKIP() << "exiftool not installed";
    const std::string path = WriteJpeg(
        "gps.jpg", {"-Make=Brivel", "-Model=Test Camera", "-GPSLatitude=51 30 30", "-GPSLatitudeRef=N",
                    "-GPSLongitude=0 7 36", "-GPSLongitudeRef=W", "-Comment=a comment"});
    Open(path);
    const Shown shown = ShowProperties(true);
    ASSERT_TRUE(shown.opened);
    EXPECT_EQ(shown.path, path);
    // Degrees stay whole and seconds become decimal minutes: 51 30' 30" gives 30 + 30/60 = 30.500,
    // and 0 7' 36" gives 7 + 36/60 = 7.600.
    const std::string link = "https://www.google.com/maps?q=51%2030.500N%200%207.600W";
    for (const std::string& line : std::vector<std::string>{
             "Width: 120\n", "Height: 80\n", "Is File: True\n", "File Type: JPG\n", "Camera Make: Brivel\n",
             "Camera Model: Test Camera\n", "Latitude: 51 30' 30.0\" N\n", "Longitude: 0 7' 36.0\" W\n",
             "Google Maps: " + link + "\n\n", "Comments: a comment\n"})
        EXPECT_TRUE(Contains(shown.report, line)) << line << "\nin:\n" << shown.report;
    EXPECT_TRUE(shown.linkVisible);
    EXPECT_EQ(urls, std::vector<std::string>{link});  // the link button, without the line end

    ASSERT_TRUE(frame->ActionFor(Cmd::GoogleMaps)->isEnabled());
    // The shortcut must ask for the same address as the button did, adding a second equal entry.
    Key(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(urls, (std::vector<std::string>{link, link}));
}

TEST_F(PropertiesDialogTest, LatitudeWithoutLongitudeGivesNoLink) {
    if (!fs::exists(kExiftool)) GTEST_SKIP() << "exiftool not installed";
    Open(WriteJpeg("half.jpg", {"-Make=Brivel", "-GPSLatitude=51 30 30", "-GPSLatitudeRef=N"}));
    const Shown shown = ShowProperties();
    // The lone coordinate is still reported; just the link needs both.
    EXPECT_TRUE(Contains(shown.report, "Latitude: 51 30' 30.0\" N\n"));
    EXPECT_FALSE(Contains(shown.report, "Google Maps"));
    EXPECT_FALSE(shown.linkVisible);
    EXPECT_FALSE(frame->ActionFor(Cmd::GoogleMaps)->isEnabled());
    // The key is pressed although the action is disabled, to show that it opens nothing.
    Key(Qt::Key_G, Qt::ControlModifier);
    EXPECT_TRUE(urls.empty());
}

// A camera's own file, checked against what exiftool reads from it.
TEST_F(PropertiesDialogTest, CameraFileOfTheCorpus) {
    const std::string sample = test::CorporaFolder() + "/exif-samples/jpg/gps/DSCN0010.jpg";
    // The empty check matters: without a corpus folder the sample path would start at the file
    // system root.
    if (test::CorporaFolder().empty() || !fs::exists(sample)) GTEST_SKIP() << "corpus sample not present";
    if (!fs::exists(kExiftool)) GTEST_SKIP() << "exiftool not installed";
    std::string decimal;
    // -n prints plain decimal degrees and -s3 the bare values, so the output is two numbers,
    // latitude first.
    ASSERT_EQ(test::RunProgram(kExiftool, {"-n", "-s3", "-GPSLatitude", "-GPSLongitude", sample}, &decimal),
              0);
    double latitude = 0, longitude = 0;
    ASSERT_EQ(std::sscanf(decimal.c_str(), "%lf %lf", &latitude, &longitude), 2);
    // Turns decimal degrees into the link's form: 51.508333 has 51 whole degrees and 0.508333 * 60
    // = 30.500 minutes, giving "51%2030.500". The doubled percent sign prints a literal one. Meant
    // for values of zero or more, in keeping with the fixed N and E below.
    auto part = [](double value) {
        const double degrees = std::floor(value);
        char text[64];
        std::snprintf(text, sizeof text, "%d%%20%.3f", static_cast<int>(degrees), (value - degrees) * 60.0);
        return std::string(text);
    };
    const std::string link =
        "https://www.google.com/maps?q=" + part(latitude) + "N%20" + part(longitude) + "E";

    const std::string path = dir.File("camera.jpg");
    // The viewer gets a copy, which keeps the shared sample out of its hands.
    fs::copy_file(sample, path);
    Open(path);
    const Shown shown = ShowProperties(true);
    EXPECT_TRUE(Contains(shown.report, "Camera Make: NIKON\n")) << shown.report;
    EXPECT_TRUE(shown.linkVisible);
    EXPECT_EQ(urls, std::vector<std::string>{link});
}

TEST_F(PropertiesDialogTest, AnimatedGifWithAComment) {
    const std::string path = dir.File("anim.gif");
    // gifsicle --info on this file: a global colour table, three frames of 0.10 s, the comment.
    ASSERT_EQ(
        test::RunProgram("/usr/bin/convert", {"-delay", "10", "-size", "16x12", "xc:red", "xc:lime",
                                              "xc:blue", "-loop", "0", "-set", "comment", "hello gif", path}),
        0);
    Open(path);
    // Guards the checks below, which describe a file opened as an animation.
    ASSERT_TRUE(TheViewerState().animationPresent);
    const Shown shown = ShowProperties();
    ASSERT_TRUE(shown.opened);
    // The duration is the sum over the frames: 3 * 0.10 s = 0.3 s.
    for (const char* line :
         {"Width: 16\n", "Height: 12\n", "File Type: GIF\n", "Version: 89a\n", "Animated: Yes\n",
          "Frames: 3\n", "Duration: 0.3 s\n", "Colour Table: Global\n", "Comments: hello gif\n"})
        EXPECT_TRUE(Contains(shown.report, line)) << line << "\nin:\n" << shown.report;
    EXPECT_FALSE(Contains(shown.report, "Unique Colours"));  // not counted while it plays
    EXPECT_FALSE(shown.linkVisible);
    EXPECT_FALSE(frame->ActionFor(Cmd::GoogleMaps)->isEnabled());

    // The same animation as a WebP.
    const std::string webp = dir.File("anim.webp");
    // The conversion keeps frames and delays, so the same count and duration are expected again.
    ASSERT_EQ(test::RunProgram("/usr/bin/gif2webp", {"-quiet", path, "-o", webp}), 0);
    Open(webp);
    ASSERT_TRUE(TheViewerState().webpAnimation());
    const Shown animatedWebp = ShowProperties();
    // "Has Alpha: " is given without a value, so just the presence of that entry is checked.
    for (const char* line :
         {"File Type: WEBP\n", "Has Alpha: ", "Animated: Yes\n", "Frames: 3\n", "Duration: 0.3 s\n"})
        EXPECT_TRUE(Contains(animatedWebp.report, line)) << line << "\nin:\n" << animatedWebp.report;
}

TEST_F(PropertiesDialogTest, FullscreenIsLeftForTheDialogAndEnteredAgain) {
    const std::string path = WriteImage(dir, "a.png", 30, 20);
    Open(path);
    Key(Qt::Key_Return);
    ASSERT_TRUE(TheViewerState().fullscreen);
    const Shown shown = ShowProperties();
    ASSERT_TRUE(shown.opened);
    // Read inside the open dialog, whereas the next check reads the state after it closed.
    EXPECT_FALSE(shown.fullscreenWhileOpen);
    EXPECT_TRUE(TheViewerState().fullscreen);
    // A still image does get its colours counted, unlike the playing GIF.
    EXPECT_TRUE(Contains(shown.report, "Unique Colours: 1\n"));
}

}  // namespace
}  // namespace brivel
