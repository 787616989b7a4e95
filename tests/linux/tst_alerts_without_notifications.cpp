// The alert poll on a session bus where no notification service runs (a
// kiosk or a minimal desktop), with the real notification back-end: the
// notifications cannot be shown, and the payments are still spoken.

#include "alerts/push_service.h"
#include "alerts/voice.h"
#include "core/app_state.h"
#include "linux_test_support.h"
#include "local_service.h"
#include "platform/linux/dbus_notifications.h"
#include "support/await.h"
#include "support/fakes.h"
#include "support/log_lines.h"

#include <QDBusConnectionInterface>
#include <QTest>

#include <optional>

using namespace velmora;
using velmora::local::LocalService;
using velmora::local::Reply;
using velmora::platform_linux::DbusNotifications;
using velmora::test::await;
using namespace velmora::test::linux_platform;

namespace {

// Wraps a list of items in the success envelope the service returns. extra adds top-level fields
// after the array, such as the unread count.
Reply items(const QString &list, const QString &extra = QString())
{
    return Reply::json((QStringLiteral(R"({"success":true,"items":[)") + list + QLatin1Char(']') + extra +
                        QLatin1Char('}'))
                           .toStdString());
}

// A notification item with the given id; note ids are strings here, while payment ids are numbers.
QString note(const QString &id)
{
    return QStringLiteral(R"({"id":"%1","title":"T %1","text":"body","unread":true})").arg(id);
}

QString payment(int id, int amount)
{
    return QStringLiteral(R"({"id":%1,"amount":%2,"customer_name":"Asha"})").arg(id).arg(amount);
}

} // namespace

// Drives PushService against a local scripted HTTP service and the real D-Bus notification
// back-end, on a bus where no notification server runs. Every show therefore fails, and only the
// speech and the log show what happened.
class TestAlertsWithoutNotifications : public QObject {
    Q_OBJECT

private:
    LocalService _service;
    QStringList _log;
    // Gathers log lines that start with the Alerts prefix into _log. It is an optional so that
    // collecting starts only after the skips pass and stops in cleanupTestCase.
    std::optional<velmora::test::CollectLog> _collect;

private slots:
    void initTestCase()
    {
        if (!hasSessionBus())
            QSKIP("No session bus: run the suite inside dbus-run-session (scripts/test does).");
        const QString name = QString::fromLatin1(DbusNotifications::kService);
        // The name must be neither owned nor startable on demand, or the notices would be shown
        // and the case would test nothing.
        if (nameIsOwned(name) ||
            QDBusConnection::sessionBus().interface()->activatableServiceNames().value().contains(name))
            QSKIP("A notification service runs or can start on this bus; run the suite inside dbus-run-session.");
        QVERIFY(_service.start());
        _collect.emplace(QStringLiteral("Alerts:"), _log);
    }
    void cleanupTestCase()
    {
        _collect.reset();
    }

    void paymentsAreSpokenWhenNoNoticeCanBeShown()
    {
        const std::string notes = "/api/app/notifications";
        const std::string payments = "/api/app/payments?status=completed&range=today";
        velmora::test::FakePlatform platform;
        platform.speech.languages = {QStringLiteral("sw-TZ")};
        DbusNotifications notifications(QDBusConnection::sessionBus());
        AppState state(platform.services, QUrl(QString::fromStdString(_service.baseUrl())));
        state.api.token = QStringLiteral("T");
        state.signedInAs(QJsonObject{{"merchant_code", "582914"},
                                     {"phone", "255754210387"},
                                     {"can", QJsonObject{{"payments.view", true}}}});
        Voice voice(state.storage, &platform.speech);
        PushService push(state, voice, &notifications);
        push.intervalMs = 3600000; // each check is driven here
        await(push.init());

        _service.script("GET", notes, items(note("n1"), QStringLiteral(R"(,"unread":1)")));
        _service.script("GET", payments, items(payment(1, 1000)));
        await(push.setWanted(true)); // the first check only seeds
        QVERIFY(platform.speech.spoken.isEmpty());

        // The second check sees one new note and one new payment. Only the payment is spoken, and
        // the failure to show the note's notice is logged.
        _service.script("GET", notes, items(note("n2") + "," + note("n1"), QStringLiteral(R"(,"unread":2)")));
        _service.script("GET", payments, items(payment(2, 2000) + "," + payment(1, 1000)));
        await(push.setWanted(true));
        // The new payment of 2000 is spoken; the 1000 seen by the seeding check is not announced
        // again.
        QTRY_COMPARE(platform.speech.spoken, QStringList{"Velmora. Umepokea shilingi elfu mbili kutoka kwa Asha."});
        QCOMPARE(_log.size(), 1);
        QVERIFY2(_log.first().startsWith(QLatin1String("Alerts: notifications not shown (")), qPrintable(_log.first()));
        // The unread count is still taken up even though no notice could be shown.
        QCOMPARE(state.unread, 2);

        // Every later check goes on the same way, and the failure is not logged again.
        _service.script("GET", notes, items(note("n3") + "," + note("n2"), QStringLiteral(R"(,"unread":3)")));
        _service.script("GET", payments, items(payment(3, 3000) + "," + payment(2, 2000)));
        await(push.setWanted(true));
        // A third payment is spoken, so a failed show does not stop later announcements.
        QTRY_COMPARE(platform.speech.spoken.size(), 2);
        QCOMPARE(_log.size(), 1);
        platform.speech.finishAll();
    }
};

QTEST_GUILESS_MAIN(TestAlertsWithoutNotifications)
#include "tst_alerts_without_notifications.moc"
