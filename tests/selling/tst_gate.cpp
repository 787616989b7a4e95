// The check-in gate on a test clock: what is sent (trimmed, the event, once
// per code within 4 seconds, one at a time with the codes scanned meanwhile
// waiting their turn), the verdict card with its haptic and its time, the
// counter line, failures kept for another try, closing mid-check.

#include "selling/gate_screen.h"
#include "support/screen_fixture.h"
#include "ui/common/toast.h"

#include <QApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

const std::string checkin = "events/checkin";

QString answer(const char *result, const QString &inside = {})
{
    QString json = QStringLiteral(R"({"success":true,"result":"%1","message":"m","holder":"Juma","type":"VIP","code":"K7Q2")")
                       .arg(QLatin1String(result));
    if (!inside.isEmpty())
        json += QStringLiteral(",\"inside\":") + inside;
    return json + QLatin1Char('}');
}

local::Reply reply(const QString &json, int status = 200)
{
    return local::Reply::json(json.toStdString(), status);
}

// The answer for one holder's code, held until the test lets it go.
local::Reply heldAnswer(const QString &code)
{
    local::Reply out = reply(QStringLiteral(R"({"success":true,"result":"ok","message":"m","holder":"Holder %1","code":"%1"})")
                                 .arg(code));
    out.held = true;
    return out;
}

const QString down = QStringLiteral(R"({"success":false,"message":"Down."})");

} // namespace

class TestGate : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    QPointer<GateScreen> _gate;
    // The gate's monotonic clock, moved by hand.
    std::shared_ptr<std::chrono::steady_clock::time_point> _now;

    void open(const QString &eventId = {})
    {
        _now = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::hours(1000));
        GateScreen::Clock clock = [now = _now] { return *now; };
        _gate = _f.open(new GateScreen(eventId, QString(), std::move(clock)));
    }
    QLineEdit *field() const { return ScreenFixture::child<QLineEdit>(_gate, "ticketCode"); }
    QString counter() const { return ScreenFixture::child<QLabel>(_gate, "gateCounter")->text(); }
    QStringList codesSent() const
    {
        QStringList out;
        for (const local::Request &request : _f.sent("POST", checkin))
            out << QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object().value("code").toString();
        return out;
    }
    // The buttons of the codes to try again, in their order.
    QList<QPushButton *> retryButtons() const
    {
        QList<QPushButton *> out;
        for (QPushButton *button : _gate->findChildren<QPushButton *>(QStringLiteral("gateRetry")))
            if (button->isVisibleTo(_gate))
                out << button;
        return out;
    }
    QStringList retryCodes() const
    {
        QStringList out;
        for (QPushButton *button : retryButtons())
            out << button->text();
        return out;
    }
    // A press as the window system delivers it, focus moves included.
    static void pressThroughWindow(QWidget *target)
    {
        QWidget *top = target->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, target->mapTo(top, target->rect().center()));
    }
    // A scanner's code: typed fast into whatever has the focus, then Enter.
    void scanCode(const QString &code)
    {
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QTest::keyClicks(focused, code);
        QTest::keyClick(focused, Qt::Key_Return);
        _f.settle();
    }
    // Types `code` and presses Enter at `at` (from the start), then waits for the answer.
    void enter(const QString &code, std::chrono::milliseconds at = 0ms)
    {
        *_now = std::chrono::steady_clock::time_point(std::chrono::hours(1000)) + at;
        field()->setText(code);
        QTest::keyClick(field(), Qt::Key_Return);
        _f.settle();
    }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        _f.signIn({QStringLiteral("events.checkin")});
        _f.reply("POST", checkin, answer("ok"));
    }
    void cleanup() { _f.tearDown(); }

    void whatIsSent_data()
    {
        QTest::addColumn<QString>("eventId");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("body");
        QTest::newRow("blanks around, any event") << "" << " ab " << R"({"code":"ab","event":""})";
        QTest::newRow("an event's gate, as typed") << "ev1" << "k7q2-m9xw" << R"({"code":"k7q2-m9xw","event":"ev1"})";
        QTest::newRow("empty") << "ev1" << "" << "";
        QTest::newRow("blank") << "ev1" << "   " << "";
    }
    void whatIsSent()
    {
        QFETCH(QString, eventId);
        QFETCH(QString, typed);
        QFETCH(QString, body);
        open(eventId);
        enter(typed);
        const auto sent = _f.sent("POST", checkin);
        QCOMPARE(sent.empty(), body.isEmpty());
        if (!body.isEmpty())
            QCOMPARE(QString::fromStdString(sent.front().body), body);
        QCOMPARE(field()->text(), body.isEmpty() ? typed : QString());
    }

    // Each step waits for the answer of the one before.
    void theRepeatWindow_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QList<int>>("at"); // milliseconds
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("the same code at 3.9 s") << QStringList{"A", "A"} << QList<int>{0, 3900} << QStringList{"A"};
        QTest::newRow("the same code at 4 s") << QStringList{"A", "A"} << QList<int>{0, 4000} << QStringList{"A", "A"};
        QTest::newRow("trimmed before comparing") << QStringList{"A", " A "} << QList<int>{0, 1000} << QStringList{"A"};
        QTest::newRow("A, B, A") << QStringList{"A", "B", "A"} << QList<int>{0, 1000, 2000} << QStringList{"A", "B", "A"};
        // The computer's time set back an hour in between: the gate's clock
        // is monotonic and has moved on 5 s.
        QTest::newRow("the time set back an hour, 5 s later") << QStringList{"A", "A"} << QList<int>{0, 5000}
                                                               << QStringList{"A", "A"};
        QTest::newRow("a fresh gate's first code") << QStringList{"A"} << QList<int>{-3600000} << QStringList{"A"};
    }
    void theRepeatWindow()
    {
        QFETCH(QStringList, codes);
        QFETCH(QList<int>, at);
        open();
        for (qsizetype i = 0; i < codes.size(); ++i)
            enter(codes[i], std::chrono::milliseconds(at[i]));
        QTEST(codesSent(), "sent");
    }

    // A failed code leaves the field (it would join the next scan) for the
    // list of codes to try again: its button sends it at once, a scan of it
    // keeps the 4-second rule; it leaves the list once answered.
    void aFailedCodeIsKeptApartFromTheField_data()
    {
        QTest::addColumn<bool>("byButton"); // else scanned again
        QTest::addColumn<int>("retryAt");   // milliseconds after the failure
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("sent");
        QTest::newRow("its button at once, answered") << true << 0 << true << 2;
        QTest::newRow("its button at once, failing again") << true << 0 << false << 2;
        QTest::newRow("scanned again at 3 s: ignored") << false << 3000 << false << 1;
        QTest::newRow("scanned again at 4 s, answered") << false << 4000 << true << 2;
    }
    void aFailedCodeIsKeptApartFromTheField()
    {
        QFETCH(bool, byButton);
        QFETCH(int, retryAt);
        QFETCH(bool, answered);
        QFETCH(int, sent);
        local::Reply retry = answered ? reply(answer("ok")) : reply(down, 500);
        retry.held = true;
        _f.replies("POST", checkin, {reply(down, 500), retry});
        open();
        enter(QStringLiteral("K7Q2"));
        QCOMPARE(field()->text(), QString());
        QCOMPARE(retryCodes(), QStringList{"K7Q2"});
        QVERIFY(_f.shownToast() && _f.shownToast()->isError());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("Down."));
        QVERIFY(!_gate->answer());
        QVERIFY(_f.platform->journal.with("haptics").isEmpty());

        *_now += std::chrono::milliseconds(retryAt);
        if (byButton) {
            pressThroughWindow(retryButtons().first());
        } else {
            QTest::keyClicks(field(), QStringLiteral("K7Q2"));
            QTest::keyClick(field(), Qt::Key_Return);
        }
        QTRY_COMPARE(codesSent().size(), qsizetype(sent));
        if (sent == 2) {
            QVERIFY(!retryButtons().first()->isEnabled()); // on its way
            _f.release();
        }
        _f.settle();
        QCOMPARE(field()->text(), QString());
        QVERIFY(field()->hasFocus());
        QCOMPARE(_gate->answer().has_value(), answered);
        QCOMPARE(retryCodes(), answered ? QStringList() : QStringList{"K7Q2"});
        QCOMPARE(ScreenFixture::child(_gate, "gateFailed")->isVisible(), !answered);
    }

    // A scanner types fast and ends each code with Enter. A click in the
    // field after a failure (which once dropped the selection of the code
    // put back) leaves the next scan a code of its own; no text claims that
    // what the service has is shown.
    void aScanAfterAFailureAndAClick()
    {
        _f.replies("POST", checkin, {local::Reply::drop(), reply(answer("ok"))});
        open();
        QTRY_VERIFY(field()->hasFocus());
        scanCode(QStringLiteral("FAIL-0000-0001"));
        QCOMPARE(_f.shownToast()->message(),
                 QStringLiteral("No answer came from Velmora. The ticket may have been let in: check it again to see."));
        pressThroughWindow(field());
        QVERIFY(field()->hasFocus());
        scanCode(QStringLiteral("P3N8-D5LH-2VZE"));
        QCOMPARE(codesSent(), (QStringList{"FAIL-0000-0001", "P3N8-D5LH-2VZE"}));
        QVERIFY(_gate->answer() && _gate->answer()->ok());
        QCOMPARE(retryCodes(), QStringList{"FAIL-0000-0001"});
    }

    // Codes scanned while a check runs wait their turn; each that fails is
    // kept and named, in order, and each leaves the list once answered.
    void failuresInARowAreEachKept()
    {
        local::Reply first = reply(down, 500);
        first.held = true;
        _f.replies("POST", checkin, {first, reply(down, 500), heldAnswer("C"), reply(down, 500), reply(answer("ok"))});
        open();
        QTRY_VERIFY(field()->hasFocus());
        for (const char *code : {"A", "B", "C", "D"}) {
            QTest::keyClicks(field(), QLatin1String(code));
            QTest::keyClick(field(), Qt::Key_Return);
        }
        QTRY_COMPARE(codesSent(), QStringList{"A"});
        _f.release();
        QTRY_COMPARE(codesSent().size(), qsizetype(3));
        _f.release();
        QTRY_COMPARE(codesSent().size(), qsizetype(4));
        _f.settle();
        QCOMPARE(retryCodes(), (QStringList{"A", "B", "D"}));
        QCOMPARE(_gate->answer()->holder, QStringLiteral("Holder C"));

        pressThroughWindow(retryButtons().at(1));
        _f.settle();
        QCOMPARE(codesSent().last(), QStringLiteral("B"));
        QCOMPARE(retryCodes(), (QStringList{"A", "D"}));
        QCOMPARE(field()->text(), QString());
        QVERIFY(field()->hasFocus());
    }

    void theCounterLine()
    {
        const QString inside = QStringLiteral(R"({"checked_in":41,"sold":120})");
        _f.replies("POST", checkin,
                   {reply(answer("ok")), reply(answer("used")), reply(answer("invalid")), reply(answer("ok")),
                    reply(answer("ok", inside)), reply(answer("ok"))});
        open();
        QCOMPARE(counter(), QStringLiteral("Let in now: 0"));
        const QStringList expected = {"Let in now: 1", "Let in now: 1", "Let in now: 1", "Let in now: 2",
                                      "Inside: 41 / 120", "Inside: 41 / 120"};
        for (qsizetype i = 0; i < expected.size(); ++i) {
            enter(QStringLiteral("C%1").arg(i));
            QCOMPARE(counter(), expected[i]);
        }
        QCOMPARE(_f.platform->journal.with("haptics"),
                 QStringList({"haptics.heavy", "haptics.vibrate", "haptics.vibrate", "haptics.heavy", "haptics.heavy",
                              "haptics.heavy"}));
    }

    void theCard_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("result");
        QTest::newRow("ok") << answer("ok") << "ok";
        QTest::newRow("used") << answer("used") << "used";
        QTest::newRow("without a result") << R"({"success":true,"message":"?"})" << "unknown";
    }
    void theCard()
    {
        QFETCH(QString, reply);
        _f.reply("POST", checkin, reply);
        open();
        enter(QStringLiteral("A"));
        QVERIFY(_gate->answer());
        QTEST(_gate->answer()->result, "result");
        QWidget *overlay = ScreenFixture::child(_gate, "gateOverlay");
        QVERIFY(overlay->isVisible());
        QVERIFY(overlay->findChild<GateResultView *>());
        auto *timer = ScreenFixture::child<QTimer>(_gate, "cardTimer");
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 4000);
        // A click clears it at once; the timer is left to run out.
        QTest::mouseClick(overlay, Qt::LeftButton, {}, overlay->rect().center());
        QVERIFY(!_gate->answer());
        QVERIFY(!overlay->isVisible());
    }

    // Each answer starts the card's 4 seconds again; then it goes.
    void theCardGoesAfterFourSeconds()
    {
        open();
        enter(QStringLiteral("A"));
        auto *timer = ScreenFixture::child<QTimer>(_gate, "cardTimer");
        QTest::qWait(600);
        enter(QStringLiteral("B"), 1000ms);
        QVERIFY(timer->remainingTime() > 3700);
        QVERIFY(_gate->answer());
        QTRY_VERIFY_WITH_TIMEOUT(!_gate->answer(), 6000);
    }

    // A scanner sends codes faster than the service answers: typed fast,
    // each with Enter or "Let in", while the first check waits. One check at
    // a time, the others wait their turn, in order, each answered by a card
    // of its own; the same code again within 4 s is still one.
    void fastScansWaitTheirTurn()
    {
        _f.replies("POST", checkin, {heldAnswer("A"), heldAnswer("B"), heldAnswer("C")});
        open();
        QTRY_VERIFY(field()->hasFocus());
        for (const char *code : {"A", "B", "B", "C"}) {
            QTest::keyClicks(field(), QLatin1String(code));
            if (QLatin1String(code) == QLatin1String("C"))
                ScreenFixture::child<QPushButton>(_gate, "letIn")->click();
            else
                QTest::keyClick(field(), Qt::Key_Return);
            QCOMPARE(field()->text(), QString());
        }
        QTRY_COMPARE(codesSent(), QStringList{"A"});
        QVERIFY(ScreenFixture::child(_gate, "gateSpinner")->isVisible());
        QVERIFY(!_gate->answer());
        for (const char *answered : {"A", "B"}) {
            _f.release();
            // The next code goes once the one before has answered: its card
            // is the one on show, never the next holder's.
            QTRY_COMPARE(codesSent().size(), qsizetype(QLatin1String(answered) == QLatin1String("A") ? 2 : 3));
            QVERIFY(_gate->answer());
            QCOMPARE(_gate->answer()->holder, QStringLiteral("Holder ") + QLatin1String(answered));
        }
        _f.release();
        _f.settle();
        QCOMPARE(codesSent(), (QStringList{"A", "B", "C"}));
        QCOMPARE(_gate->answer()->holder, QStringLiteral("Holder C"));
        QCOMPARE(counter(), QStringLiteral("Let in now: 3"));
        QVERIFY(!ScreenFixture::child(_gate, "gateSpinner")->isVisible());
        QVERIFY(field()->hasFocus());
    }

    // A scanner types into whatever has the focus and presses Enter, code
    // after code: each lands alone in the field, which keeps the focus
    // through answers, a repeat, a click on "Let in" and on the card.
    void aScannerAtTheGate()
    {
        _f.replies("POST", checkin, {reply(answer("ok")), reply(answer("used")), reply(answer("ok"))});
        open();
        QTRY_VERIFY(field()->hasFocus());
        const auto scan = [this](const QString &code, std::chrono::milliseconds at) {
            *_now = std::chrono::steady_clock::time_point(std::chrono::hours(1000)) + at;
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            QTest::keyClicks(focused, code);
            QTest::keyClick(focused, Qt::Key_Return);
            _f.settle();
        };
        scan(QStringLiteral("T"), 0ms);
        scan(QStringLiteral("T"), 1000ms); // a repeat within 4 s: ignored
        QCOMPARE(field()->text(), QString());
        scan(QStringLiteral("U"), 2000ms);
        QCOMPARE(codesSent(), (QStringList{"T", "U"}));
        QVERIFY(field()->hasFocus());

        QTest::mouseClick(ScreenFixture::child<QPushButton>(_gate, "letIn"), Qt::LeftButton);
        QVERIFY(field()->hasFocus());
        QWidget *overlay = ScreenFixture::child(_gate, "gateOverlay");
        QTest::mouseClick(overlay, Qt::LeftButton, {}, overlay->rect().center());
        QVERIFY(field()->hasFocus());
        scan(QStringLiteral("V"), 3000ms);
        QCOMPARE(codesSent(), (QStringList{"T", "U", "V"}));
        QCOMPARE(field()->text(), QString());
        QVERIFY(field()->hasFocus());
    }

    void closingMidCheckShowsNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("an answer") << 200;
        QTest::newRow("a failure") << 500;
    }
    void closingMidCheckShowsNothing()
    {
        QFETCH(int, status);
        _f.reply("POST", checkin, status == 200 ? answer("ok") : R"({"success":false,"message":"Down."})", status, 300ms);
        open();
        field()->setText(QStringLiteral("A"));
        QTest::keyClick(field(), Qt::Key_Return);
        _f.closeTop();
        QTRY_VERIFY(!_gate);
        _f.settle();
        QVERIFY(!_f.shownToast());
        QVERIFY(_f.platform->journal.with("haptics").isEmpty());
    }

    void theLanguageSwitchesWhileShown()
    {
        open();
        _f.switchLanguage(QStringLiteral("sw"));
        QVERIFY(counter().endsWith(QLatin1String(": 0")));
        QVERIFY(counter() != QStringLiteral("Let in now: 0"));
    }
};

QTEST_MAIN(TestGate)
#include "tst_gate.moc"
