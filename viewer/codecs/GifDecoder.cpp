#include "GifDecoder.h"

namespace brivel {

GifDecoder::GifDecoder() = default;
GifDecoder::~GifDecoder() = default;
bool GifDecoder::Open(const std::string&) { return false; }
bool GifDecoder::OpenMemory(const std::uint8_t*, std::size_t) { return false; }
bool GifDecoder::ReadNextFrame() { return false; }
void GifDecoder::Rewind() {}
void GifDecoder::Close() {}
Pixel GifDecoder::BackgroundPixel() const { return 0; }
bool GifDecoder::DrawFrame(Pixel*) const { return false; }
int GifDecoder::FrameDelay(int) const { return 100; }
PixelImage LoadGif(const std::string&, bool) { return {}; }

}  // namespace brivel
