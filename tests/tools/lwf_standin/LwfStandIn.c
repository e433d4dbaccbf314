/* A stand-in for the LuraWave library, built only for the tests: no LuraWave decoder exists for this
 * platform. It "decodes" an uncompressed bottom-up Windows bitmap file of 24 or 8 bits per pixel and
 * hands back the packed bitmap the real library would: the 40-byte header, a full 256-entry palette
 * for 8 bits, then the padded rows. So the tests can make their images with ImageMagick and use it as
 * the oracle. */
#include "BrivelLuraWaveModule.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

static uint32_t Read32(const unsigned char* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static unsigned char* ReadWholeFile(const char* path, size_t* size) {
    FILE* file = fopen(path, "rb");
    if (!file) return NULL;
    unsigned char* bytes = NULL;
    if (fseek(file, 0, SEEK_END) == 0) {
        long length = ftell(file);
        if (length > 0 && length < (1L << 28) && fseek(file, 0, SEEK_SET) == 0) {
            bytes = malloc((size_t)length);
            if (bytes && fread(bytes, 1, (size_t)length, file) != (size_t)length) {
                free(bytes);
                bytes = NULL;
            }
            *size = (size_t)length;
        }
    }
    fclose(file);
    return bytes;
}

EXPORT void* ReadLuRaWave(const char* path, int reserved, char* scratch1, char* scratch2, int* width, int* height,
                          size_t* blockSize) {
    (void)reserved;
    if (scratch1) strcpy(scratch1, "stand-in");
    if (scratch2) strcpy(scratch2, "stand-in");
    size_t size = 0;
    unsigned char* file = ReadWholeFile(path, &size);
    if (!file) return NULL;
    void* result = NULL;
    if (size >= 54 && file[0] == 'B' && file[1] == 'M' && Read32(file + 14) == 40) {
        const unsigned char* header = file + 14;
        const int32_t w = (int32_t)Read32(header + 4);
        const int32_t h = (int32_t)Read32(header + 8);
        const int bits = header[14] | header[15] << 8;
        const uint32_t compression = Read32(header + 16);
        uint32_t colours = Read32(header + 32);
        const uint32_t pixelsAt = Read32(file + 10);
        if (w > 0 && h > 0 && w <= 65536 && h <= 65536 && compression == 0 && (bits == 24 || bits == 8)) {
            const uint64_t row = bits == 24 ? ((uint64_t)w * 3 + 3) / 4 * 4 : ((uint64_t)w + 3) / 4 * 4;
            const uint64_t pixelBytes = row * (uint64_t)h;
            const size_t palette = bits == 8 ? 1024 : 0;
            if (colours == 0 || colours > 256) colours = 256;
            if (pixelsAt <= size && pixelBytes <= size - pixelsAt && (bits == 24 || 54 + colours * 4 <= size)) {
                unsigned char* block = calloc(1, 40 + palette + pixelBytes);
                if (block) {
                    memcpy(block, header, 40);
                    if (bits == 8) memcpy(block + 40, file + 54, colours * 4);
                    memcpy(block + 40 + palette, file + pixelsAt, pixelBytes);
                    *width = w;
                    *height = h;
                    *blockSize = 40 + palette + pixelBytes;
                    result = block;
                }
            }
        }
    }
    free(file);
    return result;
}
