// The smaller rules of the editor: the stored form of an external command, the captions of the
// command and joystick buttons, and the joystick test's reading.
#include "ButtonCaptions.h"
#include "CommandTable.h"
#include "CompanionSettings.h"
#include "ExternalCommandText.h"
#include "JoystickTest.h"
#include "SettingsStore.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace brivel {
namespace {

// Each row is checked in both directions: "COPY /keep/" parses to CopyTo with the value "/keep/",
// and StoredText must then give back "COPY /keep/". A prefix counts only in capitals and with its
// blank; any other text is a Run command whose value is the whole text.
TEST(ExternalCommandTextTest, PrefixesAreExactAndTheRestIsKeptWhole) {
    struct Case {
        std::string stored;
        CommandType type;
        std::string value;
    };
    const std::string longFolder = "/" + std::string(400, 'd');
    // Only the first blank belongs to the prefix, so the second one in "COPY  two blanks" starts
    // the value. "COPY " with nothing after it is still a CopyTo, with an empty value, while
    // "COPY" without the blank is a Run.
    const Case cases[] = {
        {"MOVE X", CommandType::MoveTo, "X"},
        {"COPY /keep/", CommandType::CopyTo, "/keep/"},
        {"COPY  two blanks", CommandType::CopyTo, " two blanks"},
        {"COPY ", CommandType::CopyTo, ""},
        {"copy /x", CommandType::Run, "copy /x"},
        {"COPY", CommandType::Run, "COPY"},
        {"/usr/bin/gimp", CommandType::Run, "/usr/bin/gimp"},
        {"", CommandType::Run, ""},
        {"MOVE " + longFolder, CommandType::MoveTo, longFolder},  // never cut
    };
    for (const Case& c : cases) {
        const ExternalCommand command = ParseExternalCommand(c.stored);
        EXPECT_EQ(command.type, c.type) << c.stored;
        EXPECT_EQ(command.value, c.value) << c.stored;
        // The way back must restore the prefix with its blank even for an empty value: "COPY "
        // stored again as "COPY" would be read as a Run command the next time.
        EXPECT_EQ(StoredText(command), c.stored);
    }
}

TEST(ButtonCaptionsTest, ExternalButtonsShowTheirTitles) {
    test::PrivateSettings settings;
    ASSERT_TRUE(WriteKeyText(kViewerSettingsKey, "ExternalTitle3", "Backup"));
    ASSERT_TRUE(WriteKeyText(kViewerSettingsKey, "ExternalTitle4", ""));
    // A command without a title: button 5 keeps its plain caption, since only a title that is not
    // empty changes the text and makes it bold.
    ASSERT_TRUE(WriteKeyText(kViewerSettingsKey, "External5", "/usr/bin/gimp"));
    struct Case {
        int n;
        std::string text;
        bool bold;
    };
    for (const Case& c : {Case{3, "3 - Backup", true}, Case{4, "External 4", false}, Case{5, "External 5", false},
                          Case{19, "External 19", false}}) {
        const ButtonCaption caption = ExternalButtonCaption(c.n);
        EXPECT_EQ(caption.text, c.text);
        EXPECT_EQ(caption.bold, c.bold) << c.n;
    }
}

TEST(ButtonCaptionsTest, JoystickButtonsShowTheirCommandOrGamepadName) {
    test::PrivateSettings settings;
    ASSERT_TRUE(WriteKeyInt(kViewerSettingsKey, "JoyButton2", 4040));
    ASSERT_TRUE(WriteKeyInt(kViewerSettingsKey, "JoyButton3", 4028));  // a command, but not a choice
    ASSERT_TRUE(WriteKeyInt(kViewerSettingsKey, "JoyButton12", 5000));
    ASSERT_TRUE(WriteKeyInt(kViewerSettingsKey, "JoyButton14", 4057));
    struct Case {
        int n;
        std::string text;
        bool bold;
    };
    // A stored command makes the caption bold even when its number has no usable name: 4028 shows
    // as "Unknown" and 5000 as "Nothing". Without one the caption is plain, with the gamepad name
    // in brackets where the button has one.
    for (const Case& c : {Case{1, "Button 1 [A]", false}, Case{2, "2 - Escape out", true}, Case{3, "3 - Unknown", true},
                          Case{5, "Button 5 [LShoulder]", false}, Case{8, "Button 8 [Start]", false},
                          Case{10, "Button 10 [RThumb]", false}, Case{11, "Button 11", false},
                          Case{12, "12 - Nothing", true}, Case{14, "14 - Jpeg Vertical Flip", true},
                          Case{16, "Button 16", false}}) {
        const ButtonCaption caption = JoystickButtonCaption(c.n);
        EXPECT_EQ(caption.text, c.text);
        EXPECT_EQ(caption.bold, c.bold) << c.n;
    }
    EXPECT_EQ(JoystickButtonDescription(7), "Joystick button 7, gamepad button Back");
    EXPECT_EQ(JoystickButtonDescription(13), "Joystick button 13");
}

// Bit n of a joystick reading is button n + 1, and the highest one held wins: bits 1 and 4 are
// buttons 2 and 5, so 5 is shown.
TEST(JoystickTestTextTest, TheHighestHeldButtonIsShown) {
    struct Case {
        // No reading at all (nullopt) gives the same empty text as a reading with no button held.
        std::optional<JoystickReading> reading;
        std::string text;
    };
    const Case cases[] = {
        {JoystickReading{false, (1u << 1) | (1u << 4)}, "Button 5 pressed"},  // buttons 2 and 5
        {JoystickReading{false, 1u << 15}, "Button 16 pressed"},
        {JoystickReading{false, 1u << 16}, ""},  // a 17th button is not one of the sixteen
        {JoystickReading{false, 0}, ""},
        {std::nullopt, ""},
        // A gamepad's buttons carry the numbers of the joystick mapping: A is 1, Start is 8.
        {JoystickReading{true, pad::A | pad::Start}, "Button 8 pressed"},
        {JoystickReading{true, pad::Y}, "Button 4 pressed"},
        {JoystickReading{true, pad::RightThumb | pad::A}, "Button 10 pressed"},
        {JoystickReading{true, pad::DpadUp | pad::DpadLeft}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(JoystickTestText(c.reading), c.text);
}

}  // namespace
}  // namespace brivel
