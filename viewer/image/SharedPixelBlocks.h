#pragma once
// Pixel blocks in memory files, so that a decode worker process can hand its result to the viewer
// without copying it: the worker allocates its blocks in memory files (memfd), the viewer maps the
// file it receives. FreePixels knows both kinds of block and releases each the right way, so code
// that holds a PixelImage never needs to know where its block came from.
#include "PixelImage.h"

#include <cstddef>

namespace brivel {

// From now on AllocatePixels and AllocateZeroedPixels give blocks in memory files, for this whole
// process. Only a decode worker calls it, once, before it decodes.
void UseSharedPixelBlocks();
[[nodiscard]] bool SharedPixelBlocksInUse();

// A new block of `bytes` (a multiple of 4) in its own memory file, zero-filled; null on failure.
[[nodiscard]] Pixel* AllocateSharedPixels(std::size_t bytes);

// The memory file behind a shared block, -1 for a block from malloc. The descriptor stays the
// block's: the caller duplicates it if it keeps it.
[[nodiscard]] int SharedPixelsFd(const Pixel* pixels);

// Seals a shared block's memory file against resizing, so that whoever maps it can rely on its size:
// a mapped file that shrinks would fault on access. False when the block is not shared.
[[nodiscard]] bool SealSharedPixels(const Pixel* pixels);

// Maps `bytes` of a memory file received from a worker as a new block owned by the caller (released
// with FreePixels). The file must be sealed against shrinking and hold at least `bytes`, which
// PixelSizeFits allows; otherwise, or when the mapping fails, null. `fd` stays the caller's. The pages
// are mapped at once unless `onlyWhenRead`: for a block of which only a part will be read.
[[nodiscard]] Pixel* MapReceivedPixels(int fd, int width, int height, bool onlyWhenRead = false);

// Unmaps the whole pages of a shared block past its first `bytes`: true when it was a shared block.
bool ShrinkSharedPixels(Pixel* pixels, std::size_t bytes);

// Releases a block that is shared (mapped from a memory file): true when it was one.
bool ReleaseSharedPixels(Pixel* pixels);

}  // namespace brivel
