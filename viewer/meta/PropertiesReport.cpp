/*
 * Builds the text of the Properties dialog from facts that are handed in, and reads the basic
 * facts of the file itself. ReadFileFacts has to run before BuildPropertiesReport, because its
 * `isFile` and `typeCode` decide whether the report goes past the image size and which lines of
 * the type follow. For a JPEG the metadata it read goes through AppendExifLines, which also asks
 * BuildMapLink for the address and stores it in the report. Numbers that come from metadata pass
 * through TruncateToInt before they are printed as integers, and nearly all lines are formatted by
 * Append.
 */
#include "PropertiesReport.h"

#include "ExifReader.h"
#include "FileType.h"
#include "ValueNames.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

namespace brivel {
namespace {

// The format attribute lets the compiler check the arguments against the format string; it sits on
// a separate declaration because GCC does not accept it there on a definition.
void Append(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats one piece of text into a fixed buffer and adds it to `text`. A piece holds at most 511
// characters and the rest is cut off, so text of open length, such as comments, is joined with +=
// instead.
void Append(std::string& text, const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have had, which can exceed the buffer. The
    // minimum keeps the append within what was written, without the final zero; a negative result
    // means a formatting error and adds nothing.
    if (n > 0) text.append(line, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1));
}

const char* YesNo(bool value) { return value ? "Yes" : "No"; }

// Metadata floats may hold anything a file says, NaN and infinities included.
int TruncateToInt(double v) {
    // NaN compares false with both limits below, so without this test it would reach the cast,
    // where converting it to int is undefined. Infinities and values out of range are clamped by
    // the two comparisons.
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Writes the file size as a percentage of the raw pixel size, at 4 bytes per pixel with alpha and
// 3 without. A 100 x 100 image without alpha takes 30000 raw bytes, so a file of 6000 bytes gives
// "20.0%".
void AppendCompressionRatio(std::string& text, const PropertiesInputs& in, bool alpha) {
    // The product is formed in double, since width times height could overflow in unsigned
    // arithmetic.
    const double pixels = static_cast<double>(in.width) * in.height;
    // An image without area would divide by zero; a single pixel gets no ratio either.
    if (pixels <= 1) return;
    const double bytesPerPixel = alpha ? 4 : 3;
    Append(text, "Compression Ratio: %.1f%%\r\n", static_cast<double>(in.fileSize) * 100.0 / (bytesPerPixel * pixels));
}

// The hemisphere letters come from the file; anything but plain letters is escaped so that it can
// only ever be part of the query value.
std::string EscapeForQuery(const char* text) {
    // Letters, digits and the four marks "-._~" pass through and each other byte becomes a percent
    // sign with two hex digits, so a space turns into "%20".
    std::string out;
    for (const char* p = text; *p; ++p) {
        // std::isalnum is undefined for negative values, and a negative char would print as more
        // than two hex digits, so the byte is made unsigned first.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // Room for the percent sign, two hex digits and the final zero.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}

// Adds the camera lines in a fixed order. A field that is zero or empty counts as not recorded and
// its line is left out, apart from orientation and flash, which are written each time. When both
// hemisphere letters exist, the map link goes into the text and into `report`.
void AppendExifLines(std::string& text, const ExifInfo& e, PropertiesReport& report) {
    if (e.CameraMake[0]) Append(text, "Camera Make: %s\r\n", e.CameraMake);
    if (e.CameraModel[0]) Append(text, "Camera Model: %s\r\n", e.CameraModel);
    // A date of all zeros is treated like a missing one.
    if (e.DateTaken[0] && std::strcmp(e.DateTaken, "0000:00:00 00:00:00") != 0)
        Append(text, "Time Taken: %s\r\n", e.DateTaken);
    if (e.IsoEquivalent > 0) Append(text, "ISO Equivalent: %d\r\n", e.IsoEquivalent);
    // The unit is the divisor, so a zero unit drops the line just as a zero resolution does.
    if (e.XResolution != 0 && e.ResolutionUnit != 0)
        Append(text, "X-resolution (dpi): %5.1f\r\n", static_cast<double>(e.XResolution) / e.ResolutionUnit);
    if (e.YResolution != 0 && e.ResolutionUnit != 0)
        Append(text, "Y-resolution (dpi): %5.1f\r\n", static_cast<double>(e.YResolution) / e.ResolutionUnit);
    Append(text, "Orientation: %s\r\n", OrientationName(e.Orientation).c_str());
    Append(text, "Flash Used: %s\r\n", YesNo(e.FlashUsed != 0));
    if (e.FocalLength != 0) {
        Append(text, "Focal Length: %4.1fmm", static_cast<double>(e.FocalLength));
        if (e.CcdWidth != 0) Append(text, " (35mm equivalent: %dmm)", FocalLength35mm(e));
        text += "\r\n";
    }
    if (e.ExposureTime != 0) {
        Append(text, "Exposure Time: %6.3f s ", static_cast<double>(e.ExposureTime));
        // Exposures of half a second or less also appear as a fraction. For 0.008 s, 1 / 0.008 +
        // 0.5 is 125.5, which truncates to "(1/125)"; the added half rounds to the nearest whole
        // number.
        if (e.ExposureTime <= 0.5f) Append(text, " (1/%d)", TruncateToInt(1.0 / e.ExposureTime + 0.5));
        text += "\r\n";
    }
    if (e.Brightness != 0) Append(text, "Brightness: %6.3f\r\n", static_cast<double>(e.Brightness));
    if (e.ApertureFNumber != 0) Append(text, "Aperture: f/%3.1f\r\n", static_cast<double>(e.ApertureFNumber));
    if (e.SubjectDistance != 0) {
        // A negative distance stands for infinity, while zero means the distance is unknown.
        if (e.SubjectDistance < 0)
            text += "Focus Distance: Infinite\r\n";
        else
            Append(text, "Focus Distance: %4.2fm\r\n", static_cast<double>(e.SubjectDistance));
    }
    if (e.ExposureBias != 0) Append(text, "Exposure Bias: %4.2f\r\n", static_cast<double>(e.ExposureBias));
    if (e.LightSource != 0) Append(text, "Whitebalance: %s\r\n", NameOf(kLightSourceNames, e.LightSource).c_str());
    if (e.MeteringMode != 0) Append(text, "Metering Mode: %s\r\n", NameOf(kMeteringModeNames, e.MeteringMode).c_str());
    if (e.CompressionLevel != 0)
        Append(text, "Compression Level: %s\r\n", NameOf(kCompressionLevelNames, e.CompressionLevel).c_str());
    if (e.SceneCaptureType != 0)
        Append(text, "Scene Capture Type: %s\r\n", NameOf(kSceneCaptureNames, e.SceneCaptureType).c_str());
    if (e.ColourSpace != 0) Append(text, "Colour Space: %s\r\n", NameOf(kExifColourSpaceNames, e.ColourSpace).c_str());
    // The table's word for code 1 is "Not Defined", so that code is skipped along with 0.
    if (e.SensingMethod > 1)
        Append(text, "Sensing Method: %s\r\n", NameOf(kSensingMethodNames, e.SensingMethod).c_str());
    if (e.GpsLatitudeRef[0])
        Append(text, "Latitude: %d %d' %2.1f\" %s\r\n", TruncateToInt(e.GpsLatitude[0]), TruncateToInt(e.GpsLatitude[1]),
               static_cast<double>(e.GpsLatitude[2]), e.GpsLatitudeRef);
    if (e.GpsLongitudeRef[0])
        Append(text, "Longitude: %d %d' %2.1f\" %s\r\n", TruncateToInt(e.GpsLongitude[0]),
               TruncateToInt(e.GpsLongitude[1]), static_cast<double>(e.GpsLongitude[2]), e.GpsLongitudeRef);
    // The reference supplies the sign: an altitude of 35 reads "-35" when the reference is not
    // zero and "+35" when it is. A zero altitude is still written if the reference is set.
    if (e.GpsAltitudeRef != 0 || e.GpsAltitude != 0)
        Append(text, "Altitude: %c%d\r\n", e.GpsAltitudeRef != 0 ? '-' : '+', e.GpsAltitude);
    std::string link;
    if (BuildMapLink(e, link)) {
        text += "Google Maps: " + link + "\r\n";
        report.hasMapLink = true;
        report.mapLink = link;
    }
}

}  // namespace

// Scales the focal length by the ratio of 36 mm to the sensor width. A sensor 0.25 inches wide
// measures 6.35 mm, so a 7 mm lens gives 7 * 36 / 6.35 = 39.7, reported as 40.
int FocalLength35mm(const ExifInfo& exif) {
    if (exif.CcdWidth == 0) return 0;
    // CcdWidth is in inches; a full 35 mm frame is 36 mm wide.
    const double sensorMillimetres = static_cast<double>(exif.CcdWidth) * 25.4;
    // Adding a half before truncation rounds to the nearest millimetre, and TruncateToInt clamps
    // the huge quotient that a tiny sensor width could produce.
    return TruncateToInt(static_cast<double>(exif.FocalLength) * 36.0 / sensorMillimetres + 0.5);
}

// Writes each coordinate as whole degrees and decimal minutes, followed by its hemisphere text. 48
// degrees 30' 36" N becomes "48%2030.600N", because 36 / 60 adds 0.6 to the minutes.
bool BuildMapLink(const ExifInfo& e, std::string& link) {
    if (!e.GpsLatitudeRef[0] || !e.GpsLongitudeRef[0]) return false;
    const float latitudeMinutes = static_cast<float>(static_cast<double>(e.GpsLatitude[1]) + e.GpsLatitude[2] / 60.0);
    const float longitudeMinutes =
        static_cast<float>(static_cast<double>(e.GpsLongitude[1]) + e.GpsLongitude[2] / 60.0);
    std::string query;
    // In the format "%%20" yields a literal "%20", the encoded space. The escaped strings are
    // temporaries that live until the call has finished, so their c_str() pointers stay valid for
    // it.
    Append(query, "%d%%20%2.3f%s%%20%d%%20%2.3f%s", TruncateToInt(e.GpsLatitude[0]),
           static_cast<double>(latitudeMinutes), EscapeForQuery(e.GpsLatitudeRef).c_str(),
           TruncateToInt(e.GpsLongitude[0]), static_cast<double>(longitudeMinutes),
           EscapeForQuery(e.GpsLongitudeRef).c_str());
    link = "https://www.google.com/maps?q=" + query + "\r\n";
    return true;
}

// Clears `isFile` first and sets it again only after the type could be read, so an early return
// leaves the other inputs as they were. `exif` is handed on for JPEG codes of either sign and is
// not touched for other types.
void ReadFileFacts(const std::string& path, bool isClipboardName, PropertiesInputs& inputs, ExifInfo& exif) {
    inputs.isFile = false;
    if (isClipboardName || path.empty()) return;
    std::int64_t size = 0;
    const int code = DetectFileType(path, &size);
    if (code == kTypeUnreadable) return;
    inputs.isFile = true;
    inputs.fileSize = size;
    inputs.typeCode = code;
    inputs.typeName = FileTypeName(path, code);
    // The result may be dropped because the report checks `IsExif` and `Comments` itself before it
    // uses the metadata.
    if (code == kTypeJpeg || code == -kTypeJpeg) (void)ReadJpegMetadata(path, exif);
}

// Writes the lines in a fixed order: image size, general file lines, the lines of the type, then
// the profile. Most types list their code with both signs, so a negated code gets the same lines.
PropertiesReport BuildPropertiesReport(const PropertiesInputs& in, const DecodeFacts& facts,
                                       const ExifInfo& exif, const AnimationFacts& animation) {
    PropertiesReport report;
    std::string& text = report.text;
    Append(text, "Width: %u\r\n", in.width);
    Append(text, "Height: %u\r\n", in.height);
    if (in.width > 0 && in.height > 0 && !animation.Running() && in.distinctColours > 0)
        Append(text, "Unique Colours: %u\r\n", in.distinctColours);
    // An image without a file ends here, with its size and perhaps its colour count.
    if (!in.isFile) return report;

    text += "Is File: True\r\n";
    Append(text, "File Size: %lld\r\n", static_cast<long long>(in.fileSize));
    Append(text, "File Type: %s\r\n", in.typeName.c_str());

    const bool native = facts.nativeDecode != 0;
    const bool animated = animation.Running();
    const bool webpAnimated = animation.kind == AnimationKind::Webp;
    switch (in.typeCode) {
        case kTypeWebp:
        case -kTypeWebp:
            // The WebP fields of `facts` are used only after a native decode. The break leaves
            // just the switch, so the profile line can still follow.
            if (!native) break;
            if (!webpAnimated) {
                AppendCompressionRatio(text, in, facts.webpHasAlpha != 0);
                Append(text, "Lossless: %s\r\n", YesNo(facts.webpLossless != 0));
            }
            Append(text, "Has Alpha: %s\r\n", YesNo(facts.webpHasAlpha != 0));
            Append(text, "Animated: %s\r\n", YesNo(webpAnimated));
            if (webpAnimated) {
                Append(text, "Frames: %d\r\n", animation.frameCount);
                Append(text, "Duration: %.1f s\r\n", in.animationDurationMs / 1000.0);
            }
            break;
        case kTypeJpeg:
        case -kTypeJpeg:
            // The ratio and the metadata lines need nothing from the decoder, so they are written
            // even without a native decode.
            AppendCompressionRatio(text, in, false);
            if (native) {
                Append(text, "JPEG Colour Space: %s\r\n",
                       NameOf(kJpegColourSpaceNames, facts.jpegColourSpace).c_str());
                Append(text, "Progressive: %s\r\n", YesNo(facts.jpegProgressive != 0));
            }
            if (exif.IsExif) AppendExifLines(text, exif, report);
            // Joined directly rather than through Append, whose buffer would cut a long comment.
            if (exif.Comments[0]) text += std::string("Comments: ") + exif.Comments + "\r\n";
            break;
        case kTypeGif:
        case -kTypeGif:
            if (!native) break;
            if (!animated) AppendCompressionRatio(text, in, facts.hasAlpha != 0);
            // The precision limits the read to three characters, so the field needs no final zero
            // after them.
            Append(text, "Version: %.3s\r\n", facts.gifVersion);
            Append(text, "Animated: %s\r\n", YesNo(animated));
            if (animated) {
                Append(text, "Frames: %d\r\n", animation.frameCount);
                Append(text, "Duration: %.1f s\r\n", in.animationDurationMs / 1000.0);
                Append(text, "Colour Table: %s\r\n", in.gifGlobalColourTable ? "Global" : "Local");
            } else {
                Append(text, "Has Alpha: %s\r\n", YesNo(facts.hasAlpha != 0));
            }
            Append(text, "Bit Depth: %d\r\n", facts.gifColourResolution);
            if (in.gifHasComment) text += "Comments: " + in.gifComment + "\r\n";
            break;
        case kTypePng:
        case -kTypePng:
            if (!native) break;
            // Bit 4 of a PNG colour type marks an alpha channel: types 4 and 6 have it, types 0, 2
            // and 3 do not.
            AppendCompressionRatio(text, in, (facts.pngColourType & 4) != 0);
            Append(text, "Colour Space: %s\r\n", NameOf(kPngColourTypeNames, facts.pngColourType).c_str());
            Append(text, "Bit Depth: %d\r\n", facts.pngBitDepth);
            Append(text, "Has Alpha: %s\r\n", YesNo((facts.pngColourType & 4) != 0));
            break;
        case kTypeBmp:
        case -kTypeBmp:
            if (!in.bmp.present) break;
            Append(text, "Bit Planes: %d\r\n", in.bmp.bitPlanes);
            Append(text, "Bit Depth: %d\r\n", in.bmp.bitDepth);
            Append(text, "Compression: %s\r\n", NameOf(kBmpCompressionNames, in.bmp.compression).c_str());
            if (in.bmp.coloursUsed != 0) Append(text, "Colours Used: %d\r\n", in.bmp.coloursUsed);
            break;
        case kTypeIco:
            if (!in.icon.present) break;
            Append(text, "Icon Count: %d\r\n", in.icon.iconCount);
            Append(text, "Bit Planes: %d\r\n", in.icon.bitPlanes);
            Append(text, "Bit Depth: %d\r\n", in.icon.bitDepth);
            break;
        case kTypeLuraWave:
        case kTypeAvif:
        case -kTypeLuraWave:
            AppendCompressionRatio(text, in, true);
            break;
        case kTypeVideo:
        case -kTypeVideo:
            if (!native) break;
            Append(text, "Animated: %s\r\n", YesNo(animated));
            if (animated) {
                Append(text, "Audio: %s\r\n", YesNo(in.videoHasAudio));
                Append(text, "Duration: %.1f s\r\n", in.animationDurationMs / 1000.0);
                // The rate arrives in hundredths, so 2997 reads "29.97".
                Append(text, "Frames/sec: %.2f\r\n", in.videoFrameRateHundredths / 100.0);
            }
            break;
        default:
            // Types without a case of their own add nothing, except that the type name "bgra", in
            // any case, gets an alpha line.
            if (ToLowerAscii(in.typeName) == "bgra")
                Append(text, "Has Alpha: %s\r\n", YesNo(facts.hasAlpha != 0));
            break;
    }
    // Stands after the switch so that it applies to whatever type was reported. An embedded
    // profile with no description is reported as damaged instead of being left out.
    if (in.hasProfile)
        text +=
            "Profile: " + (in.profileName.empty() ? std::string("damaged, not applied") : in.profileName) +
            "\r\n";
    return report;
}

}  // namespace brivel
