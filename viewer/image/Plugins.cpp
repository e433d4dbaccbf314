/*
 * Behaves as a viewer with no plugins: loads give a null image and saving returns an error text.
 */
#include "Plugins.h"

namespace brivel {
void LoadPlugins(const std::string&, FormatFilterTexts&) {}
void ForgetPlugins() {}
int PluginCount() { return 0; }
PixelImage LoadWithPlugin(const std::string&) { return {}; }
bool CanPluginSave(const std::string&) { return false; }
const char* SaveWithPlugin(const PixelImage&, const std::string&) { return "Format not supported"; }
}  // namespace brivel
