// Loads one file through one image plug-in, as the viewer does (dlopen, bvLoadImage, free), and
// exits: the plug-in's side of the whole-program comparisons with the libraries' own decoders.
//
//   bench_plugin_load PLUGIN.so FILE
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "BrivelPlugin.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PLUGIN.so FILE\n", argv[0]);
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    auto load = library ? reinterpret_cast<BvLoadImageFunction>(dlsym(library, "bvLoadImage")) : nullptr;
    if (!load) {
        std::fprintf(stderr, "%s: not an image plug-in\n", argv[1]);
        return 2;
    }
    int width = 0, height = 0;
    void* pixels = load(argv[2], &width, &height);
    if (!pixels) {
        std::fprintf(stderr, "%s: could not load\n", argv[2]);
        return 1;
    }
    std::free(pixels);
    return 0;
}
