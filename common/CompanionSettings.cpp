#include "CompanionSettings.h"

#include "SettingsStore.h"

#include <limits>

namespace brivel {
namespace {

// No length limit for the companions' reads.
constexpr std::size_t kAnyLength = std::numeric_limits<std::size_t>::max();

}  // namespace

std::int32_t ReadKeyInt(const char* keyPath, const char* name, std::int32_t defaultValue) {
    return ReadSettingInt(keyPath, name, defaultValue);
}

std::string ReadKeyText(const char* keyPath, const char* name, const std::string& defaultText) {
    return ReadSettingText(keyPath, name, kAnyLength, defaultText.c_str());
}

// The store answers a missing value with the caller's default. Asking with two different defaults
// tells a missing value (each answer is its own default) from a stored one (both answers agree).
std::optional<std::int32_t> StoredKeyInt(const char* keyPath, const char* name) {
    const std::int32_t first = ReadSettingInt(keyPath, name, 0);
    const std::int32_t second = ReadSettingInt(keyPath, name, 1);
    if (first != second) return std::nullopt;
    return first;
}

std::optional<std::string> StoredKeyText(const char* keyPath, const char* name) {
    std::string first = ReadSettingText(keyPath, name, kAnyLength, "");
    const std::string second = ReadSettingText(keyPath, name, kAnyLength, "\x01");
    if (first != second) return std::nullopt;
    return first;
}

bool WriteKeyInt(const char* keyPath, const char* name, std::int32_t value) {
    return WriteSettingInt(keyPath, name, value);
}

bool WriteKeyText(const char* keyPath, const char* name, const std::string& text) {
    return WriteRegistryText(SettingsRoot::CurrentUser, keyPath, name, text.c_str());
}

bool DeleteKeyValue(const char* keyPath, const char* name) { return DeleteSettingValue(keyPath, name); }

}  // namespace brivel
