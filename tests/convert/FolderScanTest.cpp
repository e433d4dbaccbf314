// The folder scan of the queue: depth first in the file system's order, regular files only, links to
// folders never followed.
#include "FolderScan.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "ConvertRules.h"
#include "TestSupport.h"

namespace brivel::convert {
namespace {

namespace fs = std::filesystem;

// The expected result by std::filesystem's own listing (the same order as the system's).
void Expected(const fs::path& folder, bool recursive, const std::string& filter, std::vector<std::string>& out) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_directory() && !entry.is_symlink()) {
            if (recursive) Expected(entry.path(), recursive, filter, out);
        } else if (entry.is_regular_file() && FilterMatches(filter, entry.path().filename().string())) {
            out.push_back(entry.path().string());
        }
    }
}

class FolderScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = dir_.File("p");
        fs::create_directories(root_ + "/sub/deeper");
        for (const char* name : {"a.JPG", "b.png", "e.ico", "README", "sub/c.webp", "sub/d.txt", "sub/deeper/f.qoi"})
            test::WriteFile(root_ + "/" + name, "x");
        fs::create_symlink(root_ + "/b.png", root_ + "/link-to-file.png");
        fs::create_symlink(root_, root_ + "/sub/loop");  // a loop, if links to folders were followed
        fs::create_symlink(root_ + "/missing.png", root_ + "/dangling.png");
        ASSERT_EQ(::mkfifo((root_ + "/pipe.png").c_str(), 0600), 0);
        fs::create_directory(root_ + "/folder.png");
    }
    std::vector<std::string> Names(const std::vector<std::string>& paths) const {
        std::vector<std::string> names;
        for (const std::string& path : paths) names.push_back(path.substr(root_.size() + 1));
        std::sort(names.begin(), names.end());
        return names;
    }
    test::TempDir dir_;
    std::string root_;
};

TEST_F(FolderScanTest, ImagesDepthFirstWithoutFollowingFolderLinks) {
    const std::vector<std::string> found = ScanFolder(root_, true, "images");
    EXPECT_EQ(Names(found), (std::vector<std::string>{"a.JPG", "b.png", "link-to-file.png", "sub/c.webp",
                                                      "sub/deeper/f.qoi"}));
    std::vector<std::string> expected;
    Expected(root_, true, "images", expected);
    EXPECT_EQ(found, expected);  // in the file system's order, each subfolder where its entry comes
}

TEST_F(FolderScanTest, FiltersAndDepth) {
    struct Case {
        bool recursive;
        std::string filter;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {false, "images", {"a.JPG", "b.png", "link-to-file.png"}},
        {true, "txt", {"sub/d.txt"}},
        {true, "ICO", {"e.ico"}},
        {false, "", {"README"}},
        {true, "gif", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Names(ScanFolder(root_, c.recursive, c.filter)), c.names) << c.filter;
    // A folder typed with a final "/" gives the same paths, not doubled separators.
    EXPECT_EQ(ScanFolder(root_ + "/", false, "images"), ScanFolder(root_, false, "images"));
    EXPECT_TRUE(ScanFolder(dir_.File("missing"), true, "images").empty());
}

}  // namespace
}  // namespace brivel::convert
