#pragma once
// Writing images: the command-line conversion, the crop it applies, and the decisions of the save
// dialog that need no dialog (name completion, writer and quality by extension, the messages).
#include <cstdint>
#include <string>

#include "PixelImage.h"

namespace brivel {

inline constexpr const char* kUnknownExtensionMessage = "Unknown image extension";
inline constexpr const char* kIconTooBigMessage = "Can not save icons bigger than 255x255 pixels";
inline constexpr const char* kOverwriteQuestion = "Overwrite existing file?";
inline constexpr const char* kCouldNotSaveImageMessage = "Could not save image";
inline constexpr const char* kCouldNotWriteFileMessage = "Could not write file";

// What a conversion did: `written`, or one line saying why nothing was written.
struct ConversionResult {
    bool written = false;
    std::string reason;
};

// Loads `input`, crops it when x1 >= 0, y1 >= 0, x1 < x2 and y1 < y2 (corners inclusive), and writes
// it by the extension of the output's file name (no extension: WebP). Without `overwrite` an existing
// output is left alone. The output appears only complete: the writer fills a temporary file beside
// it, which replaces the output when the writer succeeded; any failure leaves no new file and an old
// output as it was.
[[nodiscard]] ConversionResult ConvertFile(const std::string& input, const std::string& output, bool lossless,
                                           int quality, bool overwrite, std::int64_t x1, std::int64_t y1,
                                           std::int64_t x2, std::int64_t y2);

// The inclusive rectangle (x1, y1)-(x2, y2) of the image, cut at the right and bottom edges. The old
// block is freed and the new image returned; when x1 or y1 lies outside the image, or memory runs
// out, the image is returned unchanged. The corners may be anywhere in 64 bits.
[[nodiscard]] PixelImage CropPixels(PixelImage image, std::int64_t x1, std::int64_t y1, std::int64_t x2,
                                    std::int64_t y2);

// The quality the conversion gives the WebP writer: 100 for lossless, else "-quality" when it lies
// in 0..100, else "WebpQuality".
[[nodiscard]] int ConversionWebpQuality(bool lossless, int quality);
// The JPEG quality of the conversion: "-quality" when it lies in 1..100, else "JpegQuality".
[[nodiscard]] int ConversionJpegQuality(int quality);

// The save dialog's file name: when the chosen name (after its last "/") has no dot, or its
// extension is not savable, the extension of filter entry `filterIndex` is appended, or ".webp" when
// that entry has none.
[[nodiscard]] std::string CompleteSaveName(const std::string& chosenPath, int filterIndex);

// Writes the image as the save dialog does, by the extension of `path` (compared without regard to
// case), after the overwrite question. WebP takes "WebpQuality", or 100 (lossless) when `filterIndex`
// is 2. As in the conversion, the file is replaced only by a complete new one. Returns null on success
// or the text to show: a writer's failure text, kIconTooBigMessage, kCouldNotSaveImageMessage,
// kUnknownExtensionMessage, or kCouldNotWriteFileMessage when the finished file could not be put in
// place. `hasAlpha` says whether WebP keeps the alpha bytes (they mean something for this image). The
// caller keeps the pixels from changing while they are encoded.
[[nodiscard]] const char* SaveImageAs(const PixelImage& image, bool hasAlpha, const std::string& path,
                                      int filterIndex);

}  // namespace brivel
