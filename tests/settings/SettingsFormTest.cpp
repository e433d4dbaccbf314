// The settings editor driven as a user drives it: its windows found by their object names, modal
// windows answered from a timer, and the store checked afterwards.
#include "ButtonEditor.h"
#include "CommandEditor.h"
#include "CompanionSettings.h"
#include "FolderPicker.h"
#include "ModalAnswer.h"
#include "SettingsForm.h"
#include "SettingsSchema.h"
#include "SettingsStore.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <vector>

namespace brivel {
namespace {

namespace fs = std::filesystem;

// Joystick readings chosen by the test; remembers which ports were asked.
class ScriptedJoystick : public JoystickSource {
public:
    // The vector stays the caller's and must outlive this object, because the form that owns the
    // joystick writes to it on each reading.
    explicit ScriptedJoystick(std::vector<int>* ports) : ports_(ports) {}
    // Every port gives the same answer, so a test can tell ports apart only by the log. Bits count
    // from 0: bits 1 and 4 make the mask 18, which the form shows as "Button 5 pressed".
    std::optional<JoystickReading> Read(int port) override {
        ports_->push_back(port);
        return JoystickReading{false, (1u << 1) | (1u << 4)};  // buttons 2 and 5 held
    }

private:
    std::vector<int>* ports_;
};

// What a message box said.
struct Message {
    QString title;
    QString text;
};

// Gives each test a settings store of its own, a log of joystick ports and a list of the messages
// shown. The usual path is to fill the store, open the form, type and click, and then read the
// store back. A modal window blocks the click that opens it, so its answer has to be arranged
// before that click.
class SettingsFormTest : public ::testing::Test {
protected:
    // QApplication keeps references to argc and argv for its whole life, hence the statics. Qt
    // allows one application object per process, so an existing one is reused, and it is left
    // alive for any later suite.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "settings_form_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }

    // The default path names no existing viewer, which is enough for tests that do not register
    // file types. The source logs into askedPorts_, a fixture member, so it outlives a form held
    // in a test's local variable.
    std::unique_ptr<TForm1> OpenForm(const std::string& viewerPath = "/nonexistent/Brivel") {
        SettingsFormOptions options;
        options.viewerPath = viewerPath;
        options.joystick = std::make_unique<ScriptedJoystick>(&askedPorts_);
        auto form = std::make_unique<TForm1>(std::move(options));
        form->show();
        // Delivers the events that showing the window has queued, so the test sees the form after
        // they have been handled.
        QApplication::processEvents();
        return form;
    }

    template <class T>
    static T* Control(QWidget* window, const char* name) {
        // The search matches both name and type, so a control that was renamed or changed to
        // another class gives null, and the failure names it.
        T* control = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    static QLineEdit* Edit(QWidget* w, const char* name) { return Control<QLineEdit>(w, name); }
    static QCheckBox* Box(QWidget* w, const char* name) { return Control<QCheckBox>(w, name); }
    static QPushButton* Button(QWidget* w, const char* name) { return Control<QPushButton>(w, name); }
    // Sends a real mouse event instead of calling the slot, so a disabled button would not react,
    // just as for a user.
    static void Click(QWidget* w, const char* name) { QTest::mouseClick(Button(w, name), Qt::LeftButton); }
    // Clearing first makes the text replace what was loaded. The characters then arrive as key
    // presses, so a validator or length limit on the field applies as it would to a user.
    static void Type(QLineEdit* edit, const QString& text) {
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    // Answers the next message box with OK and keeps what it said.
    void ExpectMessage() {
        // Call this before the click that brings up the box. One call serves one box, so a test
        // that expects two messages calls it twice. The texts are copied before accept, while the
        // box is certainly still there.
        test::AnswerModal<QMessageBox>([this](QMessageBox* box) {
            messages_.push_back({box->windowTitle(), box->text()});
            box->accept();
        });
    }

    // Makes every later write to the store fail, also for root (who may write read-only files): the
    // settings file becomes a folder.
    void MakeStoreUnwritable() {
        // The file has to exist already, because changing its permissions or renaming it throws
        // otherwise. Tests therefore store some value before they call this.
        const fs::path file = settings_.folder() / "Brivel" / "Brivel Viewer.conf";
        if (geteuid() != 0) {
            // Locking the file alone is not enough: with a writable folder, a new file could be
            // written beside it and renamed over it. The folder keeps its execute right so that
            // the file can still be opened for reading.
            fs::permissions(file, fs::perms::owner_read);
            fs::permissions(file.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
        } else {
            // The name must be free before a folder can take it, so the file is moved aside first.
            fs::rename(file, file.string() + ".moved");
            fs::create_directory(file);
        }
    }

    test::PrivateSettings settings_;
    std::vector<int> askedPorts_;
    std::vector<Message> messages_;
};

// Everything the viewer reads from the values the window edits, read the viewer's way.
std::map<std::string, std::string> ViewerReading() {
    // Values go through the viewer's own read functions and not the raw text, so two stores
    // compare equal when the viewer would behave the same with both, whatever the spelling or the
    // missing keys.
    std::map<std::string, std::string> reading;
    for (const char* name : {"WebpQuality", "JpegQuality", "FitWidthFactor", "FitHeightFactor", "JoyID"})
        reading[name] = std::to_string(ReadIntSetting(name));
    for (const char* name : {"ToolbarVisible", "StatusVisible", "UseGestures", "DisableProgress", "UseRecycleBin",
                             "DisableNumericSort", "UseJoystick"})
        reading[name] = ReadFlagSetting(name) ? "on" : "off";
    for (const char* name : {"TesseractPath", "OSDColour", "EllipseColour", "RectangleColour", "BoxColour", "LineColour"})
        reading[name] = ReadTextSetting(name);
    return reading;
}

TEST_F(SettingsFormTest, AFreshStoreShowsTheViewersValuesAndOkChangesNothingItDoes) {
    // Upper case is deliberate input here: the flag must read as off, and the check after OK shows
    // that the stored text is still "FALSE" and was not rewritten in another spelling.
    ASSERT_TRUE(WriteKeyText(kViewerSettingsKey, "ToolbarVisible", "FALSE"));
    // No JoyID is stored with it, yet the form is expected to show the first joystick as chosen.
    ASSERT_TRUE(WriteKeyText(kViewerSettingsKey, "UseJoystick", "TRUE"));
    // Has to be taken before the form opens, so that anything opening or saving changes would show
    // up in the comparison.
    const auto before = ViewerReading();
    auto form = OpenForm();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Brivel Viewer Settings"));
    // None of these three keys was stored, so the fields show the values the viewer falls back to.
    EXPECT_EQ(Edit(form.get(), "txtWebpQuality")->text(), QStringLiteral("80"));
    EXPECT_EQ(Edit(form.get(), "txtFitHeightFactor")->text(), QStringLiteral("900"));
    EXPECT_EQ(Edit(form.get(), "txtTesseractPath")->text(), QStringLiteral("/usr/bin/tesseract"));
    EXPECT_FALSE(Box(form.get(), "cbShowToolbar")->isChecked());
    EXPECT_TRUE(Box(form.get(), "cbShowStatus")->isChecked());
    EXPECT_TRUE(Box(form.get(), "cbDisableNumericSort")->isChecked());
    EXPECT_FALSE(Box(form.get(), "cbRecycleBin")->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(form.get(), "rbUseJoystick1")->isChecked());
    EXPECT_EQ(Button(form.get(), "Joy1")->text(), QStringLiteral("Button 1 [A]"));
    EXPECT_EQ(Button(form.get(), "Joy16")->text(), QStringLiteral("Button 16"));
    EXPECT_EQ(Button(form.get(), "Button19")->text(), QStringLiteral("External 19"));
    // Bold marks a button that has a command. Nothing is stored for the first one, so it stays
    // plain; the test that saves a command for Button3 sees the other case.
    EXPECT_FALSE(Button(form.get(), "Button1")->font().bold());

    Click(form.get(), "btnOk");
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(ViewerReading(), before);
    EXPECT_EQ(ReadKeyText(kViewerSettingsKey, "ToolbarVisible", ""), "FALSE");
    // The fallback of -1 stands for a missing key, so the comparison also shows that OK stored the
    // position, even though no field was edited.
    EXPECT_EQ(ReadKeyInt(kViewerSettingsKey, "Top", -1), form->y());
    EXPECT_EQ(ReadKeyInt(kViewerSettingsKey, "Left", -1), form->x());
}

TEST_F(SettingsFormTest, EveryControlRoundTripsThroughTheStore) {
    {
        // The block destroys this form before the values are read, so the second form can get them
        // only from the store.
        auto form = OpenForm();
        Type(Edit(form.get(), "txtWebpQuality"), "55");
        Type(Edit(form.get(), "txtJpegQuality"), "95");
        Type(Edit(form.get(), "txtFitWidthFactor"), "1000");
        Type(Edit(form.get(), "txtFitHeightFactor"), "850");
        Type(Edit(form.get(), "txtTesseractPath"), "/opt/ocr/bin/tesseract");
        for (const char* name : {"txtOSD", "txtEllipse", "txtRectangle", "txtBox", "txtLine"}) Type(Edit(form.get(), name), "#102030");
        for (const char* name : {"cbShowToolbar", "cbShowStatus", "cbMouseGestures", "cbShowProgress", "cbRecycleBin",
                                 "cbDisableNumericSort"})
            QTest::mouseClick(Box(form.get(), name), Qt::LeftButton, {}, QPoint(Box(form.get(), name)->width() - 8, 8));
        // The number of the radio button becomes the stored port, read back below as JoyID 2.
        Control<QRadioButton>(form.get(), "rbUseJoystick2")->click();
        Click(form.get(), "btnOk");
        ASSERT_EQ(form->result(), QDialog::Accepted);
    }
    EXPECT_EQ(ReadIntSetting("WebpQuality"), 55);
    EXPECT_EQ(ReadIntSetting("FitHeightFactor"), 850);
    EXPECT_EQ(ReadIntSetting("JoyID"), 2);
    EXPECT_EQ(ReadTextSetting("LineColour"), "#102030");
    EXPECT_EQ(ReadTextSetting("TesseractPath"), "/opt/ocr/bin/tesseract");
    // Every box was toggled from what the viewer did.
    EXPECT_TRUE(ReadFlagSetting("ToolbarVisible"));
    EXPECT_FALSE(ReadFlagSetting("StatusVisible"));
    EXPECT_FALSE(ReadFlagSetting("UseGestures"));
    // The box speaks of showing progress and the setting of disabling it, so the two have opposite
    // senses: the click that turns the display off turns this flag on.
    EXPECT_TRUE(ReadFlagSetting("DisableProgress"));
    EXPECT_TRUE(ReadFlagSetting("UseRecycleBin"));
    EXPECT_FALSE(ReadFlagSetting("DisableNumericSort"));

    // Reading the settings proves the saving half; a new form proves that loading turns the same
    // values back into texts, ticks and the chosen radio button.
    auto again = OpenForm();
    EXPECT_EQ(Edit(again.get(), "txtJpegQuality")->text(), QStringLiteral("95"));
    EXPECT_EQ(Edit(again.get(), "txtBox")->text(), QStringLiteral("#102030"));
    EXPECT_TRUE(Box(again.get(), "cbShowToolbar")->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(again.get(), "rbUseJoystick2")->isChecked());

    // Disabling the joystick is stored as the viewer reads it: off.
    Control<QRadioButton>(again.get(), "rbDisableJoystick")->click();
    Click(again.get(), "btnOk");
    EXPECT_FALSE(ReadFlagSetting("UseJoystick"));
    EXPECT_EQ(ReadIntSetting("JoyID"), 0);
}

TEST_F(SettingsFormTest, ARefusedFieldWritesNothingAndKeepsTheWindowOpen) {
    auto form = OpenForm();
    // Leaves the first page on purpose. The refused field is on page 0, and the check for index 0
    // below shows that the form brings that page forward.
    Control<QTabWidget>(form.get(), "PageControl1")->setCurrentIndex(4);
    // A valid edit made beside the invalid one. WebpQuality must still be absent after the
    // refusal, so all fields have to be checked before the first one is written.
    Type(Edit(form.get(), "txtWebpQuality"), "60");
    Type(Edit(form.get(), "txtJpegQuality"), "abc");
    ExpectMessage();
    Click(form.get(), "btnOk");
    // ASSERT, because the next line indexes the list and would read past its end if no message had
    // come.
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, QStringLiteral("'abc' is not a valid integer value"));
    EXPECT_TRUE(form->isVisible());
    EXPECT_NE(form->result(), QDialog::Accepted);
    EXPECT_EQ(Control<QTabWidget>(form.get(), "PageControl1")->currentIndex(), 0);
    // Even the window position stays unsaved when a field is refused.
    EXPECT_FALSE(StoredKeyInt(kViewerSettingsKey, "Top").has_value());
    EXPECT_FALSE(StoredKeyInt(kViewerSettingsKey, "WebpQuality").has_value());

    // A path longer than the viewer can read is refused the same way.
    Type(Edit(form.get(), "txtJpegQuality"), "70");
    // 600 one-byte characters against a limit of 519 bytes. JpegQuality is valid by now, so the
    // path alone causes this refusal.
    Edit(form.get(), "txtTesseractPath")->setText(QString(600, QLatin1Char('p')));
    ExpectMessage();
    Click(form.get(), "btnOk");
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_TRUE(messages_[1].text.contains(QStringLiteral("longer than the 519 bytes")));
    EXPECT_FALSE(StoredKeyInt(kViewerSettingsKey, "JpegQuality").has_value());

    // Fixed, OK saves and an out-of-range number is kept silently.
    Type(Edit(form.get(), "txtTesseractPath"), "/usr/bin/tesseract");
    // Unlike "abc", a number outside the range is no reason to stop: OK succeeds with no third
    // message, and the setting still reads 970 afterwards.
    Type(Edit(form.get(), "txtFitWidthFactor"), "10001");
    Click(form.get(), "btnOk");
    EXPECT_EQ(messages_.size(), 2u);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    // The 60 was typed before both refusals and never again, so this also shows that a refusal
    // leaves the other edits in place.
    EXPECT_EQ(ReadIntSetting("WebpQuality"), 60);
    EXPECT_EQ(ReadIntSetting("FitWidthFactor"), 970);
}

TEST_F(SettingsFormTest, AStoreThatCannotBeWrittenIsReportedAndTheEditsStay) {
    // Creates the settings file, which MakeStoreUnwritable needs to find.
    ASSERT_TRUE(WriteKeyInt(kViewerSettingsKey, "WebpQuality", 50));
    auto form = OpenForm();
    Type(Edit(form.get(), "txtWebpQuality"), "66");
    // Comes after OpenForm, so that the form loads from a readable store and only the save fails.
    MakeStoreUnwritable();
    ExpectMessage();
    Click(form.get(), "btnOk");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].title, QStringLiteral("Error"));
    EXPECT_EQ(messages_[0].text, QStringLiteral("Could not write to registry"));
    EXPECT_TRUE(form->isVisible());
    EXPECT_NE(form->result(), QDialog::Accepted);
    // The typed value is still in the field, so the user can try again without entering it anew.
    EXPECT_EQ(Edit(form.get(), "txtWebpQuality")->text(), QStringLiteral("66"));
}

TEST_F(SettingsFormTest, EditsSurviveActivationAndTheEditorsRefreshOnlyTheirCaptions) {
    auto form = OpenForm();
    Type(Edit(form.get(), "txtWebpQuality"), "42");
    QWidget other;
    other.show();
    // Takes the focus away and gives it back. A form that reloaded its fields on activation would
    // lose the unsaved 42, which is checked at the end of the test.
    QApplication::setActiveWindow(&other);
    QApplication::setActiveWindow(form.get());
    QApplication::processEvents();

    // Arranged before the click on Button3, which does not return until the editor closes. The
    // editor fills in two stored values, the title and a command built from type and value: choice
    // 1 with "/srv/backup" becomes "COPY /srv/backup".
    test::AnswerModal<TFormExternal>([](TFormExternal* editor) {
        Type(Edit(editor, "txtTitle"), "Backup");
        Type(Edit(editor, "txtValue"), "/srv/backup");
        editor->findChild<QComboBox*>("cbType")->setCurrentIndex(1);
        Click(editor, "btnOk");
    });
    // The caption changes as soon as the editor is accepted, without OK in the settings window,
    // because the editor writes to the store itself.
    Click(form.get(), "Button3");
    EXPECT_EQ(Button(form.get(), "Button3")->text(), QStringLiteral("3 - Backup"));
    EXPECT_TRUE(Button(form.get(), "Button3")->font().bold());
    EXPECT_EQ(ReadKeyText(kViewerSettingsKey, "External3", ""), "COPY /srv/backup");

    test::AnswerModal<TFormJoystick>([](TFormJoystick* editor) {
        auto* type = editor->findChild<QComboBox*>("cbType");
        // Found by its caption, so the test does not depend on the order of the list.
        type->setCurrentIndex(type->findText(QStringLiteral("Lock Zoom")));
        Click(editor, "btnOk");
    });
    Click(form.get(), "Joy6");
    EXPECT_EQ(Button(form.get(), "Joy6")->text(), QStringLiteral("6 - Lock Zoom"));
    EXPECT_EQ(ReadKeyInt(kViewerSettingsKey, "JoyButton6", 0), 4033);

    // Two editors have been opened and accepted by now. Reloading the whole form to update a
    // caption would have put the stored quality back here.
    EXPECT_EQ(Edit(form.get(), "txtWebpQuality")->text(), QStringLiteral("42"));
}

TEST_F(SettingsFormTest, TheCommandEditorKeepsLongValuesWholeAndRefusesWhatTheViewerCannotRead) {
    ASSERT_TRUE(WriteKeyText(kViewerSettingsKey, "External4", "MOVE X"));
    ASSERT_TRUE(WriteKeyText(kViewerSettingsKey, "ExternalTitle4", "Move"));
    // After the command word and the space, the value is a slash and 600 letters, 601 characters
    // in all. The whole command is 606 bytes, above the 511 the viewer can read.
    const std::string longValue = "COPY /" + std::string(600, 'k');
    ASSERT_TRUE(WriteKeyText(kViewerSettingsKey, "External5", longValue));
    ASSERT_TRUE(WriteKeyText(kViewerSettingsKey, "ExternalTitle5", "Long"));
    TFormExternal editor;

    // Load splits the stored command: "MOVE X" gives the type "Move To" and the value "X". OK
    // joins them again, and the check below expects exactly the text that was stored.
    editor.Load(4);
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("External Command - 4"));
    EXPECT_EQ(editor.findChild<QComboBox*>("cbType")->currentText(), QStringLiteral("Move To"));
    EXPECT_EQ(Edit(&editor, "txtValue")->text(), QStringLiteral("X"));
    editor.show();
    Click(&editor, "btnOk");
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(ReadKeyText(kViewerSettingsKey, "External4", ""), "MOVE X");
    // The editor saves its position under a key of its own, apart from the settings window's Top
    // and Left.
    EXPECT_TRUE(StoredKeyInt(kViewerSettingsKey, "MiniTop").has_value());

    // The same editor object is loaded again for another number, so title, type and value must all
    // be replaced and nothing of command 4 may remain.
    editor.Load(5);
    EXPECT_EQ(Edit(&editor, "txtValue")->text().size(), 601);  // never cut to 255
    editor.show();
    ExpectMessage();
    Click(&editor, "btnOk");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, QStringLiteral("The command is longer than the 511 bytes the viewer can read"));
    EXPECT_TRUE(editor.isVisible());
    // The refused command leaves the stored one as it was, neither shortened nor removed.
    EXPECT_EQ(ReadKeyText(kViewerSettingsKey, "External5", ""), longValue);

    // An empty title is reported first, even with an empty value.
    Edit(&editor, "txtTitle")->clear();
    // With both fields empty, the first click reports only the title. Once a title is typed, the
    // second click gets as far as the value.
    Edit(&editor, "txtValue")->clear();
    ExpectMessage();
    Click(&editor, "btnOk");
    ExpectMessage();
    Type(Edit(&editor, "txtTitle"), "T");
    Click(&editor, "btnOk");
    ASSERT_EQ(messages_.size(), 3u);
    EXPECT_EQ(messages_[1].text, QStringLiteral("Missing a title"));
    EXPECT_EQ(messages_[2].text, QStringLiteral("Missing a value"));

    // Remove deletes both values; Cancel writes nothing.
    Click(&editor, "btnRemove");
    // StoredKeyText tells a missing key from an empty one, so this fails if Remove merely stored
    // empty texts.
    EXPECT_FALSE(StoredKeyText(kViewerSettingsKey, "External5").has_value());
    EXPECT_FALSE(StoredKeyText(kViewerSettingsKey, "ExternalTitle5").has_value());
    editor.Load(4);
    editor.show();
    Type(Edit(&editor, "txtTitle"), "Changed");
    Click(&editor, "btnCancel");
    EXPECT_EQ(ReadKeyText(kViewerSettingsKey, "ExternalTitle4", ""), "Move");

    // A failed write is shown and the window stays.
    editor.show();
    Type(Edit(&editor, "txtTitle"), "Changed");
    MakeStoreUnwritable();
    ExpectMessage();
    Click(&editor, "btnOk");
    ASSERT_EQ(messages_.size(), 4u);
    EXPECT_EQ(messages_[3].text, QStringLiteral("Could not write to registry"));
    EXPECT_TRUE(editor.isVisible());
}

TEST_F(SettingsFormTest, TheValueButtonAsksForAProgramOrAFolder) {
    test::TempDir dir;
    const std::string program = dir.File("tool");
    test::WriteFile(program, "#!/bin/sh\n");
    // The execute right makes the script a program, and the dialog is expected to label it
    // "Program".
    fs::permissions(program, fs::perms::owner_all);
    fs::create_directories(dir.path() / "keep");

    TFormExternal editor;
    editor.Load(7);
    editor.show();
    // Filled while the dialog is open and checked later, since the dialog may be gone once the
    // click returns.
    QString typeShown;
    test::AnswerModal<QFileDialog>(
        [&](QFileDialog* dialog) {
            typeShown = dialog->iconProvider()->type(QFileInfo(QString::fromStdString(program)));
            dialog->selectFile(QString::fromStdString(program));
            // QFileDialog makes accept protected, so it is called by name through the meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        },
        QStringLiteral("OpenDialog1"));
    Click(&editor, "btnValue");
    EXPECT_EQ(Edit(&editor, "txtValue")->text().toStdString(), program);
    EXPECT_EQ(typeShown, QStringLiteral("Program"));

    // Changing the type changes what the value button opens: a file dialog before, the folder
    // picker with this choice.
    editor.findChild<QComboBox*>("cbType")->setCurrentIndex(2);
    test::AnswerModal<TfrmFolderPicker>([&](TfrmFolderPicker* picker) {
        picker->GoToFolder(QString::fromStdString((dir.path() / "keep").string()));
        Click(picker, "btnOk");
    });
    Click(&editor, "btnValue");
    EXPECT_EQ(Edit(&editor, "txtValue")->text().toStdString(), (dir.path() / "keep").string());
    // The picker keeps its bounds in the editor's key.
    EXPECT_TRUE(StoredKeyInt(kViewerSettingsKey, "FolderWidth").has_value());

    // Cancelling the picker leaves the value.
    test::AnswerModal<TfrmFolderPicker>([&](TfrmFolderPicker* picker) { Click(picker, "btnCancel"); });
    // The value set by the previous pick must survive, so a cancelled picker may not hand back an
    // empty path.
    Click(&editor, "btnValue");
    EXPECT_EQ(Edit(&editor, "txtValue")->text().toStdString(), (dir.path() / "keep").string());
}

TEST_F(SettingsFormTest, TheButtonEditorMapsChoicesToCommands) {
    // 4040 and 4031 are ids the editor offers. 4028 is not among its choices, so the editor shows
    // "Default" for button 9 and the settings window shows "Unknown".
    ASSERT_TRUE(WriteKeyInt(kViewerSettingsKey, "JoyButton2", 4040));
    ASSERT_TRUE(WriteKeyInt(kViewerSettingsKey, "JoyButton3", 4031));
    ASSERT_TRUE(WriteKeyInt(kViewerSettingsKey, "JoyButton9", 4028));
    TFormJoystick editor;
    auto* type = editor.findChild<QComboBox*>("cbType");
    // ASSERT, because the later steps select entries of this list by index and by caption.
    ASSERT_EQ(type->count(), 20);

    struct Case {
        int n;
        QString shown;
    };
    // The order matters: button 9 comes right after button 3, so a Load that left the selection
    // alone for an unknown id would still show "Zoom In".
    for (const Case& c : {Case{1, "Default"}, Case{2, "Escape out of the current view"}, Case{3, "Zoom In"},
                          Case{9, "Default"}}) {
        editor.Load(c.n);
        EXPECT_EQ(type->currentText(), c.shown) << c.n;
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Joystick Button - %1").arg(c.n));
    }

    // "Default" keeps what is stored; only Remove clears it.
    editor.Load(3);
    type->setCurrentIndex(0);
    editor.show();
    Click(&editor, "btnOk");
    EXPECT_EQ(ReadKeyInt(kViewerSettingsKey, "JoyButton3", 0), 4031);
    editor.Load(1);
    editor.show();
    Click(&editor, "btnOk");
    // Button 1 had nothing stored, and accepting "Default" must not create a value for it.
    EXPECT_FALSE(StoredKeyInt(kViewerSettingsKey, "JoyButton1").has_value());
    editor.Load(3);
    editor.show();
    Click(&editor, "btnRemove");
    EXPECT_FALSE(StoredKeyInt(kViewerSettingsKey, "JoyButton3").has_value());
    editor.Load(4);
    type->setCurrentIndex(type->findText(QStringLiteral("Vertical Flip")));
    editor.show();
    Click(&editor, "btnOk");
    EXPECT_EQ(ReadKeyInt(kViewerSettingsKey, "JoyButton4", 0), 4057);

    // The settings window names them; an id that is no choice is "Unknown".
    auto form = OpenForm();
    EXPECT_EQ(Button(form.get(), "Joy2")->text(), QStringLiteral("2 - Escape out"));
    // Button 3 had its command removed above, so its caption is back to the built-in one.
    EXPECT_EQ(Button(form.get(), "Joy3")->text(), QStringLiteral("Button 3 [X]"));
    // The settings window and the editor name the same id 4057 differently, "Jpeg Vertical Flip"
    // here and "Vertical Flip" there, so the two captions have to be kept up separately.
    EXPECT_EQ(Button(form.get(), "Joy4")->text(), QStringLiteral("4 - Jpeg Vertical Flip"));
    EXPECT_EQ(Button(form.get(), "Joy9")->text(), QStringLiteral("9 - Unknown"));
}

TEST_F(SettingsFormTest, TheJoystickTestShowsTheHighestHeldButtonOfTheChosenPort) {
    auto form = OpenForm();
    auto* label = Control<QLabel>(form.get(), "lblJoystick");
    // Calls the timer's handler directly, so the test need not wait for the interval to pass.
    form->JoyTimerTimer();
    EXPECT_EQ(label->text(), QStringLiteral("Button 5 pressed"));
    Control<QRadioButton>(form.get(), "rbUseJoystick2")->click();
    form->JoyTimerTimer();
    Control<QRadioButton>(form.get(), "rbDisableJoystick")->click();
    // The earlier readings are in the log too. No events are processed between here and the check,
    // so the direct call alone could add a port.
    askedPorts_.clear();
    form->JoyTimerTimer();
    EXPECT_TRUE(askedPorts_.empty());
    EXPECT_EQ(label->text(), QStringLiteral("Button 5 pressed"));  // left as it was
}

TEST_F(SettingsFormTest, WindowPositionIsStoredAndBroughtBackOntoTheScreen) {
    // Far to the right of an ordinary screen, while 30 from the top fits. Only the horizontal
    // position may be corrected, as the check of y shows.
    ASSERT_TRUE(WriteKeyInt(kViewerSettingsKey, "Left", 20000));
    ASSERT_TRUE(WriteKeyInt(kViewerSettingsKey, "Top", 30));
    auto form = OpenForm();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(QRect(form->pos(), form->size()))) << form->x() << "," << form->y();
    EXPECT_EQ(form->y(), 30);
    // Moved after opening, so OK has to store where the window is now and not the position it
    // loaded.
    form->move(12, 34);
    Click(form.get(), "btnOk");
    EXPECT_EQ(ReadKeyInt(kViewerSettingsKey, "Left", 0), 12);
    EXPECT_EQ(ReadKeyInt(kViewerSettingsKey, "Top", 0), 34);
}

TEST_F(SettingsFormTest, RegisteringTellsWhenTheViewerIsMissingOrRegistrationFails) {
    test::TempDir dir;
    // The temporary folder is still empty, so the path names a file that does not exist, and the
    // message must quote it in full.
    auto missing = OpenForm(dir.File("Brivel"));
    Click(missing.get(), "btnSelectAll");
    for (const char* box : {"cbWebp", "cbJpg", "cbPng", "cbGif", "cbBmp", "cbBgra", "cbSvg", "cbQoi", "cbLst"})
        EXPECT_TRUE(Box(missing.get(), box)->isChecked()) << box;
    ExpectMessage();
    Click(missing.get(), "btnRegister");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, QString::fromStdString("Could not locate " + dir.File("Brivel")));
    EXPECT_FALSE(fs::exists(dir.path() / "data"));

    // With the viewer in place, a failing update program is reported.
    test::WriteFile(dir.File("Brivel"), "#!/bin/sh\n");
    fs::permissions(dir.File("Brivel"), fs::perms::owner_all);
    const std::string data = dir.File("data");
    // Sends what registration writes for the desktop into the temporary folder. The environment
    // belongs to the whole process, so it is unset again once the last click is done.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    // Copied into a string at once, because the pointer from getenv may no longer be valid after
    // setenv changes the variable.
    const std::string previousPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The folder was never created, so no program can be found by name and the update step has to
    // fail.
    setenv("PATH", dir.File("no-tools").c_str(), 1);
    auto form = OpenForm(dir.File("Brivel"));
    Box(form.get(), "cbPng")->setChecked(true);
    ExpectMessage();
    Click(form.get(), "btnRegister");
    // Put back before the next ASSERT, which could leave the test early and let later tests run
    // without their tools.
    setenv("PATH", previousPath.c_str(), 1);
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[1].text, QStringLiteral("Could not associate extensions"));

    // And with the tools there, the desktop takes Brivel for PNG without a word.
    Click(form.get(), "btnRegister");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(messages_.size(), 2u);
    std::string output;
    // Asks the desktop's own tool instead of reading the written files, with the same data and
    // configuration folders as the registration. The empty XDG_CURRENT_DESKTOP keeps the answer
    // from depending on the desktop the tests run under.
    test::RunProgram("xdg-mime", {"query", "default", "image/png"}, &output,
                     {"XDG_DATA_HOME=" + data, "XDG_CONFIG_HOME=" + settings_.folder().string(), "XDG_CURRENT_DESKTOP="});
    EXPECT_EQ(output, "brivel.desktop\n");
}

// The viewer reads the store afresh at each use, so a running viewer sees what OK wrote.
TEST_F(SettingsFormTest, ARunningViewerSeesTheSavedValueAtItsNextUse) {
    QProcess viewer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The probe is a separate process and finds the store through this variable, so it must point
    // at the test's private folder for both to share one file.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(settings_.folder().string()));
    viewer.setProcessEnvironment(environment);
    viewer.start(QString::fromStdString(test::TestProgramFolder() + "/ViewerReadProbe"), {});
    ASSERT_TRUE(viewer.waitForStarted());
    // One name per line goes out and one line comes back; the prefix "flag:" asks for an on or off
    // value. If nothing arrives for five seconds, the text "no answer" fails the comparison
    // instead of leaving the test hanging.
    auto ask = [&](const char* name) {
        viewer.write(QByteArray(name) + '\n');
        // An answer can arrive in pieces, so the loop goes on waiting until a whole line is there.
        while (!viewer.canReadLine())
            if (!viewer.waitForReadyRead(5000)) return QByteArray("no answer");
        return viewer.readLine().trimmed();
    };
    // The probe has to read both settings before the save. Otherwise the later answers would not
    // show that it notices a change, only that it reads at first use.
    EXPECT_EQ(ask("JpegQuality"), "75");
    EXPECT_EQ(ask("flag:UseRecycleBin"), "off");

    auto form = OpenForm();
    Type(Edit(form.get(), "txtJpegQuality"), "33");
    QTest::mouseClick(Box(form.get(), "cbRecycleBin"), Qt::LeftButton, {},
                      QPoint(Box(form.get(), "cbRecycleBin")->width() - 8, 8));
    Click(form.get(), "btnOk");
    ASSERT_EQ(form->result(), QDialog::Accepted);

    EXPECT_EQ(ask("JpegQuality"), "33");
    EXPECT_EQ(ask("flag:UseRecycleBin"), "on");
    // The probe is expected to end when its input closes; the wait is limited so that a probe that
    // stays running fails the test.
    viewer.closeWriteChannel();
    EXPECT_TRUE(viewer.waitForFinished(5000));
}

}  // namespace
}  // namespace brivel
