// What the settings window shows and what OK writes, without the window: the viewer's own reading
// of every value is the judge of "nothing changed".
#include "CompanionSettings.h"
#include "FormFields.h"
#include "SettingsSchema.h"
#include "SettingsStore.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace brivel {
namespace {

// The position in FormFields() is also the position in FormValues::fields, which is why one index
// serves both. An unknown name fails the test but still returns 0, so that the caller has an index
// to go on with.
int FieldIndex(const std::string& control) {
    const auto fields = FormFields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (control == fields[i].control) return static_cast<int>(i);
    ADD_FAILURE() << "no field " << control;
    return 0;
}

// The reference points into the given values, so assigning to it edits the form, as typing into
// the control would.
std::string& Field(FormValues& values, const std::string& control) {
    return values.fields[static_cast<std::size_t>(FieldIndex(control))];
}

// Everything the viewer reads from the values the window edits, read the viewer's way.
std::map<std::string, std::string> ViewerReading() {
    std::map<std::string, std::string> reading;
    // Each kind goes through the viewer's reader for it, so two stores compare equal when the
    // viewer takes the same from them, even if the stored texts differ.
    for (const FormField& field : FormFields()) {
        switch (field.kind) {
        case FieldKind::Number: reading[field.setting] = std::to_string(ReadIntSetting(field.setting)); break;
        case FieldKind::Flag: reading[field.setting] = ReadFlagSetting(field.setting) ? "on" : "off"; break;
        case FieldKind::Text: reading[field.setting] = ReadTextSetting(field.setting); break;
        }
    }
    // The joystick thread: port 2 for JoyID 2, port 1 otherwise; on while UseJoystick reads "true".
    reading["JoyPort"] = ReadIntSetting("JoyID") == 2 ? "2" : "1";
    reading["UseJoystick"] = ReadFlagSetting("UseJoystick") ? "on" : "off";
    return reading;
}

// Stands for pressing OK: plans the writes and applies them unless a field is refused, which a
// refusedField of 0 or more tells. The result is false for a refusal and for a failed write alike;
// planOut receives the plan in both cases, so a caller can tell them apart.
bool Save(const LoadedForm& loaded, const FormValues& edited, SavePlan* planOut = nullptr) {
    SavePlan plan = PlanSave(loaded, edited);
    const bool refused = plan.refusedField >= 0;
    const bool applied = !refused && ApplyWrites(plan.writes);
    // The plan is moved out last, since the lines above still need its refusedField and its
    // writes.
    if (planOut) *planOut = std::move(plan);
    return applied;
}

class FormFieldsTest : public ::testing::Test {
protected:
    test::PrivateSettings settings_;
};

TEST_F(FormFieldsTest, AnEmptyStoreShowsWhatTheViewerAssumes) {
    const LoadedForm form = LoadForm();
    const std::map<std::string, std::string> expected = {
        {"txtWebpQuality", "80"},       {"txtJpegQuality", "75"},         {"txtFitWidthFactor", "970"},
        {"txtFitHeightFactor", "900"},  {"cbShowToolbar", "false"},       {"cbShowStatus", "true"},
        {"cbMouseGestures", "true"},    {"cbShowProgress", "false"},      {"cbRecycleBin", "false"},
        {"cbDisableNumericSort", "true"}, {"txtOSD", ""},                 {"txtLine", ""},
        {"txtTesseractPath", "/usr/bin/tesseract"},
    };
    for (const auto& [control, shown] : expected)
        EXPECT_EQ(form.values.fields[static_cast<std::size_t>(FieldIndex(control))], shown) << control;
    EXPECT_EQ(form.values.joystick, JoystickChoiceState::Port1);
    // The values shown here are all defaults, and none of them may be marked as coming from the
    // store.
    for (bool stored : form.stored) EXPECT_FALSE(stored);
}

// Opening the editor and pressing OK must leave the viewer doing what it did, whatever the store held.
TEST_F(FormFieldsTest, OkWithoutEditsLeavesTheViewerAsItWas) {
    struct Case {
        const char* name;
        std::function<void()> store;
    };
    const Case cases[] = {
        {"empty store", [] {}},
        {"flags in capitals", [] {
             ASSERT_TRUE(WriteKeyText(kViewerSettingsKey, "ToolbarVisible", "FALSE"));
             ASSERT_TRUE(WriteKeyText(kViewerSettingsKey, "DisableNumericSort", "TRUE"));
             ASSERT_TRUE(WriteKeyText(kViewerSettingsKey, "StatusVisible", "yes"));
         }},
        {"joystick id the editor calls none", [] {
             // The editor itself writes JoyID 0 for a disabled joystick, but the viewer takes
             // every id other than 2 as port 1 and goes by UseJoystick for on or off. OK must not
             // turn this joystick off.
             ASSERT_TRUE(WriteKeyInt(kViewerSettingsKey, "JoyID", 0));
             ASSERT_TRUE(WriteKeyText(kViewerSettingsKey, "UseJoystick", "TRUE"));
         }},
        {"joystick off on port 2", [] {
             // Here the port has to survive although the joystick is off: writing JoyID 0 for
             // "disabled" would change the viewer's port from 2 to 1.
             ASSERT_TRUE(WriteKeyInt(kViewerSettingsKey, "JoyID", 2));
             ASSERT_TRUE(WriteKeyText(kViewerSettingsKey, "UseJoystick", "false"));
         }},
        {"numbers outside the ranges", [] {
             // Neither number is one the form would accept as an edit, but an untouched field must
             // not be corrected on the way through.
             ASSERT_TRUE(WriteKeyInt(kViewerSettingsKey, "WebpQuality", 0));
             ASSERT_TRUE(WriteKeyInt(kViewerSettingsKey, "FitWidthFactor", 20000));
         }},
        {"flag longer than the viewer reads", [] {
             ASSERT_TRUE(WriteKeyText(kViewerSettingsKey, "UseGestures", "false" + std::string(40, ' ')));
         }},
        {"empty OCR path and a colour", [] {
             // An empty stored path is not the same as no stored path, for which the form shows
             // /usr/bin/tesseract.
             ASSERT_TRUE(WriteKeyText(kViewerSettingsKey, "TesseractPath", ""));
             ASSERT_TRUE(WriteKeyText(kViewerSettingsKey, "OSDColour", "#80"));
         }},
    };
    for (const Case& c : cases) {
        // Each case gets a store of its own, so that the values of one do not reach the next.
        test::PrivateSettings fresh;
        c.store();
        // The reading has to be taken before the save, as it is what the viewer's reading
        // afterwards is measured against.
        const auto before = ViewerReading();
        const LoadedForm loaded = LoadForm();
        ASSERT_TRUE(Save(loaded, loaded.values)) << c.name;
        EXPECT_EQ(ViewerReading(), before) << c.name;
        // Stored values stay as they were written, capitals included.
        if (std::string(c.name) == "flags in capitals")
            EXPECT_EQ(ReadKeyText(kViewerSettingsKey, "ToolbarVisible", ""), "FALSE");
        // The window shows the same after a second opening.
        EXPECT_EQ(LoadForm().values.fields, loaded.values.fields) << c.name;
        EXPECT_EQ(LoadForm().values.joystick, loaded.values.joystick) << c.name;
    }
}

TEST_F(FormFieldsTest, EveryFieldRoundTrips) {
    LoadedForm loaded = LoadForm();
    FormValues edited = loaded.values;
    // The numbers are 1, 100 and 10000, which the form must still accept. The colour fields take
    // any text: "not checked" has to come back as it was typed.
    const std::map<std::string, std::string> values = {
        {"txtWebpQuality", "1"},          {"txtJpegQuality", "100"},        {"txtFitWidthFactor", "10000"},
        {"txtFitHeightFactor", "1"},      {"cbShowToolbar", "true"},        {"cbShowStatus", "false"},
        {"cbMouseGestures", "false"},     {"cbShowProgress", "true"},       {"cbRecycleBin", "true"},
        {"cbDisableNumericSort", "false"}, {"txtOSD", "#00FF00"},           {"txtEllipse", "#123456"},
        {"txtRectangle", "255"},          {"txtBox", "not checked"},        {"txtLine", ""},
        {"txtTesseractPath", "/opt/ocr/tesseract with space"},
    };
    // A field added to the form fails here until it has a value in the table above.
    ASSERT_EQ(values.size(), FormFields().size());
    for (const auto& [control, value] : values) Field(edited, control) = value;
    edited.joystick = JoystickChoiceState::Port2;
    ASSERT_TRUE(Save(loaded, edited));
    const LoadedForm reloaded = LoadForm();
    EXPECT_EQ(reloaded.values.fields, edited.fields);
    EXPECT_EQ(reloaded.values.joystick, JoystickChoiceState::Port2);
    // The choice of port 2 is stored as two settings, JoyID 2 and UseJoystick "true", and both are
    // needed to read it back.
    EXPECT_EQ(ReadKeyInt(kViewerSettingsKey, "JoyID", -1), 2);
    EXPECT_EQ(ReadKeyText(kViewerSettingsKey, "UseJoystick", ""), "true");
    EXPECT_EQ(ReadKeyText(kViewerSettingsKey, "OSDColour", "?"), "#00FF00");

    // Disabling writes JoyID 0 and "false"; the viewer then reads the joystick as off.
    loaded = LoadForm();
    // The edits start from the form loaded again, because PlanSave works out the writes from the
    // loaded and the edited values, and the first loaded form no longer matches the store.
    edited = loaded.values;
    edited.joystick = JoystickChoiceState::Disabled;
    ASSERT_TRUE(Save(loaded, edited));
    EXPECT_EQ(ReadKeyInt(kViewerSettingsKey, "JoyID", -1), 0);
    EXPECT_EQ(ReadKeyText(kViewerSettingsKey, "UseJoystick", ""), "false");
    EXPECT_EQ(LoadForm().values.joystick, JoystickChoiceState::Disabled);
}

TEST_F(FormFieldsTest, ARefusedFieldWritesNothing) {
    ASSERT_TRUE(WriteKeyInt(kViewerSettingsKey, "WebpQuality", 50));
    const LoadedForm loaded = LoadForm();
    struct Case {
        const char* control;
        std::string text;
        std::string message;
    };
    // Three texts that are no integers and one path that is too long: the slash and 519 letters
    // make 520 bytes, one more than the limit.
    const Case cases[] = {
        {"txtJpegQuality", "abc", "'abc' is not a valid integer value"},
        {"txtFitHeightFactor", "", "'' is not a valid integer value"},
        {"txtFitWidthFactor", "12x", "'12x' is not a valid integer value"},
        {"txtTesseractPath", "/" + std::string(519, 'p'),
         "The Tesseract Path is longer than the 519 bytes the viewer can read"},
    };
    for (const Case& c : cases) {
        FormValues edited = loaded.values;
        Field(edited, "txtWebpQuality") = "60";  // a valid change that must not be written either
        Field(edited, c.control) = c.text;
        const SavePlan plan = PlanSave(loaded, edited);
        // One refused field empties the whole plan, so the valid change to "60" is dropped with
        // it, and the index tells which field was at fault.
        EXPECT_EQ(plan.refusedField, FieldIndex(c.control)) << c.control;
        EXPECT_EQ(plan.message, c.message);
        EXPECT_TRUE(plan.writes.empty());
    }
    EXPECT_EQ(ReadKeyInt(kViewerSettingsKey, "WebpQuality", 0), 50);
    // A path of 519 bytes is what the viewer can still read.
    FormValues edited = loaded.values;
    // The slash and 518 letters make exactly 519 bytes. The length is checked through the viewer's
    // own reader, so a path cut short on reading would show.
    Field(edited, "txtTesseractPath") = "/" + std::string(518, 'p');
    ASSERT_TRUE(Save(loaded, edited));
    EXPECT_EQ(ReadTextSetting("TesseractPath").size(), 519u);
}

// A number outside the range is treated differently from text that is no number: the save goes
// ahead without a message, the old value 50 stays, and the other fields are still written. The
// blanks around " 90 " are dropped and 90 is stored.
TEST_F(FormFieldsTest, NumbersOutsideTheirRangeAreKeptSilently) {
    ASSERT_TRUE(WriteKeyInt(kViewerSettingsKey, "WebpQuality", 50));
    // Loaded once for all three rounds, so JpegQuality still counts as changed in the later ones
    // although the store already holds 90.
    const LoadedForm loaded = LoadForm();
    for (const char* text : {"0", "101", "-5"}) {
        FormValues edited = loaded.values;
        Field(edited, "txtWebpQuality") = text;
        Field(edited, "txtJpegQuality") = " 90 ";
        SavePlan plan;
        ASSERT_TRUE(Save(loaded, edited, &plan)) << text;
        EXPECT_TRUE(plan.message.empty());
        EXPECT_EQ(ReadKeyInt(kViewerSettingsKey, "WebpQuality", 0), 50) << text;
        EXPECT_EQ(ReadKeyInt(kViewerSettingsKey, "JpegQuality", 0), 90) << text;
    }
}

TEST_F(FormFieldsTest, WritesFollowTheStoredOrderAndOnlyWhatChanged) {
    // Every setting gets a stored value first, so that the plan can be traced to the edits below
    // and not to settings that are absent.
    for (const FormField& field : FormFields())
        if (field.kind == FieldKind::Number)
            ASSERT_TRUE(WriteKeyInt(kViewerSettingsKey, field.setting, field.minimum));
        else
            ASSERT_TRUE(WriteKeyText(kViewerSettingsKey, field.setting, field.kind == FieldKind::Flag ? "false" : "x"));
    ASSERT_TRUE(WriteKeyInt(kViewerSettingsKey, "JoyID", 1));
    ASSERT_TRUE(WriteKeyText(kViewerSettingsKey, "UseJoystick", "true"));
    const LoadedForm loaded = LoadForm();
    FormValues edited = loaded.values;
    // The edits are made in another order than the names expected below, which shows that the
    // order of the writes does not come from the order of editing.
    Field(edited, "cbRecycleBin") = "true";
    Field(edited, "txtFitWidthFactor") = "500";
    Field(edited, "txtBox") = "#000000";
    edited.joystick = JoystickChoiceState::Port2;
    const SavePlan plan = PlanSave(loaded, edited);
    std::vector<std::string> names;
    for (const SettingWrite& write : plan.writes) names.push_back(write.name);
    // Four edits give five writes: the joystick choice is written as JoyID and UseJoystick
    // together, even though UseJoystick already holds "true".
    EXPECT_EQ(names, (std::vector<std::string>{"FitWidthFactor", "JoyID", "UseJoystick", "UseRecycleBin", "BoxColour"}));
}

// Blanks are allowed around the number but not inside it, and a sign needs digits after it.
// 2147483647 is the largest value accepted; one more is refused and does not wrap around.
// Hexadecimal and exponent forms are refused as well.
TEST(FieldNumberTest, TheEditorsIntegerReading) {
    struct Case {
        const char* text;
        bool ok;
        std::int32_t value;
    };
    for (const Case& c : {Case{"80", true, 80}, Case{" 80", true, 80}, Case{"80 ", true, 80}, Case{"-3", true, -3},
                          Case{"+7", true, 7}, Case{"2147483647", true, 2147483647}, Case{"2147483648", false, 0},
                          Case{"", false, 0}, Case{"  ", false, 0}, Case{"8 0", false, 0}, Case{"0x10", false, 0},
                          Case{"1e3", false, 0}, Case{"-", false, 0}, Case{"9999999999999999999999", false, 0}}) {
        std::int32_t value = 0;
        EXPECT_EQ(ParseFieldNumber(c.text, value), c.ok) << '"' << c.text << '"';
        // The value is compared only after a success, so the test asks nothing of what a refused
        // text leaves in it.
        if (c.ok) EXPECT_EQ(value, c.value) << c.text;
    }
}

}  // namespace
}  // namespace brivel
