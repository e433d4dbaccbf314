#include "ColordProfile.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>

#include <atomic>
#include <optional>

namespace brivel {
namespace {

const QString kService = QStringLiteral("org.freedesktop.ColorManager");
const QString kDeviceInterface = QStringLiteral("org.freedesktop.ColorManager.Device");
const QString kProfileInterface = QStringLiteral("org.freedesktop.ColorManager.Profile");
// colord answers at once or not at all; a missing service is reported by the bus at once.
constexpr int kCallTimeoutMs = 2000;
// Profiles of real screens are a few kilobytes; anything beyond this is not one.
constexpr qint64 kLongestProfile = 16 << 20;

// One connection to the bus for the life of a lookup; a private one for a given address.
class Bus {
public:
    explicit Bus(const QString& address) {
        if (address.isEmpty()) {
            connection_ = QDBusConnection::systemBus();
        } else {
            static std::atomic<int> serial{0};
            name_ = QStringLiteral("brivel-colord-%1").arg(++serial);
            connection_ = QDBusConnection::connectToBus(address, name_);
        }
    }
    ~Bus() {
        connection_.reset();
        if (!name_.isEmpty()) QDBusConnection::disconnectFromBus(name_);
    }
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    [[nodiscard]] bool Connected() const { return connection_ && connection_->isConnected(); }

    // The reply's arguments, or nothing on an error reply.
    std::optional<QList<QVariant>> Call(const QString& path, const QString& interface, const QString& method,
                                        const QList<QVariant>& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, path, interface, method);
        call.setArguments(arguments);
        const QDBusMessage reply = connection_->call(call, QDBus::Block, kCallTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
        return reply.arguments();
    }

    // A property of an object, unwrapped from its variant.
    std::optional<QVariant> Property(const QString& path, const QString& interface, const QString& name) {
        const auto reply = Call(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                {interface, name});
        if (!reply || reply->isEmpty()) return std::nullopt;
        return qvariant_cast<QDBusVariant>(reply->first()).variant();
    }

private:
    std::optional<QDBusConnection> connection_;
    QString name_;
};

QString FirstObjectPath(const std::optional<QList<QVariant>>& reply) {
    if (!reply || reply->isEmpty()) return {};
    return qvariant_cast<QDBusObjectPath>(reply->first()).path();
}

// The device colord keeps for the output: by its connector name, else by the id colord's own
// session helpers give outputs they know only by that name.
QString DeviceFor(Bus& bus, const QString& outputName) {
    const QString manager = QStringLiteral("/org/freedesktop/ColorManager");
    QString device = FirstObjectPath(bus.Call(manager, kService, QStringLiteral("FindDeviceByProperty"),
                                              {QStringLiteral("XRANDR_NAME"), outputName}));
    if (device.isEmpty())
        device = FirstObjectPath(bus.Call(manager, kService, QStringLiteral("FindDeviceById"),
                                          {QStringLiteral("xrandr-") + outputName}));
    return device;
}

// The first of the device's profiles, which colord keeps as the default.
QString DefaultProfileOf(Bus& bus, const QString& device) {
    const auto profiles = bus.Property(device, kDeviceInterface, QStringLiteral("Profiles"));
    if (!profiles) return {};
    QList<QDBusObjectPath> paths;
    if (profiles->canConvert<QDBusArgument>())
        qvariant_cast<QDBusArgument>(*profiles) >> paths;
    else
        paths = qvariant_cast<QList<QDBusObjectPath>>(*profiles);
    return paths.isEmpty() ? QString() : paths.first().path();
}

std::vector<std::uint8_t> ReadProfileFile(const QString& path) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > kLongestProfile) return {};
    const QByteArray bytes = file.read(kLongestProfile + 1);
    if (bytes.size() > kLongestProfile) return {};
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace

std::vector<std::uint8_t> ReadColordOutputProfile(const QString& outputName, const QString& busAddress) {
    if (outputName.isEmpty()) return {};
    Bus bus(busAddress);
    if (!bus.Connected()) return {};
    const QString device = DeviceFor(bus, outputName);
    if (device.isEmpty()) return {};
    const QString profile = DefaultProfileOf(bus, device);
    if (profile.isEmpty()) return {};
    const auto filename = bus.Property(profile, kProfileInterface, QStringLiteral("Filename"));
    return filename ? ReadProfileFile(filename->toString()) : std::vector<std::uint8_t>();
}

}  // namespace brivel
