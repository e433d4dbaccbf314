/*
 * Runs one job on one file and reports it as a WindowlessOutcome. The rotation modes check here
 * that the input is a JPEG, then translate the rotation's own result; conversion and thumbnails
 * leave the checking to the functions they call and pass on the reason those return.
 */
#include "WindowlessModes.h"

#include <cerrno>
#include <cstring>

#include "Conversion.h"
#include "FileType.h"
#include "JpegTransform.h"
#include "RegularFile.h"
#include "Thumbnail.h"

#include <unistd.h>

namespace brivel {
namespace {

WindowlessOutcome Succeeded() { return {true, {}}; }
WindowlessOutcome Failed(const std::string& path, const std::string& why) { return {false, path + ": " + why}; }

// The lossless modes work on readable JPEG files only; the reason when `path` is not one, else "".
std::string JpegInputProblem(const std::string& path) {
    // Opened only to learn why a path cannot be used; the descriptor is closed again before the
    // content check, which works from the path.
    const int fd = OpenRegularFile(path);
    if (fd < 0) return errno == EINVAL ? "not a regular file" : std::strerror(errno);
    ::close(fd);
    if (!IsValidJpegFile(path)) return "not a JPEG file";
    return {};
}

// Every outcome but Failed counts as success, so a file with nothing to turn does too.
WindowlessOutcome FromRotation(const std::string& path, AutoRotateOutcome outcome) {
    if (outcome == AutoRotateOutcome::Failed) return Failed(path, "the lossless rotation failed");
    return Succeeded();
}

}  // namespace

bool IsWindowlessMode(const CommandLine& line) {
    return DecideStart(line) == StartKind::Windowless;
}

// `line` is a copy, so the crop corners filled in for a conversion stay out of the caller's
// command line.
WindowlessOutcome RunWindowlessMode(CommandLine line) {
    const std::string input = StripQuotes(line.inputPath);
    switch (line.mode) {
        case RunMode::AutoRotate:
        case RunMode::Landscape: {
            // Tested first, because Failed would put the empty path in front and begin the message
            // with a bare colon.
            if (input.empty()) return {false, "no file named"};
            if (const std::string problem = JpegInputProblem(input); !problem.empty()) return Failed(input, problem);
            if (line.mode == RunMode::AutoRotate) return FromRotation(input, RotateByOrientation(input).outcome);
            return FromRotation(input, TurnToLandscape(input));
        }
        case RunMode::Convert: {
            // Has to precede ConvertFile, whose arguments read the corners from `line`.
            DeriveCropCorners(line);
            const ConversionResult result = ConvertFile(input, StripQuotes(line.outputPath), line.lossless != 0,
                                                        line.quality, line.overwrite != 0, line.x1, line.y1,
                                                        line.x2, line.y2);
            return result.written ? Succeeded() : WindowlessOutcome{false, result.reason};
        }
        case RunMode::Thumbnail: {
            const ThumbnailResult result =
                WriteThumbnail(input, StripQuotes(line.outputPath), line.thumbnailSize);
            return result.written ? Succeeded() : WindowlessOutcome{false, result.reason};
        }
        case RunMode::None:
            break;
    }
    // Reached only when no mode is set; the cases above all return.
    return {false, "no window-less mode"};
}

}  // namespace brivel
