/* Libraries that the plug-in loader must handle: built once per variant (see CMakeLists.txt).
 *   NO_INFO        exports nothing the viewer looks for
 *   ZERO_FLAGS     reports flags 0
 *   NO_FUNCTIONS   claims "ppm" loading and saving but exports neither function
 *   LONG_TEXT      a 250-character description for extension "big" (load and save, working) */
#include "BrivelPlugin.h"

#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

#if defined(NO_INFO)
EXPORT int somethingElse(void) { return 1; }
#else
EXPORT void bvGetPluginInfo(BvPluginInfo* info) {
#if defined(ZERO_FLAGS)
    strcpy(info->extension, "zero");
    strcpy(info->description, "Zero");
#elif defined(NO_FUNCTIONS)
    strcpy(info->extension, "PPM");
    strcpy(info->description, "Shadowing pixmap");
    info->flags = BV_PLUGIN_CAN_LOAD | BV_PLUGIN_CAN_SAVE;
#elif defined(LONG_TEXT)
    memset(info->description, 'D', 250);
    strcpy(info->extension, "big");
    info->flags = BV_PLUGIN_CAN_LOAD | BV_PLUGIN_CAN_SAVE;
#endif
}
#endif

#if defined(LONG_TEXT)
EXPORT void* bvLoadImage(const char* path, int* width, int* height) {
    (void)path;
    unsigned* pixel = malloc(4);
    if (pixel) *pixel = 0xFF123456u;
    *width = 1;
    *height = 1;
    return pixel;
}
EXPORT int bvSaveImage(const char* path, int width, int height, const void* pixels) {
    (void)path;
    (void)pixels;
    return width == 1 && height == 1;
}
#endif
