#include "WindowlessModes.h"

#include "Conversion.h"
#include "JpegTransform.h"

namespace brivel {

bool IsWindowlessMode(const CommandLine& line) {
    switch (line.mode) {
        case RunMode::AutoRotate:
        case RunMode::Landscape:
            return true;
        case RunMode::Convert:
            return !line.outputPath.empty();
        case RunMode::None:
            return false;
    }
    return false;
}

void RunWindowlessMode(CommandLine line) {
    switch (line.mode) {
        case RunMode::AutoRotate:
            (void)AutoRotateFile(StripQuotes(line.inputPath));
            break;
        case RunMode::Landscape:
            (void)LandscapeFile(StripQuotes(line.inputPath));
            break;
        case RunMode::Convert:
            DeriveCropCorners(line);
            ConvertFile(StripQuotes(line.inputPath), StripQuotes(line.outputPath), line.lossless != 0,
                        line.quality, line.overwrite != 0, line.x1, line.y1, line.x2, line.y2);
            break;
        case RunMode::None:
            break;
    }
}

}  // namespace brivel
