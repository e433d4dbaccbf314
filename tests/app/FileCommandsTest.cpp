// Rename, Copy File, Move File and Delete through the real frame, with real files: the rename dialog
// driven by its field names, the questions answered by the test, the trash under a private home.
#include "CommandTable.h"
#include "FrameFixture.h"
#include "SettingsStore.h"
#include "StatusTexts.h"
#include "TestSupport.h"
#include "ViewerState.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace brivel {
namespace {

namespace fs = std::filesystem;

// GIO reads HOME and XDG_DATA_HOME once per process: a private trash for the whole program.
const fs::path& kHome = test::UsePrivateHomeForProcess();

class FileCommandsTest : public MainFrameTest {
protected:
    void SetUp() override {
        MainFrameTest::SetUp();
        frame->Prompts().destination = [this](const QString& title, const QString& folder,
                                              const QString& name) {
            dialogs.push_back({title.toStdString(), folder.toStdString(), name.toStdString()});
            return QString::fromStdString(destination);
        };
    }

    // Runs `steps` on the rename dialog once it is open; records whether it was found.
    void WithRenameDialog(std::function<void(QDialog&, QLineEdit&)> steps) {
        QTimer::singleShot(0, [this, steps] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialogTitle = dialog->windowTitle().toStdString();
            fullscreenDuringDialog = TheViewerState().fullscreen;
            auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("newName"));
            ASSERT_NE(field, nullptr);
            offered = field->text().toStdString();
            steps(*dialog, *field);
            if (dialog->isVisible()) dialog->reject();  // never leave a test waiting on a dialog
        });
    }

    // A key for the frame, which must be the active window again after a dialog closed.
    void Press(Qt::Key key) {
        QApplication::setActiveWindow(frame.get());
        Key(key);
    }

    static void Ok(QDialog& dialog) { dialog.findChild<QPushButton*>(QStringLiteral("ok"))->click(); }

    struct DialogCall {
        std::string title, folder, name;
    };
    std::vector<DialogCall> dialogs;
    std::string destination;
    std::string dialogTitle;
    std::string offered;
    bool fullscreenDuringDialog = true;
};

TEST_F(FileCommandsTest, RenameOffersTheDecodedNameAndKeepsTheListPlace) {
    const std::string a = WriteImage(dir, "a.png", 10, 10);
    const std::string odd = WriteImage(dir, "x%20y%2Cz&amp;w.png", 12, 10);
    const std::string c = WriteImage(dir, "c.png", 14, 10);
    SortedFileList& list = UseList({a, odd, c});
    frame->OpenFile(odd);
    ASSERT_EQ(frame->PaneText(kPanePosition).toStdString(), "3/3");  // sorted: a, c, x%20...

    WithRenameDialog([](QDialog& dialog, QLineEdit&) { Ok(dialog); });
    Press(Qt::Key_F2);
    EXPECT_EQ(dialogTitle, "Rename File");
    EXPECT_EQ(offered, "x y,z&w.png");
    const std::string renamed = dir.File("x y,z&w.png");
    EXPECT_TRUE(fs::exists(renamed));
    EXPECT_FALSE(fs::exists(odd));
    EXPECT_EQ(TheViewerState().currentPath, renamed);
    EXPECT_EQ(frame->View()->Pixels().width, 12);
    EXPECT_EQ(frame->PaneText(kPanePosition).toStdString(), "3/3");

    // Renamed to "b": the extension is kept, the entry stays last although "b.png" sorts second.
    WithRenameDialog([](QDialog& dialog, QLineEdit& field) {
        field.setText(QStringLiteral("b"));
        Ok(dialog);
    });
    Press(Qt::Key_F2);
    EXPECT_EQ(TheViewerState().currentPath, dir.File("b.png"));
    EXPECT_EQ(list.CurrentIndex(), 2);
    bool wrapped = false;
    EXPECT_EQ(list.Previous(wrapped), c);
    EXPECT_EQ(list.Next(wrapped), dir.File("b.png"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(FileCommandsTest, RenameRefusalsKeepTheDialogOpenAndTheFilesWhole) {
    const std::string a = WriteImage(dir, "a.png", 10, 10);
    const std::string b = WriteImage(dir, "b.png", 20, 10);
    UseList({a, b});
    frame->OpenFile(a);
    std::vector<bool> openAfterRefusal;
    WithRenameDialog([this, &openAfterRefusal](QDialog& dialog, QLineEdit& field) {
        for (const char* refused : {"b.png", "b", "", "../a2.png", "..", "sub/a.png"}) {
            field.setText(QString::fromUtf8(refused));
            Ok(dialog);
            openAfterRefusal.push_back(dialog.isVisible());
        }
        field.setText(QStringLiteral("A.png"));  // another letter case is another name here
        Ok(dialog);
        openAfterRefusal.push_back(dialog.isVisible());
    });
    Press(Qt::Key_F2);
    EXPECT_EQ(openAfterRefusal, (std::vector<bool>{true, true, true, true, true, true, false}));
    EXPECT_EQ(errors, std::vector<std::string>(6, "File could not be renamed"));
    EXPECT_EQ(TheViewerState().currentPath, dir.File("A.png"));
    EXPECT_EQ(test::ImageMagickBgra(b).size(), 200u);  // b.png untouched
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "a2.png"));

    // OK on the unchanged name closes without renaming; Cancel does nothing.
    WithRenameDialog([](QDialog& dialog, QLineEdit&) { Ok(dialog); });
    Press(Qt::Key_F2);
    WithRenameDialog([](QDialog& dialog, QLineEdit& field) {
        field.setText(QStringLiteral("zzz.png"));
        dialog.findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    });
    Press(Qt::Key_F2);
    EXPECT_TRUE(fs::exists(dir.File("A.png")));
    EXPECT_FALSE(fs::exists(dir.File("zzz.png")));
    EXPECT_EQ(errors.size(), 6u);
}

TEST_F(FileCommandsTest, RenameAndDeleteLeaveFullscreenForTheirDialogAndComeBack) {
    const std::string a = WriteImage(dir, "a.png", 10, 10);
    UseList({a});
    frame->OpenFile(a);
    Press(Qt::Key_Return);
    ASSERT_TRUE(TheViewerState().fullscreen);
    WithRenameDialog([](QDialog& dialog, QLineEdit& field) {
        field.setText(QStringLiteral("b"));
        Ok(dialog);
    });
    Press(Qt::Key_F2);
    EXPECT_FALSE(fullscreenDuringDialog);
    EXPECT_TRUE(TheViewerState().fullscreen);

    bool fullscreenAtQuestion = true;
    frame->Prompts().question = [&](const QString&) {
        fullscreenAtQuestion = TheViewerState().fullscreen;
        return false;
    };
    Press(Qt::Key_Delete);
    EXPECT_FALSE(fullscreenAtQuestion);
    EXPECT_TRUE(TheViewerState().fullscreen);
    EXPECT_TRUE(fs::exists(dir.File("b.png")));

    // Copy File leaves fullscreen and stays windowed, also when cancelled.
    Press(Qt::Key_F3);
    EXPECT_FALSE(TheViewerState().fullscreen);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "Copy File");
    EXPECT_EQ(dialogs[0].name, "b.png");
    EXPECT_EQ(dialogs[0].folder, dir.path().string() + "/");
}

TEST_F(FileCommandsTest, CopyAndMoveAskBeforeReplacingAndNeverEmptyTheirOwnFile) {
    const std::string a = WriteImage(dir, "a.png", 16, 8);
    const std::string bytes = test::ReadFile(a);
    const std::string hardLink = dir.File("hard.png");
    ASSERT_EQ(::link(a.c_str(), hardLink.c_str()), 0);
    const std::string unreadable = dir.File("locked.png");
    test::WriteFile(unreadable, "OLD");
    ASSERT_EQ(::chmod(unreadable.c_str(), 0), 0);
    UseList({a});
    frame->OpenFile(a);

    // Onto itself, by its own name or its hard link: Copy reports, Move does nothing; no question.
    for (const std::string& same : {a, hardLink}) {
        destination = same;
        Press(Qt::Key_F3);
        Press(Qt::Key_F4);
    }
    EXPECT_EQ(errors, std::vector<std::string>(2, "Could not copy file"));
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(test::ReadFile(a), bytes);

    // A destination nobody may read exists all the same: No keeps it, Yes replaces it.
    errors.clear();
    destination = unreadable;
    answer = false;
    Press(Qt::Key_F3);
    EXPECT_EQ(questions, std::vector<std::string>{"Overwrite existing file?"});
    ASSERT_EQ(::chmod(unreadable.c_str(), 0600), 0);
    EXPECT_EQ(test::ReadFile(unreadable), "OLD");
    ASSERT_EQ(::chmod(unreadable.c_str(), 0), 0);
    answer = true;
    Press(Qt::Key_F3);
    EXPECT_EQ(test::ReadFile(unreadable), bytes);
    EXPECT_EQ(questions.size(), 2u);

    // Move to a new name: no question, the image stays shown under the old path.
    destination = dir.File("moved.png");
    Press(Qt::Key_F4);
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(test::ReadFile(destination), bytes);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(TheViewerState().currentPath, a);
    EXPECT_TRUE(frame->View()->HasPixels());
    EXPECT_TRUE(errors.empty());

    // The source is gone now: Copy File reports it.
    destination = dir.File("again.png");
    Press(Qt::Key_F3);
    EXPECT_EQ(errors, std::vector<std::string>{"Could not copy file"});
}

TEST_F(FileCommandsTest, DeleteAsksAndUsesTheTrashWhenSet) {
    const std::string a = WriteImage(dir, "a.png", 10, 10);
    UseList({a});
    frame->OpenFile(a);

    answer = false;
    Press(Qt::Key_Delete);
    EXPECT_EQ(questions, std::vector<std::string>{"Are you sure you want to delete 'a.png'?"});
    EXPECT_TRUE(fs::exists(a));

    // Read at each delete; "TRUE" counts as set.
    ASSERT_TRUE(WriteRegistryText(SettingsRoot::CurrentUser, kViewerSettingsKey, "UseRecycleBin", "TRUE"));
    answer = true;
    Press(Qt::Key_D);
    EXPECT_EQ(questions.back(), "Are you sure you want to delete 'a.png' to the recycle bin?");
    EXPECT_FALSE(fs::exists(a));
    struct stat home {};
    struct stat here {};
    ASSERT_EQ(::stat(kHome.c_str(), &home), 0);
    ASSERT_EQ(::stat(dir.path().c_str(), &here), 0);
    if (home.st_dev == here.st_dev) {
        EXPECT_TRUE(fs::exists(kHome / "data" / "Trash" / "files" / "a.png"));
        EXPECT_TRUE(fs::exists(kHome / "data" / "Trash" / "info" / "a.png.trashinfo"));
    }
    EXPECT_TRUE(frame->View()->HasPixels());  // the image stays on screen
    EXPECT_TRUE(errors.empty());

    // The file is gone: another delete reports it.
    Press(Qt::Key_Delete);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("File could not be deleted: a.png", 0), 0u);
}

TEST_F(FileCommandsTest, DeleteWithTheTrashOnATmpfsKeepsTheFileAndSaysSo) {
    std::string pattern = "/dev/shm/brivel-test-XXXXXX";
    if (!::mkdtemp(pattern.data())) GTEST_SKIP() << "/dev/shm is missing";
    const fs::path folder = pattern;
    struct stat home {};
    struct stat shm {};
    ASSERT_EQ(::stat(kHome.c_str(), &home), 0);
    ASSERT_EQ(::stat(folder.c_str(), &shm), 0);
    if (home.st_dev == shm.st_dev) {
        fs::remove_all(folder);
        GTEST_SKIP() << "the private home is on /dev/shm itself, which then has a trash";
    }
    const std::string file = (folder / "a.png").string();
    fs::copy_file(WriteImage(dir, "a.png", 10, 10), file);
    UseList({file});
    frame->OpenFile(file);
    ASSERT_TRUE(WriteRegistryText(SettingsRoot::CurrentUser, kViewerSettingsKey, "UseRecycleBin", "true"));
    answer = true;
    Press(Qt::Key_Delete);
    EXPECT_TRUE(fs::exists(file));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("File could not be deleted: a.png\n", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("left in place"), std::string::npos);
    fs::remove_all(folder);
}

TEST_F(FileCommandsTest, NothingForAPastedImageOrNoFile) {
    UseList({});
    for (Cmd id : {Cmd::RenameFile, Cmd::DeleteFile, Cmd::CopyFile, Cmd::MoveFile}) {
        EXPECT_FALSE(frame->RunCommand(id)) << id;  // disabled with nothing shown
    }
    frame->ShowPastedImage("Clipboard3");  // the clipboard holds nothing: the placeholder
    frame->UpdateCommandStates();
    for (Cmd id : {Cmd::RenameFile, Cmd::DeleteFile, Cmd::CopyFile, Cmd::MoveFile})
        EXPECT_FALSE(frame->ActionFor(id)->isEnabled()) << id;
    EXPECT_TRUE(dialogs.empty());
    EXPECT_TRUE(questions.empty());
}

}  // namespace
}  // namespace brivel
