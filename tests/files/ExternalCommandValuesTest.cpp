// What a stored external command means, the menu text it gives, where COPY and MOVE put the file,
// and how a Run value is started.
#include "ExternalCommands.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace brivel {
namespace {

namespace fs = std::filesystem;

TEST(ExternalCommandValuesTest, ParsingTheStoredValue) {
    struct Case {
        std::string value;
        ExternalKind kind;
        std::string target;
    };
    const Case cases[] = {
        {"", ExternalKind::None, ""},
        {"COPY /d/Keep", ExternalKind::CopyTo, "/d/Keep"},
        {"MOVE /d/Keep/", ExternalKind::MoveTo, "/d/Keep/"},
        {"COPY  /d/x ", ExternalKind::CopyTo, " /d/x "},  // taken without trimming
        {"COPY ", ExternalKind::None, ""},                // nothing after the prefix: nothing to do
        {"MOVE ", ExternalKind::None, ""},
        {"COPY", ExternalKind::Run, "COPY"},  // no blank: not the prefix
        {"copy /d/Keep", ExternalKind::Run, "copy /d/Keep"},
        {"/usr/bin/gimp --new", ExternalKind::Run, "/usr/bin/gimp --new"},  // never split into words
    };
    for (const Case& c : cases) {
        const ExternalCommand command = ParseExternalCommand(c.value);
        EXPECT_EQ(command.kind, c.kind) << c.value;
        EXPECT_EQ(command.target, c.target) << c.value;
    }
}

TEST(ExternalCommandValuesTest, MenuTextsAndDestinations) {
    EXPECT_EQ(ExternalMenuText(12, "/bin/x", "Backup"), "Backup\tCtrl 12");
    EXPECT_EQ(ExternalMenuText(3, "COPY /k", "Keep"), "Keep\tCtrl 3");
    EXPECT_EQ(ExternalMenuText(12, "/bin/x", ""), std::nullopt);
    EXPECT_EQ(ExternalMenuText(12, "", "Backup"), std::nullopt);  // the title is ignored without a value
    EXPECT_EQ(ExternalValueName(19), "External19");
    EXPECT_EQ(ExternalTitleName(1), "ExternalTitle1");

    EXPECT_EQ(DestinationInFolder("/d/Keep", "/p/a.jpg"), "/d/Keep/a.jpg");
    EXPECT_EQ(DestinationInFolder("/d/Keep/", "/p/a.jpg"), "/d/Keep/a.jpg");
    EXPECT_EQ(DestinationInFolder("/", "/p/-x a.jpg"), "/-x a.jpg");
}

TEST(ExternalCommandValuesTest, HowARunValueIsStarted) {
    test::TempDir dir;
    const std::string program = dir.File("tool");
    test::WriteFile(program, "#!/bin/false\n");
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    const std::string document = dir.File("notes.txt");
    test::WriteFile(document, "text");
    const std::string entry = dir.File("viewer.desktop");
    test::WriteFile(entry, "[Desktop Entry]\n");

    struct Case {
        std::string value;
        LaunchMethod method;
        std::string target;
    };
    const Case cases[] = {
        {program, LaunchMethod::Program, program},
        {entry, LaunchMethod::DesktopEntry, entry},
        {document, LaunchMethod::DefaultApplication, document},
        {dir.path().string(), LaunchMethod::DefaultApplication, dir.path().string()},  // a folder opens
        {"ls", LaunchMethod::Program, ""},  // a bare name is looked up on PATH
        {"no-such-program-here", LaunchMethod::None, ""},
        {"bin/tool", LaunchMethod::None, ""},  // relative to nothing in particular
        {"~/bin/tool", LaunchMethod::None, ""},
        {dir.File("missing"), LaunchMethod::None, ""},
        {"", LaunchMethod::None, ""},
    };
    for (const Case& c : cases) {
        const LaunchPlan plan = PlanLaunch(c.value);
        EXPECT_EQ(plan.method, c.method) << c.value;
        if (!c.target.empty()) EXPECT_EQ(plan.target, c.target) << c.value;
    }
    const LaunchPlan ls = PlanLaunch("ls");
    EXPECT_TRUE(fs::path(ls.target).is_absolute()) << ls.target;
    EXPECT_EQ(fs::path(ls.target).filename(), "ls");
    EXPECT_FALSE(Launch(LaunchPlan{}, "/p/a.jpg"));
}

TEST(ExternalCommandValuesTest, CopyMoveIntoAFolder) {
    test::TempDir dir;
    const std::string source = dir.File("a.jpg");
    test::WriteFile(source, "A");
    const std::string keep = (dir.path() / "deep" / "Keep").string();
    EXPECT_EQ(CopyMoveToFolder(source, keep, TransferKind::Copy, nullptr), TransferOutcome::Done);
    EXPECT_EQ(test::ReadFile(keep + "/a.jpg"), "A");
    // The same folder named with a final "/": the copy exists, and No keeps it.
    int asked = 0;
    EXPECT_EQ(CopyMoveToFolder(source, keep + "/", TransferKind::Copy, [&] { return ++asked, false; }),
              TransferOutcome::Declined);
    EXPECT_EQ(asked, 1);
    // Into its own folder: the same file, left alone by copy and move.
    for (const TransferKind kind : {TransferKind::Copy, TransferKind::Move})
        EXPECT_EQ(CopyMoveToFolder(source, dir.path().string(), kind, nullptr), TransferOutcome::SameFile);
    EXPECT_EQ(test::ReadFile(source), "A");
    // A folder that is not absolute is never created.
    EXPECT_EQ(CopyMoveToFolder(source, "~/Keep", TransferKind::Copy, nullptr),
              TransferOutcome::FolderNotCreated);
    EXPECT_EQ(CopyMoveToFolder(source, "Keep", TransferKind::Move, nullptr),
              TransferOutcome::FolderNotCreated);
    test::WriteFile(dir.File("blocker"), "");
    EXPECT_EQ(CopyMoveToFolder(source, dir.File("blocker") + "/sub", TransferKind::Copy, nullptr),
              TransferOutcome::FolderNotCreated);
    // Nothing to copy: no folder is made for it.
    EXPECT_EQ(CopyMoveToFolder(dir.File("missing.jpg"), dir.File("made"), TransferKind::Copy, nullptr),
              TransferOutcome::Failed);
    EXPECT_FALSE(fs::exists(dir.File("made")));
    EXPECT_EQ(CopyMoveToFolder("Clipboard3", dir.File("made"), TransferKind::Copy, nullptr),
              TransferOutcome::Failed);

    EXPECT_EQ(CopyMoveToFolder(source, keep, TransferKind::Move, [] { return true; }), TransferOutcome::Done);
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(test::ReadFile(keep + "/a.jpg"), "A");
}

}  // namespace
}  // namespace brivel
