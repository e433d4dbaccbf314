#include "MimeAppsList.h"

#include <algorithm>
#include <string_view>

namespace brivel {
namespace {

constexpr std::string_view kDefaultsGroup = "Default Applications";

struct Line {
    std::string_view body;    // without the line end
    std::string_view ending;  // "\n", "\r\n" or empty for a last line without one
};

std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = end == std::string_view::npos ? text : text.substr(0, end + 1);
        text.remove_prefix(line.size());
        std::size_t bodyLength = line.size();
        if (!line.empty() && line.back() == '\n') --bodyLength;
        if (bodyLength > 0 && line[bodyLength - 1] == '\r') --bodyLength;
        lines.push_back({line.substr(0, bodyLength), line.substr(bodyLength)});
    }
    return lines;
}

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The group a "[Name]" line opens, or empty for any other line.
std::string_view GroupOf(std::string_view body) {
    const std::string_view trimmed = Trimmed(body);
    if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') return {};
    return trimmed.substr(1, trimmed.size() - 2);
}

bool IsEntry(std::string_view body) {
    const std::string_view trimmed = Trimmed(body);
    return !trimmed.empty() && trimmed.front() != '#' && trimmed.find('=') != std::string_view::npos;
}

// "a.desktop;b.desktop" with `first` put in front and any earlier place of it dropped.
std::string ListWithFirst(std::string_view value, const std::string& first) {
    std::string list = first + ";";
    while (!value.empty()) {
        const std::size_t end = value.find(';');
        const std::string_view entry = Trimmed(value.substr(0, end));
        if (!entry.empty() && entry != first) list += std::string(entry) + ";";
        if (end == std::string_view::npos) break;
        value.remove_prefix(end + 1);
    }
    return list;
}

// Whether the ";"-separated list holds `id` as one of its entries.
bool ListHolds(std::string_view value, std::string_view id) {
    while (!value.empty()) {
        const std::size_t end = value.find(';');
        if (Trimmed(value.substr(0, end)) == id) return true;
        if (end == std::string_view::npos) break;
        value.remove_prefix(end + 1);
    }
    return false;
}

}  // namespace

std::vector<std::string> TypesWithDefault(const std::string& text, const std::string& desktopId) {
    std::vector<std::string> types;
    std::string_view group;
    for (const Line& line : SplitLines(text)) {
        if (const std::string_view opened = GroupOf(line.body); !opened.empty()) {
            group = opened;
            continue;
        }
        if (group != kDefaultsGroup || !IsEntry(line.body)) continue;
        const std::size_t equals = line.body.find('=');
        const std::string key(Trimmed(line.body.substr(0, equals)));
        if (ListHolds(line.body.substr(equals + 1), desktopId) &&
            std::find(types.begin(), types.end(), key) == types.end())
            types.push_back(key);
    }
    return types;
}

std::string SetDefaultApplications(const std::string& text, const std::vector<std::string>& mimeTypes,
                                   const std::string& desktopId) {
    const std::vector<Line> lines = SplitLines(text);
    // New lines take the file's own line end.
    const std::string newline =
        std::any_of(lines.begin(), lines.end(), [](const Line& l) { return l.ending == "\r\n"; }) ? "\r\n" : "\n";

    // First pass: which line holds the default of which type, and after which line the types without
    // one go (the last entry of the first defaults group, or its header).
    std::vector<int> typeOfLine(lines.size(), -1);
    std::vector<bool> present(mimeTypes.size(), false);
    std::size_t insertAfter = std::string::npos;
    bool firstDefaultsGroupOpen = false;
    bool seenDefaultsGroup = false;
    std::string_view group;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view body = lines[i].body;
        if (const std::string_view opened = GroupOf(body); !opened.empty()) {
            group = opened;
            firstDefaultsGroupOpen = group == kDefaultsGroup && !seenDefaultsGroup;
            if (firstDefaultsGroupOpen) {
                seenDefaultsGroup = true;
                insertAfter = i;
            }
            continue;
        }
        if (group != kDefaultsGroup || !IsEntry(body)) continue;
        if (firstDefaultsGroupOpen) insertAfter = i;
        const std::string_view key = Trimmed(body.substr(0, body.find('=')));
        const auto match = std::find(mimeTypes.begin(), mimeTypes.end(), key);
        if (match == mimeTypes.end()) continue;
        typeOfLine[i] = static_cast<int>(match - mimeTypes.begin());
        present[static_cast<std::size_t>(typeOfLine[i])] = true;
    }

    std::string added;
    for (std::size_t t = 0; t < mimeTypes.size(); ++t)
        if (!present[t] && added.find(mimeTypes[t] + "=") == std::string::npos)
            added.append(mimeTypes[t]).append("=").append(desktopId).append(";").append(newline);

    // Second pass: every line as it was, except the chosen keys' values.
    std::string result;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view body = lines[i].body;
        if (typeOfLine[i] >= 0) {
            const std::size_t equals = body.find('=');
            result += std::string(body.substr(0, equals + 1)) + ListWithFirst(body.substr(equals + 1), desktopId);
        } else {
            result += body;
        }
        const bool insertHere = i == insertAfter && !added.empty();
        // A last line that ends without a line feed (nothing, or a lone carriage return) gets a
        // proper line end before the new lines.
        if (insertHere && lines[i].ending.find('\n') == std::string_view::npos)
            result += newline;
        else
            result += lines[i].ending;
        if (insertHere) result += added;
    }
    if (insertAfter == std::string::npos && !added.empty()) {
        if (!result.empty() && result.back() == '\r') result.pop_back();
        if (!result.empty() && result.back() != '\n') result += newline;
        if (!result.empty() && !lines.empty() && !Trimmed(lines.back().body).empty()) result += newline;
        result += "[" + std::string(kDefaultsGroup) + "]" + newline + added;
    }
    return result;
}

}  // namespace brivel
