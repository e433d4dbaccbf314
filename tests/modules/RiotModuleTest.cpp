// Riot.so as the viewer uses it: opened by name, RIOT_LoadFromDIB called with a packed bitmap, and its
// window driven under offscreen Qt. What Save writes has the size the window shows and decodes, with
// dwebp, djpeg and ImageMagick, to the image that was handed over.
#include "ModalAnswer.h"
#include "ModuleLibrary.h"
#include "OracleImages.h"
#include "PngCodec.h"
#include "RiotExport.h"
#include "TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace brivel {
namespace {

// Loads Riot.so, hands it a packed bitmap and operates its window as a user would, then compares
// the saved files with the image. RIOT_LoadFromDIB returns only once its window is closed, so a
// test first registers a handler with AnswerModal and then calls Run. The handler does its work
// while that call is in progress, using SaveAs for each file, and has to close the window at the
// end. The fixture holds the library, the image and the PNG that serves as the original.
class RiotModuleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QApplication keeps referring to argc and argv for as long as it exists, so they have to
        // be static.
        static int argc = 1;
        static char name[] = "riot_module_tests";
        static char* argv[] = {name, nullptr};
        // A process can have only one application object. It is created once and left in place for
        // the suites that follow.
        if (!QApplication::instance()) new QApplication(argc, argv);
    }

    void SetUp() override {
        // The folder must be set before the library is opened by its bare name.
        SetModuleFolder(test::ProgramFolder());
        library = ModuleLibrary::Open(kRiotModuleName);
        ASSERT_TRUE(library) << "Riot.so not built into " << test::ProgramFolder();
        load = reinterpret_cast<RiotLoadFromDibFunction>(library->Symbol("RIOT_LoadFromDIB"));
        ASSERT_TRUE(load);

        const test::RgbaImage photo = test::MakePhotoLike(96, 64, false, 3);
        // The vector gets its final size before the image takes a pointer to its data; resizing it
        // later would leave that pointer dangling.
        pixels.resize(static_cast<std::size_t>(photo.width * photo.height));
        for (int y = 0; y < photo.height; ++y)
            for (int x = 0; x < photo.width; ++x)
                pixels[static_cast<std::size_t>(y * photo.width + x)] = photo.At(x, y) | 0xFF000000u;
        image = PixelImage{pixels.data(), photo.width, photo.height};
        original = dir.File("photo.png");
        ASSERT_EQ(SavePng(image, 0, original), nullptr);
    }

    void TearDown() override { SetModuleFolder(""); }

    int Run(const std::string& path) {
        std::vector<std::uint8_t> dib;
        EXPECT_TRUE(PackDib(image, dib));
        // The handle only points into dib, which therefore has to live until load returns, that
        // is, as long as the window is open.
        const RiotDibHandle handle{dib.data(), dib.size()};
        return load(&handle, nullptr, path.c_str(), "", 0, "");
    }

    static bool WaitForEncode(QWidget* window) {
        // Waiting this way keeps the event loop running, so the window can take in the finished
        // encode and clear its busy property.
        return QTest::qWaitFor([window] { return !window->property("busy").toBool(); }, 30000);
    }

    // Chooses a format and quality, waits for the encode, saves under `target` (answering the overwrite
    // question, which must come exactly when the target exists, with `replace`) and returns the size the
    // window showed.
    qlonglong SaveAs(QWidget* window, int formatIndex, int quality, const std::string& target, bool replace,
                     QString* proposed = nullptr) {
        window->findChild<QComboBox*>(QStringLiteral("formatCombo"))->setCurrentIndex(formatIndex);
        auto* slider = window->findChild<QSlider*>(QStringLiteral("qualitySlider"));
        // A format without a quality setting has its slider disabled, and the quality passed in is
        // then ignored.
        if (slider->isEnabled()) slider->setValue(quality);
        EXPECT_TRUE(WaitForEncode(window));
        // Read only after the wait, since before it the size could still belong to the previous
        // settings.
        const qlonglong shown = window->property("encodedSize").toLongLong();
        // The label groups digits in the US manner, so 48213 has to be looked for as 48,213.
        EXPECT_NE(window->findChild<QLabel*>(QStringLiteral("sizeLabel"))
                      ->text()
                      .indexOf(QLocale(QLocale::English, QLocale::UnitedStates).toString(shown)),
                  -1);

        // This has to be looked up before the save, which creates the file.
        const bool exists = std::filesystem::exists(target);
        // Shared ownership keeps the flag alive inside the handlers, even if the message box never
        // appears and its handler is still pending when this method has returned.
        auto asked = std::make_shared<bool>(false);
        // The handler is registered before the button is clicked, because the click does not
        // return until the file dialog has been closed.
        test::AnswerModal<QFileDialog>([target, proposed, replace, exists, asked](QFileDialog* dialog) {
            // The proposal has to be read before selectFile puts the target in its place.
            if (proposed) *proposed = dialog->selectedFiles().value(0);
            if (exists)
                test::AnswerModal<QMessageBox>([replace, asked](QMessageBox* box) {
                    *asked = true;
                    EXPECT_EQ(box->text(), QStringLiteral("Overwrite existing file?"));
                    box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
                });
            dialog->selectFile(QString::fromStdString(target));
            // QFileDialog::accept is protected, so it is called by name through the meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
        EXPECT_EQ(*asked, exists) << target;
        return shown;
    }

    test::TempDir dir;
    std::unique_ptr<ModuleLibrary> library;
    RiotLoadFromDibFunction load = nullptr;
    std::vector<Pixel> pixels;
    PixelImage image;
    std::string original;
};

TEST_F(RiotModuleTest, SavesWhatItShowsInEveryFormat) {
    // The index is the position in the format list. Lossless formats must match exactly, while the
    // lossy ones may differ by the given amount in a channel. For the two lossless rows the
    // quality has no effect.
    struct Case {
        int formatIndex;
        int quality;
        const char* name;
        int tolerance;  // largest channel difference of the decoded file
    } const cases[] = {
        {0, 90, "lossy.webp", 48},
        {1, 0, "lossless.webp", 0},
        {2, 95, "photo.jpg", 24},
        {3, 0, "copy.png", 0},
    };
    std::vector<qlonglong> shownSizes;
    QString proposedWebp;
    QString proposedJpeg;
    // File dialogs and message boxes are QDialogs too, so the object name makes sure that the
    // handler gets the optimiser's window. Capturing by reference works because Run returns before
    // these variables go out of scope.
    test::AnswerModal<QDialog>(
        [&](QDialog* window) {
            ASSERT_TRUE(WaitForEncode(window));
            EXPECT_EQ(window->windowTitle(), QStringLiteral("Image Optimiser - photo.png"));
            EXPECT_NE(window->findChild<QLabel*>(QStringLiteral("sizeLabel"))
                          ->text()
                          .indexOf(QStringLiteral("of the original file")),
                      -1);
            for (const Case& c : cases)
                shownSizes.push_back(SaveAs(
                    window, c.formatIndex, c.quality, dir.File(c.name), true,
                    c.formatIndex == 0 ? &proposedWebp : (c.formatIndex == 2 ? &proposedJpeg : nullptr)));
            QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("closeButton")), Qt::LeftButton);
        },
        QStringLiteral("OptimiserWindow"));
    EXPECT_EQ(Run(original), 1);

    EXPECT_EQ(proposedWebp.toStdString(), dir.File("photo.webp"));
    EXPECT_EQ(proposedJpeg.toStdString(), dir.File("photo.jpg"));
    // The loop below pairs sizes with cases by index, so a missing entry must end the test here.
    ASSERT_EQ(shownSizes.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string saved = dir.File(c.name);
        ASSERT_TRUE(std::filesystem::exists(saved)) << c.name;
        // The size shown has to be the real size of the file, not an estimate.
        EXPECT_EQ(static_cast<qlonglong>(std::filesystem::file_size(saved)), shownSizes[i]) << c.name;
        test::RgbaImage decoded;
        const std::string pnm = dir.File(std::string(c.name) + ".pnm");
        if (c.formatIndex <= 1) {
            ASSERT_TRUE(test::Tool("/usr/bin/dwebp", {saved, "-pam", "-o", pnm})) << c.name;
            decoded = test::ReadPnm(pnm);
        } else if (c.formatIndex == 2) {
            ASSERT_TRUE(test::Tool("/usr/bin/djpeg", {"-outfile", pnm, saved})) << c.name;
            decoded = test::ReadPnm(pnm);
        } else {
            decoded = test::DecodeWithImageMagick(saved);
        }
        const int difference = test::MaxChannelDifference(image, decoded, false);
        // A negative difference stands for images of different size. It needs a check of its own,
        // because it would pass the upper limit below.
        EXPECT_GE(difference, 0) << c.name << ": wrong size";
        EXPECT_LE(difference, c.tolerance) << c.name;
    }
}

TEST_F(RiotModuleTest, AsksBeforeReplacingAFile) {
    const std::string target = dir.File("photo.webp");
    test::WriteFile(target, "an older file");
    qlonglong shown = 0;
    test::AnswerModal<QDialog>(
        [&](QDialog* window) {
            ASSERT_TRUE(WaitForEncode(window));
            // Answering No must leave the older file as it was, which the next line checks.
            SaveAs(window, 0, 50, target, false);
            EXPECT_EQ(test::ReadFile(target), "an older file");
            // Format and quality are the same as before, so only the answer to the question
            // differs and the file is now replaced.
            shown = SaveAs(window, 0, 50, target, true);
            window->close();
        },
        QStringLiteral("OptimiserWindow"));
    EXPECT_EQ(Run(original), 1);
    EXPECT_EQ(static_cast<qlonglong>(std::filesystem::file_size(target)), shown);
}

TEST_F(RiotModuleTest, WithoutAFileTheShareIsOfTheUncompressedImage) {
    test::AnswerModal<QDialog>(
        [&](QDialog* window) {
            ASSERT_TRUE(WaitForEncode(window));
            EXPECT_NE(window->findChild<QLabel*>(QStringLiteral("sizeLabel"))
                          ->text()
                          .indexOf(QStringLiteral("of the uncompressed image")),
                      -1);
            EXPECT_EQ(window->windowTitle(), QStringLiteral("Image Optimiser"));
            window->close();
        },
        QStringLiteral("OptimiserWindow"));
    // With an empty path there is no file to measure or name, so the share refers to the raw
    // pixels and the title has no file name.
    EXPECT_EQ(Run(""), 1);
}

TEST_F(RiotModuleTest, ARefusedBitmapShowsNothing) {
    const std::uint8_t bytes[10] = {};
    // Ten bytes are fewer than the 40 of a bitmap header, so the block is refused before any pixel
    // is read.
    const RiotDibHandle shortHandle{bytes, sizeof bytes};
    // No handler is registered in this test, so a window that opened would have nobody to close
    // it; the 0 has to come back at once.
    EXPECT_EQ(load(&shortHandle, nullptr, "", "", 0, ""), 0);
    EXPECT_EQ(load(nullptr, nullptr, "", "", 0, ""), 0);
    // A size alone is not enough: the handle claims 100 bytes but points to none.
    const RiotDibHandle noBytes{nullptr, 100};
    EXPECT_EQ(load(&noBytes, nullptr, "", "", 0, ""), 0);
}

}  // namespace
}  // namespace brivel
