/*
 * Tests how a folder or a list file becomes an ordered list of pictures and how the viewer steps
 * through it. CSrchDir filters names by extension, and CDirManager sorts the matches, keeps a
 * position counted from 1 with 0 for none, and walks forwards, backwards or in a random order.
 * Setting the current file does not read the folder; the first step or RescanIfNeeded does. Later
 * changes on disk are noticed in two ways: vanished files are skipped while stepping, and new ones
 * appear after MarkForRescan.
 */
#include "DirManager.h"
#include "SrchDir.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace brivel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteFile;

// Names *.lst as well, although folder scans leave list files out.
const char* const kPatterns = "*.webp;*.jpg;*.jpeg;*.gif;*.png;*.lst";

std::vector<std::string> Paths(const CDirManager& list) {
    std::vector<std::string> paths;
    for (const DirEntry& e : list.Entries()) paths.push_back(e.path);
    return paths;
}

// A manager wired the way the viewer wires it, with a fixed seed.
struct Fixture {
    TempDir dir;
    CDirManager list{42};
    std::string current;
    std::string beforePaste;
    Fixture() {
        list.patternList = [] { return std::string(kPatterns); };
        // The callbacks capture this and read the members at call time, so a test may change
        // current later, but a Fixture must not be copied or moved.
        list.currentPath = [this] { return current; };
        list.pathBeforePaste = [this] { return beforePaste; };
    }
    std::string Make(const std::string& name) {
        WriteFile(dir.File(name), "x");
        return dir.File(name);
    }
};

// Patterns may be separated by semicolons or spaces, empty ones are ignored and case does not
// matter. What counts is the text after the last dot, so a.png.txt is refused, and so is a bare
// png.
TEST(SrchDirTest, ExtensionSetFromPatternList) {
    CSrchDir search;
    search.SetExtensions("*.webp;*.JPG *.png;;*.lst");
    EXPECT_TRUE(search.Accepts("a.webp"));
    EXPECT_TRUE(search.Accepts("a.WebP"));
    EXPECT_TRUE(search.Accepts("b.jpg"));
    EXPECT_TRUE(search.Accepts("x.tar.png"));
    EXPECT_FALSE(search.Accepts("c.lst"));
    EXPECT_FALSE(search.Accepts("png"));
    EXPECT_FALSE(search.Accepts("a.png.txt"));
    // A pattern list longer than the old 520-byte buffer keeps every extension.
    std::string longList;
    for (int i = 0; i < 200; ++i) longList += "*.e" + std::to_string(i) + ";";
    search.SetExtensions(longList);
    EXPECT_TRUE(search.Accepts("a.e199"));
}

TEST(SrchDirTest, ListsSupportedFilesOnly) {
    Fixture f;
    f.Make("b.JPG");
    f.Make("a.webp");
    f.Make("c.lst");
    f.Make("noext");
    // A folder with a picture's extension, and a link to one, must not be listed.
    fs::create_directory(f.dir.path() / "d.png");
    fs::create_directory_symlink(f.dir.path() / "d.png", f.dir.path() / "e.png");
    f.list.ScanFolder(f.dir.path().string());
    EXPECT_EQ(Paths(f.list), (std::vector<std::string>{f.dir.File("a.webp"), f.dir.File("b.JPG")}));
    // No current path is set, so the position falls on the first entry.
    EXPECT_EQ(f.list.CurrentIndex(), 1);
    // A folder given without its trailing "/" and one that does not exist.
    CSrchDir search;
    EXPECT_EQ(search.Search(f.dir.path().string() + "/", kPatterns), 2);
    EXPECT_EQ(search.Search(f.dir.File("missing"), kPatterns), 0);
    EXPECT_EQ(search.Search("", kPatterns), 0);
}

TEST(DirManagerTest, NumericSortSwitch) {
    for (bool numeric : {true, false}) {
        Fixture f;
        const std::string p9 = f.Make("p9.jpg"), p10 = f.Make("p10.jpg"), P1 = f.Make("P1.jpg");
        // Numeric order compares 9 with 10; plain order compares the characters 9 and 1 and puts
        // p10 first.
        f.list.numericSort = numeric;
        f.list.ScanFolder(f.dir.path().string());
        if (numeric) EXPECT_EQ(Paths(f.list), (std::vector<std::string>{P1, p9, p10}));
        else EXPECT_EQ(Paths(f.list), (std::vector<std::string>{P1, p10, p9}));
    }
}

TEST(DirManagerTest, NextWrapsAndPreviousWalksBack) {
    Fixture f;
    const std::string a = f.Make("a.jpg"), b = f.Make("b.jpg"), c = f.Make("c.jpg");
    f.current = b;
    f.list.SetCurrentFile(b);
    EXPECT_EQ(f.list.Count(), 0);  // the folder is read at the first step, not before
    // Starts as true so that the check below proves Next writes false.
    bool wrapped = true;
    EXPECT_EQ(f.list.Next(&wrapped), c);
    EXPECT_FALSE(wrapped);
    EXPECT_EQ(f.list.Count(), 3);
    EXPECT_EQ(f.list.Next(&wrapped), a);
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(f.list.Previous(&wrapped), c);
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(f.list.CurrentIndex(), 3);
    EXPECT_EQ(f.list.First(), a);
    EXPECT_EQ(f.list.Last(), c);
    // Vanished files are skipped.
    fs::remove(b);
    // The list still holds b, but the step from c passes over it to a.
    EXPECT_EQ(f.list.Previous(&wrapped), a);
    EXPECT_EQ(f.list.Next(&wrapped), c);
    fs::remove(a);
    EXPECT_EQ(f.list.First(), c);
    fs::remove(c);
    // With every entry gone, a step has to give up after one round instead of circling for ever.
    EXPECT_EQ(f.list.Next(&wrapped), std::nullopt);
    EXPECT_EQ(f.list.Previous(&wrapped), std::nullopt);
    EXPECT_EQ(f.list.First(), std::nullopt);
    EXPECT_EQ(f.list.Last(), std::nullopt);
    EXPECT_EQ(f.list.NextRandom(), std::nullopt);
}

TEST(DirManagerTest, EmptyFolderTextEmptiesTheListAndItsPosition) {
    Fixture f;
    f.Make("a.jpg");
    f.current = f.Make("b.jpg");
    f.list.SetCurrentFile(f.current);
    f.list.RescanIfNeeded();
    ASSERT_EQ(f.list.CurrentIndex(), 2);
    f.list.ScanFolder("");
    EXPECT_EQ(f.list.Count(), 0);
    EXPECT_EQ(f.list.CurrentIndex(), 0);
    EXPECT_EQ(f.list.First(), std::nullopt);
    EXPECT_FALSE(f.list.SpansSeveralFolders());
}

TEST(DirManagerTest, SingleEntry) {
    Fixture f;
    const std::string a = f.Make("a.jpg");
    f.list.SetCurrentFile(a);
    bool wrapped = false;
    // With a single file Previous and NextRandom find no other one, while Next returns the same
    // file again.
    EXPECT_EQ(f.list.Previous(&wrapped), std::nullopt);
    EXPECT_EQ(f.list.Next(&wrapped), a);
    EXPECT_EQ(f.list.NextRandom(), std::nullopt);
}

TEST(DirManagerTest, RandomWalkVisitsEachOnceAndRetracesBackwards) {
    Fixture f;
    std::set<std::string> all;
    for (int i = 0; i < 25; ++i) all.insert(f.Make("f" + std::to_string(i) + ".png"));
    f.current = f.dir.File("f7.png");
    f.list.SetCurrentFile(f.current);
    f.list.RescanIfNeeded();
    // The order values are a permutation.
    std::set<int> orders;
    // A repeated value would shrink the set below 25.
    for (const DirEntry& e : f.list.Entries()) orders.insert(e.randomOrder);
    EXPECT_EQ(orders.size(), 25u);
    EXPECT_EQ(*orders.rbegin(), 24);

    const std::string start = f.list.Entries()[f.list.CurrentIndex() - 1].path;
    EXPECT_EQ(start, f.current);
    std::vector<std::string> forward;
    for (int i = 0; i < 24; ++i) {
        auto p = f.list.NextRandom();
        ASSERT_TRUE(p);
        forward.push_back(*p);
    }
    // 24 steps plus the start can equal all 25 files only if no file came up twice.
    std::set<std::string> seen(forward.begin(), forward.end());
    seen.insert(start);
    EXPECT_EQ(seen, all);
    // Visits follow increasing order values.
    for (std::size_t i = 0; i + 1 < forward.size(); ++i) {
        auto order = [&](const std::string& p) {
            for (const DirEntry& e : f.list.Entries())
                if (e.path == p) return e.randomOrder;
            return -1;
        };
        // The order is circular: 24 is followed by (24 + 1) % 25 = 0.
        EXPECT_EQ((order(forward[i]) + 1) % 25, order(forward[i + 1]));
    }
    // The next step returns to the start entry.
    EXPECT_EQ(f.list.NextRandom(), start);
    // Backwards from the last visited entry retraces the walk.
    f.list.FindCurrent(forward.back());
    for (int i = 22; i >= 0; --i) EXPECT_EQ(f.list.PreviousRandom(), forward[i]);
}

TEST(DirManagerTest, RescanFindsPathBeforePaste) {
    Fixture f;
    const std::string a = f.Make("a.jpg"), b = f.Make("b.jpg");
    f.Make("c.jpg");
    f.list.SetCurrentFile(b);
    // A pasted image has no file in the folder, so the position is found through the path shown
    // before the paste.
    f.current = "Clipboard3";
    f.beforePaste = b;
    f.list.RescanIfNeeded();
    EXPECT_EQ(f.list.CurrentIndex(), 2);
    EXPECT_FALSE(f.list.NeedsRescan());
    // A new file appears; the list shows it only after a rescan is asked for.
    const std::string d = f.Make("d.jpg");
    bool wrapped = false;
    EXPECT_EQ(f.list.Next(&wrapped), f.dir.File("c.jpg"));
    EXPECT_EQ(f.list.Next(&wrapped), a);
    // The rescan looks up the position from this path: on a, the step back wraps to the last
    // entry, which is now d.
    f.current = a;
    f.list.MarkForRescan();
    EXPECT_EQ(f.list.Previous(&wrapped), d);
    EXPECT_EQ(f.list.Count(), 4);
}

TEST(DirManagerTest, FindCurrentComparesExactly) {
    Fixture f;
    // Needs a file system that keeps x.jpg and X.jpg apart.
    const std::string lower = f.Make("x.jpg"), upper = f.Make("X.jpg");
    f.list.ScanFolder(f.dir.path().string());
    f.list.FindCurrent(lower);
    EXPECT_EQ(f.list.Entries()[f.list.CurrentIndex() - 1].path, lower);
    f.list.FindCurrent(upper);
    EXPECT_EQ(f.list.Entries()[f.list.CurrentIndex() - 1].path, upper);
    const int before = f.list.CurrentIndex();
    // A path that is not in the list leaves the position where it was.
    f.list.FindCurrent(f.dir.File("other.jpg"));
    EXPECT_EQ(f.list.CurrentIndex(), before);
}

TEST(ListFileTest, LinesBecomeEntriesUpToTheEndMarker) {
    Fixture f;
    const std::string listPath = f.dir.File("pics.lst");
    // The carriage return is dropped, the empty line becomes the folder itself, and the line
    // starting with a colon ends the list before c.jpg. The absent /pics/a.jpg is kept, as loading
    // does not check that files exist.
    WriteFile(listPath, "b.jpg\r\n/pics/a.jpg\n\n:end\nc.jpg\n");
    f.list.numericSort = true;
    f.list.LoadList(listPath);
    EXPECT_FALSE(f.list.NeedsRescan());
    const std::string folder = f.dir.path().string() + "/";
    // This order relies on the temporary folder's path sorting after /pics, as one under /tmp
    // does.
    EXPECT_EQ(Paths(f.list), (std::vector<std::string>{"/pics/a.jpg", folder, folder + "b.jpg"}));
    EXPECT_EQ(f.list.CurrentIndex(), 1);
}

TEST(ListFileTest, PiecesAndColons) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    // Lines are read in pieces of at most 1023 characters. A line feed right after a full piece
    // forms an empty piece of its own, but a carriage return in the last place and the line feed
    // after it count as one line end. The colon rule applies to each piece, even in the middle of
    // a line.
    const std::string long1023(1023, 'a');
    // The explicit length of 6 in the NUL case keeps the bytes after the NUL, where a plain
    // literal would stop at it.
    const Case cases[] = {
        {"colon inside is relative", "a:b.jpg\n", {"a:b.jpg"}},
        {"no final line feed", "x\ny", {"x", "y"}},
        {"lone carriage return stays", "a\rb\n", {"a\rb"}},
        {"CR LF split at the piece boundary", std::string(1022, 'a') + "\r\nz", {std::string(1022, 'a'), "z"}},
        {"1023 characters then line feed", long1023 + "\nz", {long1023, "", "z"}},
        {"long line gives several", long1023 + "bc\n", {long1023, "bc"}},
        {"continuation piece starting with a colon ends the list", long1023 + ":x\nz\n", {long1023}},
        {"marker first", ":\nimage.jpg\n", {}},
        {"empty file", "", {}},
        {"NUL ends the piece's text", std::string("ab\0cd\n", 6), {"ab"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitListText(c.text), c.lines) << c.name;
    EXPECT_EQ(ListEntryPath("/l/", "/abs.jpg"), "/abs.jpg");
    // Only a leading slash makes a path absolute, so a drive letter is treated as part of a
    // relative name.
    EXPECT_EQ(ListEntryPath("/l/", "C:\\x.jpg"), "/l/C:\\x.jpg");
    EXPECT_EQ(ListEntryPath("/l/", ""), "/l/");
}

TEST(ListFileTest, UnreadableListIsEmptyAndNavigationSkipsFolders) {
    Fixture f;
    f.list.LoadList(f.dir.File("missing.lst"));
    EXPECT_EQ(f.list.Count(), 0);
    EXPECT_EQ(f.list.First(), std::nullopt);
    const std::string real = f.Make("real.jpg");
    WriteFile(f.dir.File("l.lst"), "\nreal.jpg\n");
    f.list.LoadList(f.dir.File("l.lst"));
    ASSERT_EQ(f.list.Count(), 2);
    EXPECT_EQ(f.list.First(), real);  // the folder entry sorts first and is skipped
}

TEST(DirManagerTest, SpansSeveralFoldersAndRename) {
    Fixture f;
    WriteFile(f.dir.File("l.lst"), "/a/x.jpg\n/A/y.jpg\n");
    f.list.LoadList(f.dir.File("l.lst"));
    EXPECT_FALSE(f.list.SpansSeveralFolders());  // folders compared ignoring case
    // The root folder and /a differ, so two entries are enough to span several folders.
    WriteFile(f.dir.File("l.lst"), "/x.jpg\n/a/y.jpg\n");
    f.list.LoadList(f.dir.File("l.lst"));
    EXPECT_TRUE(f.list.SpansSeveralFolders());
    WriteFile(f.dir.File("l.lst"), "/x.jpg\n/y.jpg\n");
    f.list.LoadList(f.dir.File("l.lst"));
    EXPECT_FALSE(f.list.SpansSeveralFolders());
    // The entry is replaced in place without sorting again: /z/renamed.jpg stays at index 0
    // although it sorts after /y.jpg.
    f.list.ReplaceCurrentPath("/z/renamed.jpg");
    EXPECT_EQ(f.list.Entries()[0].path, "/z/renamed.jpg");
    EXPECT_TRUE(f.list.SpansSeveralFolders());
}

TEST(DirManagerTest, ReadableMeansOpenableFile) {
    Fixture f;
    const std::string a = f.Make("a.jpg");
    EXPECT_TRUE(FileIsReadable(a));
    // A folder is refused even though it exists.
    EXPECT_FALSE(FileIsReadable(f.dir.path().string()));
    EXPECT_FALSE(FileIsReadable(f.dir.File("nothing.jpg")));
    // Root can open files regardless of their permission bits, so the check would fail there.
    if (geteuid() != 0) {
        fs::permissions(a, fs::perms::none);
        EXPECT_FALSE(FileIsReadable(a));
    }
}

}  // namespace
}  // namespace brivel
