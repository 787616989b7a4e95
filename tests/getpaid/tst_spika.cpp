// The payment speaker display with a test clock, the speech fake behind the
// real voice and scripted "home" replies: what a run of checks announces,
// the ages and payers shown, the voice switch, a speech engine that never
// finishes, failures, and closing during a request or during announcements.

#include "alerts/voice.h"
#include "getpaid/spika_screen.h"
#include "support/screen_fixture.h"
#include "ui/common/fit_label.h"
#include "ui/common/wake_hold.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <chrono>
#include <memory>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// Drives the payment speaker screen against scripted replies to the home request, with the
// screen's clock pinned to a fixed instant and its periods shortened through setPeriods. Replies
// are taken in order, one per check, the last repeating, so a list of replies describes a run of
// checks. Announcements go through a Voice built on the platform's speech fake, whose spoken list
// records each sentence for comparison with said(). init signs in with payments.view and builds
// the voice; cleanup finishes pending speech, closes the screen and settles before it drops the
// voice and tears the fixture down.
const std::string homePath = "home";
// The screen's "now" and every payment time are measured from this one instant, so ages come out
// exact.
const QDateTime kNow(QDate(2026, 3, 4), QTime(12, 0));

// ISO text of kNow shifted by the given seconds, negative for the past; at(-60s) is one minute
// before kNow.
QString at(std::chrono::seconds fromNow)
{
    return kNow.addSecs(fromNow.count()).toString(Qt::ISODate);
}

// A completed payment of `amount` (the voice holds back a repeated amount,
// so each case gives each its own), paid a minute ago.
QJsonObject paid(const QString &id, int amount, const QString &name = QStringLiteral("Juma"),
                 const QString &status = QStringLiteral("completed"))
{
    // status defaults to completed, the only kind that is announced.
    return {{"id", id}, {"status", status}, {"amount", amount}, {"customer_name", name}, {"completed_at", at(-60s)}};
}

// A successful home reply listing `recent` in the order given, newest first in these tests, with
// today's total defaulting to 9000 in 3 payments.
local::Reply home(const QList<QJsonObject> &recent, const QJsonObject &today = {{"amount", 9000}, {"count", 3}})
{
    QJsonArray list;
    for (const QJsonObject &payment : recent)
        list.append(payment);
    const QJsonObject body{{"success", true}, {"recent", list}, {"today", today}};
    return local::Reply::json(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString());
}

// A 500 with success false; failures expects its "Down" message in the debug line.
local::Reply down()
{
    return local::Reply::json(R"({"success":false,"message":"Down"})", 500);
}

// The exact sentence spoken for a completed payment; said(2000) speaks 2000 shillings from the
// default payer.
QString said(int amount, const QString &name = QStringLiteral("Juma"))
{
    return QStringLiteral("Velmora. Payment received: %1 shillings from %2.").arg(amount).arg(name);
}

} // namespace

// Lets a vector of replies serve as a QTest data column.
Q_DECLARE_METATYPE(std::vector<local::Reply>)

class TestSpika : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    std::unique_ptr<Voice> _voice;
    // QPointer so tests can see that closing destroyed the screen.
    QPointer<SpikaScreen> _screen;

    // The replies are scripted and the clock is replaced before the push, so the very first check
    // already sees both. The first period is the gap between checks (40 ms here), the third how
    // long a mark stays.
    void open(std::vector<local::Reply> replies, std::chrono::milliseconds highlight = 10s)
    {
        _f.replies("GET", homePath, std::move(replies));
        _screen = new SpikaScreen;
        _screen->now = [] { return kNow; };
        _screen->setPeriods(40ms, 30s, highlight);
        _f.navigator()->push(_screen);
    }
    int requests() const { return int(_f.sent("GET", homePath).size()); }
    // Lets a few more checks run.
    void moreChecks()
    {
        // Waits for at least three more home requests beyond the current count, then settles; used
        // to show that nothing more is said.
        const int before = requests();
        QTRY_VERIFY(requests() >= before + 3);
        _f.settle();
    }
    QStringList saidSoFar() const { return _f.platform->speech.spoken; }
    QString text(const char *name) const { return ScreenFixture::child<QLabel>(_screen, name)->text(); }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        _f.signIn({"payments.view"});
        _f.state->api.lang = QStringLiteral("en");
        // A new Voice each test, over the state's storage and the speech fake.
        _voice = std::make_unique<Voice>(_f.state->storage, &_f.platform->speech);
    }
    void cleanup()
    {
        // Pending speech is finished before the screen closes.
        _f.platform->speech.finishAll();
        if (_screen)
            _f.closeTop();
        _f.settle();
        _voice.reset();
        _f.tearDown();
    }

    void checks_data()
    {
        QTest::addColumn<std::vector<local::Reply>>("replies"); // one per check, the last repeated
        QTest::addColumn<QStringList>("spoken");
        QTest::addColumn<QString>("newest");
        // The first good check only learns the payments already there; only p3, new in the second,
        // is spoken.
        QTest::newRow("the first check learns")
            << std::vector<local::Reply>{home({paid("p2", 2000), paid("p1", 1000)}),
                                         home({paid("p3", 3000), paid("p2", 2000), paid("p1", 1000)})}
            << QStringList{said(3000)} << "p3";
        // A failed check does not count as learning; the first good one does.
        QTest::newRow("a failed first check, then one that learns")
            << std::vector<local::Reply>{down(), home({paid("p1", 1000)}), home({paid("p2", 2000), paid("p1", 1000)})}
            << QStringList{said(2000)} << "p2";
        // A failure between checks keeps what was already learned.
        QTest::newRow("a failure between")
            << std::vector<local::Reply>{home({paid("p1", 1000)}), down(), home({paid("p2", 2000), paid("p1", 1000)})}
            << QStringList{said(2000)} << "p2";
        // A pending payment is not spoken; it is once it comes back completed, even though its id
        // was seen before.
        QTest::newRow("pending, then completed")
            << std::vector<local::Reply>{home({}), home({paid("p1", 1000, "Juma", "pending")}), home({paid("p1", 1000)})}
            << QStringList{said(1000)} << "p1";
        // Of five new payments only the newest three are spoken, oldest first: 3000, 4000, then
        // 5000.
        QTest::newRow("five fresh: the newest three, oldest first")
            << std::vector<local::Reply>{home({}), home({paid("p5", 5000), paid("p4", 4000), paid("p3", 3000),
                                                         paid("p2", 2000), paid("p1", 1000)})}
            << QStringList{said(3000), said(4000), said(5000)} << "p5";
        // A numeric 42 and the text "42" are the same id, so nothing is new, nothing is spoken and
        // nothing is marked.
        QTest::newRow("ids compared as text")
            << std::vector<local::Reply>{home({QJsonObject{{"id", 42}, {"status", "completed"}, {"amount", 1000}}}),
                                         home({QJsonObject{{"id", "42"}, {"status", "completed"}, {"amount", 1000}}})}
            << QStringList{} << "";
    }
    void checks()
    {
        QFETCH(std::vector<local::Reply>, replies);
        QFETCH(QStringList, spoken);
        QFETCH(QString, newest);
        // Counted before the move empties the vector.
        const int steps = int(replies.size());
        open(std::move(replies));
        QTRY_VERIFY(requests() >= steps);
        QTRY_COMPARE(saidSoFar(), spoken);
        moreChecks();
        // A few more checks of the last, repeated reply must add nothing.
        QCOMPARE(saidSoFar(), spoken); // never again
        // value_or lets "no mark" compare equal to "".
        QCOMPARE(_screen->highlighted().value_or(QString()), newest);
        // One heavy haptic per check that announces, not per payment: the five-fresh row speaks
        // three times but buzzes once.
        QCOMPARE(_f.platform->journal.with(QStringLiteral("haptics.heavy")).size(), spoken.isEmpty() ? 0 : 1);
        QVERIFY(_screen->online());
    }

    // The mark goes 8 seconds (here less) after the announcements have ended.
    void highlightEnds()
    {
        // A 300 ms mark, so its end can be waited for.
        open({home({}), home({paid("p1", 1000)})}, 300ms);
        QTRY_COMPARE(saidSoFar(), QStringList{said(1000)});
        QCOMPARE(_screen->highlighted(), std::optional<QString>("p1"));
        QTRY_VERIFY(!_screen->highlighted());
    }

    void ages_data()
    {
        QTest::addColumn<QJsonObject>("payment");
        QTest::addColumn<QString>("age");
        // Only an undefined value is left out; a default QJsonValue is null, so those rows carry
        // the field as JSON null.
        const auto made = [](const QJsonValue &completed, const QJsonValue &created) {
            QJsonObject payment{{"id", "p1"}, {"status", "completed"}, {"amount", 1000}};
            if (!completed.isUndefined())
                payment.insert(QStringLiteral("completed_at"), completed);
            if (!created.isUndefined())
                payment.insert(QStringLiteral("created_at"), created);
            return payment;
        };
        // Under a minute reads "Just now", and a time in the future is clamped to it too.
        QTest::newRow("30 s") << made(at(-30s), QJsonValue()) << "Just now";
        QTest::newRow("59 min") << made(at(-59min), QJsonValue()) << "59 min ago";
        // From 60 minutes on, the clock time is shown: 12:00 less 60 minutes gives "Today, 11:00".
        QTest::newRow("60 min") << made(at(-60min), QJsonValue()) << "Today, 11:00";
        QTest::newRow("in the future") << made(at(5min), QJsonValue()) << "Just now";
        // A null completed time falls back to the created time; when both are present the
        // completed one wins.
        QTest::newRow("made, not completed") << made(QJsonValue(), at(-5min)) << "5 min ago";
        QTest::newRow("completed wins") << made(at(-2min), at(-9min)) << "2 min ago";
        // An unreadable time gives an empty age.
        QTest::newRow("unreadable") << made(QJsonValue("soon"), QJsonValue()) << "";
    }
    void ages()
    {
        QFETCH(QJsonObject, payment);
        QFETCH(QString, age);
        open({home({payment})});
        QTRY_COMPARE(_screen->recent().size(), 1);
        QCOMPARE(text("spikaLastAge"), age);
    }

    // The last payment on its card, up to six more in the list; only completed ones.
    void shownPayments()
    {
        // Nine completed payments, p9 down to p1, where p8 has an empty name; a pending one is put
        // second.
        QList<QJsonObject> recent;
        for (int i = 9; i >= 1; --i)
            recent << paid(QStringLiteral("p%1").arg(i), i * 1000, i == 8 ? QString() : QStringLiteral("Payer %1").arg(i));
        recent.insert(1, paid(QStringLiteral("x"), 77, QStringLiteral("Pending"), QStringLiteral("pending")));
        // A count of 3.0 arrives as a double and is still shown as 3.
        open({home(recent, {{"amount", 12500}, {"count", 3.0}})});
        // recent() holds the nine completed payments and leaves the pending one out.
        QTRY_COMPARE(_screen->recent().size(), 9);
        // Amounts are shown with thousands separators.
        QCOMPARE(ScreenFixture::child<FitLabel>(_screen, "spikaToday")->text(), QStringLiteral("TSh 12,500"));
        QCOMPARE(text("spikaCount"), QStringLiteral("3 payments today"));
        QCOMPARE(ScreenFixture::child<FitLabel>(_screen, "spikaLastAmount")->text(), QStringLiteral("TSh 9,000"));
        QCOMPARE(text("spikaLastPayer"), QStringLiteral("Payer 9"));
        QStringList rows;
        for (QWidget *row : _screen->findChildren<QWidget *>(QStringLiteral("spikaRow")))
            rows << ScreenFixture::child<QLabel>(row, "payer")->text() + QLatin1Char(' ') +
                        ScreenFixture::child<QLabel>(row, "amount")->text();
        // The six payments after p9 fill the list; p8, with no name, is shown as "Customer".
        QCOMPARE(rows, (QStringList{"Customer TSh 8,000", "Payer 7 TSh 7,000", "Payer 6 TSh 6,000", "Payer 5 TSh 5,000",
                                    "Payer 4 TSh 4,000", "Payer 3 TSh 3,000"}));
        QCOMPARE(text("spikaStatus"), QStringLiteral("Listening for payments"));
        // Switching the language retranslates the status and the count already shown.
        _f.switchLanguage(QStringLiteral("sw"));
        QCOMPARE(text("spikaStatus"), QStringLiteral("Inasikiliza malipo"));
        QCOMPARE(text("spikaCount"), QStringLiteral("Malipo 3 leo"));
    }

    void waitingWithoutPayments()
    {
        // A reply with neither recent nor today gives zero figures and the waiting view; a second
        // request shows the checks keep running.
        open({local::Reply::json(R"({"success":true})")});
        QTRY_VERIFY(requests() >= 2);
        QCOMPARE(ScreenFixture::child<FitLabel>(_screen, "spikaToday")->text(), QStringLiteral("TSh 0"));
        QCOMPARE(text("spikaCount"), QStringLiteral("0 payments today"));
        QVERIFY(ScreenFixture::child(_screen, "spikaWaiting")->isVisible());
    }

    // With the voice off payments are shown and marked but not spoken; "Turn on" speaks the next.
    void voiceOff()
    {
        // The voice is turned off in the store before the screen opens.
        _f.platform->store.values.insert(QStringLiteral("voice"), QStringLiteral("0"));
        open({home({}), home({paid("p1", 1000)}), home({paid("p2", 2000), paid("p1", 1000)})});
        auto *banner = ScreenFixture::child(_screen, "spikaVoiceOff");
        QTRY_VERIFY(banner->isVisible());
        // The checks come quickly: on a loaded machine the first payment's state can pass unseen.
        QTRY_COMPARE(_screen->recent().size(), 2);
        QTRY_COMPARE(_screen->highlighted(), std::optional<QString>("p2"));
        QVERIFY(saidSoFar().isEmpty());

        // Scripted before turning on, so the check after it brings p3; p2, learned while the voice
        // was off, is never spoken later.
        _f.replies("GET", homePath, {home({paid("p3", 3000), paid("p2", 2000), paid("p1", 1000)})});
        ScreenFixture::child<QPushButton>(_screen, "spikaTurnOn")->click();
        QTRY_VERIFY(!banner->isVisible());
        // Turning on stores "1".
        QCOMPARE(_f.platform->store.values.value(QStringLiteral("voice")), QStringLiteral("1"));
        QTRY_COMPARE(saidSoFar(), QStringList{said(3000)});
    }

    // The wait on speech is the voice's own, bounded: the checks go on and the display stays listening.
    void speechThatNeverEnds()
    {
        // Speech never reports its end, so each wait lasts only the voice's 100 ms limit. The
        // second check brings p1 and p2, spoken oldest first, and the third brings p3.
        _f.platform->speech.neverFinish = true;
        _voice->speechLimit = 100ms;
        open({home({}), home({paid("p2", 2000), paid("p1", 1000)}),
              home({paid("p3", 3000), paid("p2", 2000), paid("p1", 1000)})});
        QTRY_COMPARE(saidSoFar(), (QStringList{said(1000), said(2000), said(3000)}));
        // The screen is no longer busy once the bounded waits have all run out.
        QTRY_VERIFY(!_screen->busy());
        moreChecks();
        QVERIFY(_screen->online());
        QCOMPARE(text("spikaStatus"), QStringLiteral("Listening for payments"));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << "refused" << "Down";
        QTest::newRow("sign-in no longer valid") << "sign_in" << "Sign in again";
        QTest::newRow("no connection") << "drop" << "No connection. Check your internet.";
    }
    // Offline, one debug line a check, nobody signed out; the figures of the last good check stay.
    void failures()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        // drop breaks the connection; the sign_in row is a 401 with the sign-in flag set.
        const local::Reply failing = kind == QLatin1String("drop") ? local::Reply::drop()
                                     : kind == QLatin1String("sign_in")
                                         ? local::Reply::json(R"({"success":false,"message":"Sign in again","sign_in":true})", 401)
                                         : down();
        // QTest fails if this debug line, carrying the failure message, never comes.
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Vezid: not checked (") + message + QLatin1Char(')')));
        open({home({paid("p1", 1000)}), failing});
        // Slows the checks once the screen is open.
        _screen->setPeriods(300ms, 30s, 10s);
        QTRY_VERIFY(!_screen->online());
        QCOMPARE(text("spikaStatus"), QStringLiteral("No connection, trying again..."));
        // The payment from the last good check stays listed.
        QCOMPARE(_screen->recent().size(), 1);
        // Not even the sign-in failure signs the user out.
        QVERIFY(_f.state->user.has_value());
        // Once a good reply is back, the screen goes online and speaks the payment that is new
        // since the last good check.
        _f.replies("GET", homePath, {home({paid("p2", 2000), paid("p1", 1000)})});
        QTRY_VERIFY(_screen->online());
        QTRY_COMPARE(saidSoFar(), QStringList{said(2000)});
    }

    // The reply is dropped and nothing is said; the next opening learns anew.
    void closedDuringTheRequest()
    {
        // The second reply is built with a 200 ms delay, so the close lands while that request is
        // in flight.
        open({home({paid("p1", 1000)}), [] {
                  local::Reply late = home({paid("p2", 2000), paid("p1", 1000)});
                  late.delay = 200ms;
                  return late;
              }()});
        QTRY_VERIFY(requests() >= 2);
        _f.closeTop();
        QVERIFY(_screen.isNull());
        _f.settle();
        QTest::qWait(50);
        // The late reply was dropped with the screen, so nothing is said.
        QVERIFY(saidSoFar().isEmpty());

        // A new screen learns all three on its first check, so p2 and p3 are never spoken.
        open({home({paid("p3", 3000), paid("p2", 2000), paid("p1", 1000)})});
        moreChecks();
        QVERIFY(saidSoFar().isEmpty());
    }

    // Announcements under way go on to the end of their check's list without touching the page.
    void closedDuringTheAnnouncements()
    {
        // Speech never ends and each sentence waits out 150 ms, so the three announcements outlast
        // the close.
        _f.platform->speech.neverFinish = true;
        _voice->speechLimit = 150ms;
        open({home({}), home({paid("p3", 3000), paid("p2", 2000), paid("p1", 1000)})});
        QTRY_COMPARE(saidSoFar().size(), 1);
        _f.closeTop();
        QVERIFY(_screen.isNull());
        QTRY_COMPARE(saidSoFar(), (QStringList{said(1000), said(2000), said(3000)}));
        // The wait lets the last limit run out before cleanup.
        QTest::qWait(200);
    }

    // Awake while open; the close button pops the page, but never a navigator's first page.
    void wakeLockAndClose()
    {
        open({home({})});
        // The wake lock is on while the page is shown, held by one WakeHold.
        QVERIFY(_f.platform->wakeLock.on);
        QCOMPARE(WakeHold::count(), 1);
        ScreenFixture::child<QToolButton>(_screen, "spikaClose")->click();
        // Deferred deletes are delivered so the popped page is actually destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(_screen.isNull());
        QVERIFY(!_f.platform->wakeLock.on);

        _screen = new SpikaScreen;
        // As the navigator's only, first page, the close button must leave it in place.
        _f.navigator()->replaceAll(_screen);
        ScreenFixture::child<QToolButton>(_screen, "spikaClose")->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!_screen.isNull());
        QCOMPARE(_f.navigator()->top(), _screen.data());
    }

    void figureSizes()
    {
        open({home({paid("p1", 1000)})});
        QTRY_COMPARE(_screen->recent().size(), 1);
        auto *today = ScreenFixture::child<FitLabel>(_screen, "spikaToday");
        auto *last = ScreenFixture::child<FitLabel>(_screen, "spikaLastAmount");
        // At the default width the figures are 52 and 40 px; one pixel past 700 they grow to 72
        // and 56, and at 700 they shrink back.
        QCOMPARE(today->font().pixelSize(), 52);
        QCOMPARE(last->font().pixelSize(), 40);
        _f.window()->resize(701, 800);
        QTRY_COMPARE(today->font().pixelSize(), 72);
        QCOMPARE(last->font().pixelSize(), 56);
        _f.window()->resize(700, 800);
        QTRY_COMPARE(today->font().pixelSize(), 52);
    }
};

QTEST_MAIN(TestSpika)
#include "tst_spika.moc"
