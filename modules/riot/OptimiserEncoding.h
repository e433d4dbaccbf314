#pragma once
// What the optimiser window computes, without the window: the output formats, one encode with the
// viewer's own encoders, the decoded preview, the size texts and the proposed file name.
#include "PixelImage.h"

#include <QImage>
#include <QString>

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace brivel {

enum class OptimiserFormat { WebpLossy, WebpLossless, Jpeg, Png };

struct OptimiserFormatInfo {
    OptimiserFormat format;
    const char* name;       // as the format list shows it
    const char* extension;  // with the dot
    const char* filter;     // the save dialog's filter
    int maxQuality;  // the slider's top for a lossy format (the WebP encoder takes 100 as lossless), else 0
};

// The formats in the order of the format list.
[[nodiscard]] std::span<const OptimiserFormatInfo> OptimiserFormats();
[[nodiscard]] const OptimiserFormatInfo& InfoOf(OptimiserFormat format);

inline constexpr int kDefaultQuality = 75;

struct EncodedImage {
    std::vector<std::uint8_t> bytes;  // the file as Save writes it
    QImage preview;                   // those bytes decoded again
    const char* error = nullptr;      // the encoder's message, or null
};

// Encodes the (opaque) image in the format; quality 1 up to the format's maximum for the lossy formats
// (a value outside is moved into that range), ignored for the others. The preview is the
// result decoded with the format's own decoder. Stops early, with an error, when `stop` turns true.
[[nodiscard]] EncodedImage EncodeForOptimiser(const PixelImage& image, OptimiserFormat format, int quality,
                                              const std::atomic<bool>* stop = nullptr);

// What the encoded size is compared with: the current file's size when it names a readable file, else
// the image's uncompressed size at three bytes per pixel.
struct OriginalSize {
    std::uint64_t bytes = 0;
    bool isFile = false;
};
[[nodiscard]] OriginalSize OriginalSizeOf(const std::string& path, int width, int height);

// "48,213 bytes (31.7 % of the original file)" or "... of the uncompressed image".
[[nodiscard]] QString SizeText(std::uint64_t encoded, const OriginalSize& original);

// The current file's folder and name with the format's extension in place of its own ("/p/a.png" ->
// "/p/a.webp"). Without a path, "image" with the extension, without a folder.
[[nodiscard]] std::string ProposedSavePath(const std::string& currentPath, OptimiserFormat format);

}  // namespace brivel
