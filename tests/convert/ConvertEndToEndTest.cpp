// The batch converter with the real viewer: a folder of JPEGs converted through the window, the
// outputs checked by dwebp and ImageMagick.
#include "BatchConvertForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <algorithm>
#include <filesystem>

#include "TestSupport.h"

namespace brivel::convert {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Built on the first call and then shared until the program exits. SetUpTestSuite makes that first
// call, so the object exists before SetUp creates a form.
test::PrivateSettings& Settings() {
    static test::PrivateSettings settings;
    return settings;
}

// Drives the form as a user would: SetUp fills a folder with three JPEGs and enters it in the
// window, a test clicks btnAdd once to queue them, and Convert can then be called repeatedly on
// that queue.
class ConvertEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Static because QApplication keeps referring to argc and argv after this function
        // returns.
        static int argc = 1;
        static char name[] = "convert_e2e_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        (void)Settings();
    }
    void SetUp() override {
        fs::create_directory(dir_.File("photos"));
        for (const std::string name : {"a", "b", "c"}) {
            // The character's code becomes the seed, "97" for a, "98" for b and "99" for c, so the
            // three pictures differ but come out alike in each run.
            const std::string seed = std::to_string(name[0]);
            ASSERT_EQ(test::RunProgram("/usr/bin/convert", {"-size", "96x64", "-seed", seed, "plasma:fractal",
                                                            "-blur", "0x1", "-quality", "92", Photo(name + ".jpg")}),
                      0);
        }
        ConverterServices services;
        services.warn = [this](QWidget*, const QString& text) { messages_.push_back(text.toStdString()); };
        // Both kinds of message land in messages_, so one check for emptiness covers them.
        services.systemError = services.warn;
        services.openFolder = [](const QString&) {};
        services.locateViewer = [] { return ViewerLocation{test::ProgramFolder() + "/Brivel", true}; };
        form_ = std::make_unique<TfrmBatchConvert>("", services);
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        Field<QLineEdit>("txtFolder")->setText(QString::fromStdString(dir_.File("photos")));
    }
    std::string Photo(const std::string& name) const { return dir_.File("photos/" + name); }
    template <class T>
    T* Field(const char* name) {
        // Name and type must both match a widget in the form; otherwise findChild returns null.
        return form_->findChild<T*>(QString::fromLatin1(name));
    }
    Lines Convert(int outputIndex, int jobs, bool overwrite) {
        // Emptied first so that the returned lines belong to this run alone.
        Field<QPlainTextEdit>("memoOutput")->clear();
        Field<QComboBox>("cbOutput")->setCurrentIndex(outputIndex);
        Field<QSpinBox>("txtJobs")->setValue(jobs);
        Field<QCheckBox>("cbOverwrite")->setChecked(overwrite);
        // Set up before the click, so a run that ends during the click is still seen and the wait
        // is skipped.
        QSignalSpy finished(form_.get(), &TfrmBatchConvert::runFinished);
        QTest::mouseClick(Field<QPushButton>("btnConvert"), Qt::LeftButton);
        if (finished.isEmpty()) EXPECT_TRUE(finished.wait(60000));
        Lines lines;
        for (const QString& line : Field<QPlainTextEdit>("memoOutput")->toPlainText().split(QLatin1Char('\n')))
            lines.push_back(line.toStdString());
        return lines;
    }
    // ImageMagick's measure of how far two pictures are apart ("inf" when they are equal).
    std::string Compare(const std::string& metric, const std::string& a, const std::string& b) {
        std::string output;
        // The exit status is ignored because compare also returns non-zero when the pictures
        // merely differ; the figure is in its output.
        test::RunProgram("/usr/bin/compare", {"-metric", metric, a, b, "null:"}, &output);
        return output;
    }
    static bool Has(const Lines& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    test::TempDir dir_;
    // Declared after dir_ and so destroyed before it: the folder object outlives the form that
    // works in it.
    std::unique_ptr<TfrmBatchConvert> form_;
    Lines messages_;
};

TEST_F(ConvertEndToEnd, FolderOfJpegsToWebpAndPng) {
    // Must be written before btnAdd is clicked, as it is the fourth file in the queue and the one
    // expected to fail.
    test::WriteFile(Photo("broken.jpg"), "\xFF\xD8\xFF not really a JPEG");
    QTest::mouseClick(Field<QPushButton>("btnAdd"), Qt::LeftButton);
    ASSERT_EQ(form_->Queue().size(), 4u);

    Lines log = Convert(0, 2, false);  // webp, two viewers at once
    EXPECT_TRUE(Has(log, "Converted: 3")) << log.back();
    EXPECT_TRUE(Has(log, "Failed: 1"));
    EXPECT_TRUE(Has(log, "Failed to write: " + Photo("broken.webp")));
    EXPECT_FALSE(fs::exists(Photo("broken.webp")));
    for (const char* name : {"a", "b", "c"}) {
        const std::string webp = Photo(std::string(name) + ".webp");
        // Only the start of the line is compared, since the percentage depends on the encoded
        // size.
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.rfind("Wrote: " + webp + " (", 0) == 0; }));
        ASSERT_EQ(test::RunProgram("/usr/bin/dwebp", {"-quiet", webp, "-pam", "-o", dir_.File("back.pam")}), 0) << webp;
        // WebP at its default quality: the same picture (unrelated pictures are far below 20 dB).
        const std::string psnr = Compare("PSNR", Photo(std::string(name) + ".jpg"), dir_.File("back.pam"));
        // stod reads "inf" as infinity, so identical pictures pass too.
        EXPECT_GT(std::stod(psnr), 28.0) << name << ": " << psnr;
    }

    // The outputs exist now: without Overwrite they are skipped, with it they are replaced.
    log = Convert(0, 2, false);
    EXPECT_TRUE(Has(log, "Skipping: " + Photo("a.webp")));
    EXPECT_TRUE(Has(log, "Converted: 0"));
    // A marker text makes the replacement visible; converting the same JPEG again could give the
    // same bytes as before.
    test::WriteFile(Photo("a.webp"), "old");
    log = Convert(0, 1, true);
    EXPECT_TRUE(Has(log, "Converted: 3"));
    EXPECT_NE(test::ReadFile(Photo("a.webp")), "old");

    // PNG keeps exactly the pixels the JPEG decodes to.
    log = Convert(4, 2, false);
    // Overwrite is off, yet nothing is skipped, because no .png outputs exist so far.
    EXPECT_TRUE(Has(log, "Converted: 3"));
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(Compare("AE", Photo(std::string(name) + ".jpg"), Photo(std::string(name) + ".png")), "0") << name;
    // After four runs that included a broken file, the failure has shown up only in the log, never
    // as a message.
    EXPECT_TRUE(messages_.empty());
}

}  // namespace
}  // namespace brivel::convert
