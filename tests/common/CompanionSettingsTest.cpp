// The companions' settings routines: any key, texts of any length, and whether a value exists at all.
#include "CompanionSettings.h"
#include "SettingsStore.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace brivel {
namespace {

// Writes values into the settings keys of the converter and the viewer and reads them back. The
// StoredKey calls return an empty optional when there is no usable value, while the ReadKey calls
// return the default the caller passes. PrivateSettings comes first in both tests, ahead of the
// reads and writes.
TEST(CompanionSettingsTest, MissingStoredAndWrongKindValuesAreToldApart) {
    test::PrivateSettings settings;
    const char* key = kConverterSettingsKey;
    EXPECT_FALSE(StoredKeyInt(key, "Top").has_value());
    EXPECT_FALSE(StoredKeyText(key, "Folder").has_value());
    ASSERT_TRUE(WriteKeyInt(key, "Top", 0));
    ASSERT_TRUE(WriteKeyText(key, "Folder", ""));
    // An empty optional does not equal 0, so this passes only if a written zero counts as a stored
    // value.
    EXPECT_EQ(StoredKeyInt(key, "Top"), 0);
    EXPECT_EQ(StoredKeyText(key, "Folder"), std::string());
    ASSERT_TRUE(WriteKeyText(key, "Left", "not a number"));
    EXPECT_FALSE(StoredKeyInt(key, "Left").has_value());
    EXPECT_EQ(ReadKeyInt(key, "Left", 322), 322);
    // The value lives in its own key only.
    EXPECT_FALSE(StoredKeyInt(kViewerSettingsKey, "Top").has_value());
}

TEST(CompanionSettingsTest, LongTextsReadWholeAndDeleteRemovesOneValue) {
    test::PrivateSettings settings;
    const char* key = kViewerSettingsKey;
    // 6 + 700 = 706 characters, and all of them must come back.
    const std::string longText = "MOVE /" + std::string(700, 'x');
    ASSERT_TRUE(WriteKeyText(key, "External3", longText));
    ASSERT_TRUE(WriteKeyText(key, "ExternalTitle3", "Keep"));
    EXPECT_EQ(ReadKeyText(key, "External3", ""), longText);
    EXPECT_TRUE(DeleteKeyValue(key, "External3"));
    EXPECT_EQ(ReadKeyText(key, "External3", "gone"), "gone");
    EXPECT_EQ(ReadKeyText(key, "ExternalTitle3", ""), "Keep");
    EXPECT_TRUE(DeleteKeyValue(key, "NeverThere"));
}

}  // namespace
}  // namespace brivel
