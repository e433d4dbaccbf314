#include "AssociationRegistrar.h"

#include "FileAssociations.h"
#include "MimeAppsList.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace brivel {
namespace {

constexpr int kToolTimeoutMs = 60000;

QString Q(const std::string& text) { return QString::fromStdString(text); }

std::string FolderFromEnvironment(const char* variable, const char* fallbackBelowHome) {
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) return value.toStdString();
    return (QDir::homePath() + QLatin1Char('/') + QLatin1String(fallbackBelowHome)).toStdString();
}

// Replaces a file in one step: readers see the old content or the new, never a mix. Links are
// followed, so a mimeapps.list kept elsewhere and linked in stays linked.
bool WriteWhole(const QString& path, const std::string& content) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(content.data(), static_cast<qint64>(content.size())) != static_cast<qint64>(content.size())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(kToolTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

std::vector<std::string> MimeTypesOf(const std::vector<std::string>& extensions, bool& allKnown) {
    std::vector<std::string> types;
    allKnown = true;
    for (const std::string& extension : extensions) {
        const char* type = MimeTypeOfExtension(extension);
        if (!type) {
            allKnown = false;
            continue;
        }
        if (std::find(types.begin(), types.end(), type) == types.end()) types.emplace_back(type);
    }
    return types;
}

// The text of the user's mimeapps.list: empty when there is none, nothing when one exists that cannot
// be read (it is then left alone rather than replaced by a list that would lose its lines).
std::optional<std::string> ReadList(const QString& listPath) {
    if (!QFileInfo::exists(listPath)) return std::string();
    QFile file(listPath);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The new defaults, keeping the old file as the one backup.
bool UpdateDefaults(const QString& listPath, const std::string& old,
                    const std::vector<std::string>& mimeTypes) {
    const bool existed = QFileInfo::exists(listPath);
    const std::string updated = SetDefaultApplications(old, mimeTypes, kDesktopEntryName);
    if (existed && updated == old) return true;
    if (existed && !WriteWhole(listPath + QStringLiteral(".bak"), old)) return false;
    return WriteWhole(listPath, updated);
}

// What the entry claims: every type registered for the viewer before (its defaults in the list) and
// the new ones. Types nobody chose stay with whatever the system gives them.
std::vector<std::string> ClaimedTypes(const std::string& list, const std::vector<std::string>& chosen) {
    std::vector<std::string> types = TypesWithDefault(list, kDesktopEntryName);
    for (const std::string& type : chosen)
        if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
    return types;
}

}  // namespace

UserFolders CurrentUserFolders() {
    return {FolderFromEnvironment("XDG_DATA_HOME", ".local/share"), FolderFromEnvironment("XDG_CONFIG_HOME", ".config")};
}

bool RegisterExtensions(const std::string& viewerPath, const std::vector<std::string>& extensions,
                        const UserFolders& folders) {
    if (extensions.empty()) return true;
    bool ok = true;
    const std::vector<std::string> mimeTypes = MimeTypesOf(extensions, ok);
    const QString data = Q(folders.data);
    const QString applications = data + QStringLiteral("/applications");
    const QString mime = data + QStringLiteral("/mime");

    bool ownTypes = false;
    for (const OwnMimeType& own : OwnMimeTypes()) {
        if (std::find(mimeTypes.begin(), mimeTypes.end(), own.mimeType) == mimeTypes.end()) continue;
        ownTypes = true;
        ok &= WriteWhole(mime + QStringLiteral("/packages/") + QLatin1String(own.packageFile), MimePackageXml(own));
    }

    // The defaults name the entry, so they change only once the entry is in place.
    const QString listPath = Q(folders.config) + QStringLiteral("/mimeapps.list");
    const std::optional<std::string> list = ReadList(listPath);
    const std::optional<std::string> entry =
        list ? DesktopEntryFor(viewerPath, ClaimedTypes(*list, mimeTypes)) : std::nullopt;
    const bool entryWritten =
        entry && WriteWhole(applications + QLatin1Char('/') + QLatin1String(kDesktopEntryName), *entry);
    ok &= entryWritten && UpdateDefaults(listPath, *list, mimeTypes);

    // The desktop reads types and entries from these caches.
    if (ownTypes) ok &= RunTool(QStringLiteral("update-mime-database"), {mime});
    ok &= RunTool(QStringLiteral("update-desktop-database"), {applications});
    return ok;
}

}  // namespace brivel
