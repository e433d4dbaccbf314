#include "ProgramIcons.h"

#include <QDirIterator>
#include <QGuiApplication>

namespace brivel {
namespace {

// The rendered sizes of one icon ("name-16.png", "name-32.png", ...) in the resources; each file's
// size is read from the file when an icon of that size is asked for.
QIcon IconFromResources(const QString& name) {
    QIcon icon;
    QDirIterator files(QStringLiteral(":/brivel/icons"), {name + QStringLiteral("-*.png")}, QDir::Files);
    while (files.hasNext()) icon.addFile(files.next());
    return icon;
}

}  // namespace

QIcon ProgramIcon() {
    return IconFromResources(QStringLiteral("brivel"));
}

void InstallProgramIcon() {
    QGuiApplication::setWindowIcon(ProgramIcon());
}

QIcon BundledIcon(const char* freedesktopName) {
    return IconFromResources(QString::fromLatin1(freedesktopName));
}

QIcon ThemedIcon(const char* freedesktopName) {
    return QIcon::fromTheme(QString::fromLatin1(freedesktopName), BundledIcon(freedesktopName));
}

}  // namespace brivel
