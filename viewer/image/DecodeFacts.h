#pragma once
// What a decoder records about the image it read, beside its pixels. A decoder fills the record it
// returns; the viewer copies what was written into the record of the image it shows.
namespace brivel {

struct DecodeFacts {
    // A field no decoder has written (records start with every field so; decoders only write values
    // from 0 up).
    static constexpr int kUnset = -1;

    int hasAlpha = 0;         // the alpha bytes are meaningful
    int nativeDecode = 0;     // decoded by the format's own decoder, so the details below are valid
    int vectorSource = 0;     // an unedited SVG/SVGZ drawing, re-rasterised at display size
    int jpegColourSpace = 0;  // libjpeg's code: 1 grey, 2 RGB, 3 YCbCr, 4 CMYK, 5 YCCK
    int jpegProgressive = 0;
    int pngColourType = 0;
    int pngBitDepth = 0;
    char gifVersion[4] = {};  // "87a" or "89a"
    int gifColourResolution = 0;
    int webpHasAlpha = 0;
    int webpLossless = 0;

    // A record in which nothing is written yet: every number kUnset, the GIF version empty.
    [[nodiscard]] static DecodeFacts Unwritten();
    // Copies the fields `written` holds (those not kUnset, the GIF version when not empty) into this
    // record and leaves the others as they are, as if the decoder had written this record itself.
    void TakeWritten(const DecodeFacts& written);
    // True when the field was written with a value other than 0 (an unwritten field counts as 0).
    [[nodiscard]] static bool IsSet(int field) { return field > 0; }
};

}  // namespace brivel
