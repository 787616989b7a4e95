// DbusNotifications against a notification service that the test itself
// registers on the session bus (the suite runs inside dbus-run-session).

#include "linux_test_support.h"
#include "platform/linux/dbus_notifications.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QTest>

using namespace velmora;
using velmora::platform_linux::DbusNotifications;
using namespace velmora::test::linux_platform;

namespace {

// One recorded Notify call, holding its fields in the order the method receives them, so a case
// can check exactly what was sent.
struct NotifyCall {
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout = 0;
};

// The server side of org.freedesktop.Notifications, on a bus connection of
// its own, as a real server would be.
// Only calls from this test process are recorded: other tests of the suite
// share the bus.
class FakeNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // The capabilities the fake announces. A case may replace them before the client asks, as
    // plainBodyForServerWithoutMarkup does to drop body-markup.
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("body-markup"), QStringLiteral("actions")};
    std::vector<NotifyCall> notified;
    std::vector<uint> closeCalls;
    uint nextId = 41; // unlike the app's own numbers

private:
    // Compares the caller's unique name with the one held by this process's default session
    // connection. The client under test talks on that connection, while the fake serves on a
    // connection of its own.
    bool fromThisTest() const { return message().service() == QDBusConnection::sessionBus().baseService(); }

public:

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        if (fromThisTest())
            notified.push_back({appName, replacesId, appIcon, summary, body, actions, hints, timeout});
        // Ids are handed out in order from 41, so a case knows its first notification is 41 and
        // its second 42. Calls from other processes use up an id too.
        return nextId++;
    }
    void CloseNotification(uint id)
    {
        if (fromThisTest())
            closeCalls.push_back(id);
        // Signals the close back for every id, whether the call was recorded or not.
        emit NotificationClosed(id, 3);
    }
    QStringList GetCapabilities() { return capabilities; }
    // The three reference parameters become the D-Bus out values, and the returned string is the
    // server name.
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion)
    {
        vendor = QStringLiteral("Velmora tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake");
    }

signals:
    // The cases emit these directly to stand for a user's click or an expiry on the server.
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);
};

// Records each payload the client hands to its click callback; an empty optional marks a click on
// a notification shown without a payload.
struct Clicks {
    std::vector<std::optional<QString>> payloads;
    std::function<void(std::optional<QString>)> callback()
    {
        // The lambda captures this, so the Clicks must outlive the DbusNotifications it is given
        // to.
        return [this](std::optional<QString> payload) { payloads.push_back(std::move(payload)); };
    }
};

platform::DesktopNotification note(int id, QString title, QString text, std::optional<QString> payload)
{
    platform::DesktopNotification n;
    n.id = id;
    n.title = std::move(title);
    n.text = std::move(text);
    n.payload = std::move(payload);
    return n;
}

} // namespace

class TestDbusNotifications : public QObject {
    Q_OBJECT

private:
    // A private named connection, opened in initTestCase, so the fake's service name is owned by a
    // different connection from the client's default session bus.
    QDBusConnection _serverBus{QString()};
    std::unique_ptr<FakeNotificationServer> _server;

    bool startServer()
    {
        _server = std::make_unique<FakeNotificationServer>();
        // Every slot and signal of the fake is exported at the notification path. The name is
        // claimed only after the object is registered, so a client that finds the name also finds
        // the object.
        if (!_serverBus.registerObject(QString::fromLatin1(DbusNotifications::kPath), _server.get(),
                                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals))
            return false;
        return _serverBus.registerService(QString::fromLatin1(DbusNotifications::kService));
    }
    void stopServer()
    {
        // Releases the name first, then the object, and deletes the fake last.
        _serverBus.unregisterService(QString::fromLatin1(DbusNotifications::kService));
        _serverBus.unregisterObject(QString::fromLatin1(DbusNotifications::kPath));
        _server.reset();
    }

private slots:
    void initTestCase()
    {
        if (!hasSessionBus())
            QSKIP("No session bus: run the suite inside dbus-run-session (scripts/test does).");
        // The fake could not take the well-known name while another server holds it.
        if (nameIsOwned(QString::fromLatin1(DbusNotifications::kService)))
            QSKIP("A notification service already runs on this bus; run the suite inside dbus-run-session.");
        _serverBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-notifications"));
        QVERIFY(_serverBus.isConnected());
    }
    // Each case gets a fresh server, so ids start again from 41 and no earlier calls are on
    // record.
    void init() { QVERIFY(startServer()); }
    void cleanup() { stopServer(); }
    void cleanupTestCase() { QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications")); }

    void notifyArguments()
    {
        DbusNotifications notifications;
        Clicks clicks;
        QCOMPARE(awaitWithin(notifications.init(clicks.callback()))->ok, true);
        const auto shown = awaitWithin(
            notifications.show(note(1, QStringLiteral("Malipo <mapya>"),
                                    QStringLiteral("TSh 5,000 from <b>Asha</b> & Juma > 2"), QStringLiteral("note"))));
        QVERIFY(shown);
        QVERIFY2(shown->ok, qPrintable(shown->error));
        QCOMPARE(_server->notified.size(), size_t(1));
        const NotifyCall &call = _server->notified.front();
        QCOMPARE(call.appName, QStringLiteral("Velmora"));
        QCOMPARE(call.replacesId, 0u);
        QCOMPARE(call.appIcon, QString());
        QCOMPARE(call.summary, QStringLiteral("Malipo <mapya>")); // the summary is plain text
        // The fake announces body-markup, so the body goes out with <, > and & escaped, while the
        // summary above stays raw.
        QCOMPARE(call.body, QStringLiteral("TSh 5,000 from &lt;b&gt;Asha&lt;/b&gt; &amp; Juma &gt; 2"));
        // The call carries one action, default, with an empty label, and a timeout of -1, which
        // leaves the display time to the server.
        QCOMPARE(call.actions, (QStringList{QStringLiteral("default"), QString()}));
        QVERIFY(call.hints.isEmpty());
        QCOMPARE(call.timeout, -1);
    }

    void plainBodyForServerWithoutMarkup()
    {
        // Once body-markup is removed from the capabilities, the same kind of body is sent raw.
        _server->capabilities = {QStringLiteral("body"), QStringLiteral("actions")};
        DbusNotifications notifications;
        QVERIFY(awaitWithin(notifications.init({}))->ok);
        QVERIFY(awaitWithin(notifications.show(note(1, QStringLiteral("t"), QStringLiteral("a <b> & c"), {})))->ok);
        QCOMPARE(_server->notified.at(0).body, QStringLiteral("a <b> & c"));
    }

    void clickReachesCallbackWithPayload()
    {
        DbusNotifications notifications;
        Clicks clicks;
        QVERIFY(awaitWithin(notifications.init(clicks.callback()))->ok);
        QVERIFY(awaitWithin(notifications.show(note(1, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("note"))))->ok);
        QVERIFY(awaitWithin(notifications.show(note(2, QStringLiteral("still running"), QStringLiteral("c"), {})))->ok);
        // The fake numbers from 41, so these are the two notifications just shown.
        const uint first = 41, second = 42;

        // The click on the second notification, shown without a payload, comes first; the first
        // notification must still map to its own payload afterwards.
        emit _server->ActionInvoked(second, QStringLiteral("default"));
        QTRY_COMPARE(clicks.payloads.size(), size_t(1));
        QCOMPARE(clicks.payloads.at(0), std::optional<QString>()); // no payload
        emit _server->ActionInvoked(first, QStringLiteral("default"));
        QTRY_COMPARE(clicks.payloads.size(), size_t(2));
        QCOMPARE(clicks.payloads.at(1), std::optional<QString>(QStringLiteral("note")));
    }

    void foreignIdIgnored()
    {
        DbusNotifications notifications;
        Clicks clicks;
        QVERIFY(awaitWithin(notifications.init(clicks.callback()))->ok);
        QVERIFY(awaitWithin(notifications.show(note(1, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("mine"))))->ok);
        // Another program's notification, then ours: signals arrive in order,
        // so one click with our payload shows that the first was dropped.
        emit _server->ActionInvoked(7, QStringLiteral("default"));
        emit _server->ActionInvoked(41, QStringLiteral("default"));
        QTRY_COMPARE(clicks.payloads.size(), size_t(1));
        QCOMPARE(clicks.payloads.at(0), std::optional<QString>(QStringLiteral("mine")));
        // Waits a little longer to show that the click on id 7 does not arrive late as a second
        // callback.
        QTest::qWait(100);
        QCOMPARE(clicks.payloads.size(), size_t(1));
    }

    void removeAllClosesExactlyTheOpenOnes()
    {
        DbusNotifications notifications;
        Clicks clicks;
        QVERIFY(awaitWithin(notifications.init(clicks.callback()))->ok);
        for (int i = 1; i <= 3; ++i)
            QVERIFY(awaitWithin(notifications.show(note(i, QStringLiteral("t"), QStringLiteral("x"), QStringLiteral("note"))))->ok);
        // 42 expires on the server's own; 99 belongs to another program.
        emit _server->NotificationClosed(42, 1);
        emit _server->NotificationClosed(99, 1);
        QTest::qWait(200); // let the signals arrive
        // Only 41 and 43 should be closed: the server's own close of 42 took it out of the open
        // set, and 99 was never in it.
        const auto removed = awaitWithin(notifications.removeAll());
        QVERIFY(removed);
        QVERIFY2(removed->ok, qPrintable(removed->error));
        std::vector<uint> closed = _server->closeCalls;
        std::sort(closed.begin(), closed.end());
        QCOMPARE(closed, (std::vector<uint>{41, 43}));

        // Nothing is left open: a second removal asks nothing, and a late
        // click on a removed notification is ignored.
        QVERIFY(awaitWithin(notifications.removeAll())->ok);
        // Still two close calls, so the second removal sent none.
        QCOMPARE(_server->closeCalls.size(), size_t(2));
        emit _server->ActionInvoked(41, QStringLiteral("default"));
        QTest::qWait(200);
        // The click on 41 after its removal brings no callback.
        QVERIFY(clicks.payloads.empty());
    }

    void noServiceFailsWithoutHanging()
    {
        stopServer();
        DbusNotifications notifications;
        QVERIFY(awaitWithin(notifications.init({}))->ok); // following signals needs no server
        // Waits 15 seconds instead of the default 10, giving the failed call time to return its
        // error before the case gives up.
        const auto shown = awaitWithin(notifications.show(note(1, QStringLiteral("t"), QStringLiteral("x"), {})), 15000);
        QVERIFY2(shown, "show() did not complete");
        QVERIFY(!shown->ok);
        QVERIFY(!shown->error.isEmpty());
        QVERIFY(awaitWithin(notifications.removeAll())->ok); // nothing was shown
        // The server is started again because cleanup stops it after every case.
        QVERIFY(startServer());
    }

    void serverStartedLaterIsUsed()
    {
        stopServer();
        DbusNotifications notifications;
        Clicks clicks;
        // init succeeds with no server present; the show that follows reaches the server started
        // afterwards, and so do its clicks.
        QVERIFY(awaitWithin(notifications.init(clicks.callback()))->ok);
        QVERIFY(startServer());
        QVERIFY(awaitWithin(notifications.show(note(1, QStringLiteral("t"), QStringLiteral("x"), QStringLiteral("note"))))->ok);
        emit _server->ActionInvoked(41, QStringLiteral("default"));
        QTRY_COMPARE(clicks.payloads.size(), size_t(1));
    }

    void bodyEscaping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "Umepokea TSh 1,000" << "Umepokea TSh 1,000";
        // An existing entity is escaped again, so the ampersand must be replaced before the other
        // characters.
        QTest::newRow("ampersand first") << "&lt;" << "&amp;lt;";
        QTest::newRow("tags") << "<i>x</i>" << "&lt;i&gt;x&lt;/i&gt;";
        // Quotes stay as they are; only &, < and > change.
        QTest::newRow("quotes stay") << "\"Asha's\"" << "\"Asha's\"";
        QTest::newRow("non-ASCII") << "ñ ü 東京" << "ñ ü 東京";
    }
    void bodyEscaping()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        // bodyText is static, so escaping is checked without any bus; with markup off the text
        // passes through unchanged.
        QCOMPARE(DbusNotifications::bodyText(text, true), escaped);
        QCOMPARE(DbusNotifications::bodyText(text, false), text);
    }
};

QTEST_GUILESS_MAIN(TestDbusNotifications)
#include "tst_dbus_notifications.moc"
