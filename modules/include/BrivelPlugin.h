/* The interface of Brivel's image plug-ins.
 *
 * A plug-in is a shared library ("*.so") in the viewer's plug-in folder (the setting "PluginsPath",
 * else the "plugins" folder beside the program) that serves one file extension. It exports, with C
 * linkage:
 *
 *   void bvGetPluginInfo(BvPluginInfo* info);
 *       Fills the description and the extension (without the dot) into the two 256-byte buffers the
 *       viewer provides, zero-filled, and sets `flags`: BV_PLUGIN_CAN_LOAD and/or BV_PLUGIN_CAN_SAVE.
 *       A plug-in that leaves the flags 0 is ignored.
 *
 *   void* bvLoadImage(const char* path, int* width, int* height);
 *       Returns a block from malloc of width x height pixels of 4 bytes each (blue, green, red, alpha),
 *       rows top-down without padding, and stores the size; or NULL. The viewer frees it with free().
 *
 *   int bvSaveImage(const char* path, int width, int height, const void* pixels);
 *       Writes the pixels (same layout) to the path; non-zero on success.
 *
 * and optionally:
 *
 *   int bvSaveImageWithOptions(const char* path, int width, int height, const void* pixels,
 *                              const BvSaveOptions* options);
 *       As bvSaveImage, with the choices of the conversion ("-quality", "-lossless"). When a plug-in
 *       exports it and the viewer has choices to pass, the viewer calls it instead of bvSaveImage;
 *       otherwise (a plug-in without it, or the save dialog, which has no such choices) bvSaveImage is
 *       called as before. `options` may be NULL, meaning the plug-in's defaults. A plug-in reads only
 *       the fields that `options->size` covers, so records of later versions may grow at the end.
 *
 * The viewer loads each plug-in once and never unloads it.
 */
#ifndef BRIVEL_PLUGIN_H
#define BRIVEL_PLUGIN_H

#ifdef __cplusplus
extern "C" {
#endif

#define BV_PLUGIN_CAN_LOAD 1
#define BV_PLUGIN_CAN_SAVE 2
#define BV_PLUGIN_TEXT_SIZE 256

typedef struct BvPluginInfo {
    char* description; /* BV_PLUGIN_TEXT_SIZE bytes for the format's description */
    void* reserved1;   /* neither set nor read by the viewer */
    char* extension;   /* BV_PLUGIN_TEXT_SIZE bytes for the extension without its dot */
    void* reserved2;
    int flags;         /* 0 before the call */
} BvPluginInfo;

typedef struct BvSaveOptions {
    int size;     /* sizeof(BvSaveOptions) as the caller knows it */
    int quality;  /* 1..100, higher keeps more; 0: the plug-in's default */
    int lossless; /* non-zero: every pixel must come back exactly */
} BvSaveOptions;

typedef void (*BvGetPluginInfoFunction)(BvPluginInfo* info);
typedef void* (*BvLoadImageFunction)(const char* path, int* width, int* height);
typedef int (*BvSaveImageFunction)(const char* path, int width, int height, const void* pixels);
typedef int (*BvSaveImageWithOptionsFunction)(const char* path, int width, int height, const void* pixels,
                                              const BvSaveOptions* options);

#ifdef __cplusplus
}
#endif

#endif
