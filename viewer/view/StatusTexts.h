#pragma once
// The texts of the status bar panes.
#include <cstdint>
#include <string>

namespace brivel {

inline constexpr int kPanePosition = 59140;  // "3/17"
inline constexpr int kPanePath = 59141;      // the path, "path ..." while decoding
inline constexpr int kPaneSize = 59143;      // "640 x 480"
inline constexpr int kPaneZoom = 59144;      // "Z:100%"
inline constexpr int kPaneFileSize = 59145;  // "2.00 K"

[[nodiscard]] std::string PositionText(int oneBasedIndex, int count);
[[nodiscard]] std::string LoadingText(const std::string& path);
[[nodiscard]] std::string PixelSizeText(int width, int height);
[[nodiscard]] std::string ZoomText(float zoom);
// Above 1048576 bytes "%.2f M", above 1024 "%.2f K", otherwise "%u B".
[[nodiscard]] std::string FileSizeText(std::uint64_t bytes);

}  // namespace brivel
