// ScreenSaverWakeLock against an org.freedesktop.ScreenSaver service that
// the test registers on the session bus itself.

#include "linux_test_support.h"
#include "platform/linux/screen_saver_wake_lock.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QTest>

using velmora::platform_linux::ScreenSaverWakeLock;
using namespace velmora::test::linux_platform;

namespace {

// Only calls from this test process are recorded: other tests of the suite
// share the bus.
class FakeScreenSaver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    // One entry for each Inhibit call from this test, written as the application, a colon, then
    // the reason.
    QStringList inhibitedBy; // "application: reason"
    // granted and released keep cookies in call order, so tests compare the exact cookies rather
    // than only their counts.
    std::vector<uint> granted; // the cookies handed out, in order
    std::vector<uint> released;
    // Bumped on every Inhibit, whether counted or not, so each caller gets a distinct cookie. With
    // no other caller, the first two calls get 7001 and 7002.
    uint nextCookie = 7001;

public slots:
    // Answers every caller but records only this test's calls, pairing the entry in inhibitedBy
    // with the cookie in granted.
    uint Inhibit(const QString &application, const QString &reason)
    {
        if (fromThisTest()) {
            inhibitedBy.append(application + QStringLiteral(": ") + reason);
            granted.push_back(nextCookie);
        }
        return nextCookie++;
    }
    void UnInhibit(uint cookie)
    {
        if (fromThisTest())
            released.push_back(cookie);
    }

private:
    // message() holds the call being handled; its sender is matched against the default session
    // connection's unique name.
    bool fromThisTest() const { return message().service() == QDBusConnection::sessionBus().baseService(); }
};

} // namespace

class TestScreenSaverWakeLock : public QObject {
    Q_OBJECT

private:
    // A separate connection owns the service name, apart from the default session connection that
    // fromThisTest matches.
    QDBusConnection _serviceBus{QString()};
    std::unique_ptr<FakeScreenSaver> _service;

    // Only slots are exported, since the fake has no signals. Each test gets a new fake with empty
    // lists and cookies starting at 7001.
    bool startService()
    {
        _service = std::make_unique<FakeScreenSaver>();
        return _serviceBus.registerObject(QString::fromLatin1(ScreenSaverWakeLock::kPath), _service.get(),
                                          QDBusConnection::ExportAllSlots) &&
               _serviceBus.registerService(QString::fromLatin1(ScreenSaverWakeLock::kService));
    }
    void stopService()
    {
        _serviceBus.unregisterService(QString::fromLatin1(ScreenSaverWakeLock::kService));
        _serviceBus.unregisterObject(QString::fromLatin1(ScreenSaverWakeLock::kPath));
        _service.reset();
    }

private slots:
    void initTestCase()
    {
        if (!hasSessionBus())
            QSKIP("No session bus: run the suite inside dbus-run-session (scripts/test does).");
        if (nameIsOwned(QString::fromLatin1(ScreenSaverWakeLock::kService)))
            QSKIP("A screen saver service already runs on this bus; run the suite inside dbus-run-session.");
        _serviceBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-screensaver"));
        QVERIFY(_serviceBus.isConnected());
    }
    void init() { QVERIFY(startService()); }
    void cleanup() { stopService(); }
    void cleanupTestCase() { QDBusConnection::disconnectFromBus(QStringLiteral("fake-screensaver")); }

    // isHeld() needs the reply carrying the cookie, hence the wait. disable() releases exactly the
    // granted cookie, and a second disable() sends nothing more.
    void enableThenDisable()
    {
        ScreenSaverWakeLock lock;
        QVERIFY(lock.enable().ok);
        QTRY_VERIFY(lock.isHeld());
        QCOMPARE(_service->inhibitedBy.size(), 1);
        QVERIFY(_service->inhibitedBy.at(0).startsWith(QStringLiteral("Velmora: ")));
        // Enabling again asks nothing more.
        QVERIFY(lock.enable().ok);
        QTest::qWait(100);
        QCOMPARE(_service->inhibitedBy.size(), 1);

        QVERIFY(lock.disable().ok);
        QVERIFY(!lock.isHeld());
        QTRY_COMPARE(_service->released, _service->granted);
        QVERIFY(lock.disable().ok); // nothing held
        QTest::qWait(100);
        QCOMPARE(_service->released.size(), size_t(1));
    }

    // Disabling while Inhibit is still pending must give back the cookie once it arrives, so
    // released ends up equal to granted.
    void disabledBeforeTheCookieCame()
    {
        ScreenSaverWakeLock lock;
        QVERIFY(lock.enable().ok);
        QVERIFY(lock.disable().ok); // the answer is still on its way
        QTRY_COMPARE(_service->released, _service->granted);
        QVERIFY(!lock.isHeld());
    }

    // Enable, disable and enable again while one Inhibit is pending must end held with that one
    // cookie: no second Inhibit and no release.
    void reenabledWhileAsking()
    {
        ScreenSaverWakeLock lock;
        QVERIFY(lock.enable().ok);
        QVERIFY(lock.disable().ok);
        QVERIFY(lock.enable().ok);
        QTRY_VERIFY(lock.isHeld());
        QTest::qWait(100);
        QCOMPARE(_service->inhibitedBy.size(), 1);
        QVERIFY(_service->released.empty());
    }

    // Destroying a held lock releases its cookie.
    void releasedWhenDestroyed()
    {
        {
            ScreenSaverWakeLock lock;
            QVERIFY(lock.enable().ok);
            QTRY_VERIFY(lock.isHeld());
        }
        QTRY_COMPARE(_service->released, _service->granted);
    }

    // With no service, enable() still reports ok and returns, and the lock is never held. A later
    // enable(), once the service is back, takes the lock.
    void noServiceDoesNotHang()
    {
        stopService();
        ScreenSaverWakeLock lock;
        QVERIFY(lock.enable().ok); // sent; the refusal only reaches the log
        QTest::qWait(300);
        QVERIFY(!lock.isHeld());
        QVERIFY(lock.disable().ok);
        // A later try finds the service.
        QVERIFY(startService());
        QVERIFY(lock.enable().ok);
        QTRY_VERIFY(lock.isHeld());
    }
};

QTEST_GUILESS_MAIN(TestScreenSaverWakeLock)
#include "tst_screen_saver_wake_lock.moc"
