#include "AvifDecoder.h"

#include "FileType.h"
#include "PngCodec.h"
#include "ProgramPath.h"
#include "RegularFile.h"

#include <QProcess>

#include <cctype>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace brivel {
namespace {

bool IsReadableFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), R_OK | X_OK) == 0;
}

// Removes the temporary file on every way out.
struct TemporaryFile {
    std::string path;
    ~TemporaryFile() {
        if (!path.empty()) unlink(path.c_str());
    }
};

}  // namespace

std::string AvifDecoderPath() {
    const std::string besideProgram = AppendPathPart(ProgramFolder(), "avifdec");
    if (IsReadableFile(besideProgram)) return besideProgram;
    return QStandardPaths::findExecutable(QStringLiteral("avifdec")).toStdString();
}

bool IsAvifDecoderAvailable() { return !AvifDecoderPath().empty(); }

namespace {
bool g_mayStartDecoder = true;  // set once, before any decode of the process
}  // namespace

void GiveUpStartingAvifDecoder() { g_mayStartDecoder = false; }

bool IsNamedAvif(const std::string& path) {
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string extension = path.substr(dot);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".avif";
}

DecodedImage LoadAvif(const std::string& path) {
    if (!g_mayStartDecoder || !IsRegularFile(path)) return {};
    const std::string decoder = AvifDecoderPath();
    if (decoder.empty()) return {};

    // A fresh name nobody can predict or plant, in the temporary folder the viewer uses.
    std::string pattern = GetTempFolder() + "avifXXXXXX.png";
    const int fd = mkstemps(pattern.data(), 4);
    if (fd < 0) return {};
    close(fd);
    TemporaryFile output{pattern};

    QProcess process;
    process.setProgram(QString::fromStdString(decoder));
    // 16-bit output: avifdec's 8-bit PNG of a limited-range grey file carries the stored samples
    // without the range expansion (black comes out as 16), while its 16-bit output is converted.
    process.setArguments({"-d", "16", QString::fromStdString(path), QString::fromStdString(output.path)});
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1)) return {};
    process.waitForFinished(-1);

    struct stat info {};
    if (stat(output.path.c_str(), &info) != 0 || info.st_size == 0) return {};
    // What the PNG decoder learned (alpha above all) holds for the AVIF it came from.
    return LoadPng(output.path);
}

}  // namespace brivel
