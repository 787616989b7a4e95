// The platform services as the launcher makes them for the app.

#include "launcher_services.h"
#include "module_services.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QWidget>
#include <qcoro/qcorotask.h>

using velmora::launcher::LauncherServices;
using velmora::platform::Status;

namespace {

// Qt's names for its shared bus connections. QDBusConnection(name) finds an
// existing connection without making one.
const QString kSessionBus = QStringLiteral("qt_default_session_bus");
const QString kSystemBus = QStringLiteral("qt_default_system_bus");

bool connected(const QString &name)
{
    return QDBusConnection(name).isConnected();
}

// Whether a library whose file name contains `name` is mapped into this process.
bool mapped(const char *name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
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
        LauncherServices services(&window, QStringLiteral(VELMORA_DATA_DIR));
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

    // The secure store, speech, local verification and notifications come
    // from data/platform.so with their libraries, at the first call of any.
    void theBackEndsLoadAtTheirFirstUse()
    {
        QWidget window;
        LauncherServices services(&window, QStringLiteral(VELMORA_DATA_DIR));
        QVERIFY(!services.module().isLoaded());
        QVERIFY(!mapped("libqt6keychain"));
        QVERIFY(!mapped("libQt6TextToSpeech"));

        QCOMPARE(services.services().speech->setRate(0.5).ok, true);
        QVERIFY(services.module().isLoaded());
        QVERIFY(mapped("/platform.so"));
        QVERIFY(mapped("libQt6TextToSpeech"));
        QVERIFY(mapped("libqt6keychain"));
        // The store made from the module answers (here without a keyring).
        const velmora::platform::SecureStore::ReadResult read =
            QCoro::waitFor(services.services().store->read(QStringLiteral("lang")));
        QVERIFY2(!read.status.error.contains(QLatin1String("platform module")), qPrintable(read.status.error));
    }

    // Without the module the app still starts: those services fail each call.
    void withoutTheModuleEveryCallFails()
    {
        QWidget window;
        LauncherServices services(&window, QDir::tempPath() + QStringLiteral("/no-such-folder"));
        const velmora::platform::PlatformServices &made = services.services();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Launcher: platform module not loaded")));

        const velmora::platform::SecureStore::ReadResult read = QCoro::waitFor(made.store->read(QStringLiteral("lang")));
        QVERIFY(!read.status.ok);
        QVERIFY(read.status.error.startsWith(QLatin1String("the platform module is missing")));
        QVERIFY(!read.value);
        QVERIFY(!QCoro::waitFor(made.store->write(QStringLiteral("lang"), QStringLiteral("en"))).ok);
        QVERIFY(!QCoro::waitFor(made.store->remove(QStringLiteral("lang"))).ok);

        QVERIFY(!made.speech->setLanguage(QStringLiteral("sw")).ok);
        QVERIFY(!made.speech->setRate(0.5).ok);
        QVERIFY(!made.speech->setVolume(1).ok);
        QCOMPARE(QCoro::waitFor(made.speech->isLanguageAvailable(QStringLiteral("sw"))), std::nullopt);
        QVERIFY(!QCoro::waitFor(made.speech->speak(QStringLiteral("Habari"))).ok);
        made.speech->stop();

        QVERIFY(!QCoro::waitFor(made.notifications->init([](std::optional<QString>) {})).ok);
        QVERIFY(!QCoro::waitFor(made.notifications->show({})).ok);
        QVERIFY(!QCoro::waitFor(made.notifications->removeAll()).ok);

        QCOMPARE(QCoro::waitFor(made.auth->isSupported()), std::nullopt);
        QCOMPARE(QCoro::waitFor(made.auth->authenticate(QStringLiteral("unlock"))),
                 velmora::platform::Verification::unavailable);
        QVERIFY(!services.module().isLoaded());
    }
};

QTEST_MAIN(TestServices)
#include "tst_services.moc"
