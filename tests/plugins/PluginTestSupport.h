#pragma once
// What the tests of the image plug-ins share: the built plug-in folder as the viewer's plug-in folder
// (through a private settings store), skipping cases whose plug-in or oracle tool is absent, and
// fixtures written as PNG for the outside encoders.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "OracleImages.h"
#include "PixelImage.h"
#include "TestSupport.h"

namespace brivel::test {

// The folder the build puts the plug-ins in.
inline std::string PluginFolder() { return ProgramFolder() + "/plugins"; }
// True when the build made the plug-in for this extension.
inline bool HasPlugin(const std::string& extension) {
    return std::filesystem::exists(PluginFolder() + "/" + extension + ".so");
}

// Points the viewer's "PluginsPath" at the built plug-ins, in a private settings store, before the
// format filters are first built. Call at the start of every test of a program that uses it.
void UseBuiltPlugins();

// Writes the image as an 8-bit PNG (with alpha when asked) through ImageMagick.
void WritePng(const std::string& path, const RgbaImage& image, bool withAlpha);

// The image a path decodes to through the viewer's plug-in call; owned by the caller.
struct LoadedImage {
    PixelImage image;
    ~LoadedImage() { FreeImage(image); }
};

}  // namespace brivel::test

#define REQUIRE_PLUGIN(extension) \
    if (!::brivel::test::HasPlugin(extension)) GTEST_SKIP() << "the " extension " plug-in is not built"
#define REQUIRE_TOOL(program) \
    if (!::brivel::test::HasTool(program)) GTEST_SKIP() << program " is not installed"
