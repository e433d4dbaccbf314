// The "user is active" nudge against a private D-Bus daemon with a stand-in screen saver service.
#include "UserActivityNudge.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

namespace brivel {
namespace {

// Answers SimulateUserActivity on the private bus and counts the calls.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    int calls = 0;
public slots:
    void SimulateUserActivity() { ++calls; }
};

class UserActivityNudgeTest : public ::testing::Test {
protected:
    // The D-Bus sockets and the timed waits below need a QCoreApplication. It keeps references to
    // argc and argv for its whole life, so both are static, and an instance that another suite
    // made is reused because Qt allows just one.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "user_activity_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }

    void SetUp() override {
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                      QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted(5000)) GTEST_SKIP() << "dbus-daemon is not installed";
        // The daemon prints its address on standard output, and readLine() does not wait, so
        // reading before data has arrived would give an empty address.
        ASSERT_TRUE(daemon_.waitForReadyRead(5000));
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        ASSERT_FALSE(address_.isEmpty());
    }

    void TearDown() override {
        // Connection names are shared by the whole process. Releasing this one lets the next test
        // connect to its own daemon under the same name.
        QDBusConnection::disconnectFromBus(QStringLiteral("screen-saver"));
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }

    // Registers the stand-in service on its own connection to the private bus.
    void OfferScreenSaver() {
        QDBusConnection bus = QDBusConnection::connectToBus(address_, QStringLiteral("screen-saver"));
        ASSERT_TRUE(bus.isConnected());
        ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                       QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    }

    // Pokes from another thread, as the joystick thread does.
    static void PokeFromAThread(UserActivityNudge& nudge, int times) {
        std::thread poker([&] {
            for (int i = 0; i < times; ++i) nudge.Poke();
        });
        // Joining first means each Poke() has returned before the caller looks at the nudge, and
        // the thread cannot outlive the captured reference.
        poker.join();
    }

    QProcess daemon_;
    QString address_;
    FakeScreenSaver saver;
};

TEST_F(UserActivityNudgeTest, PokesReachTheScreenSaverAtMostOncePerInterval) {
    OfferScreenSaver();
    UserActivityNudge everyTime(address_, std::chrono::milliseconds(0));
    PokeFromAThread(everyTime, 3);
    EXPECT_TRUE(everyTime.Available());
    // The slot runs on this thread and only while events are processed, so the count is polled
    // instead of read once.
    QTRY_COMPARE_WITH_TIMEOUT(saver.calls, 3, 5000);

    // Of three pokes within the hour only the first goes out: 3 + 1 = 4. The wait before the check
    // gives surplus calls time to arrive.
    UserActivityNudge hourly(address_, std::chrono::hours(1));
    PokeFromAThread(hourly, 3);
    QTest::qWait(200);
    EXPECT_EQ(saver.calls, 4);
}

TEST_F(UserActivityNudgeTest, WithoutTheServiceNothingIsSent) {
    // The bus is running but nobody owns the service name, because OfferScreenSaver() was not
    // called.
    UserActivityNudge nudge(address_, std::chrono::milliseconds(0));
    PokeFromAThread(nudge, 2);
    EXPECT_FALSE(nudge.Available());
}

}  // namespace
}  // namespace brivel

#include "UserActivityNudgeTest.moc"
