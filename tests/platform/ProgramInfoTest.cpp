// Where the programs find their README: installed under <prefix>/share/doc/brivel, or beside them in
// the build.
#include "BrivelVersion.h"
#include "ProgramInfo.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace brivel {
namespace {

TEST(ProgramInfoTest, ReadmeInstalledOrBesideTheProgram) {
    test::TempDir dir;
    namespace fs = std::filesystem;
    const fs::path programs = dir.path() / "prefix/lib/brivel";
    fs::create_directories(programs);
    EXPECT_EQ(ReadmePath(programs.string()), "");  // none yet: nothing to open
    EXPECT_EQ(ReadmePath(""), "");

    test::WriteFile((programs / "README.md").string(), "beside");
    EXPECT_EQ(test::ReadFile(ReadmePath(programs.string())), "beside");

    // The installed one wins; the layout is the one the install rules use.
    const fs::path doc = programs / BRIVEL_DOC_FROM_PROGRAM_FOLDER;
    fs::create_directories(doc);
    test::WriteFile((doc / "README.md").string(), "installed");
    EXPECT_EQ(test::ReadFile(ReadmePath(programs.string())), "installed");

    // A folder of that name is not a README.
    fs::remove(doc / "README.md");
    fs::create_directory(doc / "README.md");
    EXPECT_EQ(test::ReadFile(ReadmePath(programs.string())), "beside");
}

TEST(ProgramInfoTest, VersionIsThreeNumbers) {
    EXPECT_TRUE(std::regex_match(BrivelVersion(), std::regex("[0-9]+\\.[0-9]+\\.[0-9]+"))) << BrivelVersion();
}

}  // namespace
}  // namespace brivel
