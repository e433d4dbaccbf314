/*
 * Turns, flips, crops or greys JPEGs by rearranging their compressed coefficients through
 * TurboJPEG, without decoding to pixels. Each request starts as jpegtran-style words;
 * ParseSwitches turns them into a TransformRequest and RunTransform carries it out in memory. The
 * turning functions replace the file they read, crop and grayscale write to a chosen path, and
 * TransformJpegBytes and TransformJpegFile return status codes. Paths that write over their own
 * source ask RunTransform to refuse damaged images, since the original would be lost. The
 * automatic turns take their direction from the EXIF orientation or from the image's proportions.
 */
#include "JpegTransform.h"

#include "AtomicReplace.h"
#include "ExifInfo.h"
#include "ExifOrientation.h"
#include "ExifReader.h"
#include "FdTransfer.h"
#include "FileType.h"
#include "JpegScanCheck.h"

#include <turbojpeg.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brivel {
namespace {

// The library's messages go to standard error only when the user asked for debug output.
void DebugMessage(const char* where, const char* text) {
    // Any value of the variable counts as asking, even an empty one.
    if (std::getenv("BRIVEL_DEBUG")) std::fprintf(stderr, "Brivel: %s: %s\n", where, text);
}

// The defaults describe a plain copy that keeps the metadata. The four crop numbers mean something
// only once `crop` is set.
struct TransformRequest {
    int op = TJXOP_NONE;
    bool opSet = false;
    bool copyNone = false;
    bool grayscale = false;
    bool crop = false;
    unsigned long cropWidth = 0, cropHeight = 0, cropX = 0, cropY = 0;
};

// Reads decimal digits at `p` and leaves `p` on the first character after them, so the caller can
// test the separator. At least one digit is required, which rules out signs and spaces. The limit
// is tested after each digit, so a long run of digits is stopped early: with a 64-bit unsigned
// long, 4294967295 passes and 4294967296 does not.
bool ParseUnsigned(const char*& p, unsigned long& value) {
    if (*p < '0' || *p > '9') return false;
    value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + static_cast<unsigned long>(*p - '0');
        if (value > 0xFFFFFFFFul) return false;
        ++p;
    }
    return true;
}

// "WxH+X+Y", all four parts present.
bool ParseCropRegion(const std::string& text, TransformRequest& request) {
    // Each step relies on the one before: a mismatch returns at once, so `p` is not read again
    // after stepping over the terminator. "100x50+21+35" gives width 100, height 50, X 21, Y 35;
    // trailing text or a zero width or height is refused.
    const char* p = text.c_str();
    if (!ParseUnsigned(p, request.cropWidth) || *p++ != 'x') return false;
    if (!ParseUnsigned(p, request.cropHeight) || *p++ != '+') return false;
    if (!ParseUnsigned(p, request.cropX) || *p++ != '+') return false;
    if (!ParseUnsigned(p, request.cropY) || *p != 0) return false;
    return request.cropWidth > 0 && request.cropHeight > 0;
}

// A second operation is refused even when it repeats the first, so "-rotate 90 -rotate 90" fails
// rather than turning by 180.
bool SetOperation(TransformRequest& request, int op) {
    if (request.opSet) return false;  // one transformation at a time, as jpegtran insists
    request.op = op;
    request.opSet = true;
    return true;
}

// On false the request may be half filled and must not be used. An empty list is valid and leaves
// the defaults. Of several -copy or -crop switches the last one wins.
bool ParseSwitches(const std::vector<std::string>& words, TransformRequest& request) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // A switch that needs a value but stands last fails its `hasNext` test, falls through to
        // the final branch and is refused as unknown.
        const bool hasNext = i + 1 < words.size();
        if (word == "-rotate" && hasNext) {
            const std::string& angle = words[++i];
            const int op = angle == "90" ? TJXOP_ROT90 : angle == "180" ? TJXOP_ROT180 : angle == "270" ? TJXOP_ROT270 : -1;
            if (op < 0 || !SetOperation(request, op)) return false;
        } else if (word == "-flip" && hasNext) {
            const std::string& axis = words[++i];
            const int op = axis == "horizontal" ? TJXOP_HFLIP : axis == "vertical" ? TJXOP_VFLIP : -1;
            if (op < 0 || !SetOperation(request, op)) return false;
        } else if (word == "-transpose") {
            if (!SetOperation(request, TJXOP_TRANSPOSE)) return false;
        } else if (word == "-transverse") {
            if (!SetOperation(request, TJXOP_TRANSVERSE)) return false;
        } else if (word == "-copy" && hasNext) {
            const std::string& what = words[++i];
            if (what == "none")
                request.copyNone = true;
            else if (what == "all")
                request.copyNone = false;
            else
                return false;
        } else if (word == "-crop" && hasNext) {
            if (!ParseCropRegion(words[++i], request)) return false;
            request.crop = true;
        } else if (word == "-grayscale" || word == "-greyscale") {
            request.grayscale = true;
        } else if (word == "-trim") {
            // always on
        } else {
            return false;
        }
    }
    return true;
}

struct HandleCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
// The output buffer is allocated by the library and has to go back through tjFree, not delete.
struct TjFreer {
    void operator()(unsigned char* p) const { tjFree(p); }
};
using TjBuffer = std::unique_ptr<unsigned char, TjFreer>;

// The transform itself. On success `output` holds the new file of `outputSize` bytes. The library
// warns and goes on where a file is damaged; with `refuseDamaged` a source whose image data would be
// partly replaced by filler is refused, while harmless warnings (stray bytes between segments, as
// many cameras write) are let through.
bool RunTransform(const unsigned char* data, std::size_t size, const TransformRequest& request, bool refuseDamaged,
                  TjBuffer& output, unsigned long& outputSize) {
    if (!data || size == 0) return false;
    std::unique_ptr<void, HandleCloser> handle(tjInitTransform());
    if (!handle) return false;

    tjtransform transform{};
    transform.op = request.op;
    // Turns and mirrors move whole tiles, so a partial tile at an edge cannot always be moved to
    // the other side. Trimming drops it: mirroring a 1003-pixel-wide image with 16-pixel tiles
    // horizontally leaves 992.
    transform.options = TJXOPT_TRIM;
    if (request.copyNone) transform.options |= TJXOPT_COPYNONE;
    if (request.grayscale) transform.options |= TJXOPT_GRAY;
    if (request.crop) {
        int width = 0, height = 0, subsampling = 0, colourspace = 0;
        // The subsampling picks the tile size from the library's tables below, so a value outside
        // their range is refused before it is used as an index.
        if (tjDecompressHeader3(handle.get(), data, size, &width, &height, &subsampling, &colourspace) != 0 ||
            subsampling < 0 || subsampling >= TJ_NUMSAMP) {
            DebugMessage("lossless crop", tjGetErrorStr2(handle.get()));
            return false;
        }
        // The library wants the region to start on a tile boundary; move the start back to it and
        // widen the region by the same amount, so the requested pixels are all kept.
        const unsigned long tileWidth = static_cast<unsigned long>(tjMCUWidth[subsampling]);
        const unsigned long tileHeight = static_cast<unsigned long>(tjMCUHeight[subsampling]);
        // With 16x16 tiles, "100x50+21+35" has extraX 5 and extraY 3, so the region becomes 105x53
        // starting at 16, 32. The result can therefore be larger than what was asked for.
        const unsigned long extraX = request.cropX % tileWidth;
        const unsigned long extraY = request.cropY % tileHeight;
        const unsigned long x = request.cropX - extraX, y = request.cropY - extraY;
        const unsigned long w = request.cropWidth + extraX, h = request.cropHeight + extraY;
        // The start is compared first, because `width - x` and `height - y` are unsigned and would
        // wrap if the start lay beyond the edge. Passing these tests also means that the four
        // values fit the int fields below.
        if (x >= static_cast<unsigned long>(width) || y >= static_cast<unsigned long>(height) ||
            w > static_cast<unsigned long>(width) - x || h > static_cast<unsigned long>(height) - y) {
            DebugMessage("lossless crop", "crop region outside the image");
            return false;
        }
        transform.options |= TJXOPT_CROP;
        transform.r.x = static_cast<int>(x);
        transform.r.y = static_cast<int>(y);
        transform.r.w = static_cast<int>(w);
        transform.r.h = static_cast<int>(h);
    }

    // A null pointer and a zero size leave the allocation to the library.
    unsigned char* buffer = nullptr;
    unsigned long bufferSize = 0;
    const int status = tjTransform(handle.get(), data, size, 1, &buffer, &bufferSize, &transform, 0);
    // Ownership is taken before the status is looked at, so the buffer is released on the failing
    // returns too.
    output.reset(buffer);
    if (status != 0) {
        DebugMessage("lossless transform", tjGetErrorStr2(handle.get()));
        // After a warning the output is complete, as jpegtran's would be; only the library's message
        // of the first warning is at hand, so the source is examined again to tell what was met.
        if (tjGetErrorCode(handle.get()) != TJERR_WARNING || !buffer || bufferSize == 0) return false;
        // The second pass over the source runs only after a warning, so an image that transforms
        // without one is not decoded twice. Without `refuseDamaged` the output is accepted along
        // with the warning.
        if (refuseDamaged && CheckJpegScan(data, size) != ScanCheck::Intact) return false;
    }
    outputSize = bufferSize;
    return buffer != nullptr && bufferSize > 0;
}

// Reads a whole regular file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes, struct stat* info = nullptr) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // Asking the open descriptor rather than the path ties the type and size to the very file that
    // is read. Directories and pipes are turned away here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    bytes.resize(static_cast<std::size_t>(st.st_size));
    const long done = ReadFully(fd, bytes.data(), bytes.size());
    ::close(fd);
    // The vector is cut to what was really read. A failed read leaves it empty while the result is
    // still true; RunTransform then refuses the empty input.
    bytes.resize(done < 0 ? 0 : static_cast<std::size_t>(done));
    if (info) *info = st;
    return true;
}

// Replaces `path` with the transform of `bytes` (its current content). Damaged sources are refused
// rather than replaced by a padded copy.
bool TransformInPlace(const std::string& path, const std::vector<unsigned char>& bytes, const TransformRequest& request,
                      bool resetOrientation, const char* tempTag) {
    TjBuffer output;
    unsigned long outputSize = 0;
    if (!RunTransform(bytes.data(), bytes.size(), request, true, output, outputSize)) return false;
    // The tag is reset in memory before the file is replaced, so the turned image and its new
    // orientation reach the disk together. Otherwise a viewer that honours the tag would turn the
    // image once more.
    if (resetOrientation) (void)ResetExifOrientation(output.get(), outputSize);
    return ReplaceFileAtomically(path, output.get(), outputSize, tempTag);
}

// `resetOrientation` is for callers whose turn is meant to leave the image upright; with false the
// orientation tag is not touched.
bool TransformTurnInPlace(const std::string& path, JpegTurn turn, bool resetOrientation) {
    TransformRequest request;
    if (!ParseSwitches(SwitchesFor(turn), request)) return false;
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    return TransformInPlace(path, bytes, request, resetOrientation, "___trans___");
}

// "/a/photo.jpeg" with "_crop.jpg" gives "/a/photo_crop.jpg", and "/a.b/photo" gives
// "/a.b/photo_crop.jpg".
std::string ReplaceExtension(const std::string& path, const char* suffix) {
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    // A dot inside a folder name is not an extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + suffix;
    return path.substr(0, dot) + suffix;
}

// Compares device and inode, so hard links and symbolic links to one file are both recognised. A
// path that does not exist yet, as a new destination may not, gives false.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Crop and grayscale into the chosen file. The transform runs in memory, so the chosen file (the
// current one or any other the user agreed to replace) is written only with a complete result, in
// one replacement. Writing over the current file refuses a damaged source, whose missing parts
// would otherwise come back as filler in place of the original.
bool TransformToChosen(const std::string& current, const std::string& chosen, const std::vector<std::string>& switches,
                       const char* tempTag) {
    TransformRequest request;
    if (!ParseSwitches(switches, request)) return false;
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(current, bytes)) return false;
    TjBuffer output;
    unsigned long outputSize = 0;
    // A damaged source is refused only when the result would land on the source itself; written
    // elsewhere, the original stays available.
    if (!RunTransform(bytes.data(), bytes.size(), request, ResolvesToSameFile(current, chosen), output, outputSize))
        return false;
    return WriteFileAtomically(chosen, output.get(), outputSize, tempTag);
}

}  // namespace

// `output` is emptied first, so it holds nothing after a failure, and `data` must not point into
// it. Bad switches and a failed transform return the same code.
int TransformJpegBytes(const unsigned char* data, std::size_t size, const std::vector<std::string>& switches,
                       bool refuseDamaged, std::vector<unsigned char>& output) {
    output.clear();
    TransformRequest request;
    if (!ParseSwitches(switches, request)) return kTransformLibraryError;
    TjBuffer buffer;
    unsigned long bufferSize = 0;
    if (!RunTransform(data, size, request, refuseDamaged, buffer, bufferSize)) return kTransformLibraryError;
    output.assign(buffer.get(), buffer.get() + bufferSize);
    return kTransformOk;
}

int TransformJpegFile(const std::string& source, const std::string& destination,
                      const std::vector<std::string>& switches) {
    TransformRequest request;
    if (!ParseSwitches(switches, request)) return kTransformLibraryError;
    if (source == destination) return kTransformSamePath;
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(source, bytes)) return kTransformSourceUnreadable;
    // Two names of one file: opening the destination for writing would empty the source.
    if (SameFile(source, destination)) return kTransformSamePath;
    // O_TRUNC empties an existing destination at once, which is why the switches, both path
    // comparisons and the reading of the source come first: their failures leave it untouched.
    const int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return kTransformDestinationUncreatable;
    TjBuffer output;
    unsigned long outputSize = 0;
    bool ok = RunTransform(bytes.data(), bytes.size(), request, false, output, outputSize);
    if (ok) ok = WriteFully(fd, output.get(), outputSize);
    // Closing can report a write error that had not surfaced earlier, so its result counts towards
    // success.
    if (::close(fd) != 0) ok = false;
    return ok ? kTransformOk : kTransformLibraryError;
}

// The words must stay within what ParseSwitches accepts, since RotateByOrientation ignores its
// result. StripMetadata names no operation, so the image keeps its position and only the metadata
// goes.
std::vector<std::string> SwitchesFor(JpegTurn turn) {
    switch (turn) {
        case JpegTurn::Rotate90:
            return {"-rotate", "90"};
        case JpegTurn::Rotate180:
            return {"-rotate", "180"};
        case JpegTurn::Rotate270:
            return {"-rotate", "270"};
        case JpegTurn::FlipVertical:
            return {"-flip", "vertical"};
        case JpegTurn::FlipHorizontal:
            return {"-flip", "horizontal"};
        case JpegTurn::StripMetadata:
            return {"-copy", "none"};
    }
    // Reached only by a value that is none of the enumerators.
    return {"-rotate", "90"};
}

// Angles other than 180 and 270 become a quarter turn, 0 included, so a caller has to filter out
// "no turn" first, as RotateByOrientation does.
JpegTurn TurnForAngle(int degrees) {
    if (degrees == 180) return JpegTurn::Rotate180;
    if (degrees == 270) return JpegTurn::Rotate270;
    return JpegTurn::Rotate90;
}

bool RotateJpegFile(const std::string& path, JpegTurn turn) {
    return TransformTurnInPlace(path, turn, false);
}

// Only the modification time is carried over. The destination must already exist and be writable,
// because it is opened for reading and writing without being created.
bool CopyFileTimes(const std::string& source, const std::string& destination) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st {};
    const bool statted = ::fstat(in, &st) == 0;
    ::close(in);
    if (!statted) return false;
    const int out = ::open(destination.c_str(), O_RDWR | O_CLOEXEC);
    if (out < 0) return false;
    // The order is access time, then modification time; UTIME_OMIT leaves the first as it is.
    const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    const bool ok = ::futimens(out, times) == 0;
    ::close(out);
    return ok;
}

// Gives the clockwise turn that makes the image upright. The mirrored orientations 2, 4, 5 and 7
// yield 0 just like the normal 1, so such files are left alone.
int RotationForOrientation(int orientation) {
    switch (orientation) {
        case 3: return 180;
        case 6: return 90;
        case 8: return 270;
        default: return 0;
    }
}

// The file is read once, and the tag and the transform both work on those bytes. The angle is set
// before the transform is tried and stays set when the outcome is Failed.
AutoRotateResult RotateByOrientation(const std::string& path) {
    AutoRotateResult result;
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, bytes)) return result;
    ExifInfo info;
    (void)ReadJpegMetadataFromMemory(bytes.data(), bytes.size(), info);
    if (!info.IsExif) return result;
    result.angle = RotationForOrientation(info.Orientation);
    if (result.angle == 0) return result;
    TransformRequest request;
    (void)ParseSwitches(SwitchesFor(TurnForAngle(result.angle)), request);
    result.outcome = TransformInPlace(path, bytes, request, true, "___trans___") ? AutoRotateOutcome::Rotated
                                                                                 : AutoRotateOutcome::Failed;
    return result;
}

// A nonzero angle says that a turn was called for, not that the file was rewritten;
// RotateByOrientation's outcome tells the two apart.
int AutoRotateFile(const std::string& path) { return RotateByOrientation(path).angle; }

AutoRotateOutcome TurnToLandscape(const std::string& path) {
    int width = 0, height = 0;
    // An image whose size cannot be read is treated like one that is already square or wide. At
    // 600x800 the turn goes ahead.
    if (!ProbeJpegSize(path, width, height) || height <= width) return AutoRotateOutcome::NothingToDo;
    return TransformTurnInPlace(path, JpegTurn::Rotate90, true) ? AutoRotateOutcome::Rotated
                                                                : AutoRotateOutcome::Failed;
}

// True for a failed turn as well, since only NothingToDo counts as false.
bool LandscapeFile(const std::string& path) { return TurnToLandscape(path) != AutoRotateOutcome::NothingToDo; }

// Judges by the name alone and does not open the file.
bool IsJpegExtension(const std::string& path) {
    const std::string extension = ToLowerAscii(ExtensionOf(path));
    return extension == ".jpg" || extension == ".jpeg";
}

bool IsValidJpegFile(const std::string& path) {
    int width = 0, height = 0;
    return ProbeJpegSize(path, width, height) && width > 0 && height > 0;
}

// The new name ends in .jpg even if the source ended in .jpeg, and nothing here checks whether
// that file already exists.
std::string ProposedCropName(const std::string& path) { return ReplaceExtension(path, "_crop.jpg"); }
std::string ProposedGrayName(const std::string& path) { return ReplaceExtension(path, "_gray.jpg"); }

// Compares resolved paths, so symbolic links are followed but two hard links count as different
// files, unlike in SameFile. A path that cannot be resolved, such as a file not yet created,
// matches only an identical string.
bool ResolvesToSameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::unique_ptr<char, decltype(&std::free)> ra(::realpath(a.c_str(), nullptr), &std::free);
    std::unique_ptr<char, decltype(&std::free)> rb(::realpath(b.c_str(), nullptr), &std::free);
    return ra && rb && std::strcmp(ra.get(), rb.get()) == 0;
}

// Writes the form that ParseCropRegion reads; right and bottom lie just outside the region. Left
// 10, top 20, right 110, bottom 70 give "100x50+10+20". If right equals left, the zero width is
// refused when the text is parsed.
std::string CropRegionText(unsigned left, unsigned top, unsigned right, unsigned bottom) {
    char text[64];
    std::snprintf(text, sizeof text, "%ux%u+%u+%u", right - left, bottom - top, left, top);
    return text;
}

bool LosslessCropFile(const std::string& current, const std::string& chosen, const std::string& region) {
    return TransformToChosen(current, chosen, {"-crop", region}, "___crop___");
}

bool LosslessGrayscaleFile(const std::string& current, const std::string& chosen) {
    return TransformToChosen(current, chosen, {"-grayscale"}, "___gray___");
}

}  // namespace brivel
