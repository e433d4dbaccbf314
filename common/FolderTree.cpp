/*
 * Turns the mounted volumes and the directories on disk into plain lists for a folder tree. Paths
 * are compared as text, so they have to be in the form NormalFolderPath gives; the volume roots
 * are brought into it here, while VolumeIndexOf expects it of its caller. Nothing is cached, so
 * each listing reads the disk afresh.
 */
#include "FolderTree.h"

#include "NaturalSort.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <array>
#include <string_view>

namespace brivel {
namespace {

// Kernel and helper file systems that a user never keeps pictures on.
constexpr std::array<std::string_view, 22> kPseudoFileSystems = {
    "autofs",  "binfmt_misc", "bpf",    "cgroup",  "cgroup2",    "configfs", "debugfs",  "devpts",
    "devtmpfs", "efivarfs",   "fusectl", "hugetlbfs", "mqueue",  "nsfs",     "proc",     "pstore",
    "rootfs",  "rpc_pipefs",  "securityfs", "selinuxfs", "sysfs", "tracefs",
};

// Compares whole path segments: the added separator keeps "/media/usb2" from counting as inside
// "/media/usb". The root needs its own case, since "/" plus a separator would look for "//".
bool IsUnder(const QString& root, const QString& path) {
    if (root == QLatin1String("/")) return path.startsWith(QLatin1Char('/'));
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

}  // namespace

// The whole type name must match, case included, which is why "cgroup" and "cgroup2" are separate
// entries.
bool IsPseudoFileSystem(const QByteArray& fileSystemType) {
    const std::string_view type(fileSystemType.constData(), static_cast<std::size_t>(fileSystemType.size()));
    return std::find(kPseudoFileSystems.begin(), kPseudoFileSystems.end(), type) != kPseudoFileSystems.end();
}

std::vector<Volume> UsableVolumes(const QList<QStorageInfo>& mounted) {
    std::vector<Volume> volumes;
    for (const QStorageInfo& info : mounted) {
        if (!info.isValid() || !info.isReady() || IsPseudoFileSystem(info.fileSystemType())) continue;
        const QString root = NormalFolderPath(info.rootPath());
        // A later mount on the same root is dropped; the first one reported supplies the label and
        // type.
        const bool seen = std::any_of(volumes.begin(), volumes.end(),
                                      [&](const Volume& volume) { return volume.rootPath == root; });
        if (seen) continue;
        QString label = root;
        const QString name = info.name();
        // A volume named STICK at "/media/usb" is shown as "/media/usb  [STICK]"; without a name
        // of its own, the path alone is shown.
        if (!name.isEmpty() && name != root) label += QStringLiteral("  [") + name + QLatin1Char(']');
        volumes.push_back(Volume{root, label, info.fileSystemType()});
    }
    std::sort(volumes.begin(), volumes.end(),
              [](const Volume& a, const Volume& b) { return a.rootPath < b.rootPath; });
    return volumes;
}

std::vector<Volume> MountedVolumes() {
    std::vector<Volume> volumes = UsableVolumes(QStorageInfo::mountedVolumes());
    // The root file system is always offered, even where the mount table cannot be read.
    if (VolumeIndexOf(volumes, QStringLiteral("/")) < 0)
        volumes.insert(volumes.begin(), Volume{QStringLiteral("/"), QStringLiteral("/"), {}});
    return volumes;
}

// Both "/" and "/media/usb" contain "/media/usb/pics"; the longer root, 10 characters against 1,
// wins as the innermost mount.
int VolumeIndexOf(const std::vector<Volume>& volumes, const QString& folder) {
    int best = -1;
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        if (!IsUnder(volumes[i].rootPath, folder)) continue;
        if (best < 0 || volumes[i].rootPath.size() > volumes[static_cast<std::size_t>(best)].rootPath.size())
            best = static_cast<int>(i);
    }
    return best;
}

QStringList FolderChain(const QString& root, const QString& folder) {
    const QString cleanRoot = NormalFolderPath(root);
    const QString cleanFolder = NormalFolderPath(folder);
    if (!IsUnder(cleanRoot, cleanFolder)) return {};
    QStringList chain{cleanRoot};
    // The remainder may start with a separator ("/media" leaves "/usb/pics") or not ("/" leaves
    // "home/ann"); skipping empty parts treats both alike and leaves just the root when the two
    // paths are equal.
    const QString rest = cleanFolder.mid(cleanRoot.size());
    QString current = cleanRoot;
    for (const QString& part : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!current.endsWith(QLatin1Char('/'))) current += QLatin1Char('/');
        current += part;
        chain.push_back(current);
    }
    return chain;
}

QStringList SubfolderNames(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // The viewer's own file order, so folders read the way their pictures are listed.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        // The temporary byte arrays live until the end of this statement, so both pointers are
        // valid during the comparison.
        return CompareNatural(a.toUtf8().constData(), b.toUtf8().constData()) < 0;
    });
    return names;
}

QString NormalFolderPath(const QString& path) {
    return QDir::cleanPath(QDir(path).absolutePath());
}

// Appending "/.." and cleaning the text drops the last segment: "/home/ann/gone" becomes
// "/home/ann". A path to a file ends at its folder, and "/" stops the loop.
QString NearestExistingFolder(const QString& path) {
    QString current = NormalFolderPath(path);
    while (!QFileInfo(current).isDir() && current != QLatin1String("/"))
        current = NormalFolderPath(current + QStringLiteral("/.."));
    return current;
}

}  // namespace brivel
