// Where the screen's profile comes from on each platform, and the profile colord keeps for an output,
// read from a stand-in colord on a private D-Bus daemon.
#include "ColordProfile.h"
#include "ScreenProfile.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QMap>
#include <QObject>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace brivel {
namespace {

TEST(ScreenProfileSourceTest, X11ReadsTheRootWindowWaylandAsksColordOthersHaveNone) {
    struct Case {
        const char* platform;
        ScreenProfileSource source;
    };
    // Names are not matched by prefix alike: "wayland-egl" counts as Wayland, but "xcb-glx" is not
    // taken for "xcb". Unknown names and an empty one give None.
    const Case cases[] = {
        {"xcb", ScreenProfileSource::X11RootWindow},   {"wayland", ScreenProfileSource::Colord},
        {"wayland-egl", ScreenProfileSource::Colord},  {"offscreen", ScreenProfileSource::None},
        {"vnc", ScreenProfileSource::None},            {"eglfs", ScreenProfileSource::None},
        {"", ScreenProfileSource::None},               {"xcb-glx", ScreenProfileSource::None},
    };
    for (const Case& c : cases) EXPECT_EQ(ScreenProfileSourceFor(c.platform), c.source) << c.platform;
}

// The D-Bus error name that both lookups below reply with when they find no device.
const char* const kNotFound = "org.freedesktop.ColorManager.NotFound";

// The manager object: finds devices by a property or an id, as colord does, with colord's error for
// a device it does not know.
class FakeColorManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ColorManager")
public:
    QMap<QString, QString> byOutputName;  // XRANDR_NAME -> device path
    QMap<QString, QString> byId;          // device id -> device path
public slots:
    // Answers for the key XRANDR_NAME only; another key gets the error even if the value is known.
    // After sendErrorReply Qt ignores the slot's return value, but one is still needed, and "/" is
    // the shortest valid object path.
    QDBusObjectPath FindDeviceByProperty(const QString& key, const QString& value) {
        if (key == QLatin1String("XRANDR_NAME") && byOutputName.contains(value))
            return QDBusObjectPath(byOutputName.value(value));
        sendErrorReply(QLatin1String(kNotFound), QStringLiteral("no device with that property"));
        return QDBusObjectPath(QStringLiteral("/"));
    }
    QDBusObjectPath FindDeviceById(const QString& id) {
        if (byId.contains(id)) return QDBusObjectPath(byId.value(id));
        sendErrorReply(QLatin1String(kNotFound), QStringLiteral("no device with that id"));
        return QDBusObjectPath(QStringLiteral("/"));
    }
};

// A device that offers nothing but its list of profiles, read over the bus as a property. The
// order of the list matters, because its first entry is the default profile.
class FakeDevice : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ColorManager.Device")
    Q_PROPERTY(QList<QDBusObjectPath> Profiles READ Profiles)
public:
    QList<QDBusObjectPath> profiles;
    QList<QDBusObjectPath> Profiles() const { return profiles; }
};

// Gives out only the name of a file, not the profile's bytes, so the reader must open that file
// itself. That is why deleting the file is enough to make the profile disappear.
class FakeProfile : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ColorManager.Profile")
    Q_PROPERTY(QString Filename READ Filename)
public:
    QString filename;
    QString Filename() const { return filename; }
};

class ColordProfileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QCoreApplication keeps references to argc and argv, so they must last as long as the
        // application does; hence static storage.
        static int argc = 1;
        static char name[] = "colord_profile_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
        // QtDBus can marshal only types it knows, and the Profiles property is a list of object
        // paths. It is registered before any object is exported.
        qDBusRegisterMetaType<QList<QDBusObjectPath>>();
    }

    void SetUp() override {
        // Without forking, the child process is the daemon itself, so killing it in TearDown ends
        // the bus. The address goes to descriptor 1, standard output, where it is read as one line
        // below.
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                      QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted(5000)) GTEST_SKIP() << "dbus-daemon is not installed (scripts/setup-deps.sh)";
        ASSERT_TRUE(daemon_.waitForReadyRead(5000));
        // The line ends in a newline that would spoil the address, so it is trimmed.
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        ASSERT_FALSE(address_.isEmpty());
    }

    void TearDown() override {
        // Drops the named connection as well as the daemon. Qt keeps connections by name, and the
        // next test, asking for "colord" again, must get one to its own daemon and not to this
        // dead one.
        QDBusConnection::disconnectFromBus(QStringLiteral("colord"));
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }

    // Puts the stand-in colord on the private bus: two profiles on disk, devices for "DP-1" (found by
    // its connector name), "HDMI-2" (found only by its id) and "eDP-1" (no profile at all).
    void OfferColord() {
        WriteProfileFile("first.icc", firstBytes);
        WriteProfileFile("second.icc", secondBytes);
        first_.filename = QString::fromStdString(dir.File("first.icc"));
        second_.filename = QString::fromStdString(dir.File("second.icc"));
        const QDBusObjectPath firstPath(QStringLiteral("/org/freedesktop/ColorManager/profiles/first"));
        const QDBusObjectPath secondPath(QStringLiteral("/org/freedesktop/ColorManager/profiles/second"));
        // DP-1 lists second before first and HDMI-2 has first alone, so the two outputs must give
        // different bytes and a mix-up of order or device shows.
        byName_.profiles = {secondPath, firstPath};  // the default comes first
        byId_.profiles = {firstPath};
        manager_.byOutputName = {{QStringLiteral("DP-1"), QStringLiteral("/org/freedesktop/ColorManager/devices/a")},
                                 {QStringLiteral("eDP-1"), QStringLiteral("/org/freedesktop/ColorManager/devices/c")}};
        // The id is "xrandr-" followed by the output's name. HDMI-2 is missing from byOutputName,
        // so the search by property fails with NotFound and only the search by id reaches device
        // b.
        manager_.byId = {{QStringLiteral("xrandr-HDMI-2"), QStringLiteral("/org/freedesktop/ColorManager/devices/b")}};

        QDBusConnection bus = QDBusConnection::connectToBus(address_, QStringLiteral("colord"));
        ASSERT_TRUE(bus.isConnected());
        // The lookups are slots and the profile data are properties, so both kinds have to be
        // exported.
        const auto exported = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties;
        ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/ColorManager"), &manager_, exported));
        ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/ColorManager/devices/a"), &byName_, exported));
        ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/ColorManager/devices/b"), &byId_, exported));
        ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/ColorManager/devices/c"), &empty_, exported));
        ASSERT_TRUE(bus.registerObject(firstPath.path(), &first_, exported));
        ASSERT_TRUE(bus.registerObject(secondPath.path(), &second_, exported));
        // The service name is claimed last: whoever finds colord on the bus then finds all its
        // objects in place.
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.ColorManager")));
    }

    void WriteProfileFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        // Built from the iterator range, because the bytes contain a zero at which a C string
        // would end.
        test::WriteFile(dir.File(name), std::string(bytes.begin(), bytes.end()));
    }

    // The reader blocks on the bus; the stand-in answers from this thread's event loop meanwhile.
    std::vector<std::uint8_t> Read(const QString& output, const QString& address) {
        std::vector<std::uint8_t> result;
        std::atomic<bool> done{false};
        // Reading on this thread would deadlock: the call waits for an answer that only this
        // thread's event loop can give. The result is stored before done is set, and it is used
        // only after the join.
        std::thread reader([&] {
            result = ReadColordOutputProfile(output, address);
            done = true;
        });
        const bool finished = QTest::qWaitFor([&] { return done.load(); }, 20000);
        // Joined even when the wait has timed out, since destroying a thread that is still
        // joinable ends the program. The timeout is reported afterwards.
        reader.join();
        EXPECT_TRUE(finished);
        return result;
    }

    test::TempDir dir;
    // The zero here and the 0xFF below are not text, so a reader that treated the file as a string
    // would return something else.
    const std::vector<std::uint8_t> firstBytes{'f', 'i', 'r', 's', 't', 0, 1, 2};
    const std::vector<std::uint8_t> secondBytes{'s', 'e', 'c', 'o', 'n', 'd', 0xFF};
    QProcess daemon_;
    QString address_;
    FakeColorManager manager_;
    FakeDevice byName_, byId_, empty_;
    FakeProfile first_, second_;
};

TEST_F(ColordProfileTest, TheOutputsDefaultProfileIsReadByConnectorNameElseById) {
    OfferColord();
    EXPECT_EQ(Read(QStringLiteral("DP-1"), address_), secondBytes);
    EXPECT_EQ(Read(QStringLiteral("HDMI-2"), address_), firstBytes);
}

TEST_F(ColordProfileTest, WithoutADeviceAProfileOrItsFileThereIsNoProfile) {
    OfferColord();
    EXPECT_TRUE(Read(QStringLiteral("eDP-1"), address_).empty());   // a device without profiles
    EXPECT_TRUE(Read(QStringLiteral("DP-9"), address_).empty());    // colord knows no such output
    EXPECT_TRUE(Read(QString(), address_).empty());                  // the screen has no name
    std::filesystem::remove(dir.File("second.icc"));
    // DP-1 also lists first.icc, which still exists, but the reader doesn't fall back to it when
    // the default profile's file is missing.
    EXPECT_TRUE(Read(QStringLiteral("DP-1"), address_).empty());    // the profile's file is gone
}

TEST_F(ColordProfileTest, WithoutColordOrWithoutABusThereIsNoProfile) {
    // The daemon runs, but nobody owns colord's name on it. The second call goes further and names
    // a socket that doesn't exist, so even connecting fails.
    EXPECT_TRUE(Read(QStringLiteral("DP-1"), address_).empty());
    EXPECT_TRUE(Read(QStringLiteral("DP-1"), QStringLiteral("unix:path=") +
                                                 QString::fromStdString(dir.File("no-bus-here"))).empty());
}

}  // namespace
}  // namespace brivel

#include "ColordProfileTest.moc"
