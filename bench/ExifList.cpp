// Lists the main EXIF tags of every file named on the command line, one line per file: the program
// that the EXIF-reading comparison runs beside exiv2 (see README.md).
#include "ExifReader.h"

#include <cstdio>

int main(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        brivel::ExifInfo e;
        (void)brivel::ReadJpegMetadata(argv[i], e);
        std::printf("%s|%s|%s|%s|%d|%g|%g|%d|%g|%s %g %g %g|%s %g %g %g\n", argv[i], e.CameraMake, e.CameraModel,
                    e.DateTaken, e.Orientation, static_cast<double>(e.ExposureTime),
                    static_cast<double>(e.ApertureFNumber), e.IsoEquivalent, static_cast<double>(e.FocalLength),
                    e.GpsLatitudeRef, static_cast<double>(e.GpsLatitude[0]), static_cast<double>(e.GpsLatitude[1]),
                    static_cast<double>(e.GpsLatitude[2]), e.GpsLongitudeRef, static_cast<double>(e.GpsLongitude[0]),
                    static_cast<double>(e.GpsLongitude[1]), static_cast<double>(e.GpsLongitude[2]));
    }
    return 0;
}
