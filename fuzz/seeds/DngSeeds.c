/* Writes the small DNG seeds of the raw plug-in's fuzz corpus with libtiff (see make-plugin-seeds.sh):
 * the layouts a camera raw decoder takes different paths for, each a few hundred bytes. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <tiffio.h>

/* DNG's photometric interpretation of demosaiced samples; libtiff does not name it. */
#define PHOTOMETRIC_LINEAR_RAW 34892

/* LibRaw takes nothing narrower or lower than 22 pixels. */
enum { kWidth = 32, kHeight = 24 };

static const uint8_t kDngVersion[4] = {1, 4, 0, 0};
static const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
static const float kNeutral[3] = {1, 1, 1};

static void CommonTags(TIFF* tiff, int photometric, int samples, int bits, int orientation) {
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kHeight);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tiff, TIFFTAG_MAKE, "Brivel");
    TIFFSetField(tiff, TIFFTAG_MODEL, "Seed Sensor");
    TIFFSetField(tiff, TIFFTAG_DNGVERSION, kDngVersion);
    TIFFSetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, "Brivel Seed Sensor");
    TIFFSetField(tiff, TIFFTAG_COLORMATRIX1, 9, kIdentity);
    TIFFSetField(tiff, TIFFTAG_ASSHOTNEUTRAL, 3, kNeutral);
}

/* A sample that varies over the picture, so the decoder's colour steps see more than one value. */
static unsigned Sample(int x, int y, int c, unsigned maximum) {
    return (unsigned)((x * 37 + y * 11 + c * 53) % 97) * maximum / 96;
}

static int WriteRows(TIFF* tiff, int samples, int bits) {
    uint8_t row[kWidth * 3 * 2];
    const unsigned maximum = bits == 16 ? 4095 : 255; /* a 12-bit sensor in 16-bit words */
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            for (int c = 0; c < samples; ++c) {
                const unsigned v = Sample(x, y, c, maximum);
                if (bits == 16) {
                    memcpy(row + (x * samples + c) * 2, &(uint16_t){(uint16_t)v}, 2);
                } else {
                    row[x * samples + c] = (uint8_t)v;
                }
            }
        }
        if (TIFFWriteScanline(tiff, row, (uint32_t)y, 0) != 1) return 0;
    }
    return TIFFWriteDirectory(tiff);
}

/* A colour filter array (RGGB) of 16-bit samples holding 12 bits, with black and white levels. */
static int WriteMosaic(const char* path, int orientation) {
    static const uint16_t kPatternSize[2] = {2, 2};
    static const uint8_t kPattern[4] = {0, 1, 1, 2};
    TIFF* tiff = TIFFOpen(path, "w");
    if (!tiff) return 0;
    CommonTags(tiff, PHOTOMETRIC_CFA, 1, 16, orientation);
    TIFFSetField(tiff, TIFFTAG_CFAREPEATPATTERNDIM, kPatternSize);
    TIFFSetField(tiff, TIFFTAG_CFAPATTERN, 4, kPattern);
    const float black = 64;
    const uint32_t white = 4095;
    TIFFSetField(tiff, TIFFTAG_BLACKLEVEL, 1, &black);
    TIFFSetField(tiff, TIFFTAG_WHITELEVEL, 1, &white);
    const int ok = WriteRows(tiff, 1, 16);
    TIFFClose(tiff);
    return ok;
}

/* Demosaiced samples: three 8-bit channels per pixel. */
static int WriteLinear(const char* path) {
    TIFF* tiff = TIFFOpen(path, "w");
    if (!tiff) return 0;
    CommonTags(tiff, PHOTOMETRIC_LINEAR_RAW, 3, 8, ORIENTATION_TOPLEFT);
    const int ok = WriteRows(tiff, 3, 8);
    TIFFClose(tiff);
    return ok;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    char path[4096];
    snprintf(path, sizeof path, "%s/mosaic-levels.dng", argv[1]);
    if (!WriteMosaic(path, ORIENTATION_TOPLEFT)) return 1;
    snprintf(path, sizeof path, "%s/mosaic-turned.dng", argv[1]);
    if (!WriteMosaic(path, ORIENTATION_RIGHTTOP)) return 1;
    snprintf(path, sizeof path, "%s/linear-rgb.dng", argv[1]);
    if (!WriteLinear(path)) return 1;
    return 0;
}
