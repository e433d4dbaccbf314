/*
 * Declares the settings with their kind, key, defaults and text capacity, and reads viewer
 * settings through those declarations. The viewer's and the converter's tables are joined at
 * compile time into one array, where a lookup compares both key and name. A read finds the
 * definition first, then passes the key path, the name asked for and the viewer's default to the
 * settings store. Flags are stored as texts, so reading one is a text read followed by a
 * comparison with "true". The read functions search only the viewer's key; an undeclared name
 * gives 0, empty text or off without asking the store.
 */
#include "SettingsSchema.h"

#include "SettingsStore.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string_view>

namespace brivel {
namespace {

using enum SettingKind;
constexpr SettingsKey V = SettingsKey::Viewer;
constexpr SettingsKey C = SettingsKey::Converter;

// Text capacities for the last column of the tables. Integer rows have 0 there, because
// ReadIntSetting passes no capacity on.
constexpr std::size_t kFlag = kFlagTextCapacity;
constexpr std::size_t kPath = kPathTextCapacity;
constexpr std::size_t kCommand = kCommandTextCapacity;

// clang-format off
constexpr std::array kSettings = {
    //                 name                    kind        key viewer int, viewer text, editor default, buffer
    SettingDefinition{"ToolbarVisible",       FlagText,   V, 0,    "false", "true",  kFlag},
    SettingDefinition{"StatusVisible",        FlagText,   V, 0,    "true",  "true",  kFlag},
    SettingDefinition{"UseJoystick",          FlagText,   V, 0,    "true",  "true",  kFlag},
    SettingDefinition{"UseGestures",          FlagText,   V, 0,    "true",  "true",  kFlag},
    SettingDefinition{"DisableProgress",      FlagText,   V, 0,    "false", "false", kFlag},
    SettingDefinition{"DisableNumericSort",   FlagText,   V, 0,    "true",  "false", kFlag},
    SettingDefinition{"UseRecycleBin",        FlagText,   V, 0,    "false", "false", kFlag},
    SettingDefinition{"WebpQuality",          Integer,    V, 80,   nullptr, "80",    0},
    SettingDefinition{"JpegQuality",          Integer,    V, 75,   nullptr, "75",    0},
    SettingDefinition{"FitWidthFactor",       Integer,    V, 970,  nullptr, "970",   0},
    SettingDefinition{"FitHeightFactor",      Integer,    V, 900,  nullptr, "900",   0},
    SettingDefinition{"JoyID",                Integer,    V, 1,    nullptr, "1",     0},
    SettingDefinition{"JoyButton%d",          Integer,    V, 0,    nullptr, nullptr, 0},
    SettingDefinition{"External%d",           PathText,   V, 0,    "",      "",      kCommand},
    SettingDefinition{"ExternalTitle%d",      PathText,   V, 0,    "",      "",      kCommand},
    // An empty path means the usual place of the OCR program.
    SettingDefinition{"TesseractPath",        PathText,   V, 0,    "",      "/usr/bin/tesseract", kPath},
    SettingDefinition{"PluginsPath",          PathText,   V, 0,    "",      nullptr, kPath},
    SettingDefinition{"OSDColour",            ColourText, V, 0,    "",      "",      kFlag},
    SettingDefinition{"EllipseColour",        ColourText, V, 0,    "",      "",      kFlag},
    SettingDefinition{"RectangleColour",      ColourText, V, 0,    "",      "",      kFlag},
    SettingDefinition{"BoxColour",            ColourText, V, 0,    "",      "",      kFlag},
    SettingDefinition{"LineColour",           ColourText, V, 0,    "",      "",      kFlag},
    SettingDefinition{"SaveFilterIndex",      Integer,    V, 1,    nullptr, nullptr, 0},
    SettingDefinition{"ClipboardCounter",     Integer,    V, 0,    nullptr, nullptr, 0},
    SettingDefinition{"KeepAspectRatio",      Integer,    V, 1,    nullptr, nullptr, 0},
    SettingDefinition{"SharpenAfterResample", Integer,    V, 1,    nullptr, nullptr, 0},
    SettingDefinition{"UseResize",            Integer,    V, 0,    nullptr, nullptr, 0},
    SettingDefinition{"LastBookmark",         PathText,   V, 0,    "",      nullptr, kPath},
    SettingDefinition{"Top",                  Integer,    V, 0,    nullptr, "194",   0},
    SettingDefinition{"Left",                 Integer,    V, 0,    nullptr, "543",   0},
    SettingDefinition{"MiniTop",              Integer,    V, 0,    nullptr, nullptr, 0},
    SettingDefinition{"MiniLeft",             Integer,    V, 0,    nullptr, nullptr, 0},
    SettingDefinition{"FolderTop",            Integer,    V, 0,    nullptr, "188",   0},
    SettingDefinition{"FolderLeft",           Integer,    V, 0,    nullptr, "226",   0},
    SettingDefinition{"FolderWidth",          Integer,    V, 0,    nullptr, "640",   0},
    SettingDefinition{"FolderHeight",         Integer,    V, 0,    nullptr, "460",   0},
    // The neighbouring images are decoded ahead of the step to them.
    SettingDefinition{"PrefetchImages",       FlagText,   V, 0,    "true",  nullptr, kFlag},
    // The display image is converted from the file's embedded colour profile to the screen's.
    SettingDefinition{"ColourManagement",     FlagText,   V, 0,    "true",  nullptr, kFlag},
};

// The batch converter's own key. Its defaults are the converter's; the editor never sees it.
constexpr std::array kConverterSettings = {
    SettingDefinition{"Top",                  Integer,    C, 242,  nullptr, nullptr, 0},
    SettingDefinition{"Left",                 Integer,    C, 322,  nullptr, nullptr, 0},
    SettingDefinition{"Folder",               PathText,   C, 0,    "",      nullptr, kPath},
    SettingDefinition{"Input",                Text,       C, 0,    "images", nullptr, kPath},
    SettingDefinition{"Recursive",            FlagText,   C, 0,    "false", nullptr, kFlag},
    SettingDefinition{"OutputIndex",          Integer,    C, 0,    nullptr, nullptr, 0},
    SettingDefinition{"Quality",              Text,       C, 0,    "",      nullptr, kFlag},
    // Viewers run at once; 0 or missing means one per processor core.
    SettingDefinition{"Jobs",                 Integer,    C, 0,    nullptr, nullptr, 0},
    SettingDefinition{"FolderTop",            Integer,    C, 188,  nullptr, nullptr, 0},
    SettingDefinition{"FolderLeft",           Integer,    C, 226,  nullptr, nullptr, 0},
    SettingDefinition{"FolderWidth",          Integer,    C, 640,  nullptr, nullptr, 0},
    SettingDefinition{"FolderHeight",         Integer,    C, 460,  nullptr, nullptr, 0},
};
// clang-format on

constexpr auto kAllSettings = [] {
    // The size follows from the two tables, so a new row needs no change here. Viewer rows come
    // first; converter rows start at index kSettings.size().
    std::array<SettingDefinition, kSettings.size() + kConverterSettings.size()> all{};
    std::copy(kSettings.begin(), kSettings.end(), all.begin());
    std::copy(kConverterSettings.begin(), kConverterSettings.end(), all.begin() + kSettings.size());
    return all;
}();

// Compares each pair once, at compile time. The same name under both keys is allowed, as with
// "Top" and "FolderWidth". Patterns are compared as plain text, so a row "External1" beside
// "External%d" would pass, and FindIn would return whichever stands first.
constexpr bool NamesAreUniquePerKey() {
    for (std::size_t i = 0; i < kAllSettings.size(); ++i)
        for (std::size_t j = i + 1; j < kAllSettings.size(); ++j)
            if (kAllSettings[i].key == kAllSettings[j].key &&
                std::string_view(kAllSettings[i].name) == std::string_view(kAllSettings[j].name))
                return false;
    return true;
}
// A duplicate stops the build, since FindIn returns the first match and would never reach the
// second row.
static_assert(NamesAreUniquePerKey(), "a setting is declared twice");

// "External12" matches "External%d"; "ExternalTitle3" must not match "External%d".
bool MatchesName(std::string_view pattern, std::string_view name) {
    // Only the part before the marker is used. A pattern has to end with "%d", because text after
    // it would be ignored.
    const auto marker = pattern.find("%d");
    if (marker == std::string_view::npos) return pattern == name;
    const std::string_view prefix = pattern.substr(0, marker);
    // The name must be longer than the prefix, so "External" without a number does not match.
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return false;
    // After the 8 characters of "External", "External12" leaves "12", all digits, while
    // "ExternalTitle3" leaves "Title3" and fails at the T. The number is not converted or limited:
    // "External007" matches too.
    const std::string_view digits = name.substr(prefix.size());
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Linear search among the rows of one key. The pointer leads into kAllSettings, which lasts for
// the whole run, so callers may keep it and must not free it.
const SettingDefinition* FindIn(SettingsKey key, const char* name) {
    if (!name) return nullptr;
    for (const auto& definition : kAllSettings)
        if (definition.key == key && MatchesName(definition.name, name)) return &definition;
    return nullptr;
}

}  // namespace

// The span covers both keys; a caller that wants only one has to filter by `key`, or it meets
// names such as "Top" twice.
std::span<const SettingDefinition> AllSettings() { return kAllSettings; }

// Takes a concrete name such as "JoyButton3"; the definition returned still carries the pattern
// "JoyButton%d" as its name.
const SettingDefinition* FindSetting(const char* name) {
    return FindIn(SettingsKey::Viewer, name);
}

const SettingDefinition* FindConverterSetting(const char* name) { return FindIn(SettingsKey::Converter, name); }

const char* KeyPathOf(const SettingDefinition& definition) {
    return definition.key == SettingsKey::Viewer ? kViewerSettingsKey : kConverterSettingsKey;
}

// The kind is not checked: a viewer setting declared as text is read as a number with the default
// 0.
std::int32_t ReadIntSetting(const char* name) {
    const SettingDefinition* definition = FindSetting(name);
    if (!definition) return 0;
    // The caller's name goes to the store, not definition->name, which for a numbered setting is
    // the pattern and would be the same for "JoyButton1" and "JoyButton2".
    return ReadSettingInt(KeyPathOf(*definition), name, definition->viewerDefaultInt);
}

std::string ReadTextSetting(const char* name) {
    const SettingDefinition* definition = FindSetting(name);
    if (!definition) return {};
    // Integer rows have no viewerDefaultText; empty text is passed in place of the null pointer.
    return ReadSettingText(KeyPathOf(*definition), name, definition->capacity,
                           definition->viewerDefaultText ? definition->viewerDefaultText : "");
}

// Case does not matter: "TRUE" is on. The length check turns away "true " and "trueish", which
// strncasecmp alone would accept because it compares just four characters.
bool IsFlagTextOn(const std::string& text) {
    return text.size() == 4 && strncasecmp(text.c_str(), "true", 4) == 0;
}

// Stricter than IsFlagTextOn: "True" is on there and off here, so one cannot replace the other
// without changing how stored texts are read.
bool IsFlagTextOnForEditor(const std::string& text) { return text == "true"; }

// An undeclared name reads as empty text and therefore as off. That includes converter flags such
// as "Recursive", which FindSetting does not find.
bool ReadFlagSetting(const char* name) { return IsFlagTextOn(ReadTextSetting(name)); }

}  // namespace brivel
