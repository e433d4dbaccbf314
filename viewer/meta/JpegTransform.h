#pragma once
// Lossless JPEG transforms of files: rotations, flips, the metadata-stripping pass, crop and
// grayscale, done on the DCT coefficients by libjpeg-turbo's transform call, and the in-place flows
// around them (automatic rotation from the EXIF orientation, portrait to landscape).
#include <string>
#include <vector>

namespace brivel {

enum TransformResult : int {
    kTransformOk = 0,
    kTransformSourceUnreadable = 1,
    kTransformDestinationUncreatable = 2,
    kTransformSamePath = 3,
    kTransformLibraryError = 4,
};

// Transforms `source` into `destination` as the switch words ask, in jpegtran's vocabulary:
// "-rotate" 90|180|270, "-flip" horizontal|vertical, "-transpose", "-transverse", "-crop" WxH+X+Y,
// "-grayscale", "-copy" all|none, "-trim" (always on anyway). Trimming of partial edge tiles is always
// on and perfect mode always off; a crop offset that is not on a tile boundary is moved back to it and
// the region widened by the same amount. Returns a TransformResult. Source and destination that are
// the same file (the same path, or two names of one file) give kTransformSamePath and nothing is done.
// On a library error the destination exists and holds nothing.
[[nodiscard]] int TransformJpegFile(const std::string& source, const std::string& destination,
                                    const std::vector<std::string>& switches);

// The whole-file transforms the viewer's commands offer. StripMetadata rewrites the file without
// turning it and without its metadata markers.
enum class JpegTurn { Rotate90, Rotate180, Rotate270, FlipVertical, FlipHorizontal, StripMetadata };

// The switch words of a transform.
[[nodiscard]] std::vector<std::string> SwitchesFor(JpegTurn turn);

// The turn of a clockwise angle of 180 or 270 degrees; any other angle is taken as 90.
[[nodiscard]] JpegTurn TurnForAngle(int degrees);

// Transforms the file in place. The source survives every failure, and a damaged source (a truncated
// or corrupt scan, which the library only warns about) is never replaced; harmless warnings such as
// stray bytes between segments do not stop it.
[[nodiscard]] bool RotateJpegFile(const std::string& path, JpegTurn turn);

// Gives `destination` the modification time of `source`; the access time stays as it is.
bool CopyFileTimes(const std::string& source, const std::string& destination);

// The rotation that turns a picture upright: 180, 90 or 270 for orientations 3, 6 and 8, else 0.
[[nodiscard]] int RotationForOrientation(int orientation);

// Rotation by the EXIF orientation (the Rotate Automatic command and "-autorotate"). After a
// successful rotation the orientation entry says 1, so the picture is not turned a second time.
enum class AutoRotateOutcome { NothingToDo, Rotated, Failed };
struct AutoRotateResult {
    AutoRotateOutcome outcome = AutoRotateOutcome::NothingToDo;
    int angle = 0;  // the angle chosen (also when the rotation failed)
};
[[nodiscard]] AutoRotateResult RotateByOrientation(const std::string& path);

// "-autorotate": the angle used (0 when none), whatever the outcome of the rotation.
int AutoRotateFile(const std::string& path);

// "-landscape": a JPEG taller than wide is turned 90 degrees clockwise and its orientation entry set
// to 1, in one replacement of the file. NothingToDo for a file that is no JPEG or not taller than
// wide.
[[nodiscard]] AutoRotateOutcome TurnToLandscape(const std::string& path);
// The same, true when the file was taken up (whether or not the rotation then succeeded).
bool LandscapeFile(const std::string& path);

// The text from the last "." is ".jpg" or ".jpeg" in any case.
[[nodiscard]] bool IsJpegExtension(const std::string& path);

// The JPEG size probe finds a baseline, extended or progressive frame with both sizes above 0.
[[nodiscard]] bool IsValidJpegFile(const std::string& path);

// The path with its extension (from the last ".") replaced by "_crop.jpg" / "_gray.jpg"; a path
// without a dot gets the suffix appended.
[[nodiscard]] std::string ProposedCropName(const std::string& path);
[[nodiscard]] std::string ProposedGrayName(const std::string& path);

// The crop region text "WxH+X+Y" of a selection in image pixels (right and bottom exclusive).
[[nodiscard]] std::string CropRegionText(unsigned left, unsigned top, unsigned right, unsigned bottom);

// True when the two paths name the same file: equal, or resolving (through links) to one path.
[[nodiscard]] bool ResolvesToSameFile(const std::string& a, const std::string& b);

// Lossless crop and grayscale into the chosen file, new or existing. The transform runs in memory and
// the chosen file is written in one replacement only when it succeeded, so a failure leaves it as it
// was (and creates nothing). When the chosen file is the current one (or a link to it), a damaged
// source is refused. True on success.
bool LosslessCropFile(const std::string& current, const std::string& chosen, const std::string& region);
bool LosslessGrayscaleFile(const std::string& current, const std::string& chosen);

// The transform on bytes in memory (for the fuzzer and the benchmarks): kTransformOk with the new
// file in `output`, or kTransformLibraryError. `refuseDamaged` refuses sources whose scan is truncated
// or corrupt.
[[nodiscard]] int TransformJpegBytes(const unsigned char* data, std::size_t size,
                                     const std::vector<std::string>& switches, bool refuseDamaged,
                                     std::vector<unsigned char>& output);

}  // namespace brivel
