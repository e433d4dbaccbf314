/*
 * Turns stored command texts into file transfers or program starts. ParseExternalCommand sorts a
 * value by its prefix: a folder target is for CopyMoveToFolder, which checks source and folder and
 * leaves the transfer itself to TransferFile, while a Run value is for PlanLaunch, whose plan
 * Launch then carries out. Planning only looks at the file system and PATH, so a choice can be
 * examined without starting anything. No state is kept between calls.
 */
#include "ExternalCommands.h"

#include "DesktopLaunch.h"
#include "PastedImage.h"
#include "SettingsSchema.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace brivel {
namespace {

constexpr std::string_view kCopyPrefix = "COPY ";
constexpr std::string_view kMovePrefix = "MOVE ";

bool EndsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The regular-file test matters because access grants X_OK on a folder that may be searched, which
// would make a folder pass as a program.
bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

ExternalCommand FolderCommand(ExternalKind kind, const std::string& value) {
    // Both prefixes are five characters long, so one size serves both: "MOVE /keep" gives "/keep".
    std::string folder = value.substr(kCopyPrefix.size());
    if (folder.empty()) return {};
    return {kind, std::move(folder)};
}

}  // namespace

ExternalCommand ParseExternalCommand(const std::string& value) {
    if (value.empty()) return {};
    if (value.starts_with(kCopyPrefix)) return FolderCommand(ExternalKind::CopyTo, value);
    if (value.starts_with(kMovePrefix)) return FolderCommand(ExternalKind::MoveTo, value);
    return {ExternalKind::Run, value};
}

std::string ExternalValueName(int n) {
    return "External" + std::to_string(n);
}
std::string ExternalTitleName(int n) {
    return "ExternalTitle" + std::to_string(n);
}
std::string ReadExternalValue(int n) {
    return ReadTextSetting(ExternalValueName(n).c_str());
}
std::string ReadExternalTitle(int n) {
    return ReadTextSetting(ExternalTitleName(n).c_str());
}

std::optional<std::string> ExternalMenuText(int n, const std::string& value, const std::string& title) {
    if (value.empty() || title.empty()) return std::nullopt;
    return title + "\tCtrl " + std::to_string(n);
}

std::string DestinationInFolder(const std::string& folder, const std::string& sourcePath) {
    std::string destination = folder;
    // "/keep" and "/keep/" both give "/keep/a.png" for the source "/pics/a.png".
    if (destination.empty() || destination.back() != '/') destination += '/';
    return destination + FileNameOf(sourcePath);
}

TransferOutcome CopyMoveToFolder(const std::string& source, const std::string& folder, TransferKind kind,
                                 const std::function<bool()>& confirmReplace) {
    struct stat info {};
    // Checked before the folder is created, so a missing source leaves no new folder behind. stat
    // follows links, so a link to a regular file is accepted.
    if (::stat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return TransferOutcome::Failed;
    if (folder.empty() || folder.front() != '/') return TransferOutcome::FolderNotCreated;
    if (!PathExists(folder) && !CreateFolderPath(folder)) return TransferOutcome::FolderNotCreated;
    return TransferFile(source, DestinationInFolder(folder, source), kind, confirmReplace);
}

LaunchPlan PlanLaunch(const std::string& value) {
    if (value.empty()) return {};
    if (value.front() != '/') {
        // A bare name is a program on PATH; anything else relative has no defined folder to start from.
        if (value.find('/') != std::string::npos) return {};
        const QString found = QStandardPaths::findExecutable(QFile::decodeName(value.c_str()));
        if (found.isEmpty()) return {};
        return {LaunchMethod::Program, QFile::encodeName(found).toStdString()};
    }
    // Must come before the executable test: a desktop file may carry the execute bit and would
    // otherwise be started as a program.
    if (EndsWith(value, ".desktop")) return {LaunchMethod::DesktopEntry, value};
    if (IsExecutableFile(value)) return {LaunchMethod::Program, value};
    // Reached only by what is neither a desktop file nor executable, so a folder lands here too.
    if (PathExists(value)) return {LaunchMethod::DefaultApplication, value};
    return {};
}

bool Launch(const LaunchPlan& plan, const std::string& currentPath) {
    // Decided once for both methods that take a file; a pasted image's path names nothing a
    // program could open.
    const bool withFile = !currentPath.empty() && !IsPastedImagePath(currentPath);
    switch (plan.method) {
        case LaunchMethod::Program: {
            QStringList arguments;
            if (withFile) arguments << QFile::decodeName(currentPath.c_str());
            return QProcess::startDetached(QFile::decodeName(plan.target.c_str()), arguments);
        }
        case LaunchMethod::DesktopEntry:
            return LaunchDesktopEntry(
                plan.target, withFile ? std::vector<std::string>{currentPath} : std::vector<std::string>{});
        case LaunchMethod::DefaultApplication:
            return OpenWithDefaultApplication(plan.target);
        case LaunchMethod::None:
            break;
    }
    return false;
}

}  // namespace brivel
