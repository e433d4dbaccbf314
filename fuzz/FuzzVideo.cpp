// The video module on arbitrary bytes: open (container and codec probing, the demuxer limits, the
// frame size checks) and the first frames decoded and converted. The module reads files by path and
// resolves it to an absolute local name, so the input goes into one private temporary file.
#include "BrivelVideoModule.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" BrivelVideoContext* AllocFFmpeg(void);
extern "C" void FreeFFmpeg(BrivelVideoContext* context);
extern "C" int OpenFFmpeg(const char* path, BrivelVideoContext* context);
extern "C" int DecodeFFmpeg(BrivelVideoContext* context, void* frame);

namespace {

// One private file for the whole run, removed at exit.
class InputFile {
public:
    InputFile() {
        const char* folder = std::getenv("TMPDIR");
        std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/brivel-fuzz-video-XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd < 0) return;
        close(fd);
        path_ = pattern;
    }
    ~InputFile() {
        if (!path_.empty()) unlink(path_.c_str());
    }
    [[nodiscard]] const std::string& Path() const { return path_; }

private:
    std::string path_;
};

const std::string& InputPath() {
    static const InputFile file;
    return file.Path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = InputPath();
    if (path.empty()) return 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    const bool written = std::fwrite(data, 1, size, file) == size;
    std::fclose(file);
    if (!written) return 0;

    BrivelVideoContext* context = AllocFFmpeg();
    if (!context) return 0;
    // Frames above four megapixels are legal but only spend the fuzzer's time filling memory.
    if (OpenFFmpeg(path.c_str(), context) == 1 &&
        static_cast<long long>(context->width) * context->height <= (1 << 22)) {
        std::vector<std::uint32_t> frame(static_cast<std::size_t>(context->width) * context->height);
        for (int i = 0; i < 8 && DecodeFFmpeg(context, frame.data()); ++i) {
        }
    }
    FreeFFmpeg(context);
    return 0;
}
