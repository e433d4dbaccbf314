// The folder picker's rules without a window: volumes, the way down to a folder, one level of
// subfolders, and bounds brought back onto the screen.
#include "FolderTree.h"
#include "TestSupport.h"
#include "WindowBounds.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <gtest/gtest.h>

#include <filesystem>

namespace brivel {
namespace {

// Checks the plain functions behind the folder picker, mostly with tables of input and expected
// result. Volumes are filtered and matched to a folder, a folder is split into the chain of its
// parents, and subfolders are read from a temporary tree on disk. The window bounds rule at the
// end is pure arithmetic on rectangles and needs no screen.
TEST(FolderTreeTest, PseudoFileSystemsAreRecognised) {
    struct Case {
        const char* type;
        bool pseudo;
    };
    // The whole type name has to match, so "procx" is not pseudo although it starts with "proc".
    // An empty type and tmpfs count as usable.
    for (const Case& c : {Case{"proc", true}, Case{"sysfs", true}, Case{"cgroup2", true}, Case{"devpts", true},
                          Case{"ext4", false}, Case{"btrfs", false}, Case{"vfat", false}, Case{"overlay", false},
                          Case{"tmpfs", false}, Case{"nfs4", false}, Case{"", false}, Case{"procx", false}})
        EXPECT_EQ(IsPseudoFileSystem(c.type), c.pseudo) << c.type;
}

TEST(FolderTreeTest, UsableVolumesDropPseudoFileSystemsAndRepeats) {
    const QStorageInfo proc(QStringLiteral("/proc"));
    if (!proc.isValid() || proc.fileSystemType() != "proc") GTEST_SKIP() << "/proc is not mounted here";
    const QStorageInfo root = QStorageInfo::root();
    // Three entries go in and one comes out: proc is dropped for its type and the second root as a
    // repeat.
    const std::vector<Volume> volumes = UsableVolumes({proc, root, root});
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].rootPath, QStringLiteral("/"));
    // The live list always starts from somewhere and never offers proc.
    for (const Volume& volume : MountedVolumes()) EXPECT_FALSE(IsPseudoFileSystem(volume.fileSystemType));
    EXPECT_GE(VolumeIndexOf(MountedVolumes(), QStringLiteral("/")), 0);
}

TEST(FolderTreeTest, VolumeOfAFolderIsTheDeepestRootAboveIt) {
    const std::vector<Volume> volumes = {{"/", "/", {}}, {"/media/usb", "", {}}, {"/media/usb/inner", "", {}}};
    struct Case {
        const char* folder;
        int volume;
    };
    // A root matches only at a path separator: "/media/usbstick" begins with the text "/media/usb"
    // but is not below it, so it falls to "/" at index 0. Of several matching roots the longest
    // wins, as "/media/usb/inner/a" gives 2 and not 1.
    for (const Case& c : {Case{"/home/ann", 0}, Case{"/media/usb", 1}, Case{"/media/usb/pics", 1},
                          Case{"/media/usbstick", 0}, Case{"/media/usb/inner/a", 2}, Case{"/", 0}})
        EXPECT_EQ(VolumeIndexOf(volumes, c.folder), c.volume) << c.folder;
    EXPECT_EQ(VolumeIndexOf({{"/media/usb", "", {}}}, QStringLiteral("/home")), -1);
}

TEST(FolderTreeTest, ChainRunsFromTheRootDownToTheFolder) {
    struct Case {
        const char* root;
        const char* folder;
        QStringList chain;
    };
    // Doubled and trailing slashes add no steps to the chain. A folder that is not below the root
    // gives an empty chain, and again "/media/usbstick" does not count as below "/media/usb".
    const Case cases[] = {
        {"/", "/home/ann", {"/", "/home", "/home/ann"}},
        {"/", "/", {"/"}},
        {"/", "/home//ann/", {"/", "/home", "/home/ann"}},
        {"/media/usb", "/media/usb/a/b", {"/media/usb", "/media/usb/a", "/media/usb/a/b"}},
        {"/media/usb", "/media/usbstick/a", {}},
        {"/media/usb", "/home", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FolderChain(c.root, c.folder), c.chain) << c.root << " " << c.folder;
}

TEST(FolderTreeTest, SubfoldersAreOneLevelSortedForPeopleWithoutHiddenOnes) {
    test::TempDir dir;
    namespace fs = std::filesystem;
    for (const char* name : {"b", "A", "a10", "a2", ".hidden", "a2/deeper"}) fs::create_directories(dir.path() / name);
    test::WriteFile(dir.File("file.txt"), "x");
    // A link back up the tree is listed like any folder; listing never follows it further.
    fs::create_directory_symlink(dir.path(), dir.path() / "loop");
    // A link whose target does not exist is no folder, so "broken" is missing from the expected
    // names.
    fs::create_symlink(dir.path() / "missing", dir.path() / "broken");
    const QString folder = QString::fromStdString(dir.path().string());
    // Case is ignored and digits compare as numbers, which puts "a2" before "a10". The file, the
    // hidden folder and the nested "deeper" are left out.
    EXPECT_EQ(SubfolderNames(folder), (QStringList{"A", "a2", "a10", "b", "loop"}));
    EXPECT_EQ(SubfolderNames(folder + "/loop/loop/loop"), (QStringList{"A", "a2", "a10", "b", "loop"}));
    EXPECT_TRUE(SubfolderNames(folder + "/not-there").isEmpty());
}

TEST(FolderTreeTest, PathsComeCleanAndMissingFoldersFallBackToAParent) {
    test::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    EXPECT_EQ(NormalFolderPath(folder + "/"), folder);
    EXPECT_EQ(NormalFolderPath(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(NormalFolderPath(folder + "/x/../."), folder);
    // Two missing levels are climbed here, not just one.
    EXPECT_EQ(NearestExistingFolder(folder + "/gone/deeper"), folder);
    EXPECT_EQ(NearestExistingFolder(folder), folder);
    EXPECT_EQ(NearestExistingFolder(QStringLiteral("/no-such-folder-here/x")), QStringLiteral("/"));
}

TEST(WindowBoundsTest, BoundsAreBroughtBackOntoTheArea) {
    const QRect area(0, 0, 800, 600);
    struct Case {
        QRect wanted;
        QRect placed;
    };
    // A window that sticks out is moved until its far edge meets that of the area: 226 + 640 = 866
    // exceeds 800, so left becomes 800 - 640 = 160, and top becomes 600 - 460 = 140. Width and
    // height are held between 1 and the size of the area.
    const Case cases[] = {
        {{226, 188, 640, 460}, {160, 140, 640, 460}},   // sticks out right and below: moved in
        {{10, 20, 300, 200}, {10, 20, 300, 200}},       // inside: unchanged
        {{5000, 5000, 640, 460}, {160, 140, 640, 460}}, // from a larger screen
        {{-300, -50, 640, 460}, {0, 0, 640, 460}},      // above and left of the area
        {{100, 100, 2000, 1500}, {0, 0, 800, 600}},     // larger than the area: shrunk
        {{100, 100, -5, 0}, {100, 100, 1, 1}},          // nonsense sizes
    };
    for (const Case& c : cases) EXPECT_EQ(FitIntoArea(c.wanted, area), c.placed);
    // A second screen to the right has its own origin.
    EXPECT_EQ(FitIntoArea({1700, 900, 640, 460}, {1920, 0, 1280, 1024}), QRect(1920, 564, 640, 460));
    // An empty area leaves the wanted bounds as they are.
    EXPECT_EQ(FitIntoArea({1, 2, 3, 4}, QRect()), QRect(1, 2, 3, 4));
}

}  // namespace
}  // namespace brivel
