// The viewer's file list scans for the extensions the viewer can open.
#include "DirManager.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace brivel {
namespace {

TEST(FileListGlobalTest, ScansForTheViewersExtensions) {
    test::PrivateSettings settings;
    test::TempDir dir;
    for (const char* name : {"a.png", "b.JPG", "c.webp", "d.lst", "e.txt", "f.qoi"}) test::WriteFile(dir.File(name), "x");
    CDirManager& list = TheDirManager();
    list.numericSort = true;
    list.ScanFolder(dir.path().string());
    std::vector<std::string> names;
    for (const DirEntry& e : list.Entries()) names.push_back(e.path.substr(e.path.rfind('/') + 1));
    EXPECT_EQ(names, (std::vector<std::string>{"a.png", "b.JPG", "c.webp", "f.qoi"}));
}

}  // namespace
}  // namespace brivel
