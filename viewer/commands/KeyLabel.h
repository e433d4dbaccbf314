#pragma once
// Reading the key a menu label names ("Ctrl+Shift+J", "Bkspace", "+"), so that the command table can
// check at compile time that every label shows a key that really runs its item.
#include "CommandTable.h"

#include <optional>
#include <string_view>

namespace brivel {

namespace key_label_detail {

struct NamedKey {
    std::string_view name;
    int key;
};

// The spelled-out key names the menus use; single letters, digits and punctuation are read directly.
inline constexpr NamedKey kNamedKeys[] = {
    {"Space", Qt::Key_Space},   {"Bkspace", Qt::Key_Backspace}, {"Enter", Qt::Key_Return},
    {"Esc", Qt::Key_Escape},    {"Del", Qt::Key_Delete},        {"Ins", Qt::Key_Insert},
    {"Home", Qt::Key_Home},     {"End", Qt::Key_End},           {"PgUp", Qt::Key_PageUp},
    {"PgDn", Qt::Key_PageDown}, {"Tab", Qt::Key_Tab},           {"Pause/Break", Qt::Key_Pause},
};

struct NamedModifier {
    std::string_view name;
    std::uint32_t modifier;
};
inline constexpr NamedModifier kModifiers[] = {
    {"Ctrl", Qt::ControlModifier}, {"Shift", Qt::ShiftModifier}, {"Alt", Qt::AltModifier}};

constexpr std::optional<int> KeyOfName(std::string_view name) {
    for (const NamedKey& named : kNamedKeys)
        if (named.name == name) return named.key;
    if (name.size() == 1) {
        const char c = name[0];
        // Qt's codes of letters are their capitals, of digits and punctuation their ASCII codes.
        if (c >= 'A' && c <= 'Z') return Qt::Key_A + (c - 'A');
        if (c >= '0' && c <= '9') return Qt::Key_0 + (c - '0');
        switch (c) {
            case '+':
                return Qt::Key_Plus;
            case '-':
                return Qt::Key_Minus;
            case '=':
                return Qt::Key_Equal;
            case '.':
                return Qt::Key_Period;
            case ',':
                return Qt::Key_Comma;
            default:
                return std::nullopt;
        }
    }
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
        int number = 0;
        for (std::size_t i = 1; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') return std::nullopt;
            number = number * 10 + (name[i] - '0');
        }
        if (number >= 1 && number <= 24) return Qt::Key_F1 + (number - 1);
    }
    return std::nullopt;
}

}  // namespace key_label_detail

// The key a label names: modifiers ("Ctrl", "Shift", "Alt") each followed by "+" or a space, then one
// key name. Nothing when the text is not such a label.
constexpr std::optional<KeyChord> ParseKeyLabel(std::string_view label) {
    using namespace key_label_detail;
    std::uint32_t modifiers = 0;
    for (bool more = true; more;) {
        more = false;
        for (const NamedModifier& named : kModifiers) {
            const std::size_t n = named.name.size();
            // A modifier needs its separator and something after it ("Shift+" alone is no label).
            if (label.size() > n + 1 && label.substr(0, n) == named.name &&
                (label[n] == '+' || label[n] == ' ')) {
                if (modifiers & named.modifier) return std::nullopt;
                modifiers |= named.modifier;
                label.remove_prefix(n + 1);
                more = true;
                break;
            }
        }
    }
    const std::optional<int> key = KeyOfName(label);
    if (!key) return std::nullopt;
    return KeyChord{modifiers, *key};
}

// Whether a label shows one of the keys bound to its command. The keypad's keys count as the keys they
// carry ("+" names the keypad's plus). An empty label shows no key and always fits.
constexpr bool LabelNamesOwnKey(const CommandInfo& command) {
    if (!command.label || !*command.label) return true;
    const std::optional<KeyChord> named = ParseKeyLabel(command.label);
    if (!named) return false;
    for (const KeyChord& key : command.keys) {
        if (!key.IsSet()) continue;
        const std::uint32_t modifiers = key.modifiers & ~static_cast<std::uint32_t>(Qt::KeypadModifier);
        if (key.key == named->key && modifiers == named->modifiers) return true;
    }
    return false;
}

}  // namespace brivel
