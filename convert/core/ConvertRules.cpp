/*
 * Holds the converter's rules for paths, formats, crop numbers, command lines and log texts as
 * functions that work on their arguments and constant tables, without touching the file system.
 * For a conversion, OptionsForOutput supplies the format, OutputPathFor names the result,
 * SkipDecision says whether to go on and ConvertArguments builds the viewer's command line. The
 * remaining functions match names against filters and word the outcome.
 */
#include "ConvertRules.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>

namespace brivel::convert {
namespace {

std::string Lower(std::string text) {
    // The cast is needed because std::tolower is undefined for negative char values, which bytes
    // above 127 can be.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::size_t NameStart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// The position of the last "." of the file name, or npos.
std::size_t NameDot(const std::string& path) {
    // A dot before the name belongs to a folder: in "/a.b/photo" the last dot is at 2 and the name
    // starts at 5, so there is no extension.
    const auto dot = path.rfind('.');
    return dot == std::string::npos || dot < NameStart(path) ? std::string::npos : dot;
}

}  // namespace

std::string NameExtension(const std::string& path) {
    const auto dot = NameDot(path);
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

// "/a/b.png" gives "/a" and "/b.png" gives "/"; a bare name gives an empty string.
std::string FolderPart(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// "/a/b.png" with "webp" becomes "/a/b.webp", while "/a.b/c" has no extension to replace and
// becomes "/a.b/c.webp".
std::string OutputPathFor(const std::string& input, const std::string& targetExtension) {
    const auto dot = NameDot(input);
    if (dot == std::string::npos) return input + "." + targetExtension;
    return input.substr(0, dot + 1) + targetExtension;
}

const std::vector<std::string>& ImageFilterExtensions() {
    static const std::vector<std::string> extensions = {"webp", "jpg", "jpeg", "bgra", "png", "gif",
                                                        "bmp",  "tif", "tiff", "jp2",  "qoi"};
    return extensions;
}

// "images" is no extension but the group that FilterMatches looks up in ImageFilterExtensions.
// That group lacks ico, tga and svg, so those need their own filter.
const std::vector<std::string>& InputFilterItems() {
    static const std::vector<std::string> items = {"images", "webp", "bgra", "jpg", "png", "gif",
                                                   "bmp",    "ico",  "tga",  "tiff", "svg", "qoi"};
    return items;
}

// OptionsForOutput picks an entry by position, and the first one is its fallback, so the order
// matters. The two webp entries differ only in label and lossless flag.
const std::vector<OutputFormat>& OutputFormats() {
    static const std::vector<OutputFormat> formats = {
        {"webp", "webp", false}, {"webp lossless", "webp", true}, {"bgra", "bgra", false}, {"jpg", "jpg", false},
        {"png", "png", false},   {"bmp", "bmp", false},           {"ico", "ico", false},   {"tga", "tga", false},
        {"tif", "tif", false},   {"qoi", "qoi", false},
    };
    return formats;
}

// Case is ignored on both sides. A single filter matches its exact spelling only: "jpg" rejects
// photo.jpeg, which "images" accepts.
bool FilterMatches(const std::string& filter, const std::string& name) {
    const std::string extension = Lower(NameExtension(name));
    if (filter == "images") {
        const auto& images = ImageFilterExtensions();
        return std::find(images.begin(), images.end(), extension) != images.end();
    }
    return extension == Lower(filter);
}

// Leading blanks are skipped; anything else that is not a whole number gives 0. " -12" yields -12,
// but "12px" and "12 " yield 0.
std::int32_t ParseCropNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const std::string rest = text.substr(i);
    // Eleven characters are enough for the longest 32-bit value, "-2147483648".
    if (rest.empty() || rest.size() > 11) return 0;
    std::size_t digitsStart = 0;
    bool negative = false;
    if (rest[0] == '+' || rest[0] == '-') {
        negative = rest[0] == '-';
        digitsStart = 1;
    }
    if (digitsStart == rest.size()) return 0;
    long long value = 0;
    for (std::size_t k = digitsStart; k < rest.size(); ++k) {
        if (!std::isdigit(static_cast<unsigned char>(rest[k]))) return 0;
        value = value * 10 + (rest[k] - '0');  // at most 11 digits: no overflow of 64 bits
    }
    if (negative) value = -value;
    // Out-of-range numbers become 0 rather than the nearest limit.
    if (value < INT32_MIN || value > INT32_MAX) return 0;
    return static_cast<std::int32_t>(value);
}

CropBox CropBoxFromFields(const CropFields& fields) {
    CropBox box;
    box.x1 = ParseCropNumber(fields.x1);
    box.y1 = ParseCropNumber(fields.y1);
    box.x2 = ParseCropNumber(fields.x2);
    box.y2 = ParseCropNumber(fields.y2);
    // Held in 64 bits so that adding a start and a size near the 32-bit limit cannot overflow.
    const std::int64_t width = ParseCropNumber(fields.width);
    const std::int64_t height = ParseCropNumber(fields.height);
    // The far edge is inclusive: x1 = 10 with width 100 gives x2 = 109. A nonzero X2 wins over the
    // width, and each axis is settled separately.
    if (box.x2 == 0 && width > 0) box.x2 = box.x1 + width - 1;
    if (box.y2 == 0 && height > 0) box.y2 = box.y1 + height - 1;
    return box;
}

// An index outside the table, such as -1 for no selection, falls back to entry 0. Quality,
// overwrite and crop are not set here.
ConvertOptions OptionsForOutput(int index) {
    const auto& formats = OutputFormats();
    const OutputFormat& format =
        formats[index >= 0 && index < static_cast<int>(formats.size()) ? static_cast<std::size_t>(index) : 0];
    ConvertOptions options;
    options.targetExtension = format.extension;
    options.lossless = format.lossless;
    return options;
}

std::vector<std::string> ConvertArguments(const ConvertOptions& options, const std::string& input,
                                          const std::string& output) {
    std::vector<std::string> arguments = {"-convert"};
    if (options.lossless) arguments.push_back("-lossless");
    // The quality text is passed on as it stands, without being parsed.
    if (!options.qualityText.empty()) arguments.insert(arguments.end(), {"-quality", options.qualityText});
    if (options.overwrite) arguments.push_back("-overwrite");
    if (!options.crop.IsEmpty()) {
        const CropBox& box = options.crop;
        arguments.insert(arguments.end(), {"-x1", std::to_string(box.x1), "-y1", std::to_string(box.y1), "-x2",
                                           std::to_string(box.x2), "-y2", std::to_string(box.y2)});
    }
    // By the usual convention "--" ends the options, so a path starting with "-" is still read as
    // a path.
    arguments.insert(arguments.end(), {"--", input, output});
    return arguments;
}

std::vector<std::string> RotateArguments(RotateKind kind, const std::string& path) {
    return {kind == RotateKind::AutoRotate ? "-autorotate" : "-landscape", "--", path};
}

// The extension test comes first, so overwrite does not lift it: photo.PNG is skipped when the
// target is png. "jpeg" and "jpg" count as different.
SkipReason SkipDecision(const std::string& input, const std::string& output, bool outputExists, bool overwrite) {
    if (Lower(NameExtension(output)) == Lower(NameExtension(input))) return SkipReason::SameExtension;
    if (outputExists && !overwrite) return SkipReason::OutputExists;
    return SkipReason::None;
}

std::optional<std::int64_t> SizePercentage(std::uint64_t outputSize, std::uint64_t inputSize) {
    // Avoids a division by zero; WroteLine then leaves the percentage out.
    if (inputSize == 0) return std::nullopt;
    // 100 x a file size fits 128 bits whatever the size.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(outputSize) * 100u;
    unsigned __int128 quotient = scaled / inputSize;
    const unsigned __int128 twiceRemainder = (scaled % inputSize) * 2u;
    // Rounds to the nearest whole percent, with halves going to the even number: 1 of 8 bytes is
    // 12.5 and gives 12, 3 of 8 is 37.5 and gives 38.
    if (twiceRemainder > inputSize || (twiceRemainder == inputSize && (quotient & 1u))) ++quotient;
    if (quotient > static_cast<unsigned __int128>(INT64_MAX)) return INT64_MAX;
    return static_cast<std::int64_t>(quotient);
}

std::string ProcessingLine(const std::string& input) { return "Processing: " + input; }
std::string SkippingLine(const std::string& output) { return "Skipping: " + output; }
std::string WroteLine(const std::string& output, std::optional<std::int64_t> percentage) {
    if (!percentage) return "Wrote: " + output;
    return "Wrote: " + output + " (" + std::to_string(*percentage) + "%)";
}
std::string FailedToWriteLine(const std::string& output) { return "Failed to write: " + output; }
std::string ConvertedLine(int count) { return "Converted: " + std::to_string(count); }
std::string FailedLine(int count) { return "Failed: " + std::to_string(count); }

std::string SystemErrorText(int code, const std::string& systemText) {
    // The fixed text and the longest int need 35 bytes with the terminator. The system text is
    // appended outside the buffer, so its length does not matter.
    char head[64];
    std::snprintf(head, sizeof head, "System Error.  Code: %d.\n", code);
    return head + systemText;
}

}  // namespace brivel::convert
