// PortalAppearance against a desktop portal's Settings interface that the
// test registers on the session bus itself.

#include "linux_test_support.h"
#include "platform/linux/portal_appearance.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTest>

using velmora::platform_linux::PortalAppearance;
using namespace velmora::test::linux_platform;

namespace {

// Stands in for the portal's Settings interface. Read() answers only the appearance color-scheme,
// taking the value from colorScheme, and change() emits the signal that the code under test
// follows. QDBusContext gives Read() the incoming message and lets it reply with an error.
class FakePortalSettings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // This is the value Read() hands out. Leaving it empty makes Read() answer NotFound, which
    // settingMissing relies on. The values test maps 1 to dark, 2 to light and 0 to no preference.
    std::optional<uint> colorScheme = 1;
    int reads = 0;

    // The signal carries the value wrapped in one variant, while Read() wraps it twice.
    // darkFromValue accepts both depths.
    void change(const QString &ns, const QString &key, uint value)
    {
        emit SettingChanged(ns, key, QDBusVariant(QVariant::fromValue(value)));
    }

public slots:
    // As the real portal: Read() wraps the value in one more variant.
    QDBusVariant Read(const QString &ns, const QString &key)
    {
        // The sender's unique name is compared with that of the default session connection. Calls
        // from any other connection are still answered but are not counted.
        if (message().service() == QDBusConnection::sessionBus().baseService())
            ++reads; // other tests of the suite share the bus
        if (ns != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme") || !colorScheme) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found"));
            // Once sendErrorReply has been called, the slot's return value is not sent, so this
            // empty variant never reaches the caller.
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(*colorScheme))));
    }

signals:
    void SettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);
};

} // namespace

// Lets std::optional<bool> serve as a test data column and as a QFETCH type in values.
Q_DECLARE_METATYPE(std::optional<bool>)

class TestPortalAppearance : public QObject {
    Q_OBJECT

private:
    // A separate connection owns the portal's name, apart from the default session connection that
    // the reads filter matches. It is an unconnected placeholder until initTestCase.
    QDBusConnection _portalBus{QString()};
    std::unique_ptr<FakePortalSettings> _portal;

    // The object is registered before the name is claimed, and either failure fails init. Each
    // test starts from a new fake with colorScheme 1 and no reads.
    bool startPortal()
    {
        _portal = std::make_unique<FakePortalSettings>();
        return _portalBus.registerObject(QString::fromLatin1(PortalAppearance::kPath), _portal.get(),
                                         QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
               _portalBus.registerService(QString::fromLatin1(PortalAppearance::kService));
    }
    // Gives up the name first, then the object, and only then deletes the fake the object pointed
    // to.
    void stopPortal()
    {
        _portalBus.unregisterService(QString::fromLatin1(PortalAppearance::kService));
        _portalBus.unregisterObject(QString::fromLatin1(PortalAppearance::kPath));
        _portal.reset();
    }

private slots:
    // A portal that already owns the name would answer in place of the fake, so the test skips
    // rather than give false results.
    void initTestCase()
    {
        if (!hasSessionBus())
            QSKIP("No session bus: run the suite inside dbus-run-session (scripts/test does).");
        if (nameIsOwned(QString::fromLatin1(PortalAppearance::kService)))
            QSKIP("A desktop portal already runs on this bus; run the suite inside dbus-run-session.");
        _portalBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));
        QVERIFY(_portalBus.isConnected());
    }
    void init() { QVERIFY(startPortal()); }
    void cleanup() { stopPortal(); }
    void cleanupTestCase() { QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal")); }

    // The 100 ms wait shows that construction and setListener send no Read. The first
    // prefersDark() starts the read and returns nullopt at once; when the reply comes, the
    // listener runs once.
    void readsThePreferenceWithoutBlocking()
    {
        PortalAppearance appearance;
        int changes = 0;
        appearance.setListener([&changes] { ++changes; });
        QTest::qWait(100);
        QCOMPARE(_portal->reads, 0); // nothing is asked before the first question
        QCOMPARE(appearance.prefersDark(), std::nullopt); // the answer is on its way
        QTRY_COMPARE(appearance.prefersDark(), std::optional<bool>(true));
        QCOMPARE(changes, 1);
        QCOMPARE(_portal->reads, 1);
    }

    // Starts from 2, so light. The later signal to 1 is the second listener call, the first being
    // the initial answer.
    void followsChanges()
    {
        _portal->colorScheme = 2;
        PortalAppearance appearance;
        int changes = 0;
        appearance.setListener([&changes] { ++changes; });
        QTRY_COMPARE(appearance.prefersDark(), std::optional<bool>(false));

        _portal->change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 1);
        QTRY_COMPARE(appearance.prefersDark(), std::optional<bool>(true));
        QCOMPARE(changes, 2);

        // Other settings, and the same value again, change nothing.
        _portal->change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), 2);
        _portal->change(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), 2);
        _portal->change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 1);
        QTest::qWait(200);
        QCOMPARE(appearance.prefersDark(), std::optional<bool>(true));
        QCOMPARE(changes, 2);

        // No preference: unknown again.
        _portal->change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 0);
        QTRY_COMPARE(appearance.prefersDark(), std::nullopt);
        QCOMPARE(changes, 3);
    }

    // follow() starts the read without any prefersDark() call. A second follow() sends no second
    // Read, so reads stays 1.
    void followStartsTheRead()
    {
        PortalAppearance appearance;
        int changes = 0;
        appearance.setListener([&changes] { ++changes; });
        appearance.follow();
        QTRY_COMPARE(changes, 1);
        QCOMPARE(appearance.prefersDark(), std::optional<bool>(true));
        appearance.follow();
        QTest::qWait(100);
        QCOMPARE(_portal->reads, 1);
    }

    // With colorScheme empty the fake answers NotFound, and the value then stays unknown rather
    // than being taken as light.
    void settingMissing()
    {
        _portal->colorScheme.reset();
        PortalAppearance appearance;
        appearance.follow();
        QTRY_COMPARE(_portal->reads, 1);
        QTest::qWait(100);
        QCOMPARE(appearance.prefersDark(), std::nullopt);
    }

    // With no portal on the bus, the value is still unknown after 300 ms and the listener never
    // ran.
    void noPortal()
    {
        stopPortal();
        PortalAppearance appearance;
        int changes = 0;
        appearance.setListener([&changes] { ++changes; });
        QCOMPARE(appearance.prefersDark(), std::nullopt);
        QTest::qWait(300);
        QCOMPARE(appearance.prefersDark(), std::nullopt);
        QCOMPARE(changes, 0);
        // A portal that starts later is followed.
        QVERIFY(startPortal());
        _portal->change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 1);
        QTRY_COMPARE(appearance.prefersDark(), std::optional<bool>(true));
    }

    // The Read is still made and answered after the object is gone. The test passes if that late
    // reply does not crash the process.
    void destroyedBeforeTheAnswer()
    {
        {
            PortalAppearance appearance;
            appearance.follow();
        } // the answer arrives after the object is gone
        QTest::qWait(200);
        QTRY_COMPARE(_portal->reads, 1);
    }

    // Tests darkFromValue directly. 1 and 2 give dark and light, while 0 and unknown numbers such
    // as 7 give none. QDBusVariants nested one or two levels deep are unwrapped, and text or an
    // empty variant gives none.
    void values_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<std::optional<bool>>("dark");
        QTest::newRow("dark") << QVariant::fromValue(1u) << std::optional<bool>(true);
        QTest::newRow("light") << QVariant::fromValue(2u) << std::optional<bool>(false);
        QTest::newRow("no preference") << QVariant::fromValue(0u) << std::optional<bool>();
        QTest::newRow("unknown number") << QVariant::fromValue(7u) << std::optional<bool>();
        QTest::newRow("wrapped once") << QVariant::fromValue(QDBusVariant(QVariant::fromValue(1u)))
                                      << std::optional<bool>(true);
        QTest::newRow("wrapped twice")
            << QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(2u)))))
            << std::optional<bool>(false);
        QTest::newRow("text") << QVariant(QStringLiteral("1")) << std::optional<bool>();
        QTest::newRow("nothing") << QVariant() << std::optional<bool>();
    }
    void values()
    {
        QFETCH(QVariant, value);
        QFETCH(std::optional<bool>, dark);
        QCOMPARE(PortalAppearance::darkFromValue(value), dark);
    }
};

QTEST_GUILESS_MAIN(TestPortalAppearance)
#include "tst_portal_appearance.moc"
