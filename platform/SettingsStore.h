#pragma once
// The settings store: the only way any Brivel program reaches its persistent settings.
//
// A key path names a settings file and a group inside it, the way a registry path names a key:
//   "Software\Brivel\Brivel Viewer\Settings"          -> <config>/Brivel/Brivel Viewer.conf, [Settings]
//   "Software\Brivel\Brivel Viewer\Recent File List"  -> <config>/Brivel/Brivel Viewer.conf, [Recent File List]
//   "Software\Brivel\Brivel Batch Convert\Settings"   -> <config>/Brivel/Brivel Batch Convert.conf, [Settings]
// Every call opens the store afresh and closes it again, so a value another process wrote is seen at
// the next call, and the routines may be called from any thread.
#include <cstddef>
#include <cstdint>
#include <string>

namespace brivel {

// The roots a key path hangs from. Only the current user's tree exists on Linux; `None` stands for the
// null root handle the callers may pass, which the writers refuse.
enum class SettingsRoot { None, CurrentUser };

inline constexpr const char* kViewerSettingsKey = "Software\\Brivel\\Brivel Viewer\\Settings";
inline constexpr const char* kRecentFilesKey = "Software\\Brivel\\Brivel Viewer\\Recent File List";
inline constexpr const char* kConverterSettingsKey = "Software\\Brivel\\Brivel Batch Convert\\Settings";

// Buffer sizes (in bytes, terminator included) into which the viewer reads texts. A stored text that
// does not fit its buffer reads as missing, as it always has.
inline constexpr std::size_t kFlagTextCapacity = 32;
inline constexpr std::size_t kPathTextCapacity = 520;
inline constexpr std::size_t kCommandTextCapacity = 512;

// Reads an integer of the viewer's settings key; a missing value, or one that is not an integer,
// gives the default.
[[nodiscard]] std::int32_t ReadSettingInt(const char* name, std::int32_t defaultValue);
[[nodiscard]] std::int32_t ReadSettingInt(const char* keyPath, const char* name, std::int32_t defaultValue);

// Stores an integer in the viewer's settings key. False when the store cannot be written.
bool WriteSettingInt(const char* name, std::int32_t value);
bool WriteSettingInt(const char* keyPath, const char* name, std::int32_t value);

// Reads a text of the viewer's settings key. The default is returned when the value is missing, is not
// a text, or does not fit `capacity` bytes including a terminator.
[[nodiscard]] std::string ReadSettingText(const char* name, std::size_t capacity, const char* defaultText);
[[nodiscard]] std::string ReadSettingText(const char* keyPath, const char* name, std::size_t capacity,
                                          const char* defaultText);

// Stores a text under root + key path. A null root, a null or empty key path, a null name or a null text
// is refused with errno = EINVAL. True only when the value was stored.
bool WriteRegistryText(SettingsRoot root, const char* keyPath, const char* name, const char* text);

// Deletes a key and everything below it. Deleting a key that does not exist succeeds.
bool DeleteRegistryTree(SettingsRoot root, const char* keyPath);

// Removes one value of a key (the editors' "Remove" of a command or button). True when it is gone.
bool DeleteSettingValue(const char* keyPath, const char* name);

}  // namespace brivel
