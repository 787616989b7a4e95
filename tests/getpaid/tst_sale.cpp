// The sale protocol of one screen, against the local service: creating,
// polling, prompting, cancelling and starting again, and the stale replies
// that must never overwrite a sale.

#include "getpaid/sale_replies.h"
#include "getpaid/sale_session.h"
#include "support/screen_fixture.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QSignalSpy>
#include <QTest>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using namespace velmora::test;

namespace {

// A page that speaks the protocol, as the till and the request screen do.
class Host : public QWidget {
public:
    Host() : session(new SaleSession(this, 40ms)) {}
    SaleSession *session;
};

// The status reply held until the test releases it.
local::Reply held(const QString &json)
{
    local::Reply reply = local::Reply::json(json.toStdString());
    reply.held = true;
    return reply;
}

} // namespace

class TestSale : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    QPointer<Host> _host;

    SaleSession *session() const { return _host->session; }
    int sent(const std::string &method, const std::string &path) const { return int(_f.sent(method, path).size()); }
    QStringList haptics() const { return _f.platform->journal.with(QStringLiteral("haptics")); }

    // Opens a sale with `reply` as the create's answer and waits for it.
    void create(const QJsonObject &created)
    {
        _f.reply("POST", createPath, saleReply(created));
        session()->create(QStringLiteral("1500"), QStringLiteral("Sukari"));
        QTRY_VERIFY(session()->sale().has_value());
    }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        _f.signIn({QStringLiteral("payments.request")});
        _host = _f.open(new Host);
    }
    void cleanup() { _f.tearDown(); }

    // The create sends its fields in order; the poll runs to "waiting" and
    // then "paid", which asks for one heavy haptic and stops the poll, so
    // the "paid" that follows is never asked for.
    void createPollsUntilPaidOnce()
    {
        _f.replies("GET", status7, {local::Reply::json(saleReply(sale(7, "open")).toStdString()),
                                    local::Reply::json(saleReply(sale(7, "waiting")).toStdString()),
                                    local::Reply::json(saleReply(sale(7, "paid")).toStdString())});
        QSignalSpy paid(session(), &SaleSession::paid);
        create(sale(7, "open"));
        QCOMPARE(_f.sent("POST", createPath).at(0).body, std::string("{\"amount\":\"1500\",\"note\":\"Sukari\"}"));
        QVERIFY(session()->polling());
        QTRY_COMPARE(session()->state(), QStringLiteral("paid"));
        QCOMPARE(paid.size(), 1);
        QCOMPARE(haptics(), QStringList{QStringLiteral("haptics.heavy")});
        QVERIFY(!session()->polling());
        const int polls = sent("GET", status7);
        QCOMPARE(polls, 3);
        QTest::qWait(150);
        QCOMPARE(sent("GET", status7), polls);
        QCOMPARE(haptics().size(), 1);
    }

    // A prompt answered late with "waiting", after the poll said "paid",
    // changes nothing and says nothing.
    void lateWaitingAfterPaidChangesNothing()
    {
        _f.reply("GET", status7, saleReply(sale(7, "paid")), 200, 100ms);
        _f.reply("POST", promptPath, body({{"sale", sale(7, "waiting")}, {"message", "Sent"}}), 200,
                 ScreenFixture::untilReleased);
        create(sale(7, "open"));
        session()->prompt(QStringLiteral("0712 345 678"));
        QTRY_COMPARE(session()->state(), QStringLiteral("paid"));
        QTRY_COMPARE(sent("POST", promptPath), 1);
        _f.release();
        _f.settle();
        QCOMPARE(sent("POST", promptPath), 1);
        QCOMPARE(session()->state(), QStringLiteral("paid"));
        QVERIFY(!_f.shownToast());
        QCOMPARE(haptics().size(), 1);
    }

    // After a new sale began, the late reply of a call about the old one is
    // dropped: it neither brings the old sale back nor replaces the new one.
    void lateReplyForTheOldSaleAfterNewSale_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("another"); // a second sale was opened meanwhile
        QTest::newRow("status, none held") << "status" << false;
        QTest::newRow("status, another held") << "status" << true;
        QTest::newRow("prompt, none held") << "prompt" << false;
        QTest::newRow("prompt, another held") << "prompt" << true;
        QTest::newRow("refused prompt, none held") << "refused" << false;
        QTest::newRow("cancel, another held") << "cancel" << true;
    }
    void lateReplyForTheOldSaleAfterNewSale()
    {
        QFETCH(QString, call);
        QFETCH(bool, another);
        const QString paid = saleReply(sale(7, "paid"));
        _f.reply("GET", status7, paid, 200, call == QLatin1String("status") ? ScreenFixture::untilReleased : 300ms);
        _f.reply("POST", promptPath, paid, 200, 300ms);
        _f.reply("POST", cancelPath, paid, 200, 300ms);
        if (call == QLatin1String("refused"))
            _f.reply("POST", promptPath, body({{"message", "No"}, {"sale", sale(7, "failed")}}, false), 422, 300ms);
        create(sale(7, "open"));
        if (call == QLatin1String("status"))
            QTRY_COMPARE(sent("GET", status7), 1);
        else if (call == QLatin1String("cancel"))
            session()->cancel();
        else
            session()->prompt(QStringLiteral("0712 345 678"));
        session()->startAgain();
        QVERIFY(!session()->sale());
        _f.release();
        if (another) {
            _f.reply("GET", "request/status?id=8", saleReply(sale(8, "open")));
            create(sale(8, "open"));
        }
        _f.settle();
        QTest::qWait(60);
        _f.settle();
        if (another)
            QCOMPARE(session()->sale()->value("id"), QJsonValue(8));
        else
            QVERIFY(!session()->sale());
        QVERIFY(!session()->error());
        QVERIFY(haptics().isEmpty());
        QVERIFY(!_f.shownToast());
    }

    // A create whose sale is closed already still starts the poll; the first
    // answer, closed as well, stops it.
    void closedCreateStillPollsOnce_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("haptics");
        QTest::newRow("paid") << "paid" << 1;
        QTest::newRow("expired") << "expired" << 0;
    }
    void closedCreateStillPollsOnce()
    {
        QFETCH(QString, state);
        QFETCH(int, haptics);
        _f.reply("GET", status7, saleReply(sale(7, state)));
        create(sale(7, state));
        QVERIFY(session()->polling());
        QTRY_COMPARE(sent("GET", status7), 1);
        QTRY_VERIFY(!session()->polling());
        QTest::qWait(150);
        QCOMPARE(sent("GET", status7), 1);
        QCOMPARE(this->haptics().size(), haptics);
    }

    // "failed", a sale without a state and a state the app does not know are
    // not closed: they are polled on, and a later "paid" is taken.
    void openStatesKeepPolling_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("failed") << "failed";
        QTest::newRow("no state") << QString();
        QTest::newRow("unknown") << "held_by_bank";
    }
    void openStatesKeepPolling()
    {
        QFETCH(QString, state);
        const std::string again = saleReply(sale(7, state)).toStdString();
        _f.replies("GET", status7, {local::Reply::json(again), local::Reply::json(again), local::Reply::json(again),
                                    local::Reply::json(saleReply(sale(7, "paid")).toStdString())});
        create(sale(7, state));
        QCOMPARE(session()->state(), state.isNull() ? QString() : state);
        QTRY_COMPARE(session()->state(), QStringLiteral("paid"));
        QCOMPARE(sent("GET", status7), 4);
    }

    // A refused prompt shows the refusal's own message and applies the
    // failed sale it carries; a successful one toasts the service's word,
    // or "prompt_sent" without one.
    void promptOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("toast");
        QTest::newRow("refused with the failed sale")
            << 422 << body({{"message", "Phone off"}, {"sale", sale(7, "failed", {{"message", "No answer"}})}}, false)
            << "Phone off" << "failed" << QString();
        QTest::newRow("refused without a sale")
            << 422 << body({{"message", "Phone off"}}, false) << "Phone off" << "open" << QString();
        QTest::newRow("sent with a word") << 200 << body({{"message", "Sent to 0712"}, {"sale", sale(7, "waiting")}})
                                          << QString() << "waiting" << "Sent to 0712";
        QTest::newRow("sent without one") << 200 << saleReply(sale(7, "waiting")) << QString() << "waiting"
                                          << "Request sent. The customer enters their PIN.";
    }
    void promptOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QString, reply);
        QFETCH(QString, error);
        QFETCH(QString, state);
        QFETCH(QString, toast);
        _f.reply("GET", status7, saleReply(sale(7, "open")), 200, 600ms); // no poll answer meanwhile
        _f.reply("POST", promptPath, reply, status);
        create(sale(7, "open"));
        session()->prompt(QStringLiteral("  0712 345 678 "));
        QVERIFY(session()->busy()->isBusy());
        QTRY_VERIFY(!session()->busy()->isBusy());
        QCOMPARE(_f.sent("POST", promptPath).at(0).body, std::string("{\"id\":7,\"phone\":\"0712 345 678\"}"));
        QCOMPARE(session()->error().value_or(QString()), error);
        QCOMPARE(session()->state(), state);
        if (state == QLatin1String("failed"))
            QCOMPARE(session()->sale()->value("message").toString(), QStringLiteral("No answer"));
        QCOMPARE(_f.shownToast() ? _f.shownToast()->message() : QString(), toast);
    }

    // A prompt without an answer may have reached the phone: the member is
    // told so and the state is asked at once, the session busy until it has
    // answered, so a second press sends nothing; a sale that moved then
    // shows in place of the text.
    void promptWithoutAnAnswer_data()
    {
        QTest::addColumn<QString>("after"); // the state the status gives
        QTest::addColumn<bool>("told");     // the text stays
        QTest::newRow("waiting") << "waiting" << false;
        QTest::newRow("paid") << "paid" << false;
        QTest::newRow("failed") << "failed" << false;
        QTest::newRow("still open") << "open" << true;
    }
    void promptWithoutAnAnswer()
    {
        QFETCH(QString, after);
        QFETCH(bool, told);
        const QString unknown =
            QStringLiteral("No answer came from Velmora. It may have been done: what Velmora has shows here once it has been checked.");
        const QString moved = saleReply(sale(7, after));
        _f.replies("GET", status7, {held(moved), local::Reply::json(moved.toStdString())});
        _f.reply("POST", promptPath, local::Reply::unanswered());
        create(sale(7, "open"));
        session()->prompt(QStringLiteral("0712 345 678"));
        QTRY_COMPARE(session()->error().value_or(QString()), unknown);
        QTRY_VERIFY(sent("GET", status7) >= 1);
        QVERIFY(session()->busy()->isBusy());
        session()->prompt(QStringLiteral("0712 345 678"));
        _f.release();
        QTRY_VERIFY(!session()->busy()->isBusy());
        QCOMPARE(session()->state(), after);
        QCOMPARE(session()->error().value_or(QString()), told ? unknown : QString());
        _f.settle();
        QCOMPARE(sent("POST", promptPath), 1);
    }

    // A status asked before a prompt without an answer ended does not tell
    // how the prompt went: the session stays busy and asks again, and goes
    // on asking while that fails; the first status asked after the failure
    // that answers settles it.
    void promptWithoutAnAnswerWhileAPollRuns_data()
    {
        QTest::addColumn<QString>("after"); // the state the status asked after gives
        QTest::addColumn<bool>("checkFails"); // that status fails once first
        QTest::newRow("waiting") << "waiting" << false;
        QTest::newRow("still open") << "open" << false;
        QTest::newRow("the check fails, then waiting") << "waiting" << true;
    }
    void promptWithoutAnAnswerWhileAPollRuns()
    {
        QFETCH(QString, after);
        QFETCH(bool, checkFails);
        const QString moved = saleReply(sale(7, after));
        std::vector<local::Reply> statuses{held(saleReply(sale(7, "open")))};
        if (checkFails)
            statuses.push_back(local::Reply::json(body({{"message", "Down"}}, false).toStdString(), 500));
        statuses.push_back(held(moved));
        statuses.push_back(local::Reply::json(moved.toStdString()));
        _f.replies("GET", status7, statuses);
        _f.reply("POST", promptPath, local::Reply::unanswered());
        create(sale(7, "open"));
        QTRY_COMPARE(sent("GET", status7), 1);
        session()->prompt(QStringLiteral("0712 345 678"));
        QTRY_VERIFY(session()->error());
        _f.release();
        QTRY_COMPARE(sent("GET", status7), checkFails ? 3 : 2);
        QVERIFY(session()->busy()->isBusy());
        QCOMPARE(session()->state(), QStringLiteral("open"));
        session()->prompt(QStringLiteral("0712 345 678"));
        _f.release();
        QTRY_VERIFY(!session()->busy()->isBusy());
        QCOMPARE(session()->state(), after);
        QCOMPARE(session()->error().has_value(), after == QLatin1String("open"));
        _f.settle();
        QCOMPARE(sent("POST", promptPath), 1);
    }

    // A status asked before a prompt's answer came never replaces the sale
    // that answer gave.
    void statusAskedBeforeAPromptsAnswerIsDropped()
    {
        _f.replies("GET", status7, {held(saleReply(sale(7, "open"))), held(saleReply(sale(7, "waiting"))),
                                    local::Reply::json(saleReply(sale(7, "waiting")).toStdString())});
        _f.reply("POST", promptPath, saleReply(sale(7, "waiting")));
        create(sale(7, "open"));
        QTRY_COMPARE(sent("GET", status7), 1);
        session()->prompt(QStringLiteral("0712 345 678"));
        QTRY_COMPARE(session()->state(), QStringLiteral("waiting"));
        _f.release();
        QTRY_COMPARE(sent("GET", status7), 2);
        QCOMPARE(session()->state(), QStringLiteral("waiting"));
        _f.release();
    }

    void blankPhoneSendsNothing()
    {
        _f.reply("GET", status7, saleReply(sale(7, "open")));
        create(sale(7, "open"));
        session()->prompt(QStringLiteral("   "));
        QCOMPARE(session()->error().value_or(QString()), QStringLiteral("Type a phone number, e.g. 0712 345 678."));
        QVERIFY(!session()->busy()->isBusy());
        _f.settle();
        QCOMPARE(sent("POST", promptPath), 0);
    }

    // A status request that hangs holds back the ticks behind it: one is on
    // its way at a time, and the poll goes on once it has answered.
    void hangingStatusDoesNotPileUp()
    {
        _f.replies("GET", status7,
                   {held(saleReply(sale(7, "open"))), local::Reply::json(saleReply(sale(7, "open")).toStdString())});
        create(sale(7, "open"));
        QTRY_COMPARE(sent("GET", status7), 1);
        QTest::qWait(450); // about ten ticks
        QCOMPARE(sent("GET", status7), 1);
        _f.release();
        QTRY_VERIFY(sent("GET", status7) >= 3);
    }

    // The sale's id goes back as the same JSON value in bodies, and as its
    // text, percent-encoded, in the status query.
    void idGoesBackAsReceived_data()
    {
        QTest::addColumn<QJsonValue>("id");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("sent");
        QTest::newRow("number") << QJsonValue(12) << "12" << "12";
        QTest::newRow("text with & and blanks") << QJsonValue("a&b c/d") << "a%26b%20c%2Fd" << "\"a&b c/d\"";
        QTest::newRow("large number") << QJsonValue(1e15) << "1000000000000000" << "1000000000000000";
    }
    void idGoesBackAsReceived()
    {
        QFETCH(QJsonValue, id);
        QFETCH(QString, query);
        QFETCH(QString, sent);
        const std::string status = "request/status?id=" + query.toStdString();
        _f.reply("GET", status, saleReply(sale(id, "open")));
        _f.reply("POST", cancelPath, saleReply(sale(id, "cancelled")));
        create(sale(id, "open"));
        QTRY_VERIFY(this->sent("GET", status) >= 1);
        session()->cancel();
        QTRY_COMPARE(session()->state(), QStringLiteral("cancelled"));
        QCOMPARE(_f.sent("POST", cancelPath).at(0).body, "{\"id\":" + sent.toStdString() + "}");
    }

    // Failures: a refused create shows its text and starts no poll; a
    // refused cancel is toasted in red and leaves the sale; a failing poll
    // is silent and goes on.
    void failures()
    {
        _f.reply("POST", createPath, body({{"message", "Too small"}}, false), 422);
        session()->create(QStringLiteral("50"), QString());
        QTRY_COMPARE(session()->error().value_or(QString()), QStringLiteral("Too small"));
        QVERIFY(!session()->sale());
        QVERIFY(!session()->polling());

        _f.replies("GET", status7, {local::Reply::json(body({{"message", "Down"}}, false).toStdString(), 500),
                                    local::Reply::json(saleReply(sale(7, "waiting")).toStdString())});
        _f.reply("POST", cancelPath, body({{"message", "Too late"}}, false), 409);
        create(sale(7, "open"));
        QVERIFY(!session()->error());
        QTRY_COMPARE(session()->state(), QStringLiteral("waiting"));
        QVERIFY(!session()->error());
        session()->cancel();
        QTRY_VERIFY(_f.shownToast());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("Too late"));
        QVERIFY(_f.shownToast()->isError());
        QCOMPARE(session()->state(), QStringLiteral("waiting"));
        QVERIFY(session()->polling());
    }

    // A cancel without an answer may have cancelled the sale: a second
    // press sends nothing and says why until a status asked after it has
    // answered, which shows the sale as Velmora has it; a failing status
    // holds it on, the next answer frees it.
    void cancelWithoutAnAnswer_data()
    {
        QTest::addColumn<QString>("after"); // the state the status gives
        QTest::addColumn<bool>("checkFails");
        QTest::newRow("cancelled") << "cancelled" << false;
        QTest::newRow("still open") << "open" << false;
        QTest::newRow("the check fails, then cancelled") << "cancelled" << true;
    }
    void cancelWithoutAnAnswer()
    {
        QFETCH(QString, after);
        QFETCH(bool, checkFails);
        const QString held = uiText(QStringLiteral("write_held_checking"));
        std::vector<local::Reply> statuses{::held(saleReply(sale(7, "open")))};
        if (checkFails)
            statuses.push_back(local::Reply::json(body({{"message", "Down"}}, false).toStdString(), 500));
        statuses.push_back(::held(saleReply(sale(7, after))));
        statuses.push_back(local::Reply::json(saleReply(sale(7, after)).toStdString()));
        _f.replies("GET", status7, statuses);
        _f.reply("POST", cancelPath, local::Reply::unanswered());
        create(sale(7, "open"));
        QTRY_COMPARE(sent("GET", status7), 1);
        session()->cancel();
        QTRY_VERIFY(_f.toasts().contains(uiText(QStringLiteral("outcome_unknown"))));
        session()->cancel();
        QTRY_VERIFY(_f.toasts().contains(held));
        _f.release(); // the status asked before the cancel ended tells nothing
        QTRY_COMPARE(sent("GET", status7), checkFails ? 3 : 2);
        QCOMPARE(session()->state(), QStringLiteral("open"));
        session()->cancel();
        const int asked = sent("GET", status7);
        _f.release();
        // Answered: a closed sale stops the poll, an open one asks the next.
        QTRY_VERIFY(!session()->polling() || sent("GET", status7) > asked);
        QCOMPARE(session()->state(), after);
        QCOMPARE(sent("POST", cancelPath), 1);
        if (after == QLatin1String("open")) {
            // Velmora has it open: a cancel goes again.
            session()->cancel();
            QTRY_COMPARE(sent("POST", cancelPath), 2);
        }
    }

    // A reply that comes after the screen closed does nothing: no poll
    // starts, nothing is toasted, no haptic.
    void replyAfterTheScreenClosedDoesNothing_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("create") << "create";
        QTest::newRow("prompt") << "prompt";
    }
    void replyAfterTheScreenClosedDoesNothing()
    {
        QFETCH(QString, call);
        if (call == QLatin1String("prompt")) {
            _f.reply("GET", status7, saleReply(sale(7, "open")), 200, 600ms);
            create(sale(7, "open"));
            _f.reply("POST", promptPath, body({{"message", "Sent"}, {"sale", sale(7, "paid")}}), 200, 200ms);
            session()->prompt(QStringLiteral("0712 345 678"));
        } else {
            _f.reply("POST", createPath, saleReply(sale(7, "paid")), 200, 200ms);
            session()->create(QStringLiteral("1500"), QString());
        }
        const int polls = sent("GET", status7);
        _f.closeTop();
        QVERIFY(!_host);
        _f.settle();
        QTest::qWait(120);
        QCOMPARE(sent("GET", status7), polls);
        QVERIFY(haptics().isEmpty());
        QVERIFY(!_f.shownToast());
    }
};

QTEST_MAIN(TestSale)
#include "tst_sale.moc"
