/*
 * Opens the FreeImage library at run time, collects its functions in a table and uses that table
 * to read and write image files. The overloads without a table pass on the system library's, which
 * is null when the library is missing, and the overloads that do the work then report failure.
 * Loading turns the library's bitmap into a top-down 32-bit PixelImage; saving goes the other way,
 * through a 24-bit copy. Library bitmaps are owned here between calls, so each exit has to unload
 * those it still holds.
 */
#include "FreeImageBridge.h"

#include "BmpHeader.h"
#include "FdTransfer.h"
#include "LibrarySymbols.h"
#include "RegularFile.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

namespace brivel {

// FreeImage's functions as the library exports them (C linkage, plain names). The bitmap handle is
// opaque here.
struct FreeImageApi {
    using Bitmap = void;
    using OutputMessage = void (*)(int format, const char* message);
    // These pointers are filled by name in OpenFreeImageLibrary. A new one needs its line there as
    // well, or it stays null, and its type must match the library's C function, which the compiler
    // cannot check.
    unsigned char* (*GetBits)(Bitmap*);
    int (*GetFIFFromFilename)(const char*);
    int (*GetFileType)(const char*, int);
    unsigned (*GetHeight)(Bitmap*);
    unsigned (*GetWidth)(Bitmap*);
    Bitmap* (*Load)(int, const char*, int);
    void (*SetOutputMessage)(OutputMessage);
    void (*Unload)(Bitmap*);
    Bitmap* (*ConvertTo4Bits)(Bitmap*);
    Bitmap* (*ConvertTo8Bits)(Bitmap*);
    Bitmap* (*ConvertTo24Bits)(Bitmap*);
    Bitmap* (*ConvertTo32Bits)(Bitmap*);
    int (*Save)(int, Bitmap*, const char*, int);
    Bitmap* (*ConvertFromRawBits)(unsigned char*, int, int, int, unsigned, unsigned, unsigned, unsigned, int);
};

namespace {

// The library's answer for an unknown format. It has the same value as kFreeImageAutomatic, which
// is a caller's request to detect the format.
constexpr int kNoFormat = -1;

// FreeImage reports problems through this handler; the viewer has its own fallbacks and messages.
void IgnoreMessage(int, const char*) {}

const FreeImageApi* SystemFreeImage() {
    // A failed attempt is remembered too: the null stays for the run and the library is not looked
    // for again.
    static const FreeImageApi* const api = OpenFreeImageLibrary("libfreeimage.so.3");
    return api;
}

}  // namespace

const FreeImageApi* OpenFreeImageLibrary(const char* libraryName) {
    // RTLD_NOW makes a library with unresolved functions fail here instead of in the middle of a
    // decode; RTLD_LOCAL keeps its symbols from serving libraries loaded later.
    void* library = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    auto* api = new FreeImageApi{};
    // Stops at the first missing name, so a table that gets past this check has no null pointers
    // and callers need to test just the table itself.
    const bool complete = ResolveSymbol(library, "FreeImage_GetBits", api->GetBits) &&
                          ResolveSymbol(library, "FreeImage_GetFIFFromFilename", api->GetFIFFromFilename) &&
                          ResolveSymbol(library, "FreeImage_GetFileType", api->GetFileType) &&
                          ResolveSymbol(library, "FreeImage_GetHeight", api->GetHeight) &&
                          ResolveSymbol(library, "FreeImage_GetWidth", api->GetWidth) &&
                          ResolveSymbol(library, "FreeImage_Load", api->Load) &&
                          ResolveSymbol(library, "FreeImage_SetOutputMessage", api->SetOutputMessage) &&
                          ResolveSymbol(library, "FreeImage_Unload", api->Unload) &&
                          ResolveSymbol(library, "FreeImage_ConvertTo4Bits", api->ConvertTo4Bits) &&
                          ResolveSymbol(library, "FreeImage_ConvertTo8Bits", api->ConvertTo8Bits) &&
                          ResolveSymbol(library, "FreeImage_ConvertTo24Bits", api->ConvertTo24Bits) &&
                          ResolveSymbol(library, "FreeImage_ConvertTo32Bits", api->ConvertTo32Bits) &&
                          ResolveSymbol(library, "FreeImage_Save", api->Save) &&
                          ResolveSymbol(library, "FreeImage_ConvertFromRawBits", api->ConvertFromRawBits);
    if (!complete) {
        // The library stays loaded (it may have registered handlers); only the table goes.
        delete api;
        return nullptr;
    }
    api->SetOutputMessage(&IgnoreMessage);
    return api;  // kept for the whole run, like the library
}

bool IsFreeImageAvailable() { return SystemFreeImage() != nullptr; }

PixelImage LoadWithFreeImage(const std::string& path, int formatCode) {
    return LoadWithFreeImage(SystemFreeImage(), path, formatCode);
}

bool SaveWithFreeImage(const std::string& path, int formatCode, int flags, const PixelImage& image) {
    return SaveWithFreeImage(SystemFreeImage(), path, formatCode, flags, image);
}

namespace {

bool PromisesMissingPixels(const std::string& path) {
    std::uint8_t start[64] = {};
    // Opening a FIFO for reading waits for a writer, so this must run after the loader's
    // regular-file check. A file that cannot be opened or read is not refused here; the library
    // gets to try it.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    // The size is used further down just when got is positive, which implies that fstat filled it
    // in. A file shorter than 64 bytes is checked with the bytes it has.
    const long got = fstat(fd, &info) == 0 ? ReadFully(fd, start, sizeof start) : -1;
    close(fd);
    if (got <= 0) return false;
    return CheckBmpHeader(start, static_cast<std::size_t>(got), info.st_size) == BmpHeaderVerdict::MissingPixels;
}

}  // namespace

PixelImage LoadWithFreeImage(const FreeImageApi* api, const std::string& path, int formatCode) {
    // The library opens whatever it is given; a FIFO would hold it for ever.
    if (!api || !IsRegularFile(path)) return {};
    // It also allocates whatever a bitmap's header asks for, pixels the file holds or not.
    if (PromisesMissingPixels(path)) return {};
    // An explicit code skips detection and goes to the library as given.
    int format = formatCode;
    if (format == kFreeImageAutomatic) {
        format = api->GetFileType(path.c_str(), 0);
        if (format == kNoFormat) format = api->GetFIFFromFilename(path.c_str());
        if (format == kNoFormat) return {};
    }
    void* loaded = api->Load(format, path.c_str(), 0);
    if (!loaded) return {};
    const unsigned width = api->GetWidth(loaded);
    const unsigned height = api->GetHeight(loaded);
    // Checked before the conversion, so a refused size never costs a second bitmap, and before the
    // dimensions are narrowed to int.
    if (width == 0 || height == 0 || !PixelSizeFits(width, height)) {
        api->Unload(loaded);
        return {};
    }
    // The conversion returns a new bitmap and leaves the first one to its owner, so the original
    // is unloaded whether or not it worked.
    void* converted = api->ConvertTo32Bits(loaded);
    api->Unload(loaded);
    if (!converted) return {};
    PixelImage image = AllocateImage(static_cast<int>(width), static_cast<int>(height));
    const unsigned char* bits = api->GetBits(converted);
    if (!image.IsNull() && bits) {
        // FreeImage keeps the bottom row first; 32-bit rows need no padding.
        const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
        // Turns the rows over: with a height of 3, source row 0 goes to row 2 and source row 2 to
        // row 0. The target offset counts pixels and the source offset bytes, so at width 5 one
        // row is 5 on the left and 20 on the right.
        for (unsigned y = 0; y < height; ++y) {
            std::memcpy(image.pixels + static_cast<std::size_t>(height - 1 - y) * width,
                        bits + static_cast<std::size_t>(y) * rowBytes, rowBytes);
        }
    } else {
        // This is the viewer's own function for a PixelImage, not a call into the library; those
        // go through the table.
        FreeImage(image);
    }
    api->Unload(converted);
    return image;
}

bool SaveWithFreeImage(const FreeImageApi* api, const std::string& path, int formatCode, int flags,
                       const PixelImage& image) {
    if (!api || image.IsNull()) return false;
    // Describes the viewer's pixels to the library: rows of width * 4 bytes, 32 bits each, red in
    // bits 16 to 23 and blue in the lowest eight. The final 1 says that the top row comes first,
    // so no turning over is needed here as it is in loading.
    void* wrapped = api->ConvertFromRawBits(reinterpret_cast<unsigned char*>(image.pixels), image.width, image.height,
                                            image.width * 4, 32, 0xFF0000u, 0x00FF00u, 0x0000FFu, 1);
    if (!wrapped) return false;
    // 24 bits: the formats written this way are saved without alpha.
    void* opaque = api->ConvertTo24Bits(wrapped);
    api->Unload(wrapped);
    if (!opaque) return false;
    // The format code is passed on without detection, so it must name a real format;
    // kFreeImageAutomatic has no meaning here. The result is kept in a variable so that the bitmap
    // can be unloaded before returning.
    const bool saved = api->Save(formatCode, opaque, path.c_str(), flags) != 0;
    api->Unload(opaque);
    return saved;
}

}  // namespace brivel
