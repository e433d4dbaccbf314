#pragma once
// Every value of the settings keys, declared once: the viewer, the settings editor and the batch
// converter all read their names, kinds and defaults from here.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace brivel {

enum class SettingKind {
    FlagText,    // "true" / "false"
    Integer,     // 32-bit number
    ColourText,  // "#RRGGBB", empty = the value's default colour
    PathText,    // a path or a command line
    Text,        // any other text
};

// Which store a value lives in.
enum class SettingsKey { Viewer, Converter };

struct SettingDefinition {
    const char* name;  // a printf pattern with one %d for the numbered families ("External%d")
    SettingKind kind;
    SettingsKey key;
    // What the viewer (or the converter, for its own key) assumes when the value is missing.
    std::int32_t viewerDefaultInt;
    const char* viewerDefaultText;
    // What the settings editor shows when the value is missing; null where the editor does not
    // handle the value.
    const char* editorDefault;
    // The buffer the reader uses, terminator included; a longer stored text reads as missing.
    std::size_t capacity;
};

// The whole table, in the order of the settings documentation.
[[nodiscard]] std::span<const SettingDefinition> AllSettings();

// The definition of a value by name; numbered names ("External7") find their family. Null if unknown.
[[nodiscard]] const SettingDefinition* FindSetting(const char* name);

// The same for the batch converter's own key.
[[nodiscard]] const SettingDefinition* FindConverterSetting(const char* name);

// The key path of a definition's store.
[[nodiscard]] const char* KeyPathOf(const SettingDefinition& definition);

// Reads a value with its own default and buffer, by name (numbered names allowed).
[[nodiscard]] std::int32_t ReadIntSetting(const char* name);
[[nodiscard]] std::string ReadTextSetting(const char* name);

// How the viewer evaluates a flag text: on when it equals "true" ignoring case.
[[nodiscard]] bool IsFlagTextOn(const std::string& text);
// How the settings editor evaluates it: on only for exactly "true".
[[nodiscard]] bool IsFlagTextOnForEditor(const std::string& text);

// A flag of the viewer's key read with its viewer default and evaluated as the viewer does.
[[nodiscard]] bool ReadFlagSetting(const char* name);

// Numbered families.
inline constexpr int kExternalCommandCount = 19;

}  // namespace brivel
