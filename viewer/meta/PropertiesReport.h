#pragma once
// The text of the Properties dialog and the map link of a GPS position. The report is a pure
// function of its inputs: what the decoders and animation sources know is handed in by the caller,
// which gathers it (ReadFileFacts does the file part) when the dialog opens.
#include "Animation.h"
#include "DecodeFacts.h"
#include "ExifInfo.h"

#include <cstdint>
#include <string>

namespace brivel {

// Header facts of a BMP file, when its header could be read.
struct BmpFacts {
    bool present = false;
    int bitPlanes = 0;
    int bitDepth = 0;
    int compression = 0;
    int coloursUsed = 0;
};

// Header facts of an icon file (bit planes and depth of its first entry), when readable.
struct IconFacts {
    bool present = false;
    int iconCount = 0;
    int bitPlanes = 0;
    int bitDepth = 0;
};

struct PropertiesInputs {
    // The image shown.
    unsigned width = 0;
    unsigned height = 0;
    unsigned distinctColours = 0;  // CountDistinctColours of the shown pixels (not read while animating)

    // The file. A clipboard image, or a file that cannot be opened, has no file lines.
    bool isFile = false;          // a real path (not a clipboard pseudo-name) that could be opened
    std::int64_t fileSize = 0;
    int typeCode = 0;             // DetectFileType with size
    std::string typeName;         // FileTypeName

    // What the decoders and animation sources hold.
    double animationDurationMs = 0;  // total of the WebP, GIF or video animation
    bool gifGlobalColourTable = false;
    bool gifHasComment = false;
    std::string gifComment;
    bool videoHasAudio = false;
    int videoFrameRateHundredths = 0;
    BmpFacts bmp;
    IconFacts icon;

    // The colour profile the file embeds (JPEG, PNG and WebP files).
    bool hasProfile = false;
    std::string profileName;  // its description; empty when the colour library refuses the profile
};

struct PropertiesReport {
    std::string text;     // every line ends with "\r\n"
    bool hasMapLink = false;  // show the link button
    std::string mapLink;      // the link as handed to the browser (ends with "\r\n")
};

// Fills the file part of the inputs for `path` (isFile, size, type code and name) and, for a JPEG,
// reads its metadata again into `exif`, as the dialog does each time it opens.
void ReadFileFacts(const std::string& path, bool isClipboardName, PropertiesInputs& inputs, ExifInfo& exif);

// `facts` are what the shown image's decoder recorded, `exif` its camera metadata, `animation` the
// animation running (if any).
[[nodiscard]] PropertiesReport BuildPropertiesReport(const PropertiesInputs& inputs, const DecodeFacts& facts,
                                                     const ExifInfo& exif, const AnimationFacts& animation);

// The Google Maps address of the position; false (and `link` untouched) unless both hemisphere
// letters are present.
bool BuildMapLink(const ExifInfo& exif, std::string& link);

// The 35 mm-equivalent focal length in whole millimetres: the focal length a 36 mm wide frame needs
// for the same angle of view; 0 when the sensor width is unknown.
[[nodiscard]] int FocalLength35mm(const ExifInfo& exif);

}  // namespace brivel
