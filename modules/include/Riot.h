/* The image optimiser module of Brivel (Riot.so).
 *
 * The viewer's "Export to RIOT" hands the image it shows to this module: it opens the module (beside
 * the program first, then through the library search path), looks up RIOT_LoadFromDIB by name, calls
 * it and closes the module again. The module shows its own window and returns when the user closes it.
 *
 * The image travels as a packed device-independent bitmap: a 40-byte information header, directly
 * followed by the pixel rows. All numbers are little-endian.
 *
 *   offset  size  field
 *        0     4  header size: 40 (a longer header is skipped; the rows follow it)
 *        4     4  width in pixels, at least 1
 *        8     4  height in pixels: positive when the rows are stored bottom-up (the last image row
 *                 first), negative when they are stored top-down
 *       12     2  planes: 1
 *       14     2  bits per pixel: 32 (blue, green, red, one unused byte) or 24 (blue, green, red)
 *       16     4  compression: 0 (none)
 *       20    20  image size, resolution, colours used, important colours: 0 (when "colours used" is
 *                 not 0, that many 4-byte palette entries sit between the header and the rows)
 *
 * Every row is padded to a multiple of 4 bytes. The viewer writes 32 bits per pixel, bottom-up rows and
 * 255 in the unused byte; the module treats every pixel as opaque. */
#ifndef BRIVEL_RIOT_H
#define BRIVEL_RIOT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A handle to the packed bitmap: where its bytes are and how many there are. The caller owns the bytes
 * and frees them after the call. */
typedef struct RiotDibHandle {
    const unsigned char* bytes;
    size_t size;
} RiotDibHandle;

/* Shows the optimiser window for the bitmap and returns when the user has closed it.
 *
 *   dib       the packed bitmap
 *   owner     the window to centre on (a QWidget*), or null
 *   fileName  the path of the image file the bitmap came from, UTF-8: its name and folder are proposed
 *             when saving, its size is what the encoded sizes are compared with; may be empty
 *   iniFile   a settings file for the module; empty (not used by this module)
 *   flags     0
 *   reserved  empty
 *
 * Returns 1 after the window was shown, 0 when the bitmap is refused (nothing is shown), -1 when no
 * window can be shown (no Qt application with widgets runs in the calling process). The viewer does
 * not use the result. */
int RIOT_LoadFromDIB(const RiotDibHandle* dib, void* owner, const char* fileName, const char* iniFile,
                     int flags, const char* reserved);

typedef int (*RiotLoadFromDibFunction)(const RiotDibHandle* dib, void* owner, const char* fileName,
                                       const char* iniFile, int flags, const char* reserved);

#ifdef __cplusplus
}
#endif

#endif
