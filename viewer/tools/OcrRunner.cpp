/*
 * Runs one text recognition as a separate process and exchanges image and text with it through a
 * folder made for that run. The order is Prepare, Start once Prepare has returned Ready, and
 * TakeText after the process has ended; Cancel may cut this short, and the destructor calls it.
 * The steps share folder_: Prepare sets it, Start and TakeText build their paths from it, and
 * RemoveFolder empties it.
 */
#include "OcrRunner.h"

#include "FileType.h"
#include "ImageRegion.h"
#include "PngCodec.h"
#include "SettingsSchema.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace brivel {
namespace {

constexpr const char* kImageName = "region.png";
constexpr const char* kOutputBase = "text";  // tesseract adds ".txt"

}  // namespace

std::string TesseractProgram() {
    const std::string setting = ReadTextSetting("TesseractPath");
    return setting.empty() ? kDefaultTesseract : setting;
}

bool IsRunnableProgram(const std::string& path) {
    struct stat info {};
    // The file type has to be checked as well, because on a folder the execute permission only
    // means that it may be entered.
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    return ::access(path.c_str(), X_OK) == 0;
}

std::string CleanOcrText(std::string text) {
    // Only the last character is looked at: "a\fb\f" becomes "a\fb ", with the inner form feed
    // kept.
    if (!text.empty() && text.back() == '\f') text.back() = ' ';
    return text;
}

OcrJob::~OcrJob() {
    Cancel();
}

OcrJob::Stage OcrJob::Prepare(const PixelImage& image, const std::optional<ImageRect>& selection,
                              const std::string& program) {
    if (!IsRunnableProgram(program)) return Stage::ProgramNotFound;
    program_ = program;
    if (image.IsNull()) return Stage::ImageNotWritten;
    std::string pattern = GetTempFolder() + "brivel-ocr-XXXXXX";
    // mkdtemp replaces the six X in place, so it needs a writable, terminated buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) return Stage::ImageNotWritten;
    // From here on a failure leaves the folder on disk until Cancel or the destructor removes it.
    folder_ = buffer.data();

    PixelImage region = CopyRegion(image, RegionToRead(image, selection));
    if (region.IsNull()) return Stage::ImageNotWritten;
    const char* failed = SavePng(region, 0, AppendPathPart(folder_, kImageName));
    FreeImage(region);
    return failed ? Stage::ImageNotWritten : Stage::Ready;
}

void OcrJob::Start() {
    process_.setProgram(QString::fromStdString(program_));
    process_.setArguments({QString::fromStdString(AppendPathPart(folder_, kImageName)),
                           QString::fromStdString(AppendPathPart(folder_, kOutputBase))});
    process_.setStandardInputFile(QProcess::nullDevice());
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    // This does not wait for the program to end; the caller follows it through Process().
    process_.start();
}

std::optional<std::string> OcrJob::TakeText() {
    std::optional<std::string> text;
    if (!folder_.empty()) {
        std::ifstream file(AppendPathPart(folder_, std::string(kOutputBase) + ".txt"), std::ios::binary);
        // An empty text file gives an empty string, which differs from the missing file's nothing.
        if (file) text = CleanOcrText(std::string(std::istreambuf_iterator<char>(file), {}));
    }
    RemoveFolder();
    return text;
}

void OcrJob::Cancel() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        // Waits without a time limit, since a program still running could write into the folder
        // while it is being removed.
        process_.waitForFinished(-1);
    }
    RemoveFolder();
}

void OcrJob::RemoveFolder() {
    if (folder_.empty()) return;
    std::error_code ignored;
    // The form with an error code reports failure without throwing, which matters because the
    // destructor comes through here.
    std::filesystem::remove_all(folder_, ignored);
    // Cleared even if the removal failed, so a later call does nothing.
    folder_.clear();
}

}  // namespace brivel
