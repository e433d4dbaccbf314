/*
 * Sets up the plug-in tests' settings once per process and makes PNG fixtures through a temporary
 * PAM file.
 */
#include "PluginTestSupport.h"

#include "SettingsStore.h"

namespace brivel::test {

void UseBuiltPlugins() {
    // Static, so the store outlives this call; later calls only recheck the first write's result.
    static PrivateSettings settings;
    static const bool written = WriteRegistryText(SettingsRoot::CurrentUser, kViewerSettingsKey, "PluginsPath",
                                                  PluginFolder().c_str());
    ASSERT_TRUE(written);
}

void WritePng(const std::string& path, const RgbaImage& image, bool withAlpha) {
    const std::string pam = path + ".pam";
    WritePam(pam, image, withAlpha);
    // PNG32 keeps the alpha channel even for a fully opaque image.
    ASSERT_TRUE(Tool("/usr/bin/convert", {pam, (withAlpha ? "PNG32:" : "PNG24:") + path}));
    std::filesystem::remove(pam);
}

}  // namespace brivel::test
