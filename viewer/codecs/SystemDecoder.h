#pragma once
// The last resort of every load: Qt's image readers with their format plug-ins (TIFF, TGA, BMP, ...).
// Works without a display.
#include <QImage>

#include <string>

namespace brivel {

// A null QImage when no reader takes the file.
[[nodiscard]] QImage LoadWithSystemDecoder(const std::string& path);

}  // namespace brivel
