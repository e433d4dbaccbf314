#pragma once
// The supported-extension texts: the pattern list the folder scan and dropped files use, and the
// open and save filters of the file dialogs ("caption|patterns|caption|patterns|...||"). Built once
// per run from the fixed texts plus what the optional components (FreeImage, LuraWave, the AVIF
// decoder, video, image plug-ins) add; a component installed while the program runs is seen only
// after a restart.
#include <string>

namespace brivel {

// Each text stays within this many characters; an addition that would pass it is skipped.
inline constexpr std::size_t kFilterTextLimit = 1023;

struct FormatFilters {
    std::string patternList;  // "*.webp;*.jpg;..." : what the viewer opens
    std::string openFilter;   // "Supported Image Files|<patternList>|Google Webp (*.webp)|*.webp|...||"
    std::string saveFilter;   // "Google Webp (*.webp)|*.webp|Google Lossless Webp (*.webp)|*.webp|...||"
};

// Which optional components are present, and where the plug-ins are.
struct FormatComponents {
    bool freeImage = false;
    bool luraWave = false;
    bool avifDecoder = false;
    bool video = false;
    std::string pluginFolder;  // empty: no plug-ins are loaded
};

// The components of this machine: each probe runs once; the plug-in folder is "PluginsPath" or, when
// that is empty, "plugins" in the program folder.
[[nodiscard]] FormatComponents ProbeFormatComponents();

// The plug-in folder the settings name ("PluginsPath", else "plugins" beside the program).
[[nodiscard]] std::string PluginFolderSetting();
// Makes ProbeFormatComponents use this folder instead of reading the settings, for the rest of the
// process: a decode worker reads the setting once, before it closes the file system to itself.
void UsePluginFolder(const std::string& folder);

// Builds the texts for the given components (loading the plug-ins of its folder, if any).
[[nodiscard]] FormatFilters BuildFormatFilters(const FormatComponents& components);

// The global record, built on first use from ProbeFormatComponents().
[[nodiscard]] const FormatFilters& TheFormatFilters();
[[nodiscard]] const std::string& PatternList();
[[nodiscard]] const std::string& OpenFilter();
[[nodiscard]] const std::string& SaveFilter();

// "*" + the lower-cased extension from the last dot ends the pattern list or appears in it followed by
// ";". Takes a path or an extension.
[[nodiscard]] bool IsOpenableExtension(const std::string& pathOrExtension);
[[nodiscard]] bool IsOpenableExtension(const std::string& pathOrExtension, const FormatFilters& filters);

// "|*" + the lower-cased extension ends the save filter or appears in it followed by "|".
[[nodiscard]] bool IsSavableExtension(const std::string& pathOrExtension);
[[nodiscard]] bool IsSavableExtension(const std::string& pathOrExtension, const FormatFilters& filters);

// The extension of save-filter entry n (1-based), with its dot: ".webp" for 1 and 2, ".bgra" for 3;
// empty when there is no such entry.
[[nodiscard]] std::string SaveFilterExtension(int n);
[[nodiscard]] std::string SaveFilterExtension(int n, const FormatFilters& filters);

}  // namespace brivel
