/* The barcode reader module of Brivel (Barcode.so).
 *
 * The viewer opens the module when the user asks for a barcode (beside the program first, then through
 * the library search path), looks up ReadBarcode by name, calls it and closes the module again. A
 * replacement module only has to export this one function with C linkage. */
#ifndef BRIVEL_BARCODE_H
#define BRIVEL_BARCODE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Looks for one barcode or QR code of any symbology the module knows in a grey image.
 *
 *   width, height  the image size in pixels, both at least 1
 *   grey           width x height bytes, one grey value per pixel (0 black, 255 white), rows from the top,
 *                  no padding between rows
 *   capacity       the most bytes written to `result` before its terminating 0 byte, so `result` holds
 *                  capacity + 1 bytes (the viewer passes 1023 and a 1024-byte buffer)
 *   result         receives "TYPE:text" in UTF-8: the symbology's name, a colon, the decoded content. A
 *                  longer text is cut at a character boundary within `capacity`. Always 0-terminated
 *                  when capacity >= 0.
 *
 * Returns a number greater than 0 when a code was found and `result` filled, 0 when nothing was found,
 * a number below 0 on failure (bad arguments, out of memory). */
int ReadBarcode(int width, int height, const unsigned char* grey, int capacity, char* result);

typedef int (*ReadBarcodeFunction)(int width, int height, const unsigned char* grey, int capacity,
                                   char* result);

#ifdef __cplusplus
}
#endif

#endif
