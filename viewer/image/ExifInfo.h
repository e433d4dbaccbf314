#pragma once
// The camera metadata of one JPEG file, as the EXIF reader leaves it: a fixed record of plain values,
// all zero when the file does not provide them. Texts are NUL-terminated bytes exactly as stored in
// the file (no code-page conversion); each array has room for its limit plus the NUL.
//
// Plain data on purpose: the viewer state holds one, the rotation commands keep one of their own, and
// the record must stay valid after the reader that filled it is gone, so it points into nothing.
namespace brivel {

struct ExifInfo {
    char CameraMake[32];    // tag 0x010F, at most 31 bytes
    char CameraModel[40];   // tag 0x0110, at most 39 bytes
    char DateTaken[20];     // tag 0x9003, "YYYY:MM:DD HH:MM:SS" as stored
    int Orientation;        // tag 0x0112, 1..8
    int OrientationFormat;  // format code of the 0x0112 entry (normally 3, SHORT)
    int FlashUsed;          // 1 when any of the flash value's three low bits is set
    float FocalLength;      // millimetres
    float ExposureTime;     // seconds
    float ApertureFNumber;
    float SubjectDistance;  // metres; negative means infinity
    float CcdWidth;         // sensor width in inches, derived at the end of an EXIF block
    float ExposureBias;
    int LightSource;
    int MeteringMode;
    int IsoEquivalent;
    int CompressionLevel;
    int SceneCaptureType;
    int ColourSpace;
    int SensingMethod;
    float FocalPlaneXResolution;
    float FocalPlaneUnits;  // inches per focal-plane resolution unit
    float XResolution;
    float YResolution;
    float ResolutionUnit;   // inches per resolution unit, so resolution / this = dots per inch
    float Brightness;
    char Comments[1024];    // user comment (at most 199 bytes) or first COM segment (at most 1022)
    char GpsLatitudeRef[3];
    float GpsLatitude[3];   // degrees, minutes, seconds
    char GpsLongitudeRef[3];
    float GpsLongitude[3];
    int GpsAltitudeRef;     // non-zero: below sea level
    int GpsAltitude;        // metres, truncated toward zero
    bool IsExif;            // the last EXIF block decoded successfully
};

// Zero-fills the record, as before every reading and for every file that is not a JPEG.
inline void ClearExifInfo(ExifInfo& info) { info = ExifInfo{}; }

}  // namespace brivel
