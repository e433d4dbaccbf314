/*
 * Tries the converter's own folder before the search path, so a viewer installed beside it wins
 * over another one.
 */
#include "ViewerLocation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QStandardPaths>
#include <QString>

#include "ConvertRules.h"

namespace brivel::convert {
namespace {

bool IsProgram(const std::string& path) {
    struct stat info {};
    // Folders can pass the X_OK test too, hence the regular-file check; stat follows links, so a
    // link to a program counts.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

ViewerLocation LocateViewer(const std::string& programFolder) {
    const std::string beside = JoinPath(programFolder, "Brivel");
    if (IsProgram(beside)) return {beside, true};
    const std::string onPath = QStandardPaths::findExecutable(QStringLiteral("Brivel")).toStdString();
    if (!onPath.empty()) return {onPath, true};
    return {beside, false};
}

}  // namespace brivel::convert
