#pragma once
// What the folder picker shows, without any widget: the volumes worth offering, the path from a
// volume's root down to a folder, and the subfolders of one folder (read one level at a time, so a
// symbolic link that leads back up the tree never makes the listing endless).
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

class QStorageInfo;

namespace brivel {

struct Volume {
    QString rootPath;     // "/" or "/media/usb" ...
    QString label;        // what the volume list shows
    QByteArray fileSystemType;
};

// File systems that hold no user files: kernel interfaces and helpers such as proc, sysfs, cgroup.
[[nodiscard]] bool IsPseudoFileSystem(const QByteArray& fileSystemType);

// The volumes to offer, from the system's mounted volumes: valid, ready, not pseudo file systems,
// each mount point once, in mount point order.
[[nodiscard]] std::vector<Volume> UsableVolumes(const QList<QStorageInfo>& mounted);
[[nodiscard]] std::vector<Volume> MountedVolumes();

// The index of the volume that holds `folder` (the longest root path containing it), or -1.
[[nodiscard]] int VolumeIndexOf(const std::vector<Volume>& volumes, const QString& folder);

// The folders from `root` down to `folder`, both included ("/", "/home", "/home/ann"); empty when
// `folder` does not lie under `root`. Works on the text of the paths: links are not resolved.
[[nodiscard]] QStringList FolderChain(const QString& root, const QString& folder);

// The names of the folders directly inside `folder` (links to folders included, hidden ones left out),
// in the viewer's natural order: case-insensitive, numbers by value.
[[nodiscard]] QStringList SubfolderNames(const QString& folder);

// A path in the form the picker hands out: absolute, clean, "/" for the root and no final separator
// otherwise.
[[nodiscard]] QString NormalFolderPath(const QString& path);

// The nearest existing folder at or above `path`; "/" in the end.
[[nodiscard]] QString NearestExistingFolder(const QString& path);

}  // namespace brivel
