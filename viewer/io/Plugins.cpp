/*
 * Keeps a process-wide table of the shared libraries found in a folder and sends image loads and
 * saves to the one that matches a file's extension. LoadPlugins fills the table and extends the
 * dialog filter texts in the same pass, so it has to run before a lookup can find anything.
 * Loading and saving look up an exported function under the table's lock, then call it after the
 * lock is released. That is sound because the libraries are never closed, so a function pointer
 * outlives its table entry.
 */
#include "Plugins.h"

#include "BrivelPlugin.h"
#include "FileType.h"

#include <dirent.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace brivel {
namespace {

struct PluginEntry {
    void* library = nullptr;  // never closed: the plug-in's code may be running until the end
    int flags = 0;
    // Kept as the plug-in spells it, for the filter texts; lookups lower its case before
    // comparing.
    std::string extension;
};

std::mutex tableLock;
std::vector<PluginEntry> table;

constexpr std::size_t kFilterLimit = 1024;  // a filter text stays below this many characters

// A part that does not fit is dropped whole, never cut: at 1000 characters a part of 23 is added
// (1023), one of 24 is not.
void AppendWithinLimit(std::string& text, const std::string& part) {
    if (text.size() + part.size() < kFilterLimit) text += part;
}

// The names of the folder's "*.so" files, sorted so that the order does not depend on the file system.
std::vector<std::string> ListLibraries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // The size test leaves out a file named just ".so"; the suffix is compared with its case.
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0) names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// The extension a path or an extension text names: the text after its last dot, or all of it.
std::string ExtensionKey(const std::string& pathOrExtension) {
    // "/pics/a.tar.PNG" gives "png", and so does a bare "PNG".
    const std::size_t dot = pathOrExtension.rfind('.');
    return ToLowerAscii(dot == std::string::npos ? pathOrExtension : pathOrExtension.substr(dot + 1));
}

}  // namespace

void LoadPlugins(const std::string& folder, FormatFilterTexts& texts) {
    const std::vector<std::string> names = ListLibraries(folder);
    if (names.empty()) return;
    // Held for the whole folder, so lookups on other threads wait until every library has been
    // tried.
    std::lock_guard guard(tableLock);
    std::size_t added = 0;
    for (const std::string& name : names) {
        const std::string path = AppendPathPart(folder, name);
        // RTLD_NOW makes a library with unresolved functions fail here, where it is skipped,
        // instead of at a later call. RTLD_LOCAL keeps the export names that the plug-ins share
        // from resolving into one another.
        void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) continue;
        auto getInfo = reinterpret_cast<BvGetPluginInfoFunction>(dlsym(library, "bvGetPluginInfo"));
        if (!getInfo) continue;
        char description[BV_PLUGIN_TEXT_SIZE + 1] = {};
        char extension[BV_PLUGIN_TEXT_SIZE + 1] = {};
        BvPluginInfo info{};
        info.description = description;
        info.extension = extension;
        info.flags = 0;
        getInfo(&info);
        if (info.flags <= 0) continue;
        // The extra byte stays 0 whatever the plug-in wrote into its 256.
        PluginEntry entry{library, info.flags, std::string(extension)};
        const std::string desc(description);
        // The two flags are independent, so one plug-in may add to all three texts. For "Foo
        // image" and "foo" the additions are ";*.foo" and "|Foo image (*.foo)|*.foo". A text that
        // is full does not keep the plug-in out of the table.
        if (entry.flags & BV_PLUGIN_CAN_LOAD) {
            AppendWithinLimit(texts.patternList, ";*." + entry.extension);
            AppendWithinLimit(texts.openEntries, "|" + desc + " (*." + entry.extension + ")|*." + entry.extension);
        }
        if (entry.flags & BV_PLUGIN_CAN_SAVE) {
            AppendWithinLimit(texts.saveFilter, "|" + desc + " (*." + entry.extension + ")|*." + entry.extension);
        }
        // The move comes last because the texts above still read the extension.
        table.push_back(std::move(entry));
        if (++added == names.size()) break;
    }
}

void ForgetPlugins() {
    std::lock_guard guard(tableLock);
    table.clear();
}

int PluginCount() {
    std::lock_guard guard(tableLock);
    return static_cast<int>(table.size());
}

PixelImage LoadWithPlugin(const std::string& path) {
    BvLoadImageFunction load = nullptr;
    {
        // Only the lookup is locked, so a slow decode does not hold up other threads.
        std::lock_guard guard(tableLock);
        const std::string key = ExtensionKey(path);
        const auto entry = std::find_if(table.begin(), table.end(),
                                        [&](const PluginEntry& e) { return ToLowerAscii(e.extension) == key; });
        // A first match that cannot load ends the search, even if a later entry could.
        if (entry == table.end() || !(entry->flags & BV_PLUGIN_CAN_LOAD)) return {};
        load = reinterpret_cast<BvLoadImageFunction>(dlsym(entry->library, "bvLoadImage"));
    }
    if (!load) return {};
    int width = 0, height = 0;
    void* block = load(path.c_str(), &width, &height);
    if (!block) return {};
    // The plug-in's size decides how far the viewer reads in its block; refuse what no image can be.
    if (!PixelSizeFits(width, height)) {
        std::free(block);
        return {};
    }
    // The plug-in's block becomes the image's pixels without a copy.
    return PixelImage{static_cast<Pixel*>(block), width, height};
}

bool CanPluginSave(const std::string& pathOrExtension) {
    std::lock_guard guard(tableLock);
    const std::string key = ExtensionKey(pathOrExtension);
    const auto entry = std::find_if(table.begin(), table.end(),
                                    [&](const PluginEntry& e) { return ToLowerAscii(e.extension) == key; });
    return entry != table.end() && (entry->flags & BV_PLUGIN_CAN_SAVE) != 0;
}

const char* SaveWithPlugin(const PixelImage& image, const std::string& path, const PluginSaveOptions* options) {
    BvSaveImageFunction save = nullptr;
    BvSaveImageWithOptionsFunction saveWithOptions = nullptr;
    {
        std::lock_guard guard(tableLock);
        if (table.empty()) return "Format not supported";
        const std::string key = ExtensionKey(path);
        for (const PluginEntry& e : table) {
            // Unlike in loading, a match that cannot save, or lacks bvSaveImage, passes the search
            // on to the next entry.
            if (ToLowerAscii(e.extension) != key || !(e.flags & BV_PLUGIN_CAN_SAVE)) continue;
            save = reinterpret_cast<BvSaveImageFunction>(dlsym(e.library, "bvSaveImage"));
            if (!save) continue;
            // The optional export only counts beside the required one of the same library.
            if (options)
                saveWithOptions =
                    reinterpret_cast<BvSaveImageWithOptionsFunction>(dlsym(e.library, "bvSaveImageWithOptions"));
            break;
        }
    }
    if (!save) return "Format not supported";
    int saved = 0;
    if (saveWithOptions) {
        // Here `options` is not null, since saveWithOptions is only looked up when it was given.
        const BvSaveOptions record{static_cast<int>(sizeof(BvSaveOptions)), options->quality, options->lossless ? 1 : 0};
        saved = saveWithOptions(path.c_str(), image.width, image.height, image.pixels, &record);
    } else {
        saved = save(path.c_str(), image.width, image.height, image.pixels);
    }
    return saved ? nullptr : "Could not save";
}

}  // namespace brivel
