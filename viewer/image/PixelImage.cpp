#include "PixelImage.h"

#include "SharedPixelBlocks.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace brivel {
namespace {

constexpr std::size_t kHugePage = 2u << 20;

// Asks the kernel to back the whole 2 MiB pages inside the block with huge pages. glibc serves blocks
// this large with mmap, so nothing else shares those pages; a refusal only costs speed.
void AdviseHugePages(void* block, std::size_t bytes) {
    if (bytes < 2 * kHugePage) return;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + bytes) & ~(kHugePage - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace

bool PixelSizeFits(long long width, long long height, std::size_t* bytes) {
    if (width < 1 || height < 1) return false;
    if (width > static_cast<long long>(kMaxPixelBytes / 4)) return false;
    if (height > static_cast<long long>(kMaxPixelBytes / 4 / static_cast<std::size_t>(width))) return false;
    if (bytes) *bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    return true;
}

Pixel* AllocatePixels(int width, int height) {
    std::size_t bytes = 0;
    if (!PixelSizeFits(width, height, &bytes)) return nullptr;
    if (SharedPixelBlocksInUse()) return AllocateSharedPixels(bytes);
    return static_cast<Pixel*>(AllocateLocalBlock(bytes));
}

void* AllocateLocalBlock(std::size_t bytes) {
    void* block = std::malloc(bytes);
    if (block) AdviseHugePages(block, bytes);
    return block;
}

Pixel* AllocateZeroedPixels(int width, int height) {
    std::size_t bytes = 0;
    if (!PixelSizeFits(width, height, &bytes)) return nullptr;
    // A fresh shared block reads as zeros already.
    if (SharedPixelBlocksInUse()) return AllocateSharedPixels(bytes);
    // calloc of a large block maps fresh zero pages, which is cheaper than writing the zeros.
    void* block = std::calloc(bytes / 4, 4);
    if (!block) return nullptr;
    AdviseHugePages(block, bytes);
    return static_cast<Pixel*>(block);
}

PixelImage AllocateImage(int width, int height) {
    PixelImage image;
    image.pixels = AllocatePixels(width, height);
    if (image.pixels) {
        image.width = width;
        image.height = height;
    }
    return image;
}

PixelImage CopyImage(const PixelImage& image) {
    if (image.IsNull()) return {};
    PixelImage copy = AllocateImage(image.width, image.height);
    if (!copy.IsNull()) std::memcpy(copy.pixels, image.pixels, image.PixelCount() * 4);
    return copy;
}

void* ShrinkPixels(Pixel* pixels, std::size_t bytes) {
    if (!pixels) return nullptr;
    if (ShrinkSharedPixels(pixels, bytes)) return pixels;
    void* smaller = std::realloc(pixels, std::max<std::size_t>(bytes, 1));
    return smaller ? smaller : pixels;
}

void FreePixels(Pixel* pixels) {
    if (pixels && ReleaseSharedPixels(pixels)) return;
    std::free(pixels);
}

}  // namespace brivel
