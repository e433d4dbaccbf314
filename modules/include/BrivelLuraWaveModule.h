/* The interface of the LuraWave reader Lwf.so, as the viewer binds it. The viewer looks for the
 * library in its program folder, else on the library search path, once per run, and offers ".lwf"
 * files only when the library and its one function are there.
 *
 *   void* ReadLuRaWave(const char* path, int reserved, char* scratch1, char* scratch2,
 *                      int* width, int* height, size_t* blockSize);
 *
 * Reads a LuraWave file and returns a packed device-independent bitmap in one block from malloc:
 *   bytes 0 to 39   the bitmap header; its bit count (16 bits, little-endian) at byte 14 is 24 or 8;
 *   8-bit images    256 palette entries of 4 bytes (blue, green, red, unused) at bytes 40 to 1063;
 *   then            the rows, bottom row first, each padded to a multiple of 4 bytes: 3 bytes per
 *                   pixel (blue, green, red) at 24 bits, one palette index per pixel at 8 bits.
 * Stores the image's width and height and the block's size in bytes, or returns NULL. `reserved` is
 * 0; the scratch buffers hold at least 256 bytes each and the viewer ignores what is left in them.
 *
 * The block's size is a parameter because the library's Windows form returned a movable global
 * memory handle, whose size the caller asked the system for. A malloc block carries no size anyone
 * can ask for, so the library reports the size it allocated. The viewer shares the C library's heap
 * with the module and releases the block with free() once it has converted it.
 */
#ifndef BRIVEL_LURAWAVE_MODULE_H
#define BRIVEL_LURAWAVE_MODULE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define BRIVEL_LURAWAVE_SCRATCH_SIZE 256

typedef void* (*ReadLuRaWaveFunction)(const char* path, int reserved, char* scratch1, char* scratch2, int* width,
                                      int* height, size_t* blockSize);

#ifdef __cplusplus
}
#endif

#endif
