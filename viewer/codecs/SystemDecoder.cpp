#include "SystemDecoder.h"

namespace brivel {
QImage LoadWithSystemDecoder(const std::string&) { return {}; }
}  // namespace brivel
