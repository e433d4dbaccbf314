#pragma once
// The settings routines of the two companion programs (the settings editor and the batch converter).
// They work on a key path chosen by the caller and, unlike the viewer's readers, take texts of any
// length: the editor must show a stored text whole, or pressing OK would write back a cut copy.
#include <cstdint>
#include <optional>
#include <string>

namespace brivel {

// Integer of the key; a missing value or one that is not an integer gives the default.
[[nodiscard]] std::int32_t ReadKeyInt(const char* keyPath, const char* name, std::int32_t defaultValue);
// Text of the key; a missing value or one that is not a text gives the default.
[[nodiscard]] std::string ReadKeyText(const char* keyPath, const char* name, const std::string& defaultText);

// The stored value itself, or nothing when it is missing or of another kind. The editor needs to
// know whether a value exists, because an absent value means the reader's default.
[[nodiscard]] std::optional<std::int32_t> StoredKeyInt(const char* keyPath, const char* name);
[[nodiscard]] std::optional<std::string> StoredKeyText(const char* keyPath, const char* name);

// Writers: false when the store could not be written.
[[nodiscard]] bool WriteKeyInt(const char* keyPath, const char* name, std::int32_t value);
[[nodiscard]] bool WriteKeyText(const char* keyPath, const char* name, const std::string& text);
// Removes one value; true when it is gone afterwards (also when it never existed).
[[nodiscard]] bool DeleteKeyValue(const char* keyPath, const char* name);

}  // namespace brivel
