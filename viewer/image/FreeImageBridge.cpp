/*
 * Answers as if the library were absent, whatever the arguments: loads give a null image, saves
 * report false, and opening gives a null pointer.
 */
#include "FreeImageBridge.h"

namespace brivel {
bool IsFreeImageAvailable() { return false; }
PixelImage LoadWithFreeImage(const std::string&, int) { return {}; }
bool SaveWithFreeImage(const std::string&, int, int, const PixelImage&) { return false; }
const FreeImageApi* OpenFreeImageLibrary(const char*) { return nullptr; }
PixelImage LoadWithFreeImage(const FreeImageApi*, const std::string&, int) { return {}; }
bool SaveWithFreeImage(const FreeImageApi*, const std::string&, int, int, const PixelImage&) { return false; }
}  // namespace brivel
