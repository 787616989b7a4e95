/*
 * Exercises PushService against a LocalService that serves scripted JSON for the notifications
 * endpoint and today's completed-payments endpoint, while a FakePlatform records shown desktop
 * notifications, spoken lines, stored settings and journal entries. Each test gets a fresh
 * AppState, Voice and PushService from init(), signed in as a member with payments.view, and
 * drives checks by hand through setWanted(true) because the timer interval is set to an hour. The
 * tests pin down seeding (the first check after start, after switching back on, or for another
 * member only records ids), the limit of three shown or spoken items per check, bounded seen sets,
 * failures that log once and leave state alone, and where a notification click opens the inbox.
 * Log lines with the "Alerts:" prefix are gathered into _log for the whole run, and init() empties
 * _log before each test.
 */
#include "alerts/notifications_screen.h"
#include "alerts/push_service.h"
#include "alerts/voice.h"
#include "core/app_state.h"
#include "local_service.h"
#include "support/await.h"
#include "support/fakes.h"
#include "support/hanging_peer.h"
#include "support/log_lines.h"
#include "ui/common/desk.h"
#include "ui/common/navigator.h"
#include "ui/common/services.h"

#include <QJsonDocument>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::local::LocalService;
using velmora::local::Reply;
using velmora::test::await;
using velmora::test::FakePlatform;

namespace {

// Scripts and request counts are keyed on these exact targets, query string included.
const std::string notesPath = "/api/app/notifications";
const std::string paymentsPath = "/api/app/payments?status=completed&range=today";

// Builds the member record passed to signedInAs; with seesPayments false the "can" object stays
// empty, which the tests use to withhold payments.view.
QJsonObject member(const QString &phone, bool seesPayments = true)
{
    QJsonObject can;
    if (seesPayments)
        can.insert(QStringLiteral("payments.view"), true);
    return QJsonObject{{"first_name", "Neema"}, {"last_name", "Mushi"}, {"merchant_code", "582914"},
                       {"phone", phone}, {"can", can}};
}

// {"success":true,"items":[...],"unread":n}
Reply listReply(const QString &items, int unread = -1)
{
    // Items are spliced in as raw JSON text, so an empty string gives an empty array and callers
    // join several items with commas themselves.
    QString body = QStringLiteral(R"({"success":true,"items":[)") + items + QLatin1Char(']');
    // The default of -1 leaves "unread" out of the reply, which lets a test check that a reply
    // without it keeps the current count.
    if (unread >= 0)
        body += QStringLiteral(R"(,"unread":)") + QString::number(unread);
    return Reply::json((body + QLatin1Char('}')).toStdString());
}

// Each note gets the title "T <id>" and the text "body <id>", so shownTitles() tells which ids
// were shown; passing unread false marks one as already read elsewhere.
QString note(const QString &id, bool unread = true)
{
    return QStringLiteral(R"({"id":"%1","title":"T %1","text":"body %1","unread":%2})")
        .arg(id, unread ? QStringLiteral("true") : QStringLiteral("false"));
}

// idJson goes in unquoted, so callers pass 4101 for a numeric id or "\"44\"" for a string id; an
// empty name gives an empty customer_name.
QString payment(const QString &idJson, int amount, const QString &name = QString())
{
    return QStringLiteral(R"({"id":%1,"amount":%2,"customer_name":"%3"})").arg(idJson).arg(amount).arg(name);
}

} // namespace

// Fixture whose objects are rebuilt for each test by init() and torn down in reverse order by
// cleanup(); the LocalService and log collector live for the whole run.
class TestPushService : public QObject {
    Q_OBJECT

    LocalService _service;
    // The state, voice and push service are built from this platform's services and fakes, so it
    // is created before them and reset after them.
    std::unique_ptr<FakePlatform> _platform;
    std::unique_ptr<AppState> _state;
    std::unique_ptr<Voice> _voice;
    // Holds references to *_state and *_voice, so it has to be destroyed before either of them.
    std::unique_ptr<PushService> _push;
    // Receives each "Alerts:" log line while _collect is engaged.
    QStringList _log;
    // Engaged once in initTestCase and reset in cleanupTestCase, so collection spans every test.
    std::optional<velmora::test::CollectLog> _collect;

    // One check at once, as the settings switch runs it; keeps the seen sets.
    void check() { await(_push->setWanted(true)); }

    // Titles of every notification the fake has shown so far, in the order shown, accumulating
    // over all checks of one test.
    QStringList shownTitles() const
    {
        QStringList out;
        for (const auto &n : _platform->notifications.shown)
            out << n.title;
        return out;
    }

private slots:
    void initTestCase()
    {
        // The local service must be listening before any test scripts replies; its base URL feeds
        // each AppState.
        QVERIFY(_service.start());
        _collect.emplace(QStringLiteral("Alerts:"), _log);
    }
    void cleanupTestCase()
    {
        _collect.reset();
    }

    void init()
    {
        // The previous test's scripts and request log are dropped, then both endpoints get empty
        // replies so that an unscripted check still succeeds and finds nothing new.
        _service.clearScripts();
        _service.clearRequests();
        _service.script("GET", notesPath, listReply(QString(), 0));
        _service.script("GET", paymentsPath, listReply(QString()));
        _platform = std::make_unique<FakePlatform>();
        // The AppState talks to the local service; the token and the signed-in member let checks
        // run, because a signed-out state makes them skip themselves.
        _state = std::make_unique<AppState>(_platform->services, QUrl(QString::fromStdString(_service.baseUrl())));
        _state->api.token = QStringLiteral("T");
        _state->signedInAs(member(QStringLiteral("255754210387")));
        _voice = std::make_unique<Voice>(_state->storage, &_platform->speech);
        _push = std::make_unique<PushService>(*_state, *_voice, &_platform->notifications);
        _push->intervalMs = 3600000; // checks are driven by hand unless a test says otherwise
        // The log is cleared last, so each test sees only lines from its own checks.
        await(_push->init());
        // Gives the fake speech engine an sw-TZ voice, the language the expected spoken lines are
        // in.
        _platform->speech.languages = {QStringLiteral("sw-TZ")};
        _log.clear();
    }
    void cleanup()
    {
        // Pending utterances are ended while Voice still exists.
        _platform->speech.finishAll();
        QTest::qWait(10); // the engine's late answers land
        // Teardown runs in reverse order of construction: PushService refers to the state and
        // voice, and Voice to the state's storage.
        _push.reset();
        _voice.reset();
        _state.reset();
        _platform.reset();
    }

    void firstCheckOnlySeeds()
    {
        _service.script("GET", notesPath, listReply(note("n1") + "," + note("n2"), 7));
        _service.script("GET", paymentsPath, listReply(payment("4101", 15000) + "," + payment("4102", 2500)));
        // start() runs a first check at once; waiting for the payments request means the check,
        // which asks for notifications first, has reached its end.
        _push->start();
        QTRY_COMPARE(int(_service.requests("GET", paymentsPath).size()), 1);

        // Seven unread notes and two payments arrive, yet nothing is shown or spoken, because the
        // first check only records ids; it still takes the unread count from the reply.
        QVERIFY(_platform->notifications.shown.empty());
        QVERIFY(_platform->speech.spoken.isEmpty());
        QCOMPARE(_state->unread, 7);
        // The notification service has been set up exactly once by this point.
        QCOMPARE(_platform->notifications.inits, 1);
        const auto requests = _service.requests();
        // Notifications are requested before payments.
        QCOMPARE(requests.at(0).target, notesPath);
        QCOMPARE(requests.at(1).target, paymentsPath);

        // While it runs, another start does nothing.
        _push->start();
        QTest::qWait(50);
        QCOMPARE(int(_service.requests("GET", notesPath).size()), 1);
    }

    void freshNotificationsAtMostThree()
    {
        // Seeds with n0, so the next reply holds exactly one old id.
        _service.script("GET", notesPath, listReply(note("n0"), 1));
        check();
        // Read after seeding; each later check that shows notes is expected to raise the version
        // by one.
        const int version = _state->version;

        // Five new unread ones, one new but read elsewhere, and one without a title.
        _service.script("GET", notesPath,
                        listReply(note("n1") + "," + note("n2") + "," + note("n3") + "," + note("n4") + "," +
                                      note("n5") + "," + note("n6", false) + "," + note("n0"),
                                  6));
        check();
        // Of the five fresh unread notes, listed newest first, only the first three are shown, in
        // reverse order; n6 is left out because it is already read.
        QCOMPARE(shownTitles(), QStringList({"T n3", "T n2", "T n1"}));
        std::vector<int> ids;
        for (const auto &n : _platform->notifications.shown) {
            ids.push_back(n.id);
            QCOMPARE(n.payload, std::optional<QString>("note"));
        }
        // Notification ids count up from 1, and each one carries the "note" payload that a click
        // later uses to open the inbox.
        QCOMPARE(ids, std::vector<int>({1, 2, 3}));
        QCOMPARE(_platform->notifications.shown[0].text, QStringLiteral("body n3"));
        QCOMPARE(_state->version, version + 1);
        QCOMPARE(_state->unread, 6);

        // The two beyond the first three are never shown; a reply without
        // "unread" leaves the count alone.
        _service.script("GET", notesPath,
                        listReply(R"({"id":"n7","unread":true},)" + note("n1") + "," + note("n4") + "," + note("n5")));
        check();
        // n7 has no title or text, so it is shown with the default title and empty text; n4 and
        // n5, passed over in the last check, do not come back, which means they were marked seen
        // then.
        QCOMPARE(shownTitles(), QStringList({"T n3", "T n2", "T n1", "Velmora"}));
        QCOMPARE(_platform->notifications.shown.back().text, QString());
        QCOMPARE(_state->unread, 6);
        QCOMPARE(_state->version, version + 2);
    }

    void paymentsAnnouncedOnceWhateverTheIdType()
    {
        // The payment id is numeric here and becomes a string in the next reply.
        _service.script("GET", paymentsPath, listReply(payment("42", 1000)));
        check();
        QVERIFY(_platform->speech.spoken.isEmpty());

        _service.script("GET", paymentsPath,
                        listReply(payment("\"42\"", 1000) + "," + payment("43", 3000, "Juma") + "," +
                                  payment("\"44\"", 4000) + "," + payment("45", 5000) + "," + payment("46", 6000)));
        // The string "42" matches the seeded numeric 42, so four payments are new; the first three
        // in reply order (43, 44, 45) are spoken in reverse, and the one with a customer name
        // includes that name.
        check();
        QCOMPARE(_platform->speech.spoken,
                 QStringList({"Velmora. Umepokea shilingi elfu tano.", "Velmora. Umepokea shilingi elfu nne.",
                              "Velmora. Umepokea shilingi elfu tatu kutoka kwa Juma."}));

        // 46 came beyond the first three: seen, never announced.
        check();
        // 46 was marked seen in the last check, so this repeat check speaks nothing more.
        QCOMPARE(_platform->speech.spoken.size(), 3);
    }

    // The till's paid sale and the poll's report of it are one payment,
    // also when the poll reads another payment out in between; the two
    // share the payment's reference and receipt (as the service sends them).
    void aTillSaleIsHeardOnceBetweenOtherPayments()
    {
        // The reference and receipt that the till sale and the poll's payment record share.
        const QString receipt = QStringLiteral("\"reference\":\"VMAB12CD34\",\"receipt\":{\"url\":"
                                               "\"http://127.0.0.1/r/RC001007\",\"code\":\"RC001007\"}");
        const QString sold = QStringLiteral("{\"id\":\"1007\",\"amount\":2000,\"customer_name\":\"Fatuma Ally\","
                                            "\"phone_number\":\"0712 345 678\",")
                             + receipt + QLatin1Char('}');
        const QString other = QStringLiteral("{\"id\":\"1008\",\"amount\":5000,\"customer_name\":\"Juma\","
                                             "\"reference\":\"VMZZ99YY88\"}");
        check(); // seeds

        const QString saleJson = QStringLiteral("{\"id\":\"S5\",\"state\":\"paid\",\"amount_value\":2000,"
                                                "\"phone\":\"0712 345 678\",")
                                 + receipt + QLatin1Char('}');
        // Parsed to an object so paymentTies can take the ties from the sale.
        const QJsonObject sale = QJsonDocument::fromJson(saleJson.toUtf8()).object();
        // The voice announces the till sale under the key sale:S5 with ties from the sale; payment
        // 1007, which carries the same reference and receipt, must then count as already heard.
        await(_voice->payment(2000, QString(), _state->api.lang, QStringLiteral("sale:S5"), paymentTies(sale)));
        // Newest first: the sale's payment, then the other, which is read out first.
        _service.script("GET", paymentsPath, listReply(sold + QLatin1Char(',') + other));
        check();
        // Only the sale's own announcement and payment 1008 are spoken; 1007 is not repeated even
        // though it is spoken after 1008.
        QCOMPARE(_platform->speech.spoken, QStringList({"Velmora. Umepokea shilingi elfu mbili.",
                                                        "Velmora. Umepokea shilingi elfu tano kutoka kwa Juma."}));
    }

    void noAnnouncementWithoutPaymentsView()
    {
        // The same member signs in again without payments.view.
        _state->signedInAs(member(QStringLiteral("255754210387"), false));
        _service.script("GET", paymentsPath, listReply(payment("1", 1000)));
        check();
        _service.script("GET", paymentsPath, listReply(payment("1", 1000) + "," + payment("2", 2000)));
        check();
        // Without the permission no payments request goes out at all, so nothing can be spoken.
        QVERIFY(_service.requests("GET", paymentsPath).empty());
        QVERIFY(_platform->speech.spoken.isEmpty());

        // Granted later: the first payment check only seeds.
        _state->signedInAs(member(QStringLiteral("255754210387"), true));
        // The script still lists payments 1 and 2; this check records them and speaks nothing.
        check();
        QVERIFY(_platform->speech.spoken.isEmpty());
        _service.script("GET", paymentsPath, listReply(payment("3", 3000) + "," + payment("2", 2000)));
        check();
        // Only 3 is new against the seeded 1 and 2.
        QCOMPARE(_platform->speech.spoken, QStringList{"Velmora. Umepokea shilingi elfu tatu."});
    }

    void offAndOnSeedsAgain()
    {
        _service.script("GET", notesPath, listReply(note("n1"), 1));
        _service.script("GET", paymentsPath, listReply(payment("1", 1000)));
        check();
        // Switching off stores "0" under "push", removes all shown notifications through the
        // platform once, and reads back as not wanted.
        await(_push->setWanted(false));
        QCOMPARE(_platform->store.values.value("push"), QStringLiteral("0"));
        QCOMPARE(_platform->journal.with("notes.removeAll").size(), 1);
        QVERIFY(!await(_push->wanted()));

        _service.script("GET", notesPath, listReply(note("n2") + "," + note("n1"), 2));
        _service.script("GET", paymentsPath, listReply(payment("2", 2000) + "," + payment("1", 1000)));
        const auto before = _service.requests().size();
        _push->start(); // off: the tabs' start does nothing
        QTest::qWait(50);
        QCOMPARE(_service.requests().size(), before);

        // Switching on runs a check that seeds again: n2 and payment 2 arrived while the poll was
        // off, but the sets had been dropped, so they count as old.
        check();
        QVERIFY(_platform->notifications.shown.empty());
        QVERIFY(_platform->speech.spoken.isEmpty());
        QCOMPARE(_platform->store.values.value("push"), QStringLiteral("1"));

        _service.script("GET", notesPath, listReply(note("n3") + "," + note("n2") + "," + note("n1"), 3));
        check();
        // Only n3 is new against the fresh seed.
        QCOMPARE(shownTitles(), QStringList{"T n3"});
    }

    void failedCheckLeavesStateAsItWas()
    {
        _service.script("GET", notesPath, listReply(note("n1"), 4));
        _service.script("GET", paymentsPath, listReply(payment("1", 1000)));
        check();
        const int version = _state->version;

        // A 500 reply with success false fails the check before payments are asked for; its
        // message goes to the log, and unread and version keep their values.
        _service.script("GET", notesPath, Reply::json(R"({"success":false,"message":"Server down"})", 500));
        check();
        QCOMPARE(_log, QStringList{"Alerts: not checked (Server down)"});
        QCOMPARE(_state->unread, 4);
        QCOMPARE(_state->version, version);
        // The single payments request is still the one from the first check.
        QVERIFY(_service.requests("GET", paymentsPath).size() == 1);

        // The payments call fails: the notifications of that check are shown
        // and seen; the payments seen stay as they were.
        _service.script("GET", notesPath, listReply(note("n2") + "," + note("n1"), 5));
        _service.script("GET", paymentsPath, Reply::json(R"({"success":false,"message":"Busy"})", 503));
        check();
        QCOMPARE(_log.last(), QStringLiteral("Alerts: not checked (Busy)"));
        // n2 is shown even though payments failed, and each failure logs its own message.
        QCOMPARE(shownTitles(), QStringList{"T n2"});

        _service.script("GET", paymentsPath, listReply(payment("2", 2000) + "," + payment("1", 1000)));
        // Payment 2 is still new because the failed check left the payments set untouched, while
        // n2 was marked seen and is not shown again.
        check();
        QCOMPARE(shownTitles(), QStringList{"T n2"});
        QCOMPARE(_platform->speech.spoken, QStringList{"Velmora. Umepokea shilingi elfu mbili."});
        // The successful check adds no log line.
        QCOMPARE(_log.size(), 2);

        // A reply of the wrong shape is a failure too.
        _service.script("GET", notesPath, Reply::json(R"({"success":true,"items":{"id":"n9"}})"));
        // Here "items" is an object rather than an array.
        check();
        QCOMPARE(_log.size(), 3);
        QVERIFY(_log.last().startsWith(QLatin1String("Alerts: not checked (")));
    }

    void notificationsThatCannotBeShownStopNoPayment_data()
    {
        // failInit makes the notification service fail to start; otherwise every show is refused.
        // line is the one log line each row expects.
        QTest::addColumn<bool>("failInit");
        QTest::addColumn<QString>("line");
        QTest::newRow("the service does not start") << true << "Alerts: notifications not shown (no notification service)";
        QTest::newRow("a notification is refused") << false << "Alerts: notifications not shown (cannot show)";
    }
    void notificationsThatCannotBeShownStopNoPayment()
    {
        QFETCH(bool, failInit);
        QFETCH(QString, line);
        _platform->notifications.failInit = failInit;
        // The seeding check runs before failShow is set, so refused shows cannot affect it.
        check();
        _platform->notifications.failShow = !failInit;
        _service.script("GET", notesPath, listReply(note("n1") + "," + note("n2"), 2));
        _service.script("GET", paymentsPath, listReply(payment("1", 1000)));
        const int version = _state->version;
        check();
        // The rest of the check goes on: payments are spoken, the notes seen.
        QCOMPARE(_platform->speech.spoken, QStringList{"Velmora. Umepokea shilingi elfu moja."});
        // The version still advances although nothing was shown.
        QVERIFY(_state->version > version);
        QCOMPARE(_log, QStringList{line});

        // The same failure at every check is logged once, and the
        // notifications it missed are not shown again later.
        _service.script("GET", notesPath, listReply(note("n3") + "," + note("n2") + "," + note("n1"), 3));
        _service.script("GET", paymentsPath, listReply(payment("2", 2000) + "," + payment("1", 1000)));
        check();
        QCOMPARE(_platform->speech.spoken.size(), 2);
        // The repeated failure adds no second log line, and payment 2 is still spoken.
        QCOMPARE(_log, QStringList{line});

        _platform->notifications.failInit = false;
        _platform->notifications.failShow = false;
        _service.script("GET", notesPath, listReply(note("n4") + "," + note("n3") + "," + note("n2"), 3));
        check();
        // Once the notification service works again, only n4 appears: n3 was missed while failing
        // and marked seen then.
        QCOMPARE(shownTitles(), QStringList{"T n4"});
        // Failing again after a success is a new failure.
        _platform->notifications.failShow = true;
        _service.script("GET", notesPath, listReply(note("n5") + "," + note("n4"), 2));
        check();
        QCOMPARE(_log, (QStringList{line, "Alerts: notifications not shown (cannot show)"}));
    }

    void anotherMemberStartsFromSeeding()
    {
        _service.script("GET", notesPath, listReply(note("n1"), 1));
        _service.script("GET", paymentsPath, listReply(payment("1", 1000)));
        check();

        // Someone else signs in on this computer: today's payments and the
        // notifications they find are old news, not new ones.
        _state->signedInAs(member(QStringLiteral("255713605447")));
        _service.script("GET", notesPath, listReply(note("m1") + "," + note("n1"), 2));
        _service.script("GET", paymentsPath, listReply(payment("7", 7000) + "," + payment("1", 1000)));
        check();
        QVERIFY(_platform->notifications.shown.empty());
        QVERIFY(_platform->speech.spoken.isEmpty());

        // Signed out (the service ended the sign-in): checks skip themselves
        // and the seen sets stay; the same member signing in again goes on
        // from them.
        _state->signedOut();
        const auto before = _service.requests().size();
        check();
        // No request goes out while signed out.
        QCOMPARE(_service.requests().size(), before);
        _state->signedInAs(member(QStringLiteral("255713605447")));
        _service.script("GET", notesPath, listReply(note("m2") + "," + note("m1") + "," + note("n1"), 3));
        _service.script("GET", paymentsPath,
                        listReply(payment("8", 8000) + "," + payment("7", 7000) + "," + payment("1", 1000)));
        check();
        // The same member again: m2 is the only id outside the kept sets, and payment 8 the only
        // new payment.
        QCOMPARE(shownTitles(), QStringList{"T m2"});
        QCOMPARE(_platform->speech.spoken.size(), 1);

        // Other changes of the state (the unread count, a refreshed record
        // whose names and e-mail changed) keep the sets: what arrived
        // meanwhile is announced.
        _state->setUnread(9);
        QJsonObject renamed = member(QStringLiteral("255713605447"));
        renamed.insert(QStringLiteral("first_name"), QStringLiteral("Neema Grace"));
        renamed.insert(QStringLiteral("last_name"), QStringLiteral("Mushi-Lyimo"));
        renamed.insert(QStringLiteral("email"), QStringLiteral("neema@example.com"));
        // Same phone with other names and an e-mail address: still treated as the same member.
        _state->signedInAs(renamed);
        _service.script("GET", notesPath, listReply(note("m3") + "," + note("m2"), 3));
        _service.script("GET", paymentsPath,
                        listReply(payment("10", 10000) + "," + payment("8", 8000) + "," + payment("7", 7000)));
        check();
        // m3 is shown and payment 10 spoken, so the sets were kept across both changes.
        QCOMPARE(shownTitles(), (QStringList{"T m2", "T m3"}));
        QCOMPARE(_platform->speech.spoken.size(), 2);

        // Someone else after a sign-out starts from seeding again.
        _state->signedOut();
        // A third member after a sign-out: k1 and payment 9 only seed.
        _state->signedInAs(member(QStringLiteral("255784112233")));
        _service.script("GET", notesPath, listReply(note("k1") + "," + note("m3"), 4));
        _service.script("GET", paymentsPath, listReply(payment("9", 9000) + "," + payment("8", 8000)));
        check();
        QCOMPARE(shownTitles(), (QStringList{"T m2", "T m3"}));
        QCOMPARE(_platform->speech.spoken.size(), 2);
    }

    // Many checks, each listing 20 ids never listed before and one that every
    // reply lists: the sets stay small, the standing ones are never taken for
    // new, and the sets are forgotten when the poll is switched off.
    void longRunKeepsSeenSetsBounded()
    {
        // Each reply lists the standing "keep" entry first, then 20 ids used only in that check,
        // with amounts that differ for every id; for check 1 the amounts run from 21000 to 40000.
        const auto reply = [](int check) {
            QString notes = note(QStringLiteral("keep"));
            QString payments = payment(QStringLiteral("\"keep\""), 999000);
            for (int i = 0; i < 20; ++i) {
                const QString id = QStringLiteral("%1-%2").arg(check).arg(i);
                notes += QLatin1Char(',') + note(id);
                payments += QLatin1Char(',') + payment(QLatin1Char('"') + id + QLatin1Char('"'), 1000 * (check * 20 + i + 1));
            }
            return std::make_pair(listReply(notes, 21), listReply(payments));
        };
        const int checks = 40;
        // Check 0 seeds, and each of the 40 checks after it brings 20 fresh ids.
        for (int k = 0; k <= checks; ++k) {
            const auto [notes, payments] = reply(k);
            _service.script("GET", notesPath, notes);
            _service.script("GET", paymentsPath, payments);
            check();
            QVERIFY(_push->seenNotes() && _push->seenPayments());
            // 4 x 21 entries is under the floor of 100 ids.
            QVERIFY2(_push->seenNotes()->size() <= 100, qPrintable(QString::number(_push->seenNotes()->size())));
            QVERIFY2(_push->seenPayments()->size() <= 100, qPrintable(QString::number(_push->seenPayments()->size())));
            QVERIFY(_push->seenNotes()->contains(QStringLiteral("keep")));
            QVERIFY(_push->seenPayments()->contains(QStringLiteral("keep")));
        }
        // After all the checks the notes set sits at exactly 100 ids, and "keep" is still in it.
        QCOMPARE(_push->seenNotes()->size(), 100);

        // The first check only seeded; each later one showed and announced its
        // first three fresh ones and never the standing ones.
        QCOMPARE(int(_platform->notifications.shown.size()), 3 * checks);
        QVERIFY(!shownTitles().contains(QStringLiteral("T keep")));
        // The last three shown come from check 40, fresh ids 40-0 to 40-2 in reverse.
        QCOMPARE(shownTitles().mid(3 * (checks - 1)), (QStringList{"T 40-2", "T 40-1", "T 40-0"}));
        QCOMPARE(_platform->speech.spoken.size(), 3 * checks);
        // No spoken line carries the standing payment's amount.
        QVERIFY(!_platform->speech.spoken.join('\n').contains(QStringLiteral("laki tisa")));

        await(_push->setWanted(false));
        // Switching off drops both sets entirely.
        QVERIFY(!_push->seenNotes() && !_push->seenPayments());
        const auto [notes, payments] = reply(checks + 1);
        _service.script("GET", notesPath, notes);
        _service.script("GET", paymentsPath, payments);
        // The next check seeds again: nothing more is shown or spoken, and the payments set holds
        // only this reply's 21 ids.
        check();
        QCOMPARE(int(_platform->notifications.shown.size()), 3 * checks);
        QCOMPARE(_platform->speech.spoken.size(), 3 * checks);
        QCOMPARE(_push->seenPayments()->size(), 21);
    }

    // An id that the service stopped listing and lists again a few checks
    // later is not new: the window still holds it.
    void idListedAgainSoonIsNotNew()
    {
        // Seeds a and b.
        _service.script("GET", paymentsPath, listReply(payment("\"a\"", 1000) + "," + payment("\"b\"", 2000)));
        check();
        for (const char *id : {"c", "d", "e"}) {
            _service.script("GET", paymentsPath, listReply(payment(QStringLiteral("\"%1\"").arg(id), 3000)));
            // c, d and e each come alone, so a and b are missing from three replies in a row.
            check();
        }
        _service.script("GET", paymentsPath,
                        listReply(payment("\"f\"", 6000) + "," + payment("\"b\"", 2000) + "," + payment("\"a\"", 1000)));
        // a and b come back while still in the window, so only f is new.
        check();
        // d and e are held back by the voice: they have c's amount.
        QCOMPARE(_platform->speech.spoken,
                 QStringList({"Velmora. Umepokea shilingi elfu tatu.", "Velmora. Umepokea shilingi elfu sita."}));
    }

    // A service that takes requests and answers none for a long while, then
    // recovers: the hung checks give their connections up, and the first
    // check after the recovery reaches the service and announces.
    void checksGoOnAfterTheServiceHung()
    {
        QString notes = note("n1");
        QString payments = payment("\"p1\"", 1000);
        // The peer answers each request with one unread item and the current notes or payments
        // text, picked by path; it captures both strings by reference, so later assignments change
        // its replies.
        test::HangingPeer peer([&](const QString &target) {
            const QString items = target.startsWith(QLatin1String("/api/app/notifications")) ? notes : payments;
            return (QStringLiteral(R"({"success":true,"unread":1,"items":[)") + items + QStringLiteral("]}")).toUtf8();
        });
        // Answering at first, so the seeding check succeeds.
        peer.hanging = false;
        // The PushService from init() is dropped first because it refers to the AppState being
        // replaced.
        _push.reset();
        _state = std::make_unique<AppState>(_platform->services, peer.baseUrl());
        _state->api.token = QStringLiteral("T");
        // A short timeout makes each hung check give up after 150 ms.
        _state->api.timeout = std::chrono::milliseconds(150);
        _state->signedInAs(member(QStringLiteral("255754210387")));
        _voice = std::make_unique<Voice>(_state->storage, &_platform->speech);
        _push = std::make_unique<PushService>(*_state, *_voice, &_platform->notifications);
        _push->intervalMs = 3600000;
        await(_push->init());
        check(); // seeds

        // More hung checks than Qt keeps connections per host.
        peer.hanging = true;
        for (int i = 0; i < 8; ++i)
            check();
        QTRY_COMPARE(peer.held, 0); // the peer hears of the last close from its event loop
        // None of the hung checks showed anything.
        QVERIFY(_platform->notifications.shown.empty());

        peer.hanging = false;
        notes = note("n2") + "," + note("n1");
        payments = payment("\"p2\"", 2000) + "," + payment("\"p1\"", 1000);
        _state->api.timeout = std::chrono::seconds(30); // the recovered check has all the time it needs
        check();
        // n2 is shown exactly once and p2 is the only payment spoken.
        QCOMPARE(shownTitles().count(QStringLiteral("T n2")), 1);
        QCOMPARE(_platform->speech.spoken.size(), 1);
    }

    void checkUnderWayWhenSwitchedOffIsDiscarded()
    {
        _service.script("GET", notesPath, listReply(note("n1"), 1));
        check();
        const int version = _state->version;

        Reply slow = listReply(note("n2") + "," + note("n1"), 2);
        // The 300 ms delay keeps the second check's notifications request open while the poll is
        // switched off.
        slow.delay = 300ms;
        _service.script("GET", notesPath, slow);
        // Not awaited, so this check runs on while the test goes on.
        QCoro::Task<> running = _push->setWanted(true);
        // Waits until the slow request has reached the service.
        QTRY_COMPARE(int(_service.requests("GET", notesPath).size()), 2);
        await(_push->setWanted(false));
        // Letting the discarded check finish must not apply its reply: nothing is shown, and
        // version and unread are unchanged.
        await(std::move(running));

        QVERIFY(_platform->notifications.shown.empty());
        QCOMPARE(_state->version, version);
        QCOMPARE(_state->unread, 1);

        // On again: a first check, which only seeds.
        _service.script("GET", notesPath, listReply(note("n2") + "," + note("n1"), 2));
        check();
        QVERIFY(_platform->notifications.shown.empty());
    }

    void silentSpeechEngineDoesNotStopThePoll()
    {
        // The fake engine never reports an utterance as finished; the 50 ms limit lets Voice move
        // on without it.
        _platform->speech.neverFinish = true;
        _voice->speechLimit = 50ms;
        check();
        _service.script("GET", paymentsPath, listReply(payment("2", 2000) + "," + payment("1", 1000)));
        check();
        _service.script("GET", paymentsPath, listReply(payment("3", 3000) + "," + payment("2", 2000)));
        check();
        // The seeding check spoke nothing; the two later checks bring one new payment each, so
        // three lines in all, and no failure is logged.
        QCOMPARE(_platform->speech.spoken.size(), 3);
        QVERIFY(_log.isEmpty());
    }

    void timerRunsChecks()
    {
        // A 30 ms interval lets the timer started by start() run checks on its own.
        _push->intervalMs = 30;
        _push->start();
        QTRY_VERIFY(_service.requests("GET", notesPath).size() >= 3);
        // The first wait lets a check already under way finish; after it the request count must
        // stay flat.
        _push->stop();
        QTest::qWait(100);
        const auto after = _service.requests("GET", notesPath).size();
        QTest::qWait(100);
        QCOMPARE(_service.requests("GET", notesPath).size(), after);
    }

    void clickOpensTheInbox_data()
    {
        // opens is true only when unlocked and signed in; wide decides which navigator should get
        // the inbox screen.
        QTest::addColumn<bool>("wide");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("opens");
        QTest::newRow("narrow") << false << false << true << true;
        QTest::newRow("wide") << true << false << true << true;
        QTest::newRow("locked, narrow") << false << true << true << false;
        QTest::newRow("locked, wide") << true << true << true << false;
        QTest::newRow("signed out") << false << false << false << false;
    }
    void clickOpensTheInbox()
    {
        QFETCH(bool, wide);
        QFETCH(bool, locked);
        QFETCH(bool, signedIn);
        QFETCH(bool, opens);
        // Scripted for the inbox screen's first-page request at offset 0.
        _service.script("GET", "/api/app/notifications?offset=0", listReply(QString(), 0));
        setServices(&_platform->services);
        // root is the top navigator in the fake window, with a route for "/notifications"; content
        // is a navigator on root's top page and becomes Desk's navigator.
        auto *root = new Navigator(_platform->window.host());
        root->push(new QWidget);
        root->setRoute(QStringLiteral("/notifications"), [] { return new NotificationsScreen; });
        auto *content = new Navigator(root->top());
        content->push(new QWidget);
        // Desk::wide and Desk's navigator are static, so they are reset at the end of the test.
        Desk::wide = wide;
        Desk::setNavigator(content);
        check();

        _state->locked = locked;
        if (!signedIn)
            _state->signedOut();
        const int version = _state->version;
        const qsizetype shows = _platform->journal.with(QStringLiteral("window.show")).size();
        // Clicking a notification with the "note" payload raises the version in every row.
        _platform->notifications.click(QStringLiteral("note"));
        QCOMPARE(_state->version, version + 1);
        // In the wide layout the inbox opens in content, otherwise in root; the other navigator
        // must stay at depth 1.
        Navigator *expected = wide ? content : root;
        QCOMPARE(expected->depth(), opens ? 2 : 1);
        QCOMPARE((wide ? root : content)->depth(), 1);
        if (opens)
            QVERIFY(qobject_cast<NotificationsScreen *>(expected->top()));
        // Unlocked, the click does not raise the window; over the lock screen
        // it only shows the window.
        QCOMPARE(_platform->journal.with(QStringLiteral("window.show")).size() - shows, (locked && signedIn) ? 1 : 0);

        // Lets pending events run before the static Desk state is reset and the navigators are
        // deleted.
        QTest::qWait(20);
        Desk::setNavigator(nullptr);
        Desk::wide = false;
        delete root;
        setServices(nullptr);
    }

    void notificationIdsKeepGrowing()
    {
        // A desktop note outside any check gets the first id and no payload.
        await(_push->desktopNote(QStringLiteral("Velmora is still running"), QStringLiteral("By the clock")));
        QCOMPARE(_platform->notifications.shown.size(), std::size_t(1));
        QCOMPARE(_platform->notifications.shown[0].id, 1);
        QCOMPARE(_platform->notifications.shown[0].payload, std::nullopt);

        // Seeds, then shows n1 with id 2.
        check();
        _service.script("GET", notesPath, listReply(note("n1"), 1));
        check();
        // stop() neither blocks checks driven by hand nor resets the seen sets: n2 is shown next
        // with id 3.
        _push->stop();
        check();
        _service.script("GET", notesPath, listReply(note("n2") + "," + note("n1"), 2));
        check();
        QCOMPARE(_platform->notifications.shown.size(), std::size_t(3));
        QCOMPARE(_platform->notifications.shown[1].id, 2);
        QCOMPARE(_platform->notifications.shown[2].id, 3);
        // The notification service was set up only once across all of these.
        QCOMPARE(_platform->notifications.inits, 1);

        // A failing notification service is swallowed by the tray's notice.
        _platform->notifications.failShow = true;
        await(_push->desktopNote(QStringLiteral("t"), QStringLiteral("x")));
        // The refused show leaves no log line.
        QVERIFY(_log.isEmpty());
    }
};

// Generates a main() that runs every private slot of the fixture.
QTEST_MAIN(TestPushService)
#include "tst_push_service.moc"
