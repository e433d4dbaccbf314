#pragma once
// Tells the desktop that the user is active while they drive the viewer with a pad: the desktop sees
// no keyboard or mouse input then, and would blank the screen in the middle of a slide show. Goes
// through the freedesktop screen saver service on the session bus (SimulateUserActivity), which
// GNOME, KDE and others offer; where there is no bus or no such service, nothing happens.
#include <QDBusConnection>
#include <QString>

#include <chrono>
#include <optional>

namespace brivel {

class UserActivityNudge {
public:
    // On the session bus, or on the bus at `busAddress` when one is given. Pokes closer together than
    // `interval` count once.
    explicit UserActivityNudge(QString busAddress = {},
                               std::chrono::milliseconds interval = std::chrono::seconds(1));
    ~UserActivityNudge();
    UserActivityNudge(const UserActivityNudge&) = delete;
    UserActivityNudge& operator=(const UserActivityNudge&) = delete;

    // Use from one thread only. The first poke looks for the service (a short blocking call on the bus).
    void Poke();
    // Whether the service was found (after the first poke).
    [[nodiscard]] bool Available() const { return available_; }

private:
    void Connect();

    QString busAddress_;
    QString connectionName_;
    std::chrono::milliseconds interval_;
    std::optional<QDBusConnection> connection_;
    bool looked_ = false;
    bool available_ = false;
    std::optional<std::chrono::steady_clock::time_point> last_;
};

}  // namespace brivel
