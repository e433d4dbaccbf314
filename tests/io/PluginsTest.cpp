// The plug-in loader on folders of real libraries: the example anymap plug-ins and deliberately odd
// ones (no export, flags 0, a shadowing entry without functions, an over-long description).
#include "Plugins.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace brivel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The odd libraries lie beside the test program, while the example plug-ins come from the viewer's
// own program folder.
std::string Fixture(const std::string& name) {
    return test::TestProgramFolder() + "/plugin_fixtures/" + name;
}
std::string ExamplePlugin(const std::string& name) { return test::ProgramFolder() + "/plugins/" + name; }

// The target name is free to choose because it sets the place in the listing order, and because
// copies are separate files that the dynamic loader opens as separate libraries.
void Copy(const std::string& from, const fs::path& folder, const std::string& as) {
    fs::copy_file(from, folder / as, fs::copy_options::overwrite_existing);
}

class Plugins : public ::testing::Test {
protected:
    // The plug-in table outlives a test, so it is emptied before and after each one. Otherwise
    // PluginCount() would include the plug-ins of the test before.
    void SetUp() override { ForgetPlugins(); }
    void TearDown() override { ForgetPlugins(); }
};

TEST_F(Plugins, OnlyLibrariesWithInfoAndFlagsJoinTheTable) {
    TempDir dir;
    // Fifteen libraries without the info export and two with flags 0 surround three usable ones,
    // so the count of 3 shows that rejected files take no place in the table. The text files check
    // that neither a foreign extension nor an unloadable ".so" stops the scan.
    for (int i = 0; i < 15; ++i) Copy(Fixture("no_info.so"), dir.path(), "none" + std::to_string(i) + ".so");
    Copy(Fixture("zero_flags.so"), dir.path(), "zero1.so");
    Copy(Fixture("zero_flags.so"), dir.path(), "zero2.so");
    Copy(ExamplePlugin("ppm.so"), dir.path(), "p1.so");
    Copy(ExamplePlugin("ppm.so"), dir.path(), "p2.so");
    Copy(ExamplePlugin("pgm.so"), dir.path(), "p3.so");
    test::WriteFile((dir.path() / "notes.txt").string(), "not a library");
    test::WriteFile((dir.path() / "garbage.so").string(), "not a library either");
    // LoadPlugins() appends to what the texts already hold, so the pattern that is there first
    // must survive in front.
    FormatFilterTexts texts{";*.png", "", ""};
    LoadPlugins(dir.path().string(), texts);
    EXPECT_EQ(PluginCount(), 3);
    // Two copies of one plug-in give two patterns: duplicates are not merged.
    EXPECT_EQ(texts.patternList, ";*.png;*.ppm;*.ppm;*.pgm");
    EXPECT_EQ(texts.openEntries,
              "|Portable pixmap (*.ppm)|*.ppm|Portable pixmap (*.ppm)|*.ppm|Portable graymap (*.pgm)|*.pgm");
    EXPECT_EQ(texts.saveFilter, texts.openEntries);
}

TEST_F(Plugins, ExamplePluginRoundTripsThroughTheViewerCalls) {
    TempDir dir;
    Copy(ExamplePlugin("ppm.so"), dir.path(), "ppm.so");
    Copy(ExamplePlugin("pgm.so"), dir.path(), "pgm.so");
    FormatFilterTexts texts;
    LoadPlugins(dir.path().string(), texts);
    ASSERT_EQ(PluginCount(), 2);
    // The query takes a bare extension as well as a whole path, and ignores case in both.
    EXPECT_TRUE(CanPluginSave("PPM"));
    EXPECT_TRUE(CanPluginSave("/x/y.Pgm"));
    EXPECT_FALSE(CanPluginSave("png"));

    PixelImage image = AllocateImage(3, 2);
    const Pixel colours[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF808080u, 0xFFFFFFFFu, 0xFF000000u};
    std::memcpy(image.pixels, colours, sizeof colours);
    const std::string ppm = dir.File("out.PPM");
    ASSERT_EQ(SaveWithPlugin(image, ppm), nullptr);
    // The header is 3 + 4 + 4 = 11 characters: the magic line, the size line and the maximum
    // value.
    EXPECT_EQ(test::ReadFile(ppm).substr(0, 11), "P6\n3 2\n255\n");
    PixelImage back = LoadWithPlugin(ppm);
    ASSERT_FALSE(back.IsNull());
    ASSERT_EQ(back.width, 3);
    ASSERT_EQ(back.height, 2);
    EXPECT_EQ(std::memcmp(back.pixels, colours, sizeof colours), 0);
    FreeImage(back);

    const std::string pgm = dir.File("out.pgm");
    ASSERT_EQ(SaveWithPlugin(image, pgm), nullptr);
    back = LoadWithPlugin(pgm);
    ASSERT_FALSE(back.IsNull());
    EXPECT_EQ(back.pixels[0], 0xFF4C4C4Cu);  // luma of pure red, 76
    EXPECT_EQ(back.pixels[4], 0xFFFFFFFFu);
    FreeImage(back);

    EXPECT_STREQ(SaveWithPlugin(image, dir.File("out.xyz")), "Format not supported");
    // Nothing was written under this name and no plug-in claims it. The line after it has a
    // plug-in but no file. Both end in a null image.
    EXPECT_TRUE(LoadWithPlugin(dir.File("out.xyz")).IsNull());
    EXPECT_TRUE(LoadWithPlugin(dir.File("missing.ppm")).IsNull());
    FreeImage(image);

    if (!fs::exists("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick missing";
    // A peer's file, including the plain text form with a maximum value other than 255.
    const std::string peer = dir.File("peer.ppm");
    // Plain text with 16-bit samples makes the reader scale from 65535 down to 255: 0x3333 becomes
    // 0x33. Index 11 checked below is the last of the 4 * 3 pixels, so the whole text must have
    // been parsed.
    ASSERT_EQ(test::RunProgram("/usr/bin/convert", {"-size", "4x3", "xc:#336699", "-depth", "16", "-compress", "none", peer}), 0);
    back = LoadWithPlugin(peer);
    ASSERT_FALSE(back.IsNull());
    EXPECT_EQ(back.pixels[11], 0xFF336699u);
    FreeImage(back);
}

// A header is believed only as far as its file has room for the samples it promises: files that hold
// exactly enough load, one byte less is refused (before the image is allocated, so a header promising
// gigabytes in a few bytes costs nothing).
TEST_F(Plugins, AnymapSamplesMustFitInTheRestOfTheFile) {
    TempDir dir;
    Copy(ExamplePlugin("ppm.so"), dir.path(), "ppm.so");
    FormatFilterTexts texts;
    LoadPlugins(dir.path().string(), texts);
    ASSERT_EQ(PluginCount(), 1);
    struct Case {
        const char* what;
        std::string content;
        bool loads;
    };
    // Two RGB pixels need 2 * 3 = 6 bytes, or 12 when the maximum value is above 255 and a sample
    // takes two bytes. In text, three samples need at least three digits and two separators, 5
    // characters, so "1 2 3" just fits and "1 2" does not. The last header promises 20000 * 20000
    // * 3 bytes, 1.2 GB, with 3 bytes present.
    const Case cases[] = {
        {"binary, exactly", std::string("P6\n2 1\n255\n") + std::string(6, '\x40'), true},
        {"binary, one byte short", std::string("P6\n2 1\n255\n") + std::string(5, '\x40'), false},
        {"16-bit binary, exactly", std::string("P6\n2 1\n65535\n") + std::string(12, '\x40'), true},
        {"16-bit binary, one byte short", std::string("P6\n2 1\n65535\n") + std::string(11, '\x40'), false},
        {"text without a final separator", "P3\n1 1\n255\n1 2 3", true},
        {"text with a final line break", "P3\n1 1\n255\n1 2 3\n", true},
        {"text, a sample missing", "P3\n1 1\n255\n1 2", false},
        {"a gigapixel promised in a few bytes", "P6\n20000 20000\n255\nabc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.File("case.ppm");
        test::WriteFile(path, c.content);
        PixelImage image = LoadWithPlugin(path);
        EXPECT_EQ(!image.IsNull(), c.loads);
        // Also runs for the refused files, where the image is null.
        FreeImage(image);
    }
}

TEST_F(Plugins, FirstMatchDecidesLoadingWhileSavingTriesEach) {
    TempDir dir;
    // Listing order: "a.so" (claims PPM, exports no functions) before "b.so" (the real one).
    Copy(Fixture("no_functions.so"), dir.path(), "a.so");
    Copy(ExamplePlugin("ppm.so"), dir.path(), "b.so");
    FormatFilterTexts texts;
    LoadPlugins(dir.path().string(), texts);
    ASSERT_EQ(PluginCount(), 2);
    PixelImage image = AllocateImage(1, 1);
    image.pixels[0] = 0xFF010203u;
    const std::string path = dir.File("x.ppm");
    // Saving passes over "a.so", which has no save function, and goes on to "b.so", which writes
    // the file.
    EXPECT_EQ(SaveWithPlugin(image, path), nullptr);
    EXPECT_TRUE(fs::exists(path));
    // Loading stops at the first plug-in that claims the extension. "a.so" cannot load, so the
    // result is null although "b.so" could read the file it has just written.
    EXPECT_TRUE(LoadWithPlugin(path).IsNull());
    FreeImage(image);
}

TEST_F(Plugins, OverLongEntriesStayOutOfTheFilterButTheFormatWorks) {
    TempDir dir;
    for (int i = 0; i < 5; ++i) Copy(Fixture("long_text.so"), dir.path(), "big" + std::to_string(i) + ".so");
    FormatFilterTexts texts;
    LoadPlugins(dir.path().string(), texts);
    EXPECT_EQ(PluginCount(), 5);
    // Each entry is "|" + 250 + " (*.big)|*.big" = 265 characters: three fit below 1024, not four.
    EXPECT_EQ(texts.openEntries.size(), 3u * 265u);
    // The save list is limited in the same way: three entries take 795 characters and a fourth
    // would make 1060. An entry that does not fit is left out whole, not cut.
    EXPECT_EQ(texts.saveFilter.size(), 3u * 265u);
    // The short patterns of all five still fit, so files of this type stay openable even where the
    // filter entry is missing.
    EXPECT_EQ(texts.patternList, ";*.big;*.big;*.big;*.big;*.big");
    // The test creates no such file. The name only selects the plug-in by its extension, in any
    // case, and the fixture supplies the pixel itself.
    PixelImage image = LoadWithPlugin("picture.BIG");
    ASSERT_FALSE(image.IsNull());
    EXPECT_EQ(image.pixels[0], 0xFF123456u);
    EXPECT_EQ(SaveWithPlugin(image, "picture.big"), nullptr);
    FreeImage(image);
}

TEST_F(Plugins, EmptyOrMissingFolderLoadsNothing) {
    TempDir dir;
    // The texts start with marker values, so a folder with nothing to load can be seen to leave
    // the pattern list as it was.
    FormatFilterTexts texts{"a", "b", "c"};
    LoadPlugins(dir.path().string(), texts);
    LoadPlugins(dir.File("missing"), texts);
    EXPECT_EQ(PluginCount(), 0);
    EXPECT_EQ(texts.patternList, "a");
    PixelImage image = AllocateImage(1, 1);
    // An empty table gives the same answer as an extension that no plug-in claims, so callers need
    // no separate check for having no plug-ins.
    EXPECT_STREQ(SaveWithPlugin(image, "x.ppm"), "Format not supported");
    EXPECT_FALSE(CanPluginSave("ppm"));
    FreeImage(image);
}

}  // namespace
}  // namespace brivel
