// The file dialogs' filters and start, the recent-file list and the bookmark.
#include "FileDialogRules.h"
#include "RecentFiles.h"
#include "SettingsStore.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace brivel {
namespace {

// The filter text is pairs of label and pattern separated by bars and closed by a double bar. Two
// entries share *.webp here and both survive, so entries must not be merged by pattern.
TEST(FileDialogRulesTest, FiltersKeepTheirOrder) {
    const std::string save = "Google Webp (*.webp)|*.webp|Google Lossless Webp (*.webp)|*.webp|Portable Network "
                             "Graphics (*.png)|*.png||";
    EXPECT_EQ(QtFiltersFromPipeText(save),
              (std::vector<std::string>{"Google Webp (*.webp)", "Google Lossless Webp (*.webp)",
                                        "Portable Network Graphics (*.png)"}));
    // This label does not already carry its pattern in parentheses, so the pattern is appended,
    // with the semicolon turned into a space.
    EXPECT_EQ(QtFiltersFromPipeText("Supported Image Files|*.webp;*.jpg||"),
              (std::vector<std::string>{"Supported Image Files (*.webp *.jpg)"}));
}

TEST(FileDialogRulesTest, SaveDialogStart) {
    // Only the last extension is dropped, so a.b.jpg keeps its inner dot.
    EXPECT_EQ(SaveInitialName("/home/u/pics/a.b.jpg"), "a.b");
    EXPECT_EQ(SaveInitialName("/home/u/pics/noext"), "noext");
    // The only dot is in the folder name; a search for the last dot across the whole path would
    // wrongly cut there.
    EXPECT_EQ(SaveInitialName("/home/u.d/pics"), "pics");
    EXPECT_EQ(SaveStartFolder("/home/u/pics/a.jpg"), "/home/u/pics");
    // A file directly under the root gives the root itself, not an empty folder.
    EXPECT_EQ(SaveStartFolder("/a.jpg"), "/");
    EXPECT_TRUE(IsImageListPath("/x/A.LST"));
    EXPECT_FALSE(IsImageListPath("/x/a.lst.png"));
    EXPECT_TRUE(IsJpegName("/x/a.jpeg"));
    EXPECT_TRUE(IsJpegName("/x/a.JPG"));
    EXPECT_FALSE(IsJpegName("/x/a.jpe"));
}

TEST(RecentFilesTest, NewestFirstAtMostEight) {
    RecentFileList list;
    for (int i = 1; i <= 10; ++i) list.Add("/p/" + std::to_string(i) + ".jpg");
    std::vector<std::string> expected;
    // Ten were added to a list that holds eight, so 1 and 2 have dropped off and 10 down to 3
    // remain.
    for (int i = 10; i >= 3; --i) expected.push_back("/p/" + std::to_string(i) + ".jpg");
    EXPECT_EQ(list.Entries(), expected);
    list.Add("/p/5.jpg");  // moves up, no duplicate
    EXPECT_EQ(list.Entries().front(), "/p/5.jpg");
    EXPECT_EQ(list.Entries().size(), 8u);
    // The size alone would not show a duplicate, since a second 5 could have pushed out 3 and
    // still left eight entries.
    EXPECT_EQ(std::count(list.Entries().begin(), list.Entries().end(), "/p/5.jpg"), 1);
}

TEST(RecentFilesTest, StoredAndCleared) {
    test::PrivateSettings settings;
    RecentFileList list;
    list.Add("/p/a.jpg");
    list.Add("/p/b.jpg");
    ASSERT_TRUE(list.Write());
    // A second list shares no memory with the first, so what it reads can only come from the
    // store.
    RecentFileList again;
    again.Read();
    EXPECT_EQ(again.Entries(), (std::vector<std::string>{"/p/b.jpg", "/p/a.jpg"}));
    EXPECT_EQ(ReadSettingText(kRecentFilesKey, "File1", kPathTextCapacity, ""), "/p/b.jpg");
    ASSERT_TRUE(DeleteStoredRecentFiles());
    // The list still holds two entries here, so Read must replace them rather than append to them.
    again.Read();
    EXPECT_TRUE(again.Entries().empty());
}

TEST(RecentFilesTest, DisplayNamesAreShortened) {
    EXPECT_EQ(RecentFileList::DisplayName("/p/short.jpg"), "/p/short.jpg");
    const std::string longPath = "/home/someone/pictures/2024/holiday/beach.jpg";
    const std::string shown = RecentFileList::DisplayName(longPath);
    EXPECT_LE(shown.size(), 30u);
    // This is 27 characters; keeping the pictures folder as well would make 36, over the limit of
    // 30.
    EXPECT_EQ(shown, "/.../2024/holiday/beach.jpg");
    const std::string longName = "/p/" + std::string(40, 'n') + ".jpg";
    // The name alone is 44 characters, yet it is kept whole: the limit shortens folders, not the
    // file name.
    EXPECT_EQ(RecentFileList::DisplayName(longName), std::string(40, 'n') + ".jpg");
}

TEST(BookmarkTest, StoredAsLastBookmark) {
    test::PrivateSettings settings;
    EXPECT_EQ(ReadBookmark(), "");
    ASSERT_TRUE(WriteBookmark("/p/a.jpg"));
    EXPECT_EQ(ReadSettingText("LastBookmark", kPathTextCapacity, ""), "/p/a.jpg");
    ASSERT_TRUE(WriteBookmark(""));
    EXPECT_EQ(ReadBookmark(), "");
}

}  // namespace
}  // namespace brivel
