/* An image plug-in for the portable anymap formats: built as "ppm.so" (colour, P6) and "pgm.so"
 * (grey, P5). Reads the binary and the plain text forms of its format with any maximum value up to
 * 65535; writes the binary form with maximum value 255. Grey is written as the rounded luma
 * (0.299 R + 0.587 G + 0.114 B). */
#include "BrivelPlugin.h"

#include <ctype.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#define EXPORT __attribute__((visibility("default")))

#if defined(PNM_FORMAT_PPM)
#define PNM_EXTENSION "ppm"
#define PNM_DESCRIPTION "Portable pixmap"
#define PNM_BINARY '6'
#define PNM_TEXT '3'
#define PNM_CHANNELS 3
#elif defined(PNM_FORMAT_PGM)
#define PNM_EXTENSION "pgm"
#define PNM_DESCRIPTION "Portable graymap"
#define PNM_BINARY '5'
#define PNM_TEXT '2'
#define PNM_CHANNELS 1
#else
#error "define PNM_FORMAT_PPM or PNM_FORMAT_PGM"
#endif

/* Largest image accepted: the viewer's own limit of width x height x 4 bytes within a signed int. */
#define PNM_MAX_BYTES 0x7FFFFFFFL

EXPORT void bvGetPluginInfo(BvPluginInfo* info) {
    strncpy(info->description, PNM_DESCRIPTION, BV_PLUGIN_TEXT_SIZE - 1);
    strncpy(info->extension, PNM_EXTENSION, BV_PLUGIN_TEXT_SIZE - 1);
    info->flags = BV_PLUGIN_CAN_LOAD | BV_PLUGIN_CAN_SAVE;
}

/* The next header number, skipping white space and comments; -1 on error or above 0x7FFFFFFF. */
static long ReadNumber(FILE* file) {
    int c = fgetc(file);
    for (;;) {
        while (c != EOF && isspace(c)) c = fgetc(file);
        if (c != '#') break;
        while (c != EOF && c != '\n') c = fgetc(file);
    }
    if (c == EOF || !isdigit(c)) return -1;
    long value = 0;
    while (c != EOF && isdigit(c)) {
        value = value * 10 + (c - '0');
        if (value > 0x7FFFFFFFL) return -1;
        c = fgetc(file);
    }
    /* Exactly one white-space byte ends the number; in the binary form the samples follow it. */
    if (c != EOF && !isspace(c)) return -1;
    return value;
}

static int ReadSample(FILE* file, int binary, long maximum, long* sample) {
    if (!binary) {
        *sample = ReadNumber(file);
        return *sample >= 0 && *sample <= maximum;
    }
    int high = fgetc(file);
    if (high == EOF) return 0;
    if (maximum < 256) {
        *sample = high;
    } else {
        int low = fgetc(file);
        if (low == EOF) return 0;
        *sample = (high << 8) | low;
    }
    return *sample <= maximum;
}

/* A header may promise far more samples than its file holds: the rest of the file must have room for
 * them (one or two bytes each in the binary form; a digit and a separator each, but the last one's,
 * in the text form) before the image is allocated. */
static int FileCanHoldSamples(FILE* file, int binary, long maximum, unsigned long long samples) {
    const long here = ftell(file);
    struct stat info;
    if (here < 0 || fstat(fileno(file), &info) != 0 || info.st_size < here) return 0;
    const unsigned long long left = (unsigned long long)(info.st_size - here);
    const unsigned long long needed = binary ? samples * (maximum < 256 ? 1u : 2u) : samples * 2u - 1u;
    return left >= needed;
}

EXPORT void* bvLoadImage(const char* path, int* width, int* height) {
    FILE* file = fopen(path, "rb");
    if (!file) return NULL;
    uint32_t* pixels = NULL;
    char magic[2];
    if (fread(magic, 1, 2, file) != 2 || magic[0] != 'P' || (magic[1] != PNM_BINARY && magic[1] != PNM_TEXT)) goto fail;
    const int binary = magic[1] == PNM_BINARY;
    const long w = ReadNumber(file), h = ReadNumber(file), maximum = ReadNumber(file);
    if (w < 1 || h < 1 || maximum < 1 || maximum > 65535) goto fail;
    if (w > PNM_MAX_BYTES / 4 / h) goto fail;
    if (!FileCanHoldSamples(file, binary, maximum, (unsigned long long)w * (unsigned long long)h * PNM_CHANNELS))
        goto fail;
    pixels = malloc((size_t)w * (size_t)h * 4);
    if (!pixels) goto fail;
    for (long i = 0; i < w * h; ++i) {
        long s[3];
        for (int c = 0; c < PNM_CHANNELS; ++c) {
            if (!ReadSample(file, binary, maximum, &s[c])) goto fail;
            s[c] = (s[c] * 255 + maximum / 2) / maximum;
        }
        if (PNM_CHANNELS == 1) s[1] = s[2] = s[0];
        pixels[i] = 0xFF000000u | ((uint32_t)s[0] << 16) | ((uint32_t)s[1] << 8) | (uint32_t)s[2];
    }
    fclose(file);
    *width = (int)w;
    *height = (int)h;
    return pixels;
fail:
    free(pixels);
    fclose(file);
    return NULL;
}

EXPORT int bvSaveImage(const char* path, int width, int height, const void* pixels) {
    if (width < 1 || height < 1 || !pixels) return 0;
    FILE* file = fopen(path, "wb");
    if (!file) return 0;
    int ok = fprintf(file, "P%c\n%d %d\n255\n", PNM_BINARY, width, height) > 0;
    unsigned char* row = malloc((size_t)width * PNM_CHANNELS);
    if (!row) ok = 0;
    const uint32_t* in = pixels;
    for (int y = 0; ok && y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = in[(size_t)y * (size_t)width + (size_t)x];
            const unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (PNM_CHANNELS == 3) {
                row[x * 3] = (unsigned char)r;
                row[x * 3 + 1] = (unsigned char)g;
                row[x * 3 + 2] = (unsigned char)b;
            } else {
                row[x] = (unsigned char)((299 * r + 587 * g + 114 * b + 500) / 1000);
            }
        }
        ok = fwrite(row, PNM_CHANNELS, (size_t)width, file) == (size_t)width;
    }
    free(row);
    if (fclose(file) != 0) ok = 0;
    return ok;
}
