// The check-in gate on a test clock: what is sent (trimmed, the event, once
// per code within 4 seconds, once at a time), the verdict card with its
// haptic and its time, the counter line, a failure, closing mid-check.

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

    // A failure keeps the text and counts as a sending: again within 4 s is ignored.
    void aFailureKeepsTheText()
    {
        _f.reply("POST", checkin, R"({"success":false,"message":"Down."})", 500);
        open();
        enter(QStringLiteral("K7Q2"));
        QCOMPARE(field()->text(), QStringLiteral("K7Q2"));
        QVERIFY(_f.shownToast() && _f.shownToast()->isError());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("Down."));
        QVERIFY(!_gate->answer());
        QVERIFY(_f.platform->journal.with("haptics").isEmpty());
        enter(QStringLiteral("K7Q2"), 3000ms);
        QCOMPARE(codesSent().size(), 1);
        enter(QStringLiteral("K7Q2"), 4000ms);
        QCOMPARE(codesSent().size(), 2);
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

    // One check at a time: Enter and the button during a check are dropped.
    void oneCheckAtATime()
    {
        _f.reply("POST", checkin, answer("ok"), 200, 300ms);
        open();
        field()->setText(QStringLiteral("A"));
        QTest::keyClick(field(), Qt::Key_Return);
        QVERIFY(ScreenFixture::child(_gate, "gateSpinner")->isVisible());
        field()->setText(QStringLiteral("B"));
        QTest::keyClick(field(), Qt::Key_Return);
        ScreenFixture::child<QPushButton>(_gate, "letIn")->click();
        QVERIFY(ScreenFixture::child<QPushButton>(_gate, "letIn")->isEnabled());
        _f.settle();
        QCOMPARE(codesSent(), QStringList{"A"});
        QVERIFY(!ScreenFixture::child(_gate, "gateSpinner")->isVisible());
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
