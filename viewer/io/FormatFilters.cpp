/*
 * Builds the pattern list and the dialog filters, then tells whether an extension can be opened or
 * saved by searching those same texts. Probing finds the optional components, building appends
 * what each one adds, and the plug-ins get their turn last. The finished record sits in a
 * function-local static, which the overloads without a filters argument read. UsePluginFolder
 * therefore has to be called before the first use of that record; a later call no longer changes
 * it.
 */
#include "FormatFilters.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

#include "AvifDecoder.h"
#include "FileType.h"
#include "FreeImageBridge.h"
#include "LuraWave.h"
#include "Plugins.h"
#include "ProgramPath.h"
#include "SettingsStore.h"
#include "Video.h"

namespace brivel {
namespace {

constexpr const char* kBasePatterns =
    "*.webp;*.jpg;*.jpeg;*.gif;*.bmp;*.dib;*.png;*.tif;*.tiff;*.wmf;*.emf;*.ico;*.bgra;*.svg;*.svgz;*.qoi;*.lst";
constexpr const char* kFreeImagePatterns =
    ";*.jp2;*.j2k;*.jif;*.jfif;*.pbm;*.pgm;*.ppm;*.pcd;*.pcx;*.psd;*.lbm;*.tga;*.targa;*.koa;*.ras;*.cut";
// The order matters: SaveFilterExtension finds an entry by its position. These are entries 1 to 6,
// and the two WebP entries share an extension, so just their numbers tell them apart.
constexpr const char* kBaseSaveEntries =
    "Google Webp (*.webp)|*.webp|Google Lossless Webp (*.webp)|*.webp|Uncompressed (*.bgra)|*.bgra|"
    "Windows Icon (*.ico)|*.ico|Portable Network Graphics (*.png)|*.png|Quite OK Image Format (*.qoi)|*.qoi";
// Starts with "|" because it continues the base entries, which end without one. With FreeImage
// present these become entries 7 (.bmp) to 11 (.tif).
constexpr const char* kFreeImageSaveEntries =
    "|Windows or OS/2 24-bit Bitmap (*.bmp)|*.bmp|Independent JPEG Group (*.jpg)|*.jpg|JPEG 2000 (*.jp2)|*.jp2|"
    "Targa Truevision (*.tga)|*.tga|Tagged Image Format (*.tif)|*.tif";
constexpr const char* kOpenEntries =
    "|Google Webp (*.webp)|*.webp|Uncompressed (*.bgra)|*.bgra|Windows or OS/2 Bitmap (*.bmp)|*.bmp|"
    "Compuserve Graphics Interchange Format (*.gif)|*.gif|Windows Icon (*.ico)|*.ico|"
    "Independent JPEG Group (*.jpg;*.jpeg)|*.jpg;*.jpeg|Portable Network Graphics (*.png)|*.png|"
    "Tagged Image Format (*.tif)|*.tif;*.tiff|Windows Meta Files (*.wmf)|*.wmf;*.emf|"
    "Scalable Vector Graphics (*.svg;*.svgz)|*.svg;*.svgz|Quite OK Image Format (*.qoi)|*.qoi|"
    "Image List (*.lst)|*.lst";

// Appends unless the text would pass the limit.
void AppendLimited(std::string& text, const std::string& addition) {
    // An addition goes in whole or not at all, so no pattern is cut in the middle. A text of 1000
    // characters takes 23 more (exactly 1023), but an addition of 24 is dropped.
    if (text.size() + addition.size() <= kFilterTextLimit) text += addition;
}

bool FolderHasFiles(const std::string& folder) {
    // The error code keeps a missing or unreadable folder from throwing; it counts as having no
    // files. An entry of any kind, a subfolder too, makes the answer true.
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    return !error && it != std::filesystem::directory_iterator();
}

// "*" or "|*" + the lower-cased extension of the path, found at the end of the text or followed by
// the separator.
bool ListsExtension(const std::string& text, const std::string& prefix, const std::string& pathOrExtension,
                    char separator) {
    const std::string extension = ToLowerAscii(ExtensionOf(pathOrExtension));
    if (extension.empty()) return false;
    // The end or separator check keeps a shorter extension from matching a longer one: "*.jp"
    // occurs inside "*.jpg;" but is not followed by ";", so ".jp" is not listed.
    const std::string needle = prefix + extension;
    if (text.size() >= needle.size() && text.compare(text.size() - needle.size(), needle.size(), needle) == 0)
        return true;
    return text.find(needle + separator) != std::string::npos;
}

}  // namespace

namespace {

// Guards fixedPluginFolder, which stays unset until UsePluginFolder is called.
std::mutex pluginFolderLock;
std::optional<std::string> fixedPluginFolder;

}  // namespace

std::string PluginFolderSetting() {
    std::string folder = ReadSettingText("PluginsPath", kPathTextCapacity, "");
    if (folder.empty()) folder = AppendPathPart(ProgramFolder(), "plugins");
    return folder;
}

void UsePluginFolder(const std::string& folder) {
    std::lock_guard guard(pluginFolderLock);
    fixedPluginFolder = folder;
}

FormatComponents ProbeFormatComponents() {
    FormatComponents components;
    components.freeImage = IsFreeImageAvailable();
    components.luraWave = IsLuraWaveAvailable();
    components.avifDecoder = IsAvifDecoderAvailable();
    components.video = IsVideoAvailable();
    {
        // The lock covers just the copy; the settings are read after it is released. An empty
        // fixed folder has the same effect as none and falls through to the setting.
        std::lock_guard guard(pluginFolderLock);
        if (fixedPluginFolder) components.pluginFolder = *fixedPluginFolder;
    }
    if (components.pluginFolder.empty()) components.pluginFolder = PluginFolderSetting();
    return components;
}

FormatFilters BuildFormatFilters(const FormatComponents& components) {
    FormatFilters filters;
    filters.patternList = kBasePatterns;
    filters.saveFilter = kBaseSaveEntries;
    if (components.freeImage) {
        AppendLimited(filters.patternList, kFreeImagePatterns);
        AppendLimited(filters.saveFilter, kFreeImageSaveEntries);
    }
    if (components.luraWave) AppendLimited(filters.patternList, ";*.lwf");
    if (components.avifDecoder) AppendLimited(filters.patternList, ";*.avif");
    if (components.video) AppendLimited(filters.patternList, ";*.mp4;*.webm");
    // The plug-ins get the texts built so far and may extend them. openEntries starts empty
    // because the open filter is put together afterwards, around the final pattern list.
    FormatFilterTexts texts{filters.patternList, std::string(), filters.saveFilter};
    if (!components.pluginFolder.empty() && FolderHasFiles(components.pluginFolder))
        LoadPlugins(components.pluginFolder, texts);
    filters.patternList = texts.patternList;
    // The closing "||" goes on after the plug-ins have run; added earlier, it would end the list
    // before their entries.
    filters.saveFilter = texts.saveFilter + "||";
    // Plug-in entries land between two fixed blocks, the first of which ends without a separator,
    // so they must bring their own leading "|".
    filters.openFilter = "Supported Image Files|" + filters.patternList + kOpenEntries + texts.openEntries +
                         "|All Files (*.*)|*.*||";
    return filters;
}

const FormatFilters& TheFormatFilters() {
    // Initialised once, even when several threads arrive together. Nothing reached from the build,
    // plug-in loading included, may call this function again: re-entering a static's initialiser
    // on the same thread is undefined behaviour.
    static const FormatFilters filters = BuildFormatFilters(ProbeFormatComponents());
    return filters;
}

const std::string& PatternList() { return TheFormatFilters().patternList; }
const std::string& OpenFilter() { return TheFormatFilters().openFilter; }
const std::string& SaveFilter() { return TheFormatFilters().saveFilter; }

bool IsOpenableExtension(const std::string& pathOrExtension, const FormatFilters& filters) {
    return ListsExtension(filters.patternList, "*", pathOrExtension, ';');
}
bool IsOpenableExtension(const std::string& pathOrExtension) {
    return IsOpenableExtension(pathOrExtension, TheFormatFilters());
}

bool IsSavableExtension(const std::string& pathOrExtension, const FormatFilters& filters) {
    // The "|" in the prefix skips captions: in "Google Webp (*.webp)|*.webp|" the caption's
    // pattern follows "(", so the match is the real one after it.
    return ListsExtension(filters.saveFilter, "|*", pathOrExtension, '|');
}
bool IsSavableExtension(const std::string& pathOrExtension) {
    return IsSavableExtension(pathOrExtension, TheFormatFilters());
}

std::string SaveFilterExtension(int n, const FormatFilters& filters) {
    if (n < 1) return {};
    const std::string& text = filters.saveFilter;
    std::size_t position = 0;
    // Captions and patterns alternate, so the pattern of entry n follows separator 2n - 1. For n =
    // 3 that is the fifth, which leaves position at "*.bgra"; dropping the star gives ".bgra".
    // With the six base entries alone, n = 7 uses up all 13 separators, stops at the end of the
    // text and yields an empty string, while n = 8 runs out of separators and returns early.
    for (int skipped = 0; skipped < 2 * n - 1; ++skipped) {
        position = text.find('|', position);
        if (position == std::string::npos) return {};
        ++position;
    }
    if (position < text.size() && text[position] == '*') ++position;
    const std::size_t end = text.find('|', position);
    return text.substr(position, end == std::string::npos ? std::string::npos : end - position);
}
std::string SaveFilterExtension(int n) { return SaveFilterExtension(n, TheFormatFilters()); }

}  // namespace brivel
