#pragma once
// The batch converter's rules as plain functions: names and paths, the filter of the folder scan,
// the crop box, the viewer's argument lists and the texts of the log. No Qt.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brivel::convert {

// The extension of a path's file name, without its dot: the text after the last "." of the name;
// empty when the name has none. A dot in a folder name does not count.
[[nodiscard]] std::string NameExtension(const std::string& path);

// The folder part of a path: the text before its last "/", except that a path whose only "/" is its
// first keeps it ("/x.jpg" gives "/"); empty when there is no "/".
[[nodiscard]] std::string FolderPart(const std::string& path);

// folder + "/" + name, without doubling a "/" the folder already ends with.
[[nodiscard]] std::string JoinPath(const std::string& folder, const std::string& name);

// The output of a conversion: the input up to and including the last "." of its file name, then the
// target extension; an input whose name has no "." gets "." and the extension appended.
[[nodiscard]] std::string OutputPathFor(const std::string& input, const std::string& targetExtension);

// Whether a file name is taken by the filter of the folder scan: "images" takes the usual photo
// formats, any other text is one extension (compared without regard to case), and an empty filter
// takes names without extension.
[[nodiscard]] bool FilterMatches(const std::string& filter, const std::string& name);

// The extensions the filter "images" takes. Icons, Targa and SVG are not among them.
[[nodiscard]] const std::vector<std::string>& ImageFilterExtensions();

// The entries of the "Save As" list, in order, and what each one means.
struct OutputFormat {
    const char* item;       // the text of the list
    const char* extension;  // the output extension
    bool lossless;
};
[[nodiscard]] const std::vector<OutputFormat>& OutputFormats();
// The entries of the filter box.
[[nodiscard]] const std::vector<std::string>& InputFilterItems();

// A crop edit's value: leading blanks are dropped; a text longer than 11 characters, or one that is
// not a whole 32-bit integer, gives 0.
[[nodiscard]] std::int32_t ParseCropNumber(const std::string& text);

// The crop box, corners inclusive. 64 bits: x1 + width - 1 may pass 32 bits.
struct CropBox {
    std::int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // No crop switches: a corner is negative or the box is empty.
    [[nodiscard]] bool IsEmpty() const { return x1 < 0 || y1 < 0 || x1 >= x2 || y1 >= y2; }
};

// The six texts of the crop window.
struct CropFields {
    std::string x1 = "0", y1 = "0", x2 = "0", y2 = "0", width = "0", height = "0";
};

// The box of the crop window's texts: X2 = X1 + W - 1 when X2 is 0 and W > 0, and so for Y2 with H.
[[nodiscard]] CropBox CropBoxFromFields(const CropFields& fields);

// What a conversion run asks the viewer for.
struct ConvertOptions {
    std::string targetExtension = "webp";
    bool lossless = false;
    std::string qualityText;  // passed as typed when not empty (the viewer reads it leniently)
    bool overwrite = false;
    CropBox crop;
};

// The options of the "Save As" entry `index` (out of range: the first entry).
[[nodiscard]] ConvertOptions OptionsForOutput(int index);

// The viewer's arguments for one conversion: "-convert", the switches, then "--" (so no path can
// pass for a switch) and the input and output paths, each one argument whatever it contains.
[[nodiscard]] std::vector<std::string> ConvertArguments(const ConvertOptions& options, const std::string& input,
                                                        const std::string& output);

enum class RotateKind { AutoRotate, Landscape };
[[nodiscard]] std::vector<std::string> RotateArguments(RotateKind kind, const std::string& path);

// Why an entry of the queue is not converted.
enum class SkipReason {
    None,
    SameExtension,  // the output would have the input's extension (any case)
    OutputExists,   // and Overwrite is off
};
[[nodiscard]] SkipReason SkipDecision(const std::string& input, const std::string& output, bool outputExists,
                                      bool overwrite);

// 100 x output / input, rounded to the nearest integer with halves to even, without overflow. None
// when the input size is 0 (an empty or vanished input), where there is no ratio to give.
[[nodiscard]] std::optional<std::int64_t> SizePercentage(std::uint64_t outputSize, std::uint64_t inputSize);

// The lines of the log.
[[nodiscard]] std::string ProcessingLine(const std::string& input);
[[nodiscard]] std::string SkippingLine(const std::string& output);
[[nodiscard]] std::string WroteLine(const std::string& output, std::optional<std::int64_t> percentage);
[[nodiscard]] std::string FailedToWriteLine(const std::string& output);
inline constexpr const char* kFinishedLine = "Finished!";
[[nodiscard]] std::string ConvertedLine(int count);
[[nodiscard]] std::string FailedLine(int count);

// The message of a viewer that could not be started: the code and the system's text.
[[nodiscard]] std::string SystemErrorText(int code, const std::string& systemText);

}  // namespace brivel::convert
