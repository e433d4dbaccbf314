#include "SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace brivel {
namespace {

// A key path split into the settings file (organisation, application) and the group within it.
struct KeyLocation {
    QString organisation;
    QString application;
    QString group;  // "/"-separated, may be empty for the application's whole tree
};

std::optional<KeyLocation> LocateKey(const char* keyPath) {
    if (!keyPath || !*keyPath) return std::nullopt;
    QStringList parts = QString::fromUtf8(keyPath).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.front().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
        parts.pop_front();
    if (parts.size() < 2) return std::nullopt;
    KeyLocation location;
    location.organisation = parts.takeFirst();
    location.application = parts.takeFirst();
    location.group = parts.join(QLatin1Char('/'));
    return location;
}

// Qt's own keys use "/" as group separator; a value name never contains one.
QString ValueKey(const KeyLocation& location, const char* name) {
    QString valueName = QString::fromUtf8(name);
    valueName.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return location.group.isEmpty() ? valueName : location.group + QLatin1Char('/') + valueName;
}

// The file of an (organisation, application) pair, where the platform's native store keeps it:
// $XDG_CONFIG_HOME/<organisation>/<application>.conf, with ~/.config when the variable is unset.
// The folder is worked out at every call: Qt's own lookup settles it once per process, so a process
// that changes XDG_CONFIG_HOME (every test does) would still write to the first folder.
QString StoreFile(const KeyLocation& location) {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QLatin1Char('/') + location.organisation + QLatin1Char('/') + location.application +
           QStringLiteral(".conf");
}

std::unique_ptr<QSettings> OpenStore(const KeyLocation& location) {
    return std::make_unique<QSettings>(StoreFile(location), QSettings::IniFormat);
}

// QSettings merges its changes into the file as it finds it, but reads the file again only when its
// size or its modification time, to the millisecond, differ from what it saw last: another process's
// write of the same size within the same millisecond would be overwritten unseen. So writers take
// turns (an exclusive lock beside the file), and each keeps its turn until the clock has passed the
// millisecond of the file's new modification time: every later write then carries a later time.
class StoreWriteTurn {
public:
    explicit StoreWriteTurn(const QString& file) : file_(file.toStdString()) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        fd_ = ::open((file_ + ".writing").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);  // without the lock, writes are as safe as QSettings makes them
    }
    ~StoreWriteTurn() {
        struct stat info {};
        if (::stat(file_.c_str(), &info) == 0) {
            const long long written =
                static_cast<long long>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
            for (int wait = 0; wait < 50 && NowMs() <= written; ++wait) ::usleep(200);
        }
        if (fd_ >= 0) ::close(fd_);  // ends the lock
    }
    StoreWriteTurn(const StoreWriteTurn&) = delete;
    StoreWriteTurn& operator=(const StoreWriteTurn&) = delete;

private:
    static long long NowMs() {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    }

    std::string file_;
    int fd_ = -1;
};

bool WriteValue(const char* keyPath, const char* name, const QVariant& value) {
    auto location = LocateKey(keyPath);
    if (!location || !name) return false;
    const StoreWriteTurn turn(StoreFile(*location));
    auto store = OpenStore(*location);
    if (!store->isWritable()) return false;
    store->setValue(ValueKey(*location, name), value);
    store->sync();
    return store->status() == QSettings::NoError;
}

// The INI files keep no kind: a value stored as an integer is written as its decimal digits, so an
// integer is a value whose whole text is a decimal number within the 32-bit range (a DWORD may have
// been written unsigned, hence the range up to 2^32 - 1).
std::optional<std::int32_t> IntegerOf(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList) return std::nullopt;
    bool ok = false;
    const qlonglong number = value.toString().trimmed().toLongLong(&ok, 10);
    if (!ok || number < std::numeric_limits<std::int32_t>::min() ||
        number > static_cast<qlonglong>(std::numeric_limits<std::uint32_t>::max()))
        return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(number));
}

}  // namespace

std::int32_t ReadSettingInt(const char* name, std::int32_t defaultValue) {
    return ReadSettingInt(kViewerSettingsKey, name, defaultValue);
}

std::int32_t ReadSettingInt(const char* keyPath, const char* name, std::int32_t defaultValue) {
    auto location = LocateKey(keyPath);
    if (!location || !name) return defaultValue;
    auto store = OpenStore(*location);
    const QVariant value = store->value(ValueKey(*location, name));
    if (!value.isValid()) return defaultValue;
    return IntegerOf(value).value_or(defaultValue);
}

bool WriteSettingInt(const char* name, std::int32_t value) {
    return WriteSettingInt(kViewerSettingsKey, name, value);
}

bool WriteSettingInt(const char* keyPath, const char* name, std::int32_t value) {
    return WriteValue(keyPath, name, QVariant(static_cast<qlonglong>(value)));
}

std::string ReadSettingText(const char* name, std::size_t capacity, const char* defaultText) {
    return ReadSettingText(kViewerSettingsKey, name, capacity, defaultText);
}

std::string ReadSettingText(const char* keyPath, const char* name, std::size_t capacity,
                            const char* defaultText) {
    const std::string fallback = defaultText ? defaultText : "";
    auto location = LocateKey(keyPath);
    if (!location || !name) return fallback;
    auto store = OpenStore(*location);
    const QVariant value = store->value(ValueKey(*location, name));
    // A text with a comma comes back as a list when it was written unquoted by hand; such a value is
    // not a plain text.
    if (!value.isValid() || value.typeId() == QMetaType::QStringList) return fallback;
    const QByteArray text = value.toString().toUtf8();
    if (static_cast<std::size_t>(text.size()) + 1 > capacity) return fallback;
    return std::string(text.constData(), static_cast<std::size_t>(text.size()));
}

bool WriteRegistryText(SettingsRoot root, const char* keyPath, const char* name, const char* text) {
    if (root == SettingsRoot::None || !keyPath || !*keyPath || !name || !text) {
        errno = EINVAL;
        return false;
    }
    return WriteValue(keyPath, name, QVariant(QString::fromUtf8(text)));
}

bool DeleteRegistryTree(SettingsRoot root, const char* keyPath) {
    if (root == SettingsRoot::None) {
        errno = EINVAL;
        return false;
    }
    auto location = LocateKey(keyPath);
    if (!location) return false;
    const StoreWriteTurn turn(StoreFile(*location));
    auto store = OpenStore(*location);
    if (location->group.isEmpty()) {
        store->clear();
    } else {
        store->remove(location->group);
    }
    store->sync();
    return store->status() == QSettings::NoError;
}

bool DeleteSettingValue(const char* keyPath, const char* name) {
    auto location = LocateKey(keyPath);
    if (!location || !name) return false;
    const StoreWriteTurn turn(StoreFile(*location));
    auto store = OpenStore(*location);
    store->remove(ValueKey(*location, name));
    store->sync();
    return store->status() == QSettings::NoError;
}

}  // namespace brivel
