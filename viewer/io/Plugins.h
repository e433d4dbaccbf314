#pragma once
// Image plug-ins: shared libraries in the plug-in folder that each read and/or write one extension
// (see modules/include/BrivelPlugin.h for what they export). The table is built once, together with
// the dialog filters, and the libraries stay loaded until the program ends.
#include "PixelImage.h"

#include <string>

namespace brivel {

// The three texts the plug-ins extend while the dialog filters are built. None of them grows to
// 1024 characters or more: an entry that would make it so is left out of that text only.
struct FormatFilterTexts {
    std::string patternList;  // ";*.png;*.jpg..." of the "all images" entry
    std::string openEntries;  // "|Description (*.ext)|*.ext" entries of the open dialog
    std::string saveFilter;   // the same kind of entries for the save dialog
};

// Loads every "*.so" of the folder (in name order) that exports bvGetPluginInfo and reports flags,
// adds it to the table and its entries to the texts.
void LoadPlugins(const std::string& folder, FormatFilterTexts& texts);
// Empties the table (the libraries stay loaded). For tests that load several folders.
void ForgetPlugins();
// The number of plug-ins in the table.
[[nodiscard]] int PluginCount();

// The first plug-in whose extension matches the path's decides; null when it cannot load or fails.
[[nodiscard]] PixelImage LoadWithPlugin(const std::string& path);
// True when the first plug-in whose extension matches (the path's text after its last dot, or the
// whole text) can save.
[[nodiscard]] bool CanPluginSave(const std::string& pathOrExtension);
// What the conversion asks of a plug-in that takes save options (bvSaveImageWithOptions).
struct PluginSaveOptions {
    int quality = 0;  // 1..100; 0: the plug-in's default
    bool lossless = false;
};

// Null on success, else "Format not supported" or "Could not save". With `options`, a plug-in that
// exports bvSaveImageWithOptions gets them; every other call goes to bvSaveImage.
[[nodiscard]] const char* SaveWithPlugin(const PixelImage& image, const std::string& path,
                                         const PluginSaveOptions* options = nullptr);

}  // namespace brivel
