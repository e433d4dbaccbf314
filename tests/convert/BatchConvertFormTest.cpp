// The batch converter's windows driven as a user drives them, under the offscreen platform, with a
// stand-in viewer and stand-ins for the message boxes, the file manager and the folder picker.
#include "BatchConvertForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include "ConverterSettings.h"
#include "CropForm.h"
#include "FolderPicker.h"
#include "SettingsStore.h"
#include "StandInViewer.h"
#include "TestSupport.h"

namespace brivel::convert {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Qt settles the settings folder at its first use in a process: one private store for all tests.
test::PrivateSettings& Settings() {
    static test::PrivateSettings settings;
    return settings;
}

// Finds a control by object name and type. A wrong name or type records a failure and still
// returns null, and the callers use the result without checking it, so a renamed control must be
// renamed here too.
template <class T>
T* Child(QWidget* window, const char* name) {
    T* child = window->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Empty lines are skipped, so the trailing line break of a memo does not count as an entry. A line
// break inside a logged name would show up as an extra line.
Lines LinesOf(const QPlainTextEdit* memo) {
    Lines lines;
    for (const QString& line : memo->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines.push_back(line.toStdString());
    return lines;
}

class BatchConvertFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "convert_form_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        (void)Settings();
    }
    // The settings store is shared by the whole process, so the converter's key is deleted before
    // each test. Otherwise the values one test saves would be the starting values of the next.
    void SetUp() override {
        (void)DeleteRegistryTree(SettingsRoot::CurrentUser, kConverterSettingsKey);
        fs::create_directory(dir_.File("viewer"));
        viewer_ = std::make_unique<test::StandInViewer>(dir_.File("viewer"));
        fs::create_directory(dir_.File("in"));
    }
    // The lambdas capture the fixture, not copies of its fields, so picked_ and viewerFound_ are
    // read at the moment of the call. A test can therefore change picked_ while the window is
    // already open.
    ConverterServices Services() {
        ConverterServices services;
        services.warn = [this](QWidget*, const QString& text) { warnings_.push_back(text.toStdString()); };
        services.systemError = [this](QWidget*, const QString& text) { systemErrors_.push_back(text.toStdString()); };
        services.openFolder = [this](const QString& folder) { opened_.push_back(folder.toStdString()); };
        services.pickFolder = [this](QWidget*) -> std::optional<QString> {
            // An empty picked_ plays the user who cancels the picker.
            if (picked_.empty()) return std::nullopt;
            return QString::fromStdString(picked_);
        };
        // The path is handed out even when viewerFound_ is false, so a run can still be attempted
        // with it.
        services.locateViewer = [this] { return ViewerLocation{viewer_->Path(), viewerFound_}; };
        return services;
    }
    TfrmBatchConvert& Open(const std::string& parameter = "") {
        // The new window is built before the assignment destroys an old one. A test that opens
        // several in a row resets form_ first if they must not overlap.
        form_ = std::make_unique<TfrmBatchConvert>(parameter, Services());
        form_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        return *form_;
    }
    std::string Input(const std::string& name, const std::string& behaviour) {
        std::string content = behaviour;
        content.resize(100, ' ');
        test::WriteFile(In(name), content);
        return In(name);
    }
    // Only builds the path and creates nothing, so it also serves for expected output names such
    // as "a.webp".
    std::string In(const std::string& name) const { return dir_.File("in/" + name); }
    // Sends a real mouse click, which a disabled button ignores. Where the button opens a modal
    // dialog, this returns only after the dialog has closed.
    void Click(const char* name) { QTest::mouseClick(Child<QPushButton>(form_.get(), name), Qt::LeftButton); }
    void AddFolder(const std::string& folder) {
        Child<QLineEdit>(form_.get(), "txtFolder")->setText(QString::fromStdString(folder));
        Click("btnAdd");
    }
    // Clicks a run button and waits for the run to end (at most 20 s).
    void RunWith(const char* button) {
        // The spy has to exist before the click, because a run may end while the click is still
        // being handled. In that case the signal is already recorded, and waiting for another one
        // would time out.
        QSignalSpy finished(form_.get(), &TfrmBatchConvert::runFinished);
        Click(button);
        if (finished.isEmpty()) ASSERT_TRUE(finished.wait(20000));
    }
    bool Enabled(const char* name) { return Child<QWidget>(form_.get(), name)->isEnabled(); }

    test::TempDir dir_;
    std::unique_ptr<test::StandInViewer> viewer_;
    std::unique_ptr<TfrmBatchConvert> form_;
    bool viewerFound_ = true;
    std::string picked_;
    Lines warnings_, systemErrors_, opened_;
};

TEST_F(BatchConvertFormTest, ControlsCarryTheirNamesAndTexts) {
    TfrmBatchConvert& form = Open();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Brivel Batch Convert"));
    EXPECT_EQ(form.size(), QSize(705, 465));
    const std::pair<const char*, const char*> buttons[] = {
        {"btnBrowse", "..."},     {"btnAdd", "&Add"},           {"btnClear", "Cl&ear"},
        {"btnCrop", "Crop"},      {"btnConvert", "&Convert"},   {"btnAutoRotate", "Auto-&Rotate"},
        {"btnLandscape", "&Landscape"}, {"btnOpenFolder", "Open Folder"}, {"btnStop", "Stop"}};
    // The "&" marks the shortcut letter and is part of the text that text() returns.
    for (const auto& [name, caption] : buttons) EXPECT_EQ(Child<QPushButton>(&form, name)->text(), caption) << name;
    EXPECT_FALSE(Enabled("btnStop"));
    QComboBox* output = Child<QComboBox>(&form, "cbOutput");
    // Stops the test here if the count is wrong, since itemText(1) below relies on the entries
    // being there.
    ASSERT_EQ(output->count(), 10);
    EXPECT_EQ(output->itemText(1), QStringLiteral("webp lossless"));
    EXPECT_FALSE(output->isEditable());
    QComboBox* input = Child<QComboBox>(&form, "cbInput");
    EXPECT_TRUE(input->isEditable());
    EXPECT_EQ(input->currentText(), QStringLiteral("images"));
    EXPECT_EQ(input->count(), 12);
    EXPECT_TRUE(Child<QPlainTextEdit>(&form, "memoInput")->isReadOnly());
    EXPECT_TRUE(Child<QPlainTextEdit>(&form, "memoOutput")->isReadOnly());
    EXPECT_EQ(Child<QSpinBox>(&form, "txtJobs")->value(), DefaultJobs());
    EXPECT_TRUE(warnings_.empty());
}

// The stored fields and position are applied at the first showing only; the folder of the file the
// converter was started with wins over the stored one. Closing writes them back.
TEST_F(BatchConvertFormTest, SettingsAtFirstShowAndClose) {
    ConverterSettings stored;
    stored.top = 40;
    stored.left = 50;
    stored.folder = "/stored";
    stored.input = "png";
    stored.recursive = true;
    stored.outputIndex = 4;
    stored.quality = "85";
    stored.jobs = 3;
    ASSERT_TRUE(WriteConverterSettings(stored));
    TfrmBatchConvert& form = Open("/pics/x.jpg");
    EXPECT_EQ(Child<QLineEdit>(&form, "txtFolder")->text(), QStringLiteral("/pics"));
    EXPECT_EQ(Child<QComboBox>(&form, "cbInput")->currentText(), QStringLiteral("png"));
    EXPECT_TRUE(Child<QCheckBox>(&form, "cbRecursive")->isChecked());
    EXPECT_EQ(Child<QComboBox>(&form, "cbOutput")->currentIndex(), 4);
    EXPECT_EQ(Child<QLineEdit>(&form, "txtQuality")->text(), QStringLiteral("85"));
    EXPECT_EQ(Child<QSpinBox>(&form, "txtJobs")->value(), 3);

    // A dialog that closes does not bring the stored values back over what was typed.
    Child<QLineEdit>(&form, "txtQuality")->setText(QStringLiteral("70"));
    // Must be queued before the click: btnCrop opens a modal dialog, and the timer fires inside
    // its event loop. Queued afterwards, nothing would close the dialog and Click would not
    // return.
    QTimer::singleShot(0, form.CropWindow(), &QDialog::reject);
    Click("btnCrop");
    // A second showing of the same window. Had the stored settings been applied again, the quality
    // would be back at 85.
    form.hide();
    form.show();
    EXPECT_EQ(Child<QLineEdit>(&form, "txtQuality")->text(), QStringLiteral("70"));

    Child<QCheckBox>(&form, "cbRecursive")->setChecked(false);
    Child<QSpinBox>(&form, "txtJobs")->setValue(1);
    form.close();
    const ConverterSettings saved = ReadConverterSettings();
    EXPECT_EQ(saved.folder, "/pics");
    EXPECT_EQ(saved.quality, "70");
    EXPECT_FALSE(saved.recursive);
    // Not touched in the window, so the index 4 has made the full way from the store through the
    // combo box and back.
    EXPECT_EQ(saved.outputIndex, 4);
    EXPECT_EQ(saved.jobs, 1);
    // Reads the raw text, because the switch is stored as the word "false" and not as a number.
    EXPECT_EQ(ReadSettingText(kConverterSettingsKey, "Recursive", 32, ""), "false");
}

// A place stored on a larger screen (or another arrangement of screens) is brought back onto this one.
TEST_F(BatchConvertFormTest, AStoredPlaceOffTheScreenIsBroughtBack) {
    // The key is empty at this point, so this yields the defaults and only the place is changed.
    ConverterSettings stored = ReadConverterSettings();
    stored.left = 5000;
    stored.top = 3000;
    ASSERT_TRUE(WriteConverterSettings(stored));
    TfrmBatchConvert& form = Open();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(QRect(form.pos(), form.size()))) << form.x() << "," << form.y();
    // The window touches the right and bottom edges exactly. On a screen 1000 wide starting at 0,
    // right() is 999 and a window 705 wide would have x = 295.
    EXPECT_EQ(form.x() + form.width(), screen.right() + 1);
    EXPECT_EQ(form.y() + form.height(), screen.bottom() + 1);
}

TEST_F(BatchConvertFormTest, ParameterFolderAndRecursiveText) {
    struct Case {
        std::string parameter, folder;
    };
    // Written as raw texts because WriteConverterSettings takes a bool for this switch and could
    // not store "TRUE".
    ASSERT_TRUE(WriteRegistryText(SettingsRoot::CurrentUser, kConverterSettingsKey, "Folder", "/stored"));
    ASSERT_TRUE(WriteRegistryText(SettingsRoot::CurrentUser, kConverterSettingsKey, "Recursive", "TRUE"));
    // A file directly under the root gives "/". A name without a folder part gives none, so the
    // stored folder is used, as it is without a parameter.
    for (const Case& c : {Case{"/x.jpg", "/"}, Case{"x.jpg", "/stored"}, Case{"", "/stored"}}) {
        TfrmBatchConvert& form = Open(c.parameter);
        EXPECT_EQ(Child<QLineEdit>(&form, "txtFolder")->text().toStdString(), c.folder) << c.parameter;
        EXPECT_FALSE(Child<QCheckBox>(&form, "cbRecursive")->isChecked());  // only the exact text "true"
        // Destroyed without close(), and the next case still expects the stored folder.
        form_.reset();
    }
}

TEST_F(BatchConvertFormTest, MissingViewerIsSaidOnceAndTheWindowOpens) {
    // Set before Open() because the warning is expected from opening the window, without any
    // click.
    viewerFound_ = false;
    TfrmBatchConvert& form = Open();
    // Comparing the whole list also proves that nothing else was said.
    EXPECT_EQ(warnings_, Lines{"Missing Brivel"});
    EXPECT_TRUE(form.isVisible());
}

TEST_F(BatchConvertFormTest, QueueFromTheFolder) {
    TfrmBatchConvert& form = Open();
    // The folder field is still empty, so the click adds nothing and only warns.
    Click("btnAdd");
    EXPECT_EQ(warnings_, Lines{"Missing folder"});
    Input("a.png", "write");
    Input("b.txt", "write");
    // A line break is a legal character in a Linux file name.
    Input("two\nlines.jpg", "write");
    AddFolder(dir_.File("in"));
    // "b.txt" is not taken, as the input filter stands at its default "images".
    ASSERT_EQ(form.Queue().size(), 2u);
    // The queue keeps the true name, which is needed to open the file. Only the text in the memo
    // has the line break replaced by "?".
    EXPECT_NE(std::find(form.Queue().begin(), form.Queue().end(), In("two\nlines.jpg")), form.Queue().end());
    // One line per queued file: a line break in a name does not make two entries.
    const Lines shown = LinesOf(Child<QPlainTextEdit>(&form, "memoInput"));
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_NE(std::find(shown.begin(), shown.end(), In("two?lines.jpg")), shown.end());
    Click("btnAdd");  // nothing is removed or de-duplicated
    EXPECT_EQ(form.Queue().size(), 4u);
    Click("btnClear");
    EXPECT_TRUE(form.Queue().empty());
    EXPECT_TRUE(Child<QPlainTextEdit>(&form, "memoInput")->toPlainText().isEmpty());

    // The list still holds "Missing folder" from the first click.
    warnings_.clear();
    // With an empty queue no run starts: the clicked button stays enabled, Stop stays disabled and
    // each click adds one warning.
    for (const char* run : {"btnConvert", "btnAutoRotate", "btnLandscape"}) {
        Click(run);
        EXPECT_TRUE(Enabled(run)) << run;
        EXPECT_FALSE(Enabled("btnStop"));
    }
    EXPECT_EQ(warnings_, (Lines{"No images", "No images", "No images"}));
}

TEST_F(BatchConvertFormTest, BrowseAndOpenFolder) {
    TfrmBatchConvert& form = Open();
    EXPECT_FALSE(Enabled("btnOpenFolder"));  // nothing to open yet
    picked_ = dir_.File("in");
    Click("btnBrowse");
    EXPECT_EQ(Child<QLineEdit>(&form, "txtFolder")->text().toStdString(), picked_);
    Click("btnOpenFolder");
    EXPECT_EQ(opened_, Lines{picked_});
    picked_.clear();  // cancelled: the field stays
    Click("btnBrowse");
    EXPECT_EQ(Child<QLineEdit>(&form, "txtFolder")->text().toStdString(), dir_.File("in"));
}

// Browse opens the shared folder picker with the converter's key; its choice fills the folder field.
TEST_F(BatchConvertFormTest, BrowseUsesTheSharedFolderPicker) {
    ConverterServices services = Services();
    services.pickFolder = DefaultConverterServices().pickFolder;
    form_ = std::make_unique<TfrmBatchConvert>("", services);
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    const QString target = QString::fromStdString(dir_.File("in"));
    bool sawPicker = false;
    // Queued before the click so that it fires inside the modal loop of the picker. The picker is
    // found as the active modal window, and sawPicker turns a missing or different dialog into a
    // failure after the click.
    QTimer::singleShot(0, form_.get(), [&] {
        auto* picker = qobject_cast<TfrmFolderPicker*>(QApplication::activeModalWidget());
        sawPicker = picker != nullptr;
        if (!picker) return;
        picker->GoToFolder(target);
        QTest::mouseClick(Child<QPushButton>(picker, "btnOk"), Qt::LeftButton);
    });
    Click("btnBrowse");
    EXPECT_TRUE(sawPicker);
    EXPECT_EQ(Child<QLineEdit>(form_.get(), "txtFolder")->text(), target);
    // The default of -1 is returned when nothing is stored, so a positive width shows that
    // confirming the picker wrote its bounds.
    EXPECT_TRUE(ReadSettingInt(kConverterSettingsKey, "FolderWidth", -1) > 0);  // the picker's bounds, in our key
}

TEST_F(BatchConvertFormTest, CropWindow) {
    TfrmBatchConvert& form = Open();
    TfrmCrop* crop = form.CropWindow();
    EXPECT_EQ(crop->windowTitle(), QStringLiteral("Crop"));
    auto fill = [crop](const std::vector<std::pair<const char*, const char*>>& values, bool ok) {
        // The values are captured by copy, because the timer fires after fill() has returned and
        // the caller's list is gone. As with the other dialogs, fill() has to come before the
        // click that opens the window.
        QTimer::singleShot(0, crop, [crop, values, ok] {
            for (const auto& [name, value] : values) Child<QLineEdit>(crop, name)->setText(QString::fromLatin1(value));
            if (ok)
                QTest::mouseClick(Child<QPushButton>(crop, "btnOk"), Qt::LeftButton);
            else
                crop->reject();
        });
    };
    fill({{"txtX1", "10"}, {"txtY1", "20"}, {"txtWidth", "100"}, {"txtHeight", "50"}}, true);
    Click("btnCrop");
    CropBox box = form.CurrentCropBox();
    // The far corner is inclusive: x2 = 10 + 100 - 1 = 109 and y2 = 20 + 50 - 1 = 69.
    EXPECT_EQ(std::vector<std::int64_t>({box.x1, box.y1, box.x2, box.y2}), (std::vector<std::int64_t>{10, 20, 109, 69}));

    // Cancelling keeps the box; the texts stay for the next use.
    fill({{"txtX1", "99"}}, false);
    Click("btnCrop");
    EXPECT_EQ(form.CurrentCropBox().x1, 10);
    EXPECT_EQ(Child<QLineEdit>(crop, "txtX1")->text(), QStringLiteral("99"));

    // Clear sets every edit to "0" and leaves the window open.
    QTimer::singleShot(0, crop, [crop] {
        QTest::mouseClick(Child<QPushButton>(crop, "btnClear"), Qt::LeftButton);
        EXPECT_TRUE(crop->isVisible());
        for (const char* name : {"txtX1", "txtY1", "txtX2", "txtY2", "txtWidth", "txtHeight"})
            EXPECT_EQ(Child<QLineEdit>(crop, name)->text(), QStringLiteral("0")) << name;
        QTest::mouseClick(Child<QPushButton>(crop, "btnOk"), Qt::LeftButton);
    });
    Click("btnCrop");
    // Confirming with zeros in all the fields sets an empty box, which replaces the one from the
    // first use.
    EXPECT_TRUE(form.CurrentCropBox().IsEmpty());
}

TEST_F(BatchConvertFormTest, ConvertRunLocksTheQueueAndLogs) {
    TfrmBatchConvert& form = Open();
    Input("a.png", "write");
    // This input is meant to fail, so one run shows both a converted and a failed file in the
    // closing lines.
    Input("b.png", "half");
    AddFolder(dir_.File("in"));
    ASSERT_EQ(form.Queue().size(), 2u);
    Child<QComboBox>(&form, "cbOutput")->setCurrentIndex(3);  // jpg
    Child<QLineEdit>(&form, "txtQuality")->setText(QStringLiteral("90"));
    Child<QCheckBox>(&form, "cbOverwrite")->setChecked(true);
    Child<QSpinBox>(&form, "txtJobs")->setValue(1);

    std::vector<bool> lockedWhileRunning;
    // The log changes while the run is going on, which makes it the moment to sample the buttons.
    // The entries are stored so that true means correct: disabled for the five queue and run
    // buttons, enabled for Stop.
    QObject::connect(Child<QPlainTextEdit>(&form, "memoOutput"), &QPlainTextEdit::textChanged, &form, [&] {
        // Changes to the log outside a run are ignored, since the buttons are unlocked then.
        if (!form.IsRunning()) return;
        for (const char* name : {"btnAdd", "btnClear", "btnConvert", "btnAutoRotate", "btnLandscape"})
            lockedWhileRunning.push_back(!Enabled(name));
        lockedWhileRunning.push_back(Enabled("btnStop"));
    });
    RunWith("btnConvert");
    // all_of is true for an empty list, so without this line the next check would pass even if no
    // sample had been taken.
    ASSERT_FALSE(lockedWhileRunning.empty());
    EXPECT_TRUE(std::all_of(lockedWhileRunning.begin(), lockedWhileRunning.end(), [](bool b) { return b; }));
    for (const char* name : {"btnAdd", "btnClear", "btnConvert", "btnAutoRotate", "btnLandscape"})
        EXPECT_TRUE(Enabled(name)) << name;
    EXPECT_FALSE(Enabled("btnStop"));

    const Lines log = LinesOf(Child<QPlainTextEdit>(&form, "memoOutput"));
    EXPECT_EQ(log.back(), "Failed: 1");
    EXPECT_NE(std::find(log.begin(), log.end(), "Converted: 1"), log.end());
    const auto calls = viewer_->Calls();
    // The viewer is started once per queued file, including the one that fails.
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& call : calls) {
        // Four arguments for the switches and the quality, then "--", then two more: 4 + 1 + 2 =
        // 7.
        ASSERT_EQ(call.size(), 7u);
        EXPECT_EQ(Lines(call.begin(), call.begin() + 4), (Lines{"-convert", "-quality", "90", "-overwrite"}));
        EXPECT_EQ(call[4], "--");
    }
}

TEST_F(BatchConvertFormTest, StopTwiceEndsAHangingViewer) {
    TfrmBatchConvert& form = Open();
    Input("a.png", "hang");
    AddFolder(dir_.File("in"));
    // Made before the run starts, as in RunWith(). That helper cannot be used here because it
    // waits for the end, and Stop has to be clicked in between.
    QSignalSpy finished(&form, &TfrmBatchConvert::runFinished);
    Click("btnConvert");
    while (!fs::exists(dir_.File("viewer/started-a.png"))) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    Click("btnStop");
    EXPECT_TRUE(Enabled("btnStop"));  // the viewer still runs: a second Stop may end it
    // The first Stop lets the viewer go on, and this one would hang without end. The second Stop
    // ends it, after which there is nothing left to stop and the button is disabled.
    Click("btnStop");
    EXPECT_FALSE(Enabled("btnStop"));
    if (finished.isEmpty()) ASSERT_TRUE(finished.wait(20000));
    const Lines log = LinesOf(Child<QPlainTextEdit>(&form, "memoOutput"));
    // The file that was cut off counts as failed, and a stopped run still writes its closing
    // lines. The output name ends in ".webp" because the output format was left at its default.
    EXPECT_EQ(log, (Lines{"Processing: " + In("a.png"), "Failed to write: " + In("a.webp"), "Finished!",
                          "Converted: 0", "Failed: 1"}));
}

// Closing during a run stops after the file in hand; the window closes when the run has ended, and
// writes its settings then.
TEST_F(BatchConvertFormTest, CloseDuringARunStopsAfterTheCurrentFile) {
    TfrmBatchConvert& form = Open();
    Input("1.png", "wait:never-comes");  // holds the run until the stand-in gives up
    // With a single job the second file cannot start beside the first, which the count of calls at
    // the end depends on.
    Child<QSpinBox>(&form, "txtJobs")->setValue(1);
    AddFolder(dir_.File("in"));
    // The second folder is created only after the first one was added, and then added by itself.
    // This puts "1.png" ahead of "2.png" in the queue.
    fs::create_directory(dir_.File("in/later"));
    test::WriteFile(dir_.File("in/later/2.png"), "write");
    AddFolder(dir_.File("in/later"));
    ASSERT_EQ(form.Queue().size(), 2u);
    Child<QLineEdit>(&form, "txtQuality")->setText(QStringLiteral("77"));
    QSignalSpy finished(&form, &TfrmBatchConvert::runFinished);
    Click("btnConvert");
    while (!fs::exists(dir_.File("viewer/started-1.png"))) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    form.close();
    EXPECT_TRUE(form.isVisible());  // still running
    form.close();                   // the second request ends the viewer
    if (finished.isEmpty()) ASSERT_TRUE(finished.wait(20000));
    // Handles the events still pending after the run has ended, so that the window has closed
    // before it is checked.
    QApplication::processEvents();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(viewer_->Calls().size(), 1u);  // the second file was never started
    // The value was typed before the run and not stored until then, so it can only come from the
    // delayed close.
    EXPECT_EQ(ReadConverterSettings().quality, "77");
}

TEST_F(BatchConvertFormTest, ViewerThatCannotStartShowsTheSystemErrorOnce) {
    viewerFound_ = false;
    TfrmBatchConvert& form = Open();
    // Removed after the window is open but before the run, so starting the viewer fails with error
    // 2, the system's code for a missing file.
    fs::remove(viewer_->Path());
    Input("a.png", "write");
    Input("b.png", "write");
    AddFolder(dir_.File("in"));
    RunWith("btnConvert");
    // Two files are queued but only one error appears: the run ends at the first failed start
    // instead of repeating it for the next file.
    EXPECT_EQ(systemErrors_, Lines{"System Error.  Code: 2.\nNo such file or directory"});
    EXPECT_TRUE(Enabled("btnConvert"));
    EXPECT_FALSE(Enabled("btnStop"));
    const Lines log = LinesOf(Child<QPlainTextEdit>(&form, "memoOutput"));
    EXPECT_EQ(log.size(), 1u);  // "Processing: " and no closing lines
}

}  // namespace
}  // namespace brivel::convert
