// The lossless transform and the JPEG checks on arbitrary bytes. The first byte picks the request and
// whether a damaged scan refuses the transform; the rest is the file.
#include "ExifOrientation.h"
#include "ExifReader.h"
#include "FileType.h"
#include "JpegScanCheck.h"
#include "JpegTransform.h"

#include <turbojpeg.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The file-based checks read through a path; a memory file keeps that cheap.
const std::string& MemoryFilePath() {
    static const std::string path = [] {
        const int fd = ::memfd_create("fuzz-jpeg", 0);
        return fd < 0 ? std::string() : "/proc/self/fd/" + std::to_string(fd);
    }();
    return path;
}

void ThroughFile(const std::uint8_t* data, std::size_t size) {
    const std::string& path = MemoryFilePath();
    if (path.empty()) return;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    if (size) (void)std::fwrite(data, 1, size, file);
    std::fclose(file);
    (void)brivel::IsValidJpegFile(path);
    int width = 0, height = 0;
    (void)brivel::ProbeJpegSize(path, width, height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const unsigned selector = data[0];
    ++data;
    --size;
    ThroughFile(data, size);

    // libjpeg sizes its coefficient buffers from the frame header; keep the fuzzer's inputs to images
    // a few megapixels large so that it explores the parser rather than the allocator.
    tjhandle handle = tjInitDecompress();
    int width = 0, height = 0, sampling = 0, colourspace = 0;
    const bool header = tjDecompressHeader3(handle, data, size, &width, &height, &sampling, &colourspace) == 0;
    tjDestroy(handle);
    if (!header || static_cast<long long>(width) * height > 4'000'000) return 0;

    static const std::vector<std::string> kRequests[] = {
        {"-rotate", "90"},     {"-rotate", "180"},       {"-rotate", "270"}, {"-copy", "none"},
        {"-flip", "vertical"}, {"-flip", "horizontal"},  {"-grayscale"},     {"-crop", "17x9+5+3"},
        {"-transpose"},        {"-crop", "1x1+0+0"},     {"-transverse"},    {"-crop", "4000x4000+7+7"},
    };
    (void)brivel::CheckJpegScan(data, size);
    const auto& request = kRequests[(selector & 0x7F) % (sizeof kRequests / sizeof *kRequests)];
    std::vector<unsigned char> output;
    if (brivel::TransformJpegBytes(data, size, request, (selector & 0x80) != 0, output) == brivel::kTransformOk) {
        brivel::ExifInfo info;
        (void)brivel::ReadJpegMetadataFromMemory(output.data(), output.size(), info);
        (void)brivel::ResetExifOrientation(output.data(), output.size());
    }
    return 0;
}
