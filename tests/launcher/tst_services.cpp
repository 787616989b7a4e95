// The platform services as the launcher makes them for the app.

#include "launcher_services.h"

#include <QDBusConnection>
#include <QDir>
#include <QTest>
#include <QWidget>

using velmora::launcher::LauncherServices;

namespace {

// Qt's names for its shared bus connections. QDBusConnection(name) finds an
// existing connection without making one.
const QString kSessionBus = QStringLiteral("qt_default_session_bus");
const QString kSystemBus = QStringLiteral("qt_default_system_bus");

bool connected(const QString &name)
{
    return QDBusConnection(name).isConnected();
}

} // namespace

class TestServices : public QObject {
    Q_OBJECT

private slots:
    // Connecting to a bus is a blocking hand-shake: it waits until a service
    // first needs the bus, not in the way of the window's first frame.
    void madeWithoutConnectingToABus()
    {
        QWidget window;
        LauncherServices services(&window, QDir::tempPath());
        QCOMPARE(connected(kSessionBus), false);
        QCOMPARE(connected(kSystemBus), false);
        const velmora::platform::PlatformServices &made = services.services();
        QVERIFY(made.window && made.tray && made.store && made.speech && made.auth && made.urls && made.files &&
                made.notifications && made.wakeLock && made.autostart && made.appearance);
        QCOMPARE(made.appearance->prefersDark(), std::nullopt);

        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("No session bus: run the suite inside dbus-run-session (scripts/test does).");
        // The appearance asked for its answer on its first question; the names
        // above are the ones Qt uses.
        QCOMPARE(QDBusConnection::sessionBus().name(), kSessionBus);
        QVERIFY(connected(kSessionBus));
        QCOMPARE(connected(kSystemBus), false);
    }
};

QTEST_MAIN(TestServices)
#include "tst_services.moc"
