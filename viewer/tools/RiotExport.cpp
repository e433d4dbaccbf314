/*
 * Packs the shown image into a bitmap in memory and passes it to a function looked up in a library
 * loaded at run time. The library and the function are found first, so the pixels are copied only
 * once there is something to receive them. The bitmap and the library are both locals of the
 * export call, which keeps them alive until the module's function has returned.
 */
#include "RiotExport.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace brivel {
namespace {

// Stores the low `bytes` bytes of `value`, lowest first, on any host: 40 in 4 bytes gives 40, 0,
// 0, 0. `bytes` must not exceed 4, as a shift by 32 bits is undefined.
void PutLittleEndian(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

bool PackDib(const PixelImage& image, std::vector<std::uint8_t>& out) {
    if (image.IsNull() || !PixelSizeFits(image.width, image.height)) return false;
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
    try {
        // The zero fill also supplies the header fields from offset 16 on, which are not written
        // below.
        out.assign(kDibHeaderSize + rowBytes * static_cast<std::size_t>(image.height), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::uint8_t* header = out.data();
    PutLittleEndian(header + 0, static_cast<std::uint32_t>(kDibHeaderSize), 4);
    PutLittleEndian(header + 4, static_cast<std::uint32_t>(image.width), 4);
    PutLittleEndian(header + 8, static_cast<std::uint32_t>(image.height), 4);  // positive: bottom-up
    PutLittleEndian(header + 12, 1, 2);                                        // planes
    PutLittleEndian(header + 14, 32, 2);                                       // bits per pixel
    for (int r = 0; r < image.height; ++r) {
        const Pixel* from =
            image.pixels + static_cast<std::size_t>(r) * static_cast<std::size_t>(image.width);
        // With height 3, image row 0 goes to bitmap row 2 and row 2 to bitmap row 0.
        std::uint8_t* to =
            out.data() + kDibHeaderSize + rowBytes * static_cast<std::size_t>(image.height - 1 - r);
        for (int x = 0; x < image.width; ++x) {
            const Pixel opaque = from[x] | 0xFF000000u;
            std::memcpy(to + static_cast<std::size_t>(x) * 4, &opaque, 4);  // blue, green, red, 255
        }
    }
    return true;
}

ModuleBinding ExportToRiot(const PixelImage& image, const std::string& path, void* ownerWindow) {
    const std::unique_ptr<ModuleLibrary> library = ModuleLibrary::Open(kRiotModuleName);
    if (!library) return ModuleBinding::Missing;
    const auto load = reinterpret_cast<RiotLoadFromDibFunction>(library->Symbol("RIOT_LoadFromDIB"));
    if (!load) return ModuleBinding::Unsupported;
    std::vector<std::uint8_t> dib;
    if (!PackDib(image, dib)) return ModuleBinding::Bound;
    // Only a pointer into `dib` is passed, so the vector must not change or go until the call is
    // over.
    const RiotDibHandle handle{dib.data(), dib.size()};
    (void)load(&handle, ownerWindow, path.c_str(), "", 0, "");
    return ModuleBinding::Bound;
}

}  // namespace brivel
