// The external commands through the real frame: menu texts read at each menu show, COPY and MOVE
// with their questions, messages and the visible confirmation, and Run with a small recording
// program that must receive the shown file's absolute path as its only argument, untouched, from a
// process started without any shell.
#include "CommandTable.h"
#include "FrameFixture.h"
#include "SettingsStore.h"
#include "TestSupport.h"
#include "ViewerState.h"

#include <QMenu>
#include <QMenuBar>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace brivel {
namespace {

namespace fs = std::filesystem;

// GIO (desktop entries, default applications) reads HOME and the XDG folders once per process.
const fs::path& kHome = test::UsePrivateHomeForProcess();

// Set in the copy of this program that runs under strace.
constexpr const char* kChildMarker = "BRIVEL_EXTERNAL_RUN_CHILD";

std::string Recorder() {
    return test::TestProgramFolder() + "/record_args";
}

// The arguments the recorder wrote, once its file appears (it appears whole); nothing after 20 s.
std::optional<std::vector<std::string>> WaitForRecord(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        QTest::qWait(10);
    }
    std::vector<std::string> arguments;
    std::string text = test::ReadFile(path);
    for (std::size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
        arguments.push_back(text.substr(start, end - start));
    return arguments;
}

class ExternalCommandsTest : public MainFrameTest {
protected:
    void SetUp() override {
        MainFrameTest::SetUp();
        record = dir.File("recorded-args");
        setenv("BRIVEL_RECORD_ARGS", record.c_str(), 1);
    }
    void TearDown() override {
        MainFrameTest::TearDown();
        unsetenv("BRIVEL_RECORD_ARGS");
    }

    static void Set(const std::string& name, const std::string& value) {
        ASSERT_TRUE(
            WriteRegistryText(SettingsRoot::CurrentUser, kViewerSettingsKey, name.c_str(), value.c_str()));
    }
    static void Remove(const std::string& name) {
        ASSERT_TRUE(DeleteSettingValue(kViewerSettingsKey, name.c_str()));
    }

    // Opens the "E&xternal" menu's about-to-show, as a click on the menu bar does.
    void ShowExternalMenu() {
        for (QAction* action : frame->menuBar()->actions())
            if (action->text() == QStringLiteral("E&xternal")) emit action->menu()->aboutToShow();
    }
    std::string MenuText(Cmd id) { return frame->ActionFor(id)->text().toStdString(); }

    // A picture whose name has blanks, quotes and a leading "-".
    std::string OddPicture() { return WriteImage(dir, "-x \"q\" 'y' a b.png", 10, 10); }

    std::string record;
};

TEST_F(ExternalCommandsTest, MenuTextsFollowTheStoredTitlesAtEachShow) {
    UseList({});
    ShowExternalMenu();
    EXPECT_FALSE(frame->ActionFor(Cmd::External12)->isEnabled());
    EXPECT_EQ(MenuText(Cmd::External12), "External 12");
    EXPECT_EQ(MenuText(Cmd::External3), "External 3\tCtrl 3");

    Set("External12", "/bin/true");
    ShowExternalMenu();
    EXPECT_TRUE(frame->ActionFor(Cmd::External12)->isEnabled());
    EXPECT_EQ(MenuText(Cmd::External12), "External 12");  // no title yet
    Set("ExternalTitle12", "Backup");
    Set("ExternalTitle3", "Keep");  // ignored while External3 is empty
    ShowExternalMenu();
    EXPECT_EQ(MenuText(Cmd::External12), "Backup\tCtrl 12");
    EXPECT_EQ(MenuText(Cmd::External3), "External 3\tCtrl 3");

    Remove("ExternalTitle12");  // the editor's Remove: back to the built-in text
    ShowExternalMenu();
    EXPECT_EQ(MenuText(Cmd::External12), "External 12");
    Remove("External12");
    ShowExternalMenu();
    EXPECT_FALSE(frame->ActionFor(Cmd::External12)->isEnabled());
    EXPECT_FALSE(frame->RunCommand(Cmd::External12));
}

TEST_F(ExternalCommandsTest, CopyIntoAFolderCreatesItAsksBeforeReplacingAndConfirms) {
    const std::string a = WriteImage(dir, "a.png", 10, 10);
    UseList({a});
    frame->OpenFile(a);
    const std::string keep = (dir.path() / "new" / "Keep").string();
    Set("External3", "COPY " + keep);
    Key(Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(test::ReadFile(keep + "/a.png"), test::ReadFile(a));
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(frame->FlashCount(), 1);
    EXPECT_TRUE(frame->CueVisible());  // a flash alone shows nothing on the active window
    EXPECT_EQ(frame->CueText().toStdString(), "Copied to " + keep);

    // With a final "/" the destination is the same file name: asked, No keeps it, Yes replaces it.
    test::WriteFile(keep + "/a.png", "older copy");
    Set("External3", "COPY " + keep + "/");
    answer = false;
    Key(Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(questions, std::vector<std::string>{"Replace existing file?"});
    EXPECT_EQ(test::ReadFile(keep + "/a.png"), "older copy");
    EXPECT_EQ(frame->FlashCount(), 1);
    answer = true;
    Key(Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(test::ReadFile(keep + "/a.png"), test::ReadFile(a));
    EXPECT_EQ(frame->FlashCount(), 2);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ExternalCommandsTest, CopyOrMoveIntoTheFilesOwnFolderNeverDestroysIt) {
    const std::string a = WriteImage(dir, "a.png", 10, 10);
    const std::string bytes = test::ReadFile(a);
    UseList({a});
    frame->OpenFile(a);
    answer = true;
    Set("External4", "COPY " + dir.path().string());
    Key(Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(errors, std::vector<std::string>{"File could not be copied"});
    Set("External4", "MOVE " + dir.path().string() + "/");
    Key(Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(errors.size(), 1u);  // nothing to do, nothing said
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(test::ReadFile(a), bytes);
    EXPECT_EQ(frame->FlashCount(), 0);
}

TEST_F(ExternalCommandsTest, MoveAndTheMessagesOfFolders) {
    const std::string a = WriteImage(dir, "a.png", 10, 10);
    const std::string bytes = test::ReadFile(a);
    UseList({a});
    frame->OpenFile(a);

    // No shell expands "~": the folder is refused, nothing is made anywhere.
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    Set("External5", "MOVE ~/Keep");
    Key(Qt::Key_5, Qt::ControlModifier);
    fs::current_path(before);
    EXPECT_EQ(errors, std::vector<std::string>{"Could not create destination folder"});
    EXPECT_FALSE(fs::exists(dir.path() / "~"));
    EXPECT_TRUE(fs::exists(a));

    // A lower-case "copy" is a program path, and this one names nothing that can be started.
    Set("External5", "copy " + dir.path().string() + "/Keep");
    Key(Qt::Key_5, Qt::ControlModifier);
    EXPECT_FALSE(fs::exists(dir.path() / "Keep"));
    EXPECT_EQ(errors.size(), 1u);

    const std::string away = (dir.path() / "away").string();
    Set("External5", "MOVE " + away);
    Key(Qt::Key_5, Qt::ControlModifier);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(test::ReadFile(away + "/a.png"), bytes);
    EXPECT_EQ(TheViewerState().currentPath, a);  // the view keeps the old path
    EXPECT_EQ(frame->CueText().toStdString(), "Moved to " + away);

    // The file is gone from where it was shown: a second move reports it.
    Key(Qt::Key_5, Qt::ControlModifier);
    EXPECT_EQ(errors.back(), "File could not be moved");
}

TEST_F(ExternalCommandsTest, RunHandsTheAbsolutePathAsTheOnlyArgumentUntouched) {
    const std::string picture = OddPicture();
    UseList({picture});
    frame->OpenFile(picture);
    Set("External1", Recorder());
    Key(Qt::Key_1, Qt::ControlModifier);
    const auto arguments = WaitForRecord(record);
    ASSERT_TRUE(arguments.has_value()) << "the recorder never ran";
    EXPECT_EQ(*arguments, std::vector<std::string>{picture});
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(frame->FlashCount(), 0);
}

TEST_F(ExternalCommandsTest, RunWithAPastedImageHandsNoArgument) {
    UseList({});
    frame->ShowPastedImage("Clipboard4");
    Set("External2", Recorder());
    ASSERT_TRUE(frame->RunCommand(Cmd::External2));
    const auto arguments = WaitForRecord(record);
    ASSERT_TRUE(arguments.has_value());
    EXPECT_TRUE(arguments->empty());
}

TEST_F(ExternalCommandsTest, RunFindsABareNameOnPath) {
    const fs::path bin = dir.path() / "bin";
    fs::create_directory(bin);
    fs::copy_file(Recorder(), bin / "brivel-recorder");
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    const std::string picture = WriteImage(dir, "a.png", 10, 10);
    UseList({picture});
    frame->OpenFile(picture);
    Set("External10", "brivel-recorder");
    ASSERT_TRUE(frame->RunCommand(Cmd::External10));
    setenv("PATH", oldPath.c_str(), 1);
    const auto arguments = WaitForRecord(record);
    ASSERT_TRUE(arguments.has_value());
    EXPECT_EQ(*arguments, std::vector<std::string>{picture});
}

TEST_F(ExternalCommandsTest, RunLaunchesADesktopEntryWithTheFile) {
    const std::string entry = dir.File("recorder.desktop");
    test::WriteFile(entry, "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + Recorder() + " %f\n");
    const std::string picture = OddPicture();
    UseList({picture});
    frame->OpenFile(picture);
    Set("External19", entry);
    ASSERT_TRUE(frame->RunCommand(Cmd::External19));
    const auto arguments = WaitForRecord(record);
    ASSERT_TRUE(arguments.has_value());
    EXPECT_EQ(*arguments, std::vector<std::string>{picture});
}

TEST_F(ExternalCommandsTest, RunOpensADocumentWithItsDefaultApplication) {
    // The desktop's choice for plain text, in the private data folder GIO reads: the recorder.
    const fs::path applications = kHome / "data" / "applications";
    fs::create_directories(applications);
    test::WriteFile((applications / "brivel-recorder.desktop").string(),
                    "[Desktop Entry]\nType=Application\nName=Recorder\nMimeType=text/plain;\nExec=" +
                        Recorder() + " %f\n");
    test::WriteFile((applications / "mimeapps.list").string(),
                    "[Default Applications]\ntext/plain=brivel-recorder.desktop\n");
    const std::string notes = dir.File("notes.txt");
    test::WriteFile(notes, "some text\n");
    const std::string picture = WriteImage(dir, "a.png", 10, 10);
    UseList({picture});
    frame->OpenFile(picture);
    Set("External7", notes);
    ASSERT_TRUE(frame->RunCommand(Cmd::External7));
    const auto arguments = WaitForRecord(record);
    ASSERT_TRUE(arguments.has_value());
    EXPECT_EQ(*arguments, std::vector<std::string>{notes});  // the document alone
}

// The same run as above, traced: every program started on the way is listed by strace, and none of
// them is a shell.
TEST_F(ExternalCommandsTest, RunStartsTheProgramWithoutAShell) {
    if (const char* childRecord = std::getenv(kChildMarker)) {
        setenv("BRIVEL_RECORD_ARGS", childRecord, 1);
        const std::string picture = OddPicture();
        UseList({picture});
        frame->OpenFile(picture);
        Set("External1", Recorder());
        Key(Qt::Key_1, Qt::ControlModifier);
        const auto arguments = WaitForRecord(childRecord);
        ASSERT_TRUE(arguments.has_value());
        EXPECT_EQ(*arguments, std::vector<std::string>{picture});
        return;
    }
    if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed (scripts/setup-deps.sh)";
    const std::string log = dir.File("strace.log");
    const std::string childRecord = dir.File("child-args");
    std::string output;
    const int status = test::RunProgram(
        "/usr/bin/strace",
        {"-f", "-qq", "-e", "trace=execve", "-s", "4096", "-o", log,
         fs::read_symlink("/proc/self/exe").string(),
         "--gtest_filter=ExternalCommandsTest.RunStartsTheProgramWithoutAShell"},
        &output,
        {std::string(kChildMarker) + "=" + childRecord, "QT_QPA_PLATFORM=offscreen",
         // LeakSanitizer cannot run under ptrace; the sanitizer build checks leaks elsewhere.
         "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_EQ(status, 0) << output;
    // The child made its own picture in its own folder, and checked what the recorder received.
    const auto recorded = WaitForRecord(childRecord);
    ASSERT_TRUE(recorded.has_value() && recorded->size() == 1) << output;
    const std::string childPicture = recorded->front();

    std::istringstream lines(test::ReadFile(log));
    std::vector<std::string> programs;
    for (std::string line; std::getline(lines, line);) {
        const auto call = line.find("execve(\"");
        if (call == std::string::npos) continue;
        const auto start = call + 8;
        programs.push_back(line.substr(start, line.find('"', start) - start));
        if (programs.back() == Recorder()) {
            // strace prints the argument vector with C escapes.
            std::string escaped = childPicture;
            for (std::size_t at = escaped.find('"'); at != std::string::npos; at = escaped.find('"', at + 2))
                escaped.replace(at, 1, "\\\"");
            EXPECT_NE(line.find("[\"" + Recorder() + "\", \"" + escaped + "\"]"), std::string::npos) << line;
        }
    }
    EXPECT_NE(std::find(programs.begin(), programs.end(), Recorder()), programs.end()) << test::ReadFile(log);
    for (const std::string& program : programs) {
        const std::string name = fs::path(program).filename().string();
        for (const char* shell : {"sh", "bash", "dash", "zsh", "env", "xdg-open"})
            EXPECT_NE(name, shell) << "a shell was started: " << program;
    }
}

}  // namespace
}  // namespace brivel
