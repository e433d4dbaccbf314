/*
 * Converts between single icon files and pixel images in memory, and reads the header fields of
 * icon and bitmap files without decoding pixels. ReadDirectory checks the icon directory for both
 * DecodeIco and ProbeIcon, and just the first entry is used however many the file holds. Decoding
 * walks from that entry to an info header, then to a colour table, the colour bits and a 1-bit
 * mask, laid end to end. SaveIco builds the same layout in one buffer before it opens the output
 * file, so the offsets and row sizes on both sides must stay in step.
 */
#include "IcoCodec.h"

#include "FileBytes.h"
#include "ImageHelpers.h"
#include "RegularFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace brivel {
namespace {

constexpr std::size_t kDirectoryBytes = 6;
constexpr std::size_t kEntryBytes = 16;
constexpr std::size_t kInfoHeaderBytes = 40;

// Bytes per row of a bottom-up bitmap: rows are padded to whole 32-bit words.
std::size_t RowBytes(std::size_t width, int bits) { return (width * static_cast<std::size_t>(bits) + 31) / 32 * 4; }

// The directory's image count together with fields of its first entry. Width and height are the
// raw size bytes, so they lie in 0-255; offset counts from the start of the file.
struct IconEntry {
    int count = 0;
    int width = 0, height = 0;
    std::uint32_t bytesInResource = 0;
    std::uint32_t offset = 0;
};

bool ReadDirectory(const std::uint8_t* data, std::size_t size, IconEntry& entry) {
    if (size < kDirectoryBytes) return false;
    if (Le16(data) != 0 || Le16(data + 2) != 1) return false;
    entry.count = static_cast<int>(Le16(data + 4));
    // The first size check keeps this subtraction from wrapping. Room is required for the whole
    // directory, though one entry is read: a count of 2 needs 6 + 32 = 38 bytes.
    if (entry.count < 1 || size - kDirectoryBytes < static_cast<std::size_t>(entry.count) * kEntryBytes) return false;
    const std::uint8_t* first = data + kDirectoryBytes;
    entry.width = first[0];
    entry.height = first[1];
    entry.bytesInResource = Le32(first + 8);
    entry.offset = Le32(first + 12);
    return true;
}

// Low byte first, the inverse of Le16: 0x0102 is stored as 02 01. Put32 builds on it by writing
// the low half first.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace

// Returns a new block that the caller must free, or a null image when a check fails. The size
// comes from the directory entry; the info header's own width and height are not read.
PixelImage DecodeIco(const std::uint8_t* data, std::size_t size) {
    IconEntry entry;
    if (!ReadDirectory(data, size, entry)) return {};
    // A size byte of 0 stands for 256, which this reader does not take.
    if (!PixelSizeFits(entry.width, entry.height)) return {};
    // Testing the offset first keeps the unsigned subtraction from wrapping, and the 40 bytes left
    // make the fixed header reads below stay in bounds.
    if (entry.offset > size || size - entry.offset < kInfoHeaderBytes) return {};
    const std::uint8_t* info = data + entry.offset;
    if (Le32(info) != kInfoHeaderBytes) return {};  // PNG-compressed icons start with the PNG magic
    const int bits = static_cast<int>(Le16(info + 14));
    const std::uint32_t compression = Le32(info + 16);
    const std::uint32_t coloursUsed = Le32(info + 32);
    if ((bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) || compression != 0) return {};

    std::size_t tableEntries = 0;
    if (bits <= 8) {
        tableEntries = std::size_t{1} << bits;
        // A smaller count shortens the table stored in the file, so the colour bits begin earlier:
        // 16 colours at 8 bits take 64 bytes, not 1024. Zero or a larger count means the full
        // table.
        if (coloursUsed != 0 && coloursUsed < tableEntries) tableEntries = coloursUsed;
    }
    const std::size_t width = static_cast<std::size_t>(entry.width);
    const std::size_t height = static_cast<std::size_t>(entry.height);
    const std::size_t colourRow = RowBytes(width, bits);
    const std::size_t maskRow = RowBytes(width, 1);
    // With sides of at most 255 this sum cannot overflow. A 16x16 icon at 4 bits has 8-byte colour
    // rows and 4-byte mask rows: 40 + 64 + 12 * 16 = 296 bytes.
    const std::size_t needed = kInfoHeaderBytes + tableEntries * 4 + (colourRow + maskRow) * height;
    if (size - entry.offset < needed) return {};

    // Indices past a short table give transparent black.
    std::uint32_t table[256] = {};
    const std::uint8_t* tableBytes = info + kInfoHeaderBytes;
    for (std::size_t i = 0; i < tableEntries; ++i) table[i] = Le32(tableBytes + i * 4);
    const std::uint8_t* colourBits = tableBytes + tableEntries * 4;
    const std::uint8_t* maskBits = colourBits + colourRow * height;

    PixelImage image = AllocateImage(entry.width, entry.height);
    if (image.IsNull()) return {};
    for (std::size_t y = 0; y < height; ++y) {
        // Rows are stored bottom-up, so output row 0 comes from the last stored row; the mask
        // follows the same order.
        const std::uint8_t* row = colourBits + (height - 1 - y) * colourRow;
        const std::uint8_t* mask = maskBits + (height - 1 - y) * maskRow;
        Pixel* out = image.pixels + y * width;
        for (std::size_t x = 0; x < width; ++x) {
            Pixel p;
            switch (bits) {
                // The leftmost pixel sits in the highest bits: at 1 bit, x = 10 is bit 5 of byte
                // 1; at 4 bits, even x is the high half of its byte.
                case 1: p = table[(row[x / 8] >> (7 - x % 8)) & 1]; break;
                case 4: p = table[(row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF]; break;
                case 8: p = table[row[x]]; break;
                case 24: p = Pixel{row[x * 3]} | (Pixel{row[x * 3 + 1]} << 8) | (Pixel{row[x * 3 + 2]} << 16); break;
                default: p = Le32(row + x * 4); break;
            }
            // The mask decides transparency, whatever alpha the colour bits carried.
            const bool transparent = (mask[x / 8] >> (7 - x % 8)) & 1;
            out[x] = MakePixel(p, transparent ? 0 : 255);
        }
    }
    return image;
}

PixelImage LoadIco(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (!ReadFileBytes(path, bytes)) return {};
    return DecodeIco(bytes.data(), bytes.size());
}

// Returns nullptr on success, otherwise a fixed message. Sides stop at 255 because each must fit
// one directory byte, and DecodeIco does not take 0 as 256.
const char* SaveIco(const PixelImage& image, const std::string& path) {
    const int w = image.width, h = image.height;
    if (image.IsNull() || w < 1 || h < 1 || w > 255 || h > 255) return "Could not write file";
    const std::size_t count = image.PixelCount();

    std::vector<std::uint32_t> colours;
    const int distinct = CountDistinctColours(image.pixels, w, h);
    if (distinct < 0) return "Out of memory";
    // The smallest depth that can index the colours: 3 colours need 4 bits, 17 need 8, and from
    // 257 on the pixels are stored directly without a palette.
    const int bits = distinct <= 2 ? 1 : distinct <= 16 ? 4 : distinct <= 256 ? 8 : 24;
    if (bits <= 8) {
        colours.reserve(static_cast<std::size_t>(distinct));
        for (std::size_t i = 0; i < count; ++i) colours.push_back(ColourOf(image.pixels[i]));
        // Sorted and without duplicates, so that the pixel loop can find a colour's palette index
        // by binary search.
        std::sort(colours.begin(), colours.end());
        colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    }
    const std::size_t paletteEntries = bits <= 8 ? std::size_t{1} << bits : 0;
    const std::size_t colourRow = RowBytes(static_cast<std::size_t>(w), bits);
    const std::size_t maskRow = RowBytes(static_cast<std::size_t>(w), 1);
    const std::size_t colourBytes = colourRow * static_cast<std::size_t>(h);
    const std::size_t maskBytes = maskRow * static_cast<std::size_t>(h);

    std::vector<std::uint8_t> out;
    try {
        // Reserves the exact final size, so the pushes and the resize below do not allocate again.
        // The 22 is the 6-byte directory plus one 16-byte entry, and is also the image offset
        // written below.
        out.reserve(22 + kInfoHeaderBytes + paletteEntries * 4 + colourBytes + maskBytes);
    } catch (const std::bad_alloc&) {
        return "Out of memory";
    }
    // Directory and its one entry.
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, 1);
    out.push_back(static_cast<std::uint8_t>(w));
    out.push_back(static_cast<std::uint8_t>(h));
    out.push_back(bits == 4 ? 16 : 0);
    out.push_back(0);
    Put16(out, 0);
    Put16(out, static_cast<std::uint32_t>(bits));
    Put32(out, static_cast<std::uint32_t>(kInfoHeaderBytes + paletteEntries * 4 + colourBytes + maskBytes));
    Put32(out, 22);
    // Info header: the height counts the colour bits and the mask.
    Put32(out, kInfoHeaderBytes);
    Put32(out, static_cast<std::uint32_t>(w));
    Put32(out, static_cast<std::uint32_t>(h * 2));
    Put16(out, 1);
    Put16(out, static_cast<std::uint32_t>(bits));
    Put32(out, 0);
    Put32(out, static_cast<std::uint32_t>(colourRow * static_cast<std::size_t>(h) * 2));
    // Resolution and colour counts. A zero count of used colours tells DecodeIco to expect the
    // full table, which is why the palette below is padded with black to its full size.
    for (int i = 0; i < 4; ++i) Put32(out, 0);
    for (std::size_t i = 0; i < paletteEntries; ++i) {
        const std::uint32_t c = i < colours.size() ? colours[i] : 0;
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
        out.push_back(static_cast<std::uint8_t>(c >> 16));
        out.push_back(0);
    }
    const std::size_t colourStart = out.size();
    // The zero fill matters: indices below 8 bits and mask bits are ORed in, and untouched mask
    // bits mean opaque. The pointers are taken after the resize, once the buffer has its final
    // length.
    out.resize(colourStart + colourBytes + maskBytes, 0);
    std::uint8_t* colourBits = out.data() + colourStart;
    std::uint8_t* maskBits = colourBits + colourBytes;
    const bool useMask = HasVaryingAlpha(image.pixels, w, h);
    for (int y = 0; y < h; ++y) {
        const Pixel* in = image.pixels + static_cast<std::size_t>(y) * w;
        std::uint8_t* row = colourBits + static_cast<std::size_t>(h - 1 - y) * colourRow;
        std::uint8_t* mask = maskBits + static_cast<std::size_t>(h - 1 - y) * maskRow;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t colour = ColourOf(in[x]);
            if (bits == 24) {
                row[x * 3] = static_cast<std::uint8_t>(colour);
                row[x * 3 + 1] = static_cast<std::uint8_t>(colour >> 8);
                row[x * 3 + 2] = static_cast<std::uint8_t>(colour >> 16);
            } else {
                const auto index = static_cast<unsigned>(
                    std::lower_bound(colours.begin(), colours.end(), colour) - colours.begin());
                if (bits == 8) row[x] = static_cast<std::uint8_t>(index);
                else if (bits == 4) row[x / 2] |= static_cast<std::uint8_t>(index << (x % 2 ? 0 : 4));
                else row[x / 8] |= static_cast<std::uint8_t>(index << (7 - x % 8));
            }
            // One mask bit cannot hold partial alpha: just alpha 0 is marked transparent, and
            // values 1-255 read back as opaque.
            if (useMask && AlphaOf(in[x]) == 0) mask[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
        }
    }

    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return "Could not write file";
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // The close comes first in the condition so that the file is closed even after a short write;
    // its result also reports buffered data that could not be flushed.
    if (std::fclose(file) != 0 || !written) return "Could not write file";
    return nullptr;
}

// Reports the directory's image count, with planes and depth from the first image's info header.
// The outputs are assigned only once the checks have passed.
bool ProbeIcon(const std::string& path, int& count, int& planes, int& bitCount) {
    std::vector<std::uint8_t> bytes;
    if (!ReadFileBytes(path, bytes)) return false;
    IconEntry entry;
    if (!ReadDirectory(bytes.data(), bytes.size(), entry)) return false;
    if (entry.offset > bytes.size() || bytes.size() - entry.offset < kInfoHeaderBytes) return false;
    const std::uint8_t* info = bytes.data() + entry.offset;
    count = entry.count;
    planes = static_cast<int>(Le16(info + 12));
    bitCount = static_cast<int>(Le16(info + 14));
    return true;
}

// Reads just the 14-byte file header and the 40-byte info header. Fields are assembled byte by
// byte because the file packs them without padding, with a 32-bit size at offset 2.
bool ProbeBmp(const std::string& path, BmpFileHeader& fileHeader, BmpInfoHeader& infoHeader) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(OpenRegularFileStream(path), &std::fclose);
    if (!file) return false;
    std::uint8_t b[54];
    if (std::fread(b, 1, sizeof b, file.get()) != sizeof b) return false;
    fileHeader.type = static_cast<std::uint16_t>(Le16(b));
    fileHeader.size = Le32(b + 2);
    fileHeader.reserved1 = static_cast<std::uint16_t>(Le16(b + 6));
    fileHeader.reserved2 = static_cast<std::uint16_t>(Le16(b + 8));
    fileHeader.offBits = Le32(b + 10);
    const std::uint8_t* i = b + 14;
    infoHeader.size = Le32(i);
    infoHeader.width = static_cast<std::int32_t>(Le32(i + 4));
    // Signed, since a negative height marks a bitmap stored top-down.
    infoHeader.height = static_cast<std::int32_t>(Le32(i + 8));
    infoHeader.planes = static_cast<std::uint16_t>(Le16(i + 12));
    infoHeader.bitCount = static_cast<std::uint16_t>(Le16(i + 14));
    infoHeader.compression = Le32(i + 16);
    infoHeader.sizeImage = Le32(i + 20);
    infoHeader.xPelsPerMeter = static_cast<std::int32_t>(Le32(i + 24));
    infoHeader.yPelsPerMeter = static_cast<std::int32_t>(Le32(i + 28));
    infoHeader.clrUsed = Le32(i + 32);
    infoHeader.clrImportant = Le32(i + 36);
    // The signature is tested last, so both headers are already filled in when this returns false
    // for a file of another type.
    return b[0] == 'B' && b[1] == 'M';
}

}  // namespace brivel
