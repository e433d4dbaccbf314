// The OCR run: the program from the setting, the private folder, the arguments (no shell), the text
// with its form feed, cancelling, and one real tesseract run on a rendered line.
#include "OcrRunner.h"
#include "OracleImages.h"
#include "PngCodec.h"
#include "SettingsStore.h"
#include "StandInTesseract.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace brivel {
namespace {

// Takes an OcrJob through Prepare, Start, the wait on its process and TakeText, mostly against
// shell scripts that stand in for tesseract and once against the installed program. The fixture
// points TMP_TRACE at a folder of its own, so whatever a job leaves behind shows up there as an
// entry. Tests that start a job first require Ready from Prepare, and those that end it then check
// that its folder is gone. The cleanup of the recognised text is checked separately, without a
// process.
class OcrRunnerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QCoreApplication keeps a reference to argc and the argv pointer for its whole life, so
        // all three are static.
        static int argc = 1;
        static char name[] = "ocr_tests";
        static char* argv[] = {name, nullptr};
        // Created once for the process and not deleted, since later suites may still rely on the
        // instance.
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }

    // A 40 x 30 image with a distinct top-left pixel.
    OcrRunnerTest() : pixels_(40 * 30, 0xFF808080u) {
        // The clipping test reads this pixel back as 0x102030; a crop at the wrong offset would
        // give 0x808080.
        pixels_[0] = 0xFF102030u;
        // Only points into pixels_, so it must not go to FreeImage, and pixels_ must not be
        // resized.
        image_ = PixelImage{pixels_.data(), 40, 30};
    }

    // Runs a prepared job to its end and collects the text.
    std::optional<std::string> RunToEnd(OcrJob& job) {
        job.Start();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
        // function returns one.
        EXPECT_TRUE(job.Process().waitForFinished(20000));
        return job.TakeText();
    }

    [[nodiscard]] bool TemporaryFolderIsEmpty() const { return std::filesystem::is_empty(temporary_.path()); }

    test::PrivateSettings settings_;
    test::TempDir dir_;
    // Kept apart from dir_, which holds scripts and their records and so would not be empty after
    // a run.
    test::TempDir temporary_;
    // Declared after temporary_ because it reads its path; on teardown the variable is restored
    // before the folder object goes.
    test::ScopedEnvironment trace_{"TMP_TRACE", temporary_.path().string()};
    std::vector<Pixel> pixels_;
    PixelImage image_;
};

TEST_F(OcrRunnerTest, TheProgramComesFromTheSetting) {
    EXPECT_EQ(TesseractProgram(), "/usr/bin/tesseract");
    ASSERT_TRUE(WriteRegistryText(SettingsRoot::CurrentUser, kViewerSettingsKey, "TesseractPath",
                                  "/opt/ocr/tesseract"));
    EXPECT_EQ(TesseractProgram(), "/opt/ocr/tesseract");
    // An empty value counts as no setting, so the default path comes back instead of an empty
    // program name.
    ASSERT_TRUE(WriteRegistryText(SettingsRoot::CurrentUser, kViewerSettingsKey, "TesseractPath", ""));
    EXPECT_EQ(TesseractProgram(), "/usr/bin/tesseract");
}

TEST_F(OcrRunnerTest, WhatIsNoProgram) {
    const std::string plain = dir_.File("not-executable");
    test::WriteFile(plain, "#!/bin/sh\n");
    // Without an execute bit the script's first line does not make it a program.
    chmod(plain.c_str(), 0600);
    const std::string folder = dir_.File("a-folder");
    std::filesystem::create_directory(folder);
    // Gives the folder its execute bit, so a check of that bit alone would wrongly accept it.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    const test::StandInTesseract standIn(dir_, test::StandInMode::WriteText);
    const std::string link = dir_.File("link-to-program");
    std::filesystem::create_symlink(standIn.Path(), link);

    struct Case {
        std::string path;
        bool runnable;
    } const cases[] = {
        {dir_.File("missing"), false}, {plain, false}, {folder, false}, {"", false},
        {standIn.Path(), true},        {link, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsRunnableProgram(c.path), c.runnable) << c.path;
        OcrJob job;
        // For the two runnable paths Prepare goes on to set up a run that is never started. The
        // emptiness check after the loop therefore also covers the cleanup when such a job goes
        // out of scope.
        EXPECT_EQ(job.Prepare(image_, std::nullopt, c.path) == OcrJob::Stage::ProgramNotFound, !c.runnable)
            << c.path;
    }
    EXPECT_TRUE(TemporaryFolderIsEmpty());
}

TEST_F(OcrRunnerTest, RunsWithTheImageAndTheOutputBaseInAPrivateFolder) {
    const test::StandInTesseract standIn(dir_, test::StandInMode::WriteText);
    OcrJob job;
    // The rectangle is left, top, right, bottom: clipped to the 40 x 30 image it runs from 0,0 to
    // 10,8, hence 10 x 8 pixels. Read as a width and height it would leave only 6 x 4.
    ASSERT_EQ(job.Prepare(image_, ImageRect{-4, -4, 10, 8}, standIn.Path()), OcrJob::Stage::Ready);
    const std::string folder = job.Folder();
    EXPECT_EQ(std::filesystem::path(folder).parent_path(), temporary_.path());
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);  // nobody else can plant anything in it

    const auto text = RunToEnd(job);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "Hello\nWorld\n ");  // the closing form feed became a blank, line ends stay
    // The output base carries no extension; the program appends ".txt" itself. The record lies in
    // dir_, so it outlives the job's folder.
    EXPECT_EQ(standIn.Arguments(), (std::vector<std::string>{folder + "/region.png", folder + "/text"}));
    // The job is still in scope here, so it is TakeText and not the destructor that has removed
    // the folder.
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_TRUE(TemporaryFolderIsEmpty());

    // The image tesseract saw: the selection clipped to the image, 10 x 8 from the top-left corner.
    PixelImage seen = LoadPng(standIn.ImageCopy()).image;
    ASSERT_FALSE(seen.IsNull());
    EXPECT_EQ(seen.width, 10);
    EXPECT_EQ(seen.height, 8);
    EXPECT_EQ(ColourOf(seen.pixels[0]), 0x102030u);
    FreeImage(seen);
}

TEST_F(OcrRunnerTest, TwoRunsUseDifferentFolders) {
    const test::StandInTesseract standIn(dir_, test::StandInMode::WriteText);
    OcrJob first;
    OcrJob second;
    ASSERT_EQ(first.Prepare(image_, std::nullopt, standIn.Path()), OcrJob::Stage::Ready);
    ASSERT_EQ(second.Prepare(image_, std::nullopt, standIn.Path()), OcrJob::Stage::Ready);
    // Both jobs are alive at this point, so the two folders exist side by side.
    EXPECT_NE(first.Folder(), second.Folder());
}

TEST_F(OcrRunnerTest, NoTextFileIsAnError) {
    const test::StandInTesseract standIn(dir_, test::StandInMode::WriteNothing);
    OcrJob job;
    ASSERT_EQ(job.Prepare(image_, std::nullopt, standIn.Path()), OcrJob::Stage::Ready);
    // The script exits with 1 and writes no text file; the result is an empty optional, not an
    // empty string.
    EXPECT_FALSE(RunToEnd(job));
    EXPECT_TRUE(TemporaryFolderIsEmpty());
}

TEST_F(OcrRunnerTest, AMissingTemporaryFolderMeansNoImage) {
    const test::StandInTesseract standIn(dir_, test::StandInMode::WriteText);
    // Overrides the fixture's value for this test only; as a local it is undone before the
    // fixture's own.
    const test::ScopedEnvironment nowhere("TMP_TRACE", dir_.File("no-such-folder"));
    OcrJob job;
    EXPECT_EQ(job.Prepare(image_, std::nullopt, standIn.Path()), OcrJob::Stage::ImageNotWritten);
}

TEST_F(OcrRunnerTest, CancelEndsTheProgramAndRemovesTheFolder) {
    const test::StandInTesseract standIn(dir_, test::StandInMode::WaitUntilEnded);
    OcrJob job;
    ASSERT_EQ(job.Prepare(image_, std::nullopt, standIn.Path()), OcrJob::Stage::Ready);
    job.Start();
    ASSERT_TRUE(job.Process().waitForStarted(10000));
    // The stand-in writes its pid once it runs.
    for (int i = 0; i < 2000 && !std::filesystem::exists(standIn.PidFile()); ++i) QThread::msleep(5);
    // Stays 0 if no pid can be read, and the check below then stops the test: kill with pid 0
    // would address the whole process group.
    pid_t pid = 0;
    std::ifstream(standIn.PidFile()) >> pid;
    ASSERT_GT(pid, 0);

    // Nothing waits between this call and the checks, so Cancel itself has to see the process to
    // its end.
    job.Cancel();
    EXPECT_EQ(job.Process().state(), QProcess::NotRunning);
    // Signal 0 sends nothing and only asks whether the pid exists. An ended but unreaped child
    // would still be found.
    EXPECT_EQ(kill(pid, 0), -1);  // ended and reaped
    EXPECT_EQ(errno, ESRCH);
    EXPECT_TRUE(TemporaryFolderIsEmpty());
}

// Only a form feed at the very end becomes a blank: "line\f" gives "line ", while "\fstarts" keeps
// its own.
TEST(OcrText, FormFeedAndLineEnds) {
    struct Case {
        const char* raw;
        const char* shown;
    } const cases[] = {
        {"line\f", "line "},        {"a\nb\n\f", "a\nb\n "},  {"\f", " "},          {"", ""},
        {"no feed\n", "no feed\n"}, {"\fstarts", "\fstarts"}, {"a\r\nb", "a\r\nb"},
    };
    for (const Case& c : cases) EXPECT_EQ(CleanOcrText(c.raw), c.shown) << c.raw;
}

// One real run: a line of text rendered with a Liberation font, read by the installed tesseract.
TEST_F(OcrRunnerTest, RealTesseractReadsARenderedLine) {
    const std::string font = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
    if (!IsRunnableProgram(kDefaultTesseract) || !std::filesystem::exists(font) ||
        !test::HasTool("/usr/bin/convert"))
        GTEST_SKIP() << "tesseract, the Liberation fonts or ImageMagick missing";
    const std::string line = dir_.File("line.png");
    ASSERT_TRUE(test::Tool("/usr/bin/convert",
                           {"-background", "white", "-fill", "black", "-font", font, "-pointsize", "40",
                            "-bordercolor", "white", "-border", "20", "label:Brivel reads this line", line}));
    PixelImage image = LoadPng(line).image;
    ASSERT_FALSE(image.IsNull());
    OcrJob job;
    ASSERT_EQ(job.Prepare(image, std::nullopt, kDefaultTesseract), OcrJob::Stage::Ready);
    // Freed before Start, so Prepare must already have written the picture out and the job may not
    // use these pixels later.
    FreeImage(image);
    job.Start();
    ASSERT_TRUE(job.Process().waitForFinished(120000));
    const auto text = job.TakeText();
    ASSERT_TRUE(text);
    // Searched for rather than compared, as line ends and the closing blank surround the
    // recognised words.
    EXPECT_NE(text->find("Brivel reads this line"), std::string::npos) << *text;
    EXPECT_TRUE(TemporaryFolderIsEmpty());
}

}  // namespace
}  // namespace brivel
