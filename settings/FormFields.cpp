/*
 * Loads the settings window's values as texts and works out which of them OK has to write back.
 * LoadForm records each shown text and whether its setting was stored. PlanSave compares the
 * edited texts with that record, refuses the first bad field, and otherwise collects the writes
 * without touching the store. ApplyWrites then carries them out. The field table ties these steps
 * together: the loaded texts, the stored flags, the edited texts and the refused index all follow
 * its order.
 */
#include "FormFields.h"

#include "CompanionSettings.h"
#include "SettingsSchema.h"
#include "SettingsStore.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace brivel {
namespace {

using enum FieldKind;

// clang-format off
constexpr FormPage G = FormPage::General;
constexpr FormPage C = FormPage::Colours;
// A position in this table is also the index into the form's vectors, and the order of the rows is
// the order of writing. The number rows must stay together at the front: PlanSave plans the
// joystick at the step from a number to another kind, so a second such step would plan it twice
// and none would leave it out. The two range columns are read for numbers only.
constexpr FormField kFields[] = {
    {"txtWebpQuality",       "WebpQuality",        Number, 1, 100,   G, "Webp Quality:",          "Quality setting for saving WEBP files (1..100)"},
    {"txtJpegQuality",       "JpegQuality",        Number, 1, 100,   G, "Jpeg Quality:",          "Quality setting for saving JPEG files (1..100)"},
    {"txtFitWidthFactor",    "FitWidthFactor",     Number, 1, 10000, G, "Fit Width Factor:",      "Fit to width scale factor (1/1000)"},
    {"txtFitHeightFactor",   "FitHeightFactor",    Number, 1, 10000, G, "Fit Height Factor:",     "Fit to height scale factor (1/1000)"},
    {"cbShowToolbar",        "ToolbarVisible",     Flag,   0, 0,     G, "Show Toolbar:",          "Show the toolbar"},
    {"cbShowStatus",         "StatusVisible",      Flag,   0, 0,     G, "Show Status Bar:",       "Show the status bar"},
    {"cbMouseGestures",      "UseGestures",        Flag,   0, 0,     G, "Use Mouse Gestures:",    "Enable mouse gestures with the right mouse button"},
    {"cbShowProgress",       "DisableProgress",    Flag,   0, 0,     G, "Disable Progress Line:", "Disable the progress line for animated images"},
    {"cbRecycleBin",         "UseRecycleBin",      Flag,   0, 0,     G, "Delete to Recycle Bin:", "Delete the file to the recycle bin where possible"},
    {"cbDisableNumericSort", "DisableNumericSort", Flag,   0, 0,     G, "Disable Numeric Sort:",  "Do not use numeric sorting on images"},
    {"txtOSD",               "OSDColour",          Text,   0, 0,     C, "OSD Text:",              nullptr},
    {"txtEllipse",           "EllipseColour",      Text,   0, 0,     C, "Ellipse:",               nullptr},
    {"txtRectangle",         "RectangleColour",    Text,   0, 0,     C, "Rectangle:",             nullptr},
    {"txtBox",               "BoxColour",          Text,   0, 0,     C, "Box:",                   nullptr},
    {"txtLine",              "LineColour",         Text,   0, 0,     C, "Line:",                  nullptr},
    {"txtTesseractPath",     "TesseractPath",      Text,   0, 0,     G, "Tesseract Path:",        nullptr},
};
// clang-format on

const char* FlagText(bool on) { return on ? "true" : "false"; }

// The lookup result is dereferenced unchecked, so every setting named in the table needs a
// definition in the schema.
const SettingDefinition& Definition(const FormField& field) { return *FindSetting(field.setting); }

// The viewer takes an empty path as the usual place of its OCR program; the window shows that place.
std::string PathShownFor(const FormField& field, const std::string& viewerText) {
    const SettingDefinition& definition = Definition(field);
    // The substituted place becomes part of the loaded text, so leaving it alone does not count as
    // a change and a stored empty path stays empty.
    if (definition.kind == SettingKind::PathText && viewerText.empty() && definition.editorDefault)
        return definition.editorDefault;
    return viewerText;
}

std::string ShownValue(const FormField& field) {
    switch (field.kind) {
    case Number: return std::to_string(ReadIntSetting(field.setting));
    case Flag: return FlagText(ReadFlagSetting(field.setting));
    case Text: {
        // The stored text whole, even where it is too long for the viewer: the user then sees it and
        // OK refuses it, instead of a cut copy being written back.
        const auto stored = StoredKeyText(kViewerSettingsKey, field.setting);
        const SettingDefinition& definition = Definition(field);
        // An absent text falls back to the viewer's default first; if that is empty too,
        // PathShownFor may still replace it.
        return PathShownFor(field, stored.value_or(definition.viewerDefaultText ? definition.viewerDefaultText : ""));
    }
    }
    return {};
}

// Numbers are looked up as integers, flags and texts as text, matching the form in which
// ApplyWrites writes them.
bool IsStored(const FormField& field) {
    if (field.kind == Number) return StoredKeyInt(kViewerSettingsKey, field.setting).has_value();
    return StoredKeyText(kViewerSettingsKey, field.setting).has_value();
}

JoystickChoiceState ShownJoystick() {
    // The joystick thread takes port 2 for "JoyID" 2 and port 1 for every other value.
    if (!ReadFlagSetting("UseJoystick")) return JoystickChoiceState::Disabled;
    return ReadIntSetting("JoyID") == 2 ? JoystickChoiceState::Port2 : JoystickChoiceState::Port1;
}

std::string NotAnInteger(const std::string& text) { return "'" + text + "' is not a valid integer value"; }

// A text the viewer reads into a buffer of `capacity` bytes, terminator included, must fit it.
bool FitsViewerBuffer(const FormField& field, const std::string& text) {
    const SettingDefinition& definition = Definition(field);
    // The size counts bytes, not characters, and one more is needed for the terminator: with a
    // capacity of 100, a text of 99 bytes fits and one of 100 does not. Only path texts are
    // limited here.
    return definition.kind != SettingKind::PathText || text.size() + 1 <= definition.capacity;
}

std::string TooLong(const FormField& field) {
    std::string name = field.caption;
    // The caption's colon would look odd within a sentence, so "Tesseract Path:" is named as
    // "Tesseract Path".
    if (!name.empty() && name.back() == ':') name.pop_back();
    return "The " + name + " is longer than the " + std::to_string(Definition(field).capacity - 1) +
           " bytes the viewer can read";
}

// Plans up to two writes, "JoyID" before "UseJoystick". A changed choice writes both: going from
// Port1 to Port2 gives 2 and "true", and choosing Disabled gives 0 and "false". An unchanged
// choice writes only the value that was absent.
void PlanJoystick(const LoadedForm& loaded, const FormValues& edited, SavePlan& plan) {
    using enum JoystickChoiceState;
    const bool changed = edited.joystick != loaded.values.joystick;
    if (changed || !loaded.joyIdStored) {
        // Where the user left the choice alone, a stored "JoyID" the viewer reads as port 1 stays.
        const std::int32_t id = edited.joystick == Port1 ? 1 : edited.joystick == Port2 ? 2 : 0;
        plan.writes.push_back({"JoyID", changed ? id : ReadIntSetting("JoyID")});
    }
    if (changed || !loaded.useJoystickStored)
        plan.writes.push_back({"UseJoystick", std::string(FlagText(edited.joystick != Disabled))});
}

void PlanField(const FormField& field, const std::string& loadedText, bool stored, const std::string& text,
               SavePlan& plan) {
    // The comparison is between texts, not values: "080" in place of a loaded "80" counts as
    // changed and writes the number 80 again.
    const bool changed = text != loadedText;
    if (!changed && stored) return;
    switch (field.kind) {
    case Number: {
        // PlanSave has already refused texts that do not parse, so the result can be ignored
        // below. The zero lies outside the range of every number row, so it would not be written
        // either.
        std::int32_t number = 0;
        (void)ParseFieldNumber(text, number);
        // Outside its range a number is kept as stored, without a word: the range is in the hint.
        if (number >= field.minimum && number <= field.maximum) plan.writes.push_back({field.setting, number});
        break;
    }
    case Flag: plan.writes.push_back({field.setting, text}); break;
    case Text: {
        // An untouched absent text gets the viewer's own default (for the OCR path: empty, the usual
        // place).
        const SettingDefinition& definition = Definition(field);
        // An absent path may be shown as the editor's default place; writing the viewer's default
        // instead keeps that displayed place out of the store.
        const bool keepDefault = !changed && definition.viewerDefaultText;
        plan.writes.push_back({field.setting, keepDefault ? std::string(definition.viewerDefaultText) : text});
        break;
    }
    }
}

}  // namespace

std::span<const FormField> FormFields() { return kFields; }

// Texts and stored flags are appended in step, one of each per table row, which lets PlanSave use
// the same index for both.
LoadedForm LoadForm() {
    LoadedForm form;
    for (const FormField& field : kFields) {
        form.values.fields.push_back(ShownValue(field));
        form.stored.push_back(IsStored(field));
    }
    form.values.joystick = ShownJoystick();
    form.joyIdStored = StoredKeyInt(kViewerSettingsKey, "JoyID").has_value();
    form.useJoystickStored = StoredKeyText(kViewerSettingsKey, "UseJoystick").has_value();
    return form;
}

// On failure the value is left untouched. For example, " +12 " gives 12, while "", "-", "12a" and
// "2147483648" are refused.
bool ParseFieldNumber(const std::string& text, std::int32_t& value) {
    const char* begin = text.c_str();
    while (*begin == ' ' || *begin == '\t') ++begin;
    if (*begin == '\0') return false;
    const char* digits = (*begin == '+' || *begin == '-') ? begin + 1 : begin;
    // Requiring a digit here stops strtoll from skipping further white space itself, such as a
    // line break, which the loop above does not accept.
    if (*digits < '0' || *digits > '9') return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number fail.
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(begin, &end, 10);
    while (*end == ' ' || *end == '\t') ++end;
    // The number is parsed in at least 64 bits, so values just beyond 32 bits are caught by the
    // comparisons and far larger ones by ERANGE.
    if (*end != '\0' || errno == ERANGE || number < INT32_MIN || number > INT32_MAX) return false;
    value = static_cast<std::int32_t>(number);
    return true;
}

// The edited texts must hold one entry per table row, in table order, since they are indexed
// without a check. A refusal returns with the list of writes still empty.
SavePlan PlanSave(const LoadedForm& loaded, const FormValues& edited) {
    SavePlan plan;
    // Every field is checked before anything is written.
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
        const FormField& field = kFields[i];
        const std::string& text = edited.fields[i];
        std::int32_t number = 0;
        if (field.kind == Number && !ParseFieldNumber(text, number)) {
            plan.refusedField = static_cast<int>(i);
            plan.message = NotAnInteger(text);
            return plan;
        }
        if (field.kind == Text && !FitsViewerBuffer(field, text)) {
            plan.refusedField = static_cast<int>(i);
            plan.message = TooLong(field);
            return plan;
        }
    }

    // The second pass relies on the first: from here on each number parses and each path fits, so
    // no field can be refused halfway through the plan.
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
        // The joystick choice goes between the numbers and the flags, as it always has.
        if (i > 0 && kFields[i - 1].kind == Number && kFields[i].kind != Number) PlanJoystick(loaded, edited, plan);
        PlanField(kFields[i], loaded.values.fields[i], loaded.stored[i], edited.fields[i], plan);
    }
    return plan;
}

// Writes made before a failure stay in the store; nothing is rolled back. An empty list succeeds.
bool ApplyWrites(const std::vector<SettingWrite>& writes) {
    for (const SettingWrite& write : writes) {
        // The type held by the variant selects the store call, so a number must be planned as an
        // integer and a flag as text.
        const bool written =
            std::holds_alternative<std::int32_t>(write.value)
                ? WriteKeyInt(kViewerSettingsKey, write.name.c_str(), std::get<std::int32_t>(write.value))
                : WriteKeyText(kViewerSettingsKey, write.name.c_str(), std::get<std::string>(write.value));
        if (!written) return false;
    }
    return true;
}

}  // namespace brivel
