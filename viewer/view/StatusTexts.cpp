/*
 * Formats status bar values as short texts. Numbers go through a fixed local buffer, with snprintf
 * bounding the write, and come back as a new string.
 */
#include "StatusTexts.h"

#include "ZoomMath.h"

#include <cstdio>

namespace brivel {

std::string PositionText(int oneBasedIndex, int count) {
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d", oneBasedIndex, count);
    return text;
}

std::string LoadingText(const std::string& path) { return path + " ..."; }

std::string PixelSizeText(int width, int height) {
    char text[32];
    std::snprintf(text, sizeof text, "%u x %u", static_cast<unsigned>(width), static_cast<unsigned>(height));
    return text;
}

std::string ZoomText(float zoom) {
    char text[32];
    std::snprintf(text, sizeof text, "Z:%u%%", ZoomPercent(zoom));
    return text;
}

std::string FileSizeText(std::uint64_t bytes) {
    char text[48];
    // Both limits are exclusive: 1024 bytes shows as "1024 B", 2048 as "2.00 K", and exactly
    // 1048576 still as "1024.00 K".
    if (bytes > 1048576)
        std::snprintf(text, sizeof text, "%.2f M", static_cast<double>(bytes) / 1048576.0);
    else if (bytes > 1024)
        std::snprintf(text, sizeof text, "%.2f K", static_cast<double>(bytes) / 1024.0);
    else
        std::snprintf(text, sizeof text, "%u B", static_cast<unsigned>(bytes));
    return text;
}

}  // namespace brivel
