#include "SharedPixelBlocks.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

namespace brivel {
namespace {

struct SharedBlock {
    std::size_t bytes = 0;
    int fd = -1;  // the memory file, kept by the worker that made the block; -1 for a mapped one
};

std::atomic<bool> sharedAllocation{false};
std::mutex blocksLock;

std::unordered_map<const void*, SharedBlock>& Blocks() {
    static auto* blocks = new std::unordered_map<const void*, SharedBlock>;  // used until the end
    return *blocks;
}

void Remember(const void* address, SharedBlock block) {
    std::lock_guard guard(blocksLock);
    Blocks()[address] = block;
}

bool Find(const void* address, SharedBlock& block) {
    std::lock_guard guard(blocksLock);
    const auto found = Blocks().find(address);
    if (found == Blocks().end()) return false;
    block = found->second;
    return true;
}

constexpr unsigned kResizeSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;

}  // namespace

void UseSharedPixelBlocks() { sharedAllocation.store(true); }

bool SharedPixelBlocksInUse() { return sharedAllocation.load(std::memory_order_relaxed); }

Pixel* AllocateSharedPixels(std::size_t bytes) {
    if (bytes == 0) return nullptr;
    const int fd = memfd_create("brivel-pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return nullptr;
    if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        close(fd);
        return nullptr;
    }
    // Huge pages where the system offers them for memory files (shmem_enabled "advise" or "within_size"),
    // asked for before the pages exist; then populated in one call: a decoder writes every page
    // anyway, and taking them one fault at a time costs more than the decode itself on some machines.
    void* address = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (address == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    madvise(address, bytes, MADV_HUGEPAGE);
    madvise(address, bytes, MADV_POPULATE_WRITE);
    Remember(address, {bytes, fd});
    return static_cast<Pixel*>(address);
}

int SharedPixelsFd(const Pixel* pixels) {
    SharedBlock block;
    return Find(pixels, block) ? block.fd : -1;
}

bool SealSharedPixels(const Pixel* pixels) {
    SharedBlock block;
    if (!Find(pixels, block) || block.fd < 0) return false;
    // A block sealed once (its first rows went out early) is still sealed; the seals cannot be added
    // twice, as they include the seal against more seals.
    const int seals = fcntl(block.fd, F_GET_SEALS);
    if (seals >= 0 && (static_cast<unsigned>(seals) & kResizeSeals) == kResizeSeals) return true;
    return fcntl(block.fd, F_ADD_SEALS, kResizeSeals) == 0;
}

Pixel* MapReceivedPixels(int fd, int width, int height, bool onlyWhenRead) {
    std::size_t bytes = 0;
    if (!PixelSizeFits(width, height, &bytes)) return nullptr;
    // Without the seals the sender could shrink the file under the mapping.
    const int seals = fcntl(fd, F_GET_SEALS);
    if (seals < 0 || (seals & (F_SEAL_SHRINK | F_SEAL_GROW)) != (F_SEAL_SHRINK | F_SEAL_GROW)) return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<std::size_t>(info.st_size) < bytes)
        return nullptr;
    void* address = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | (onlyWhenRead ? 0 : MAP_POPULATE), fd, 0);
    if (address == MAP_FAILED) return nullptr;
    Remember(address, {bytes, -1});
    return static_cast<Pixel*>(address);
}

bool ShrinkSharedPixels(Pixel* pixels, std::size_t bytes) {
    std::lock_guard guard(blocksLock);
    const auto found = Blocks().find(pixels);
    if (found == Blocks().end()) return false;
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t kept = std::max<std::size_t>((bytes + page - 1) / page * page, page);
    if (kept < found->second.bytes &&
        munmap(reinterpret_cast<char*>(pixels) + kept, found->second.bytes - kept) == 0)
        found->second.bytes = kept;
    return true;
}

bool ReleaseSharedPixels(Pixel* pixels) {
    SharedBlock block;
    {
        std::lock_guard guard(blocksLock);
        const auto found = Blocks().find(pixels);
        if (found == Blocks().end()) return false;
        block = found->second;
        Blocks().erase(found);
    }
    munmap(pixels, block.bytes);
    if (block.fd >= 0) close(block.fd);
    return true;
}

}  // namespace brivel
