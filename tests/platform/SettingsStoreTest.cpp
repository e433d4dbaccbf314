/*
 * Checks that settings survive the way into the store and back, as integers and as texts, under
 * separate keys, between processes and when the folder changes. The fixture sets up a private
 * settings folder for each test, and the real store functions read and write the files below it.
 * On top of the store sits a schema of names, defaults and capacities, tested against an empty
 * store and by direct lookup. The text forms of flags and colours are tested without any store.
 * Two tests run the SettingsProbe program with XDG_CONFIG_HOME pointing at the fixture's folder,
 * so both processes share the same files.
 */
#include "ColourText.h"
#include "SettingsSchema.h"
#include "SettingsStore.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>

namespace brivel {
namespace {

// GoogleTest builds a new fixture for each test, so every one starts with an empty store and
// values written by one test can't reach the next.
class SettingsStoreTest : public ::testing::Test {
protected:
    test::PrivateSettings settings_;
};

TEST_F(SettingsStoreTest, IntegersRoundTripAndMissingGivesDefault) {
    EXPECT_EQ(ReadSettingInt("WebpQuality", 80), 80);
    ASSERT_TRUE(WriteSettingInt("WebpQuality", 42));
    // The default passed in is still 80, so 42 can only have come from the store.
    EXPECT_EQ(ReadSettingInt("WebpQuality", 80), 42);
    ASSERT_TRUE(WriteSettingInt("Negative", -7));
    EXPECT_EQ(ReadSettingInt("Negative", 0), -7);
    // The store is where the platform says it is, and nowhere else.
    EXPECT_TRUE(std::filesystem::exists(settings_.folder() / "Brivel" / "Brivel Viewer.conf"));
}

TEST_F(SettingsStoreTest, ValueOfTheWrongKindReadsAsMissing) {
    ASSERT_TRUE(WriteRegistryText(SettingsRoot::CurrentUser, kViewerSettingsKey, "JoyID", "true"));
    EXPECT_EQ(ReadSettingInt("JoyID", 1), 1);
    // The whole text must be a number: "12abc" isn't read as 12 but counts as missing, and the
    // caller's default 1 comes back.
    ASSERT_TRUE(WriteRegistryText(SettingsRoot::CurrentUser, kViewerSettingsKey, "JoyID", "12abc"));
    EXPECT_EQ(ReadSettingInt("JoyID", 1), 1);
}

TEST_F(SettingsStoreTest, TextsRespectTheirBufferSize) {
    struct Case {
        std::string stored;
        std::size_t capacity;
        std::string expected;
    };
    // A capacity includes the terminator, as for a C buffer: 31 + 1 fills the 32 bytes of a flag
    // text, and 519 + 1 the 520 of a path. A text that is too long isn't cut short but reads as
    // missing.
    const std::string fits31(31, 'a');
    const std::string over32(32, 'b');
    const Case cases[] = {
        {"true", kFlagTextCapacity, "true"},
        {fits31, kFlagTextCapacity, fits31},      // 31 characters + terminator fill 32 bytes
        {over32, kFlagTextCapacity, "default"},   // one more does not fit: missing
        {std::string(40, '#'), kFlagTextCapacity, "default"},
        {std::string(519, 'p'), kPathTextCapacity, std::string(519, 'p')},
        {std::string(520, 'p'), kPathTextCapacity, "default"},
        {"", kFlagTextCapacity, ""},
        {"with, a comma", kPathTextCapacity, "with, a comma"},
        {"Grüße/ünïcode\\path", kPathTextCapacity, "Grüße/ünïcode\\path"},
    };
    for (const auto& c : cases) {
        // The same name is overwritten in each round, so a value kept from the round before would
        // show up as a mismatch.
        ASSERT_TRUE(WriteRegistryText(SettingsRoot::CurrentUser, kViewerSettingsKey, "Text", c.stored.c_str()));
        // "default" is not among the stored texts, so getting it back means the value was treated
        // as missing. The stored empty text must come back as "", because an empty value is still
        // a value.
        EXPECT_EQ(ReadSettingText("Text", c.capacity, "default"), c.expected) << c.stored;
    }
    EXPECT_EQ(ReadSettingText("NeverWritten", kFlagTextCapacity, "fallback"), "fallback");
}

TEST_F(SettingsStoreTest, WriteRegistryTextRefusesInvalidArguments) {
    struct Case {
        SettingsRoot root;
        const char* key;
        const char* name;
        const char* text;
    };
    // Each row has exactly one bad argument and is otherwise valid, so a refusal can be put down
    // to that argument.
    const Case cases[] = {
        {SettingsRoot::None, kViewerSettingsKey, "A", "x"},
        {SettingsRoot::CurrentUser, nullptr, "A", "x"},
        {SettingsRoot::CurrentUser, "", "A", "x"},
        {SettingsRoot::CurrentUser, kViewerSettingsKey, nullptr, "x"},
        {SettingsRoot::CurrentUser, kViewerSettingsKey, "A", nullptr},
    };
    for (const auto& c : cases) {
        // Cleared so that EINVAL must come from this call and not from the row before.
        errno = 0;
        EXPECT_FALSE(WriteRegistryText(c.root, c.key, c.name, c.text));
        EXPECT_EQ(errno, EINVAL);
    }
}

TEST_F(SettingsStoreTest, KeysMapToTheirOwnFilesAndGroups) {
    ASSERT_TRUE(WriteRegistryText(SettingsRoot::CurrentUser, kRecentFilesKey, "File1", "/a.jpg"));
    // "Top" is written under two keys with different values. The call without a key uses the
    // viewer's, so if both keys shared one place the later 22 would overwrite the 11.
    ASSERT_TRUE(WriteSettingInt(kConverterSettingsKey, "Top", 11));
    ASSERT_TRUE(WriteSettingInt("Top", 22));
    EXPECT_EQ(ReadSettingInt(kConverterSettingsKey, "Top", 0), 11);
    EXPECT_EQ(ReadSettingInt("Top", 0), 22);
    EXPECT_EQ(ReadSettingText(kRecentFilesKey, "File1", kPathTextCapacity, ""), "/a.jpg");
    EXPECT_EQ(ReadSettingText("File1", kPathTextCapacity, "none"), "none");  // not in the settings group
    EXPECT_TRUE(std::filesystem::exists(settings_.folder() / "Brivel" / "Brivel Batch Convert.conf"));
}

TEST_F(SettingsStoreTest, DeleteTreeRemovesOnlyThatKeyAndMissingKeySucceeds) {
    // Deleting a key that doesn't exist is a success: what the caller wants, no such key, already
    // holds.
    EXPECT_TRUE(DeleteRegistryTree(SettingsRoot::CurrentUser, kRecentFilesKey));  // nothing there yet
    ASSERT_TRUE(WriteRegistryText(SettingsRoot::CurrentUser, kRecentFilesKey, "File1", "/a.jpg"));
    ASSERT_TRUE(WriteRegistryText(SettingsRoot::CurrentUser, kRecentFilesKey, "File2", "/b.jpg"));
    ASSERT_TRUE(WriteSettingInt("JpegQuality", 60));
    EXPECT_TRUE(DeleteRegistryTree(SettingsRoot::CurrentUser, kRecentFilesKey));
    EXPECT_EQ(ReadSettingText(kRecentFilesKey, "File1", kPathTextCapacity, ""), "");
    EXPECT_EQ(ReadSettingText(kRecentFilesKey, "File2", kPathTextCapacity, ""), "");
    // The recent files and the viewer's settings are separate keys, so the deletion must spare
    // this one. The default 75 differs from 60, which would expose a lost value.
    EXPECT_EQ(ReadSettingInt("JpegQuality", 75), 60);
    // No root at all is an invalid argument and not a missing key, so here the call fails.
    EXPECT_FALSE(DeleteRegistryTree(SettingsRoot::None, kRecentFilesKey));
}

TEST_F(SettingsStoreTest, SchemaDefaultsApplyToAnEmptyStore) {
    struct Case {
        const char* name;
        int expected;
    };
    // These readers take no default from the caller, so on an empty store the expected numbers
    // come from the schema.
    const Case integers[] = {{"WebpQuality", 80}, {"JpegQuality", 75}, {"FitWidthFactor", 970},
                             {"FitHeightFactor", 900}, {"JoyID", 1}, {"JoyButton7", 0},
                             {"SaveFilterIndex", 1}, {"KeepAspectRatio", 1}, {"SharpenAfterResample", 1},
                             {"UseResize", 0}};
    for (const auto& c : integers) EXPECT_EQ(ReadIntSetting(c.name), c.expected) << c.name;
    EXPECT_FALSE(ReadFlagSetting("ToolbarVisible"));
    EXPECT_TRUE(ReadFlagSetting("StatusVisible"));
    // True for the viewer, while the editor's default for the same setting, checked in the next
    // test, is "false".
    EXPECT_TRUE(ReadFlagSetting("DisableNumericSort"));
    EXPECT_EQ(ReadTextSetting("External3"), "");
    EXPECT_EQ(ReadTextSetting("OSDColour"), "");
}

TEST(SettingsSchemaTest, NumberedFamiliesAreFoundAndEditorDefaultsDifferWhereDocumented) {
    ASSERT_NE(FindSetting("External19"), nullptr);
    // A numbered name leads to the one entry that stands for its family, whose name keeps the %d:
    // "External19" finds "External%d". The number itself isn't stored in the entry.
    EXPECT_STREQ(FindSetting("External19")->name, "External%d");
    // "ExternalTitle4" begins with "External" too, but what follows there isn't a number, so it
    // must land in its own family.
    EXPECT_STREQ(FindSetting("ExternalTitle4")->name, "ExternalTitle%d");
    // The number is required: neither the bare stem nor a letter in its place matches the family.
    EXPECT_EQ(FindSetting("External"), nullptr);
    EXPECT_EQ(FindSetting("Externalx"), nullptr);
    EXPECT_EQ(FindSetting("NoSuchValue"), nullptr);
    // Viewer and editor can start from different defaults for the same missing value, so the entry
    // holds both.
    EXPECT_STREQ(FindSetting("ToolbarVisible")->viewerDefaultText, "false");
    EXPECT_STREQ(FindSetting("ToolbarVisible")->editorDefault, "true");
    EXPECT_STREQ(FindSetting("DisableNumericSort")->editorDefault, "false");
    EXPECT_EQ(FindSetting("External1")->capacity, kCommandTextCapacity);
}

TEST(FlagTextTest, ViewerIgnoresCaseEditorDoesNot) {
    struct Case {
        const char* text;
        bool viewer;
        bool editor;
    };
    // Only the full word "true" turns a flag on. The viewer accepts it in any case, the editor in
    // lower case alone. Neither trims, so "true " with a space is off, and "1" is off as well.
    const Case cases[] = {{"true", true, true},   {"TRUE", true, false}, {"True", true, false},
                          {"false", false, false}, {"yes", false, false}, {"", false, false},
                          {"true ", false, false}, {"1", false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsFlagTextOn(c.text), c.viewer) << c.text;
        EXPECT_EQ(IsFlagTextOnForEditor(c.text), c.editor) << c.text;
    }
}

TEST(ColourTextTest, ParsesAsStored) {
    struct Case {
        const char* text;
        std::uint32_t expected;
    };
    // After "#" come fields of two hex digits, red first: "#1234" gives 0x12, 0x34 and 0, thus
    // 0x123400. Digits after the third field are ignored, so "#ABCDEF99" is 0xABCDEF. Without "#",
    // leading spaces are skipped and the decimal number ends at the first other character. Null
    // and unreadable texts give 0, the same as black.
    const Case cases[] = {
        {nullptr, 0},       {"", 0},
        {"#FF0000", 0xFF0000}, {"#00ff80", 0x00FF80},
        {"#80", 0x808080},  // one field: a grey
        {"#1234", 0x123400},  // two fields, blue stays 0
        {"#", 0},           {"#zz", 0},
        {"255", 0x0000FF},  // no "#": a decimal number
        {"  17xyz", 17},    {"abc", 0},
        {"#ABCDEF99", 0xABCDEF},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseColourText(c.text), c.expected) << (c.text ? c.text : "null");
}

TEST(ColourTextTest, FormatsUpperCaseAndRoundTrips) {
    EXPECT_EQ(FormatColourText(0xabcdef), "#ABCDEF");
    EXPECT_EQ(FormatColourText(0), "#000000");
    // Only the low 24 bits are written, so the top byte 0xFF is dropped.
    EXPECT_EQ(FormatColourText(0xFF123456), "#123456");
    // The values include fields below 0x10, which need their leading zero: 0x000001 must become
    // "#000001", since "#1" would not have three fields to read back.
    for (std::uint32_t colour : {0x000001u, 0x808080u, 0xFFFFFFu, 0x0A0B0Cu})
        EXPECT_EQ(ParseColourText(FormatColourText(colour).c_str()), colour);
}

// A value written by one process is read by another at its next call: the editor and the viewer run
// side by side.
TEST_F(SettingsStoreTest, ValuesCrossProcessesAtTheNextCall) {
    const std::string probe = test::TestProgramFolder() + "/SettingsProbe";
    // Points the probe at this test's private folder, so that it opens the same files as this
    // process.
    const std::string environment = "XDG_CONFIG_HOME=" + settings_.folder().string();
    ASSERT_EQ(test::RunProgram(probe, {"write-int", "JpegQuality", "33"}, nullptr, {environment}), 0);
    EXPECT_EQ(ReadSettingInt("JpegQuality", 75), 33);
    // Changed again by the other process, after this one has read it: the next read sees the change
    // even though the file's size stays the same.
    ASSERT_EQ(test::RunProgram(probe, {"write-int", "JpegQuality", "44"}, nullptr, {environment}), 0);
    // Both numbers have two digits, so a reader that noticed changes by file size alone would
    // still return 33.
    EXPECT_EQ(ReadSettingInt("JpegQuality", 75), 44);
    // Now the other direction. The probe is given 80 as its default, so printing 55 shows that it
    // found the value written here.
    ASSERT_TRUE(WriteSettingInt("WebpQuality", 55));
    std::string output;
    ASSERT_EQ(test::RunProgram(probe, {"read-int", "WebpQuality", "80"}, &output, {environment}), 0);
    EXPECT_EQ(output, "55\n");
}

TEST_F(SettingsStoreTest, ConcurrentWritersFromTwoProcessesLoseNoValue) {
    const std::string probe = test::TestProgramFolder() + "/SettingsProbe";
    const std::string environment = "XDG_CONFIG_HOME=" + settings_.folder().string();
    // The prefixes keep the names apart, but all 120 values go into the same file. A writer that
    // read the file, added its value and wrote it back without keeping the other out would wipe
    // out values written in between.
    constexpr int kCount = 60;
    int statusA = -1, statusB = -1;
    // RunProgram returns the program's exit status, so it waits for the end; two threads are
    // needed for the probes to overlap. Each thread sets its own status, read only after the join.
    std::thread a([&] { statusA = test::RunProgram(probe, {"write-many", "A", std::to_string(kCount)}, nullptr, {environment}); });
    std::thread b([&] { statusB = test::RunProgram(probe, {"write-many", "B", std::to_string(kCount)}, nullptr, {environment}); });
    a.join();
    b.join();
    ASSERT_EQ(statusA, 0);
    ASSERT_EQ(statusB, 0);
    for (int i = 0; i < kCount; ++i) {
        // The written values run from 0 to 59, so the default -1 can't be mistaken for one of them
        // and marks a lost value.
        EXPECT_EQ(ReadSettingInt(("A" + std::to_string(i)).c_str(), -1), i);
        EXPECT_EQ(ReadSettingInt(("B" + std::to_string(i)).c_str(), -1), i);
    }
}

// Every call looks the folder up afresh, so a second private store in the same process is really used
// and the first one is left alone.
TEST(SettingsStoreFolderTest, FollowsTheConfigFolderWithinOneProcess) {
    {
        test::PrivateSettings first;
        ASSERT_TRUE(WriteSettingInt("JoyID", 2));
        EXPECT_EQ(ReadSettingInt("JoyID", 1), 2);
        // Created while the first is still alive, so the change of folder happens between two
        // calls in the same process.
        test::PrivateSettings second;
        // The first store holds 2 for this name. Getting the default 1 shows that the read went to
        // the second, still empty, folder.
        EXPECT_EQ(ReadSettingInt("JoyID", 1), 1);
        ASSERT_TRUE(WriteSettingInt("JoyID", 0));
        EXPECT_TRUE(std::filesystem::exists(second.folder() / "Brivel" / "Brivel Viewer.conf"));
    }
}

}  // namespace
}  // namespace brivel
