#pragma once
// The values of the settings window's General and Colours pages and its joystick choice: how each is
// shown and what OK writes. The window only moves texts between these rules and its controls.
//
// The window shows what the viewer acts on. Where the editor's reading used to differ from the
// viewer's (an absent "ToolbarVisible" shown checked while the viewer hides the toolbar, a stored
// "FALSE" shown checked although the viewer reads it as off), the viewer's reading wins, and OK
// writes only what the user changed or what was absent (then with the value the viewer already
// assumed), so opening the editor and pressing OK never changes what the viewer does.
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace brivel {

enum class FieldKind {
    Number,  // an edit holding a decimal integer, written only inside its range
    Flag,    // a check box, stored as the flag text "true" / "false"
    Text,    // an edit whose text is stored as it stands
};

enum class FormPage { General, Colours };

struct FormField {
    const char* control;  // object name of the edit or check box
    const char* setting;  // value name in the viewer's settings key
    FieldKind kind;
    int minimum;          // Number: the range OK writes
    int maximum;
    FormPage page;
    const char* caption;  // the label of an edit, the text of a check box
    const char* hint;     // tool tip; null for none
};

// The fields in the order OK writes them.
[[nodiscard]] std::span<const FormField> FormFields();

enum class JoystickChoiceState { Disabled, Port1, Port2 };

// What the controls show: one text per field ("true" or "false" for a check box) and the joystick
// radio that is checked.
struct FormValues {
    std::vector<std::string> fields;
    JoystickChoiceState joystick = JoystickChoiceState::Port1;
};

// The values as loaded, with whether each was stored at all.
struct LoadedForm {
    FormValues values;
    std::vector<bool> stored;
    bool joyIdStored = false;
    bool useJoystickStored = false;
};

[[nodiscard]] LoadedForm LoadForm();

struct SettingWrite {
    std::string name;
    std::variant<std::int32_t, std::string> value;
};

// What OK does with the edited values: either the writes to make, or the first field refused and
// the message to show (then nothing at all is written).
struct SavePlan {
    std::vector<SettingWrite> writes;
    int refusedField = -1;  // index into FormFields(), or -1
    std::string message;
};

[[nodiscard]] SavePlan PlanSave(const LoadedForm& loaded, const FormValues& edited);

// Writes in order into the viewer's key and stops at the first failure; false then.
[[nodiscard]] bool ApplyWrites(const std::vector<SettingWrite>& writes);

// The editor's reading of a number field: optional blanks around an optionally signed decimal that
// fits 32 bits. False for anything else.
[[nodiscard]] bool ParseFieldNumber(const std::string& text, std::int32_t& value);

}  // namespace brivel
