/*
 * Sends a rate-limited activity call over D-Bus. The first poke connects and asks the bus whether
 * the service has an owner; later pokes reuse that answer and the connection.
 */
#include "UserActivityNudge.h"

#include <QDBusMessage>
#include <QFileInfo>
#include <QVariant>

#include <atomic>
#include <cstdlib>

namespace brivel {
namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

// Whether a session bus can be reached without starting one: with no address in the environment and no
// socket in the runtime folder, the bus library would fall back to launching a bus of its own.
bool SessionBusKnown() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime && QFileInfo::exists(QString::fromUtf8(runtime) + QStringLiteral("/bus"));
}

bool NameHasOwner(const QDBusConnection& connection, const QString& name) {
    QDBusMessage question = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    question << name;
    const QDBusMessage reply = connection.call(question, QDBus::Block, 2000);
    // An error reply, including a timeout after 2000 ms, counts as no owner.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().toBool();
}

}  // namespace

UserActivityNudge::UserActivityNudge(QString busAddress, std::chrono::milliseconds interval)
    : busAddress_(std::move(busAddress)), interval_(interval) {}

UserActivityNudge::~UserActivityNudge() {
    // The handle is dropped before its name is removed from Qt's list. The shared session bus
    // leaves connectionName_ empty and is not disconnected.
    connection_.reset();
    if (!connectionName_.isEmpty()) QDBusConnection::disconnectFromBus(connectionName_);
}

void UserActivityNudge::Connect() {
    // Set before the early return, so a failed lookup is not repeated and a service that starts
    // later goes unnoticed.
    looked_ = true;
    if (busAddress_.isEmpty()) {
        if (!SessionBusKnown()) return;
        connection_ = QDBusConnection::sessionBus();
    } else {
        static std::atomic<int> serial{0};
        // Qt looks connections up by name; the atomic counter keeps the names distinct even when
        // instances connect on different threads.
        connectionName_ = QStringLiteral("brivel-user-activity-%1").arg(++serial);
        connection_ = QDBusConnection::connectToBus(busAddress_, connectionName_);
    }
    available_ = connection_->isConnected() && NameHasOwner(*connection_, kService);
}

void UserActivityNudge::Poke() {
    if (!looked_) Connect();
    if (!available_) return;
    const auto now = std::chrono::steady_clock::now();
    // With a 1000 ms interval, pokes at 0, 400 and 1000 ms send the first and third; the skipped
    // one does not move last_.
    if (last_ && now - *last_ < interval_) return;
    last_ = now;
    connection_->send(
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("SimulateUserActivity")));
}

}  // namespace brivel
