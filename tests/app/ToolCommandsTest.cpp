// Read Barcode (Ctrl+Q), Perform OCR (Ctrl+D) and Export to RIOT in the real window: the result
// dialogs, the messages, the selection, the progress window of OCR and its Cancel, the modules missing.
#include "BarcodeReading.h"
#include "CommandTable.h"
#include "FrameFixture.h"
#include "ModalAnswer.h"
#include "ModuleLibrary.h"
#include "OcrRunner.h"
#include "OracleImages.h"
#include "RiotExport.h"
#include "SettingsStore.h"
#include "StandInTesseract.h"

#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>

#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace brivel {
namespace {

class ToolCommandsTest : public MainFrameTest {
protected:
    void SetUp() override {
        MainFrameTest::SetUp();
        frame->Prompts().message = [this](const QString& text) { messages.push_back(text.toStdString()); };
        frame->Prompts().openUrl = [this](const QUrl& url) {
            opened.push_back(url.toString().toStdString());
        };
        SetModuleFolder(test::ProgramFolder());
    }
    void TearDown() override {
        // The module folder is not part of the fixture and would outlast it:
        // NothingFoundAndNoModule leaves it on a temporary folder that is gone by now.
        SetModuleFolder("");
        MainFrameTest::TearDown();
    }

    // A key as the user presses it, with the main window active again after an earlier dialog.
    void Press(Qt::Key key) {
        QApplication::setActiveWindow(frame.get());
        Key(key, Qt::ControlModifier);
    }

    // A QR code of `text` as a PNG, shown in the frame.
    std::string ShowCode(const std::string& text, const std::vector<std::string>& extra = {}) {
        // The counter gives each code its own file (code1.png, code2.png), so a test can show
        // several in a loop without overwriting one.
        const std::string path = dir.File("code" + std::to_string(++codes) + ".png");
        std::vector<std::string> arguments = {"-s", "4", "-o", path};
        // Extra options go in before the text, which has to stay the last argument.
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back(text);
        // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_EQ(test::RunProgram("/usr/bin/qrencode", arguments), 0);
        frame->OpenDocument(path);
        return path;
    }

    // What the Barcode dialog showed, after pressing Ctrl+Q; `act` runs while it is up.
    struct Shown {
        // Stays false when no dialog appeared, which tells that case from a dialog with empty
        // fields.
        bool came = false;
        std::string type, text;
        bool linkVisible = false;
    };
    Shown ReadWithKeys(const std::function<void(QDialog*)>& act = {}) {
        Shown shown;
        // Registered before the key press, since the dialog's own loop runs inside Press. The
        // handler fills `shown` by reference, so it is complete when Press returns.
        test::AnswerModal<QDialog>(
            [&](QDialog* dialog) {
                shown.came = true;
                shown.type = dialog->findChild<QLineEdit*>(QStringLiteral("editType"))->text().toStdString();
                shown.text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("editText"))
                                 ->toPlainText()
                                 .toStdString();
                // Has to be read while the dialog is up: Qt reports a child of a hidden window as
                // not visible.
                shown.linkVisible =
                    dialog->findChild<QPushButton*>(QStringLiteral("buttonOpenLink"))->isVisible();
                // Runs after the fields are recorded, so its clicks cannot alter them, and before
                // Close ends the dialog.
                if (act) act(dialog);
                dialog->findChild<QPushButton*>(QStringLiteral("buttonClose"))->click();
            },
            QStringLiteral("BarcodeDlg"));
        Press(Qt::Key_Q);
        return shown;
    }

    std::vector<std::string> messages;
    std::vector<std::string> opened;
    int codes = 0;
};

TEST_F(ToolCommandsTest, AWebLinkCanBeOpenedAndCopied) {
    ShowCode("https://example.org/brivel");
    const Shown shown = ReadWithKeys([](QDialog* dialog) {
        dialog->findChild<QPushButton*>(QStringLiteral("buttonOpenLink"))->click();
        dialog->findChild<QPushButton*>(QStringLiteral("buttonCopy"))->click();
    });
    ASSERT_TRUE(shown.came);
    EXPECT_EQ(shown.type, "QRCode");
    EXPECT_EQ(shown.text, "https://example.org/brivel");
    EXPECT_TRUE(shown.linkVisible);
    // Comparing the whole vector also proves that one click opened the link exactly once.
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/brivel"});
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "https://example.org/brivel");
    EXPECT_TRUE(messages.empty());
}

// QPushButton::click() works on a hidden button as long as it is enabled, so the click does test
// the handler and not just the visibility. `opened` gathers over all three texts and is checked
// once at the end.
TEST_F(ToolCommandsTest, OtherTextsOfferNoLink) {
    for (const char* text : {"file:///etc/passwd", "smb://server/share", "just some words"}) {
        ShowCode(text);
        const Shown shown = ReadWithKeys([](QDialog* dialog) {
            // Even a click on the hidden button must open nothing.
            dialog->findChild<QPushButton*>(QStringLiteral("buttonOpenLink"))->click();
        });
        ASSERT_TRUE(shown.came) << text;
        EXPECT_EQ(shown.text, text);
        EXPECT_FALSE(shown.linkVisible) << text;
    }
    EXPECT_TRUE(opened.empty());
}

TEST_F(ToolCommandsTest, NothingFoundAndNoModule) {
    frame->OpenDocument(WriteImage(dir, "plain.png", 60, 40));
    Press(Qt::Key_Q);
    EXPECT_EQ(messages, std::vector<std::string>{"No barcodes found"});

    test::TempDir empty;
    // The module was found a moment ago, so this also checks that a changed folder takes effect on
    // the next command.
    SetModuleFolder(empty.path().string());
    Press(Qt::Key_Q);
    // A missing module is reported through the error prompt, whereas finding no code is an
    // ordinary message. The full comparison shows that the first read raised no error.
    EXPECT_EQ(errors, std::vector<std::string>{"The Barcode.so is not installed correctly"});
    frame->RunCommand(Cmd::ExportRiot);
    EXPECT_EQ(errors.back(), "The Riot.so is not installed correctly");
}

TEST_F(ToolCommandsTest, TheSelectionIsWhatIsRead) {
    const std::string left = dir.File("left.png");
    const std::string right = dir.File("right.png");
    const std::string both = dir.File("both.png");
    ASSERT_EQ(test::RunProgram("/usr/bin/qrencode", {"-s", "4", "-o", left, "left code"}), 0);
    ASSERT_EQ(test::RunProgram("/usr/bin/qrencode", {"-s", "4", "-o", right, "right code"}), 0);
    // +append joins the two codes side by side, and PNG24 forces plain RGB output.
    ASSERT_EQ(test::RunProgram("/usr/bin/convert", {left, right, "+append", "PNG24:" + both}), 0);
    frame->OpenDocument(both);
    const int width = frame->View()->Pixels().width;
    const int height = frame->View()->Pixels().height;
    // The arguments are top, left, right, bottom, counted from 1 with both ends included. At a
    // width of 232 this selects columns 117 to 232, and the later call selects 1 to 116.
    frame->View()->SetSelection(1, width / 2 + 1, width, height);
    ASSERT_TRUE(frame->View()->HasSelection());
    EXPECT_EQ(ReadWithKeys().text, "right code");
    frame->View()->SetSelection(1, 1, width / 2, height);
    EXPECT_EQ(ReadWithKeys().text, "left code");
}

class OcrCommandTest : public ToolCommandsTest {
protected:
    void UseProgram(const std::string& path) {
        ASSERT_TRUE(
            WriteRegistryText(SettingsRoot::CurrentUser, kViewerSettingsKey, "TesseractPath", path.c_str()));
    }
    [[nodiscard]] bool TemporaryFolderIsEmpty() const { return std::filesystem::is_empty(temporary.path()); }

    test::TempDir temporary;
    // Declared after `temporary` because it needs that path when constructed; members are
    // destroyed in reverse, so it also goes before the folder does.
    test::ScopedEnvironment trace{"TMP_TRACE", temporary.path().string()};
};

TEST_F(OcrCommandTest, ShowsTheTextOfTheSelection) {
    const test::StandInTesseract standIn(dir, test::StandInMode::WriteText);
    UseProgram(standIn.Path());
    frame->OpenDocument(WriteImage(dir, "page.png", 80, 60));
    // Top 11, left 21, right 50, bottom 40, from 1 and inclusive: 50 - 21 + 1 = 30 columns and 40
    // - 11 + 1 = 30 rows.
    frame->View()->SetSelection(11, 21, 50, 40);  // 30 x 30 from (20, 10)
    std::string text;
    test::AnswerModal<QDialog>(
        [&](QDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("OCR"));
            EXPECT_TRUE(dialog->findChild<QLineEdit*>(QStringLiteral("editType"))->text().isEmpty());
            text =
                dialog->findChild<QPlainTextEdit*>(QStringLiteral("editText"))->toPlainText().toStdString();
            dialog->findChild<QPushButton*>(QStringLiteral("buttonCopy"))->click();
            dialog->accept();
        },
        QStringLiteral("TesseractDlg"));
    Press(Qt::Key_D);
    // The trailing newline and space belong to the expected result, in the dialog and on the
    // clipboard alike.
    EXPECT_EQ(text, "Hello\nWorld\n ");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "Hello\nWorld\n ");
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(TemporaryFolderIsEmpty());
    const auto arguments = standIn.Arguments();
    ASSERT_EQ(arguments.size(), 2u);
    // Two levels up is the temporary folder, so the file lay in a subfolder of its own, and that
    // subfolder must be gone too for the check above to hold.
    EXPECT_EQ(std::filesystem::path(arguments[0]).parent_path().parent_path(), temporary.path());
    const test::RgbaImage seen = test::DecodeWithImageMagick(standIn.ImageCopy());
    EXPECT_EQ(seen.width, 30);
    EXPECT_EQ(seen.height, 30);
}

TEST_F(OcrCommandTest, Messages) {
    frame->OpenDocument(WriteImage(dir, "page.png", 40, 30));
    const test::StandInTesseract silent(dir, test::StandInMode::WriteNothing);
    const std::string folder = dir.File("folder");
    std::filesystem::create_directory(folder);
    struct Case {
        std::string program;
        // A folder counts as not found, just like a missing path; a program that starts but writes
        // no result gets the other message.
        const char* message;
    } const cases[] = {
        {dir.File("missing"), "The tesseract program was not found"},
        {folder, "The tesseract program was not found"},
        {silent.Path(), "Error running tesseract"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the comparison demands exactly one message from it.
        messages.clear();
        UseProgram(c.program);
        Press(Qt::Key_D);
        EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.program;
    }
    EXPECT_TRUE(TemporaryFolderIsEmpty());
}

TEST_F(OcrCommandTest, CancelEndsTesseractAndCleansUp) {
    const test::StandInTesseract waiting(dir, test::StandInMode::WaitUntilEnded);
    UseProgram(waiting.Path());
    frame->OpenDocument(WriteImage(dir, "page.png", 40, 30));
    pid_t pid = 0;
    test::AnswerModal<QProgressDialog>(
        [&](QProgressDialog* progress) {
            // Cancel once the program runs (it writes its pid then).
            EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(waiting.PidFile()); }, 10000));
            std::ifstream(waiting.PidFile()) >> pid;
            progress->cancel();
        },
        QStringLiteral("OcrProgressDlg"));
    Press(Qt::Key_D);
    // Guards the next check: kill with pid 0 would address the test's own process group and
    // succeed.
    ASSERT_GT(pid, 0);
    // Signal 0 only asks whether the process exists. An ended child that nobody has waited for
    // still exists, so ESRCH shows that it was reaped as well.
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    // Cancelling is the user's choice and must not be reported as a failed run.
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(TemporaryFolderIsEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ToolCommandsTest, ExportOpensTheOptimiserOnTheShownImage) {
    const std::string path = WriteImage(dir, "shown.png", 48, 32);
    frame->OpenDocument(path);
    QString title;
    test::AnswerModal<QDialog>(
        [&](QDialog* window) {
            title = window->windowTitle();
            window->close();
        },
        QStringLiteral("OptimiserWindow"));
    frame->RunCommand(Cmd::ExportRiot);
    // The title carries the file name alone, without its folder.
    EXPECT_EQ(title, QStringLiteral("Image Optimiser - shown.png"));
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace brivel
