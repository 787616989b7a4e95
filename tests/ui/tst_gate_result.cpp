// Ticket check-in: the answer read strictly from the reply, the call with
// its body and its red toast on failure, and the verdict card.

#include "support/await.h"
#include "support/screen_fixture.h"
#include "ui/common/gate_result.h"
#include "ui/common/glyph_view.h"
#include "ui/common/toast.h"

#include <QJsonDocument>
#include <QLabel>
#include <QTest>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

// Registers the optional object type with Qt's meta-type system, so that `QTest::addColumn` and
// `QFETCH` can carry `std::optional<QJsonObject>` through a test row's `QVariant`.
Q_DECLARE_METATYPE(std::optional<QJsonObject>)

namespace {

// Each scripted reply and each inspection of sent requests must use this same path, or `_f.sent`
// finds nothing.
const std::string checkinPath = "events/checkin";

// Text that is not a JSON object gives an empty object here, so a row's reply of `{}` reaches
// `GateAnswer::read` as an empty object.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// Returns null when no `QLabel` carries that object name; `cardShowsTheAnswer` reads null as "not
// shown".
QLabel *label(QWidget *view, const char *name)
{
    return view->findChild<QLabel *>(QLatin1String(name));
}

} // namespace

// One `ScreenFixture` serves every test function; `init` and `cleanup` set it up and tear it down
// around each row.
class TestGateResult : public QObject {
    Q_OBJECT

    ScreenFixture _f;

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    // Runs before every test function and every data row, so each starts signed in with only the
    // check-in permission.
    void init()
    {
        _f.setUp();
        _f.signIn({"events.checkin"});
    }
    void cleanup() { _f.tearDown(); }

    // Rows marked unreadable leave the other columns empty, because the test returns right after
    // comparing `has_value`. The colour column is compared against `rgba()`, so the full alpha
    // `FF` is part of each value.
    void answerIsReadStrictly_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("titleKey");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QRgb>("color");
        QTest::addColumn<std::optional<QJsonObject>>("inside");
        const std::optional<QJsonObject> none;
        // A reply without a result still reads: the result becomes "unknown" and is drawn like a
        // refusal.
        QTest::newRow("no result") << QByteArray(R"({"success":true})") << true << "unknown" << "gate_bad" << "cancel"
                                   << QRgb(0xFFC0392B) << none;
        QTest::newRow("ok") << QByteArray(R"({"result":"ok","holder":"Juma","inside":{"checked_in":3,"sold":9}})") << true
                            << "ok" << "gate_ok" << "check_circle" << QRgb(0xFF177D48)
                            << std::optional(QJsonObject{{"checked_in", 3}, {"sold", 9}});
        QTest::newRow("used") << QByteArray(R"({"result":"used"})") << true << "used" << "gate_used" << "history"
                              << QRgb(0xFFC98A10) << none;
        QTest::newRow("refused") << QByteArray(R"({"result":"wrong_event"})") << true << "wrong_event" << "gate_bad"
                                 << "cancel" << QRgb(0xFFC0392B) << none;
        // A JSON null counts the same as a missing field, so this reply reads exactly like "no
        // result".
        QTest::newRow("nulls count as absent")
            << QByteArray(R"({"result":null,"message":null,"holder":null,"inside":null})") << true << "unknown"
            << "gate_bad" << "cancel" << QRgb(0xFFC0392B) << none;
        // A single field of the wrong JSON type makes the whole reply unreadable (`nullopt`), not
        // a partial answer.
        QTest::newRow("a number where text belongs") << QByteArray(R"({"result":"ok","holder":5})") << false << "" << ""
                                                     << "" << QRgb(0) << none;
        QTest::newRow("a result that is no text") << QByteArray(R"({"result":true})") << false << "" << "" << ""
                                                  << QRgb(0) << none;
        QTest::newRow("inside not an object") << QByteArray(R"({"result":"ok","inside":[3,9]})") << false << "" << ""
                                              << "" << QRgb(0) << none;
    }
    void answerIsReadStrictly()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, readable);
        const std::optional<GateAnswer> answer = GateAnswer::read(json(reply.constData()));
        QCOMPARE(answer.has_value(), readable);
        if (!readable)
            return;
        QFETCH(QString, result);
        QFETCH(QString, titleKey);
        QFETCH(QString, icon);
        QFETCH(QRgb, color);
        QFETCH(std::optional<QJsonObject>, inside);
        QCOMPARE(answer->result, result);
        // Across the rows only "ok" makes `ok()` true; "used" and refusals are not ok.
        QCOMPARE(answer->ok(), result == QLatin1String("ok"));
        QCOMPARE(answer->titleKey(), titleKey);
        QCOMPARE(answer->icon(), icon);
        QCOMPARE(answer->color().rgba(), color);
        // Only the "ok" row carries the inside counts; every other row expects `nullopt`.
        QCOMPARE(answer->inside, inside);
    }

    // The body carries the code unchanged and the event as texts; the
    // answer comes back whatever its result.
    void checkInPostsTheCodeAndEvent_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QByteArray>("body");
        // The body is compared byte for byte, so key order and spacing matter; the code keeps its
        // spaces, and an empty event is still sent as "".
        QTest::newRow("a whole link, any event") << " https://site/t/AB12 " << "" << QByteArray("{\"code\":\" https://site/t/AB12 \",\"event\":\"\"}");
        QTest::newRow("a code at one event") << "ABCD-EFGH" << "7" << QByteArray(R"({"code":"ABCD-EFGH","event":"7"})");
    }
    void checkInPostsTheCodeAndEvent()
    {
        QFETCH(QString, code);
        QFETCH(QString, event);
        QFETCH(QByteArray, body);
        // The reply's result is "used", not "ok", yet the call must still return the answer
        // without a toast.
        _f.reply("POST", checkinPath, R"({"success":true,"result":"used","message":"Let in at 10:02"})");
        const std::optional<GateAnswer> answer = test::await(checkInTicket(_f.root, code, event));
        QVERIFY(answer);
        QCOMPARE(answer->result, QStringLiteral("used"));
        QCOMPARE(answer->message, QStringLiteral("Let in at 10:02"));
        const auto sent = _f.sent("POST", checkinPath);
        // Exactly one POST is expected; a retry would make this fail.
        QCOMPARE(int(sent.size()), 1);
        QCOMPARE(QByteArray::fromStdString(sent[0].body), body);
        QVERIFY(!_f.shownToast());
    }

    // A refusal, a lost connection and an answer that cannot be read are
    // failures: a red toast while the caller is shown, and nothing.
    void failureIsARedToast_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("message");
        // `dropped` replaces the scripted reply with a dropped connection. When `shown` is false
        // the caller is hidden and no toast is expected.
        QTest::newRow("refused") << 403 << R"({"success":false,"message":"Not your event"})" << false << true
                                 << "Not your event";
        QTest::newRow("no answer") << 200 << "" << true << true
                                   << "No answer came from Velmora. The ticket may have been let in: check it again to see.";
        // `"code":12` is a number where text belongs, so the reply cannot be read even though it
        // reports success.
        QTest::newRow("unreadable answer") << 200 << R"({"success":true,"result":"ok","code":12})" << false << true
                                           << "The server gave an answer that could not be read.";
        QTest::newRow("caller hidden") << 403 << R"({"success":false,"message":"Not your event"})" << false << false
                                       << "";
    }
    void failureIsARedToast()
    {
        QFETCH(int, status);
        QFETCH(QString, reply);
        QFETCH(bool, dropped);
        QFETCH(bool, shown);
        QFETCH(QString, message);
        if (dropped)
            _f.reply("POST", checkinPath, local::Reply::drop());
        else
            _f.reply("POST", checkinPath, reply, status);
        auto *caller = new QWidget;
        _f.navigator()->push(caller);
        if (!shown)
            caller->hide();
        // Called with a code only; every row expects the call to yield no answer.
        const std::optional<GateAnswer> answer = test::await(checkInTicket(caller, QStringLiteral("X")));
        QVERIFY(!answer);
        Toast *bar = _f.shownToast();
        // A toast appears only while the caller is shown: the hidden-caller row gets none despite
        // its 403.
        QCOMPARE(bool(bar), shown);
        if (bar) {
            QVERIFY(bar->isError());
            QCOMPARE(bar->message(), message);
        }
    }

    void callerGoneDuringTheCall()
    {
        // `untilReleased` holds the reply until `_f.release()`, so the caller can be closed while
        // the request is still in flight.
        _f.reply("POST", checkinPath, R"({"success":false,"message":"Late"})", 500, ScreenFixture::untilReleased);
        auto *caller = new QWidget;
        _f.navigator()->push(caller);
        auto task = checkInTicket(caller, QStringLiteral("X"));
        // Waits until the POST has really gone out; closing earlier could end the caller before
        // any request was made.
        QTRY_COMPARE(int(_f.sent("POST", checkinPath).size()), 1);
        _f.closeTop();
        _f.release();
        // With the caller gone before its 500 arrived, the task yields nothing and shows no toast.
        QVERIFY(!test::await(std::move(task)));
        QVERIFY(!_f.shownToast());
    }

    void cardShowsTheAnswer_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("holder"); // "" when not shown
        QTest::addColumn<QString>("ticket"); // "" when not shown
        // The holder's markup must come back as the same literal text; the plain-text check below
        // keeps it from being rendered.
        QTest::newRow("welcome") << QByteArray(R"({"result":"ok","message":"Karibu","holder":"Juma <b>M</b>","type":"VIP","code":"K7Q2-M9XW"})")
                                 << "WELCOME" << "Juma <b>M</b>" << "VIP · K7Q2-M9XW";
        // Without a holder and a code, neither line shows, even though a type is present.
        QTest::newRow("ok without holder and code") << QByteArray(R"({"result":"ok","message":"Hi","type":"VIP"})")
                                                    << "WELCOME" << "" << "";
        // With no type, the ticket line still joins with the separator: "" + " · " + "P3N8" gives
        // " · P3N8".
        QTest::newRow("used") << QByteArray(R"({"result":"used","holder":"Amina","code":"P3N8"})") << "ALREADY USED"
                              << "Amina" << " · P3N8";
        // An empty reply reads as "unknown", which the card titles "NOT ALLOWED".
        QTest::newRow("unknown") << QByteArray(R"({})") << "NOT ALLOWED" << "" << "";
    }
    void cardShowsTheAnswer()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, title);
        QFETCH(QString, holder);
        QFETCH(QString, ticket);
        // Dereferenced without a check because every row of this table is readable.
        const GateAnswer answer = *GateAnswer::read(json(reply.constData()));
        auto *card = new GateResultView(answer);
        _f.navigator()->push(card);
        QCOMPARE(label(card, "gateTitle")->text(), title);
        QCOMPARE(label(card, "gateMessage")->text(), answer.message);
        QVERIFY(label(card, "gateMessage")->isVisibleTo(card));
        QCOMPARE(card->findChild<GlyphView *>(QStringLiteral("gateIcon"))->name(), answer.icon());
        // A missing label compares as the empty string, matching the rows where that line is not
        // shown.
        QCOMPARE(label(card, "gateHolder") ? label(card, "gateHolder")->text() : QString(), holder);
        QCOMPARE(label(card, "gateTicket") ? label(card, "gateTicket")->text() : QString(), ticket);
        // Every label on the card must be plain text, so markup sent by the server is never
        // interpreted.
        for (QLabel *text : card->findChildren<QLabel *>())
            QCOMPARE(text->textFormat(), Qt::PlainText);
    }

    void cardFollowsTheLanguage()
    {
        auto *card = new GateResultView(*GateAnswer::read(json(R"({"result":"used"})")));
        _f.navigator()->push(card);
        // The language switches after the card is already shown, so the title must be retranslated
        // in place, not only when the card is built.
        _f.switchLanguage(QStringLiteral("sw"));
        QCOMPARE(label(card, "gateTitle")->text(), QStringLiteral("IMESHATUMIKA"));
    }
};

QTEST_MAIN(TestGateResult)
#include "tst_gate_result.moc"
