// The sales assistant against the local service: the history sent with a
// question, the questions ignored, the questions-left line, the input's rules
// and the texts shown as typed.

#include "core/translations.h"
#include "money/ask_screen.h"
#include "support/screen_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// This is the info reply for GET ask. It says ready and holds one string and one number among the
// suggestions; the number's chip is expected to show "7".
const QString kReady = QStringLiteral(R"({"success":true,"ready":true,"suggestions":["Best customers?",7]})");

// This builds a successful ask reply. By default it carries a left count of 19; passing an empty
// string leaves the field out.
QString answer(const QString &text, const QString &left = QStringLiteral(R"(,"left":19)"))
{
    return QStringLiteral(R"({"success":true,"answer":"%1"%2})").arg(text, left);
}

QJsonObject bodyOf(const velmora::local::Request &request)
{
    // Invalid JSON gives a null document, whose object() is empty.
    return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
}

} // namespace

class TestAsk : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // A QPointer shows whether closing the screen deleted it.
    QPointer<AskScreen> _screen;

    void open(const QString &info = kReady, int status = 200)
    {
        // The GET reply is queued before the screen opens, so the info request made at opening
        // finds it; settle() then lets that request finish.
        _f.reply("GET", "ask", info, status);
        _screen = _f.open(new AskScreen);
        _f.settle();
    }
    // Types `text` and sends it with the button; waits for the answer.
    void ask(const QString &text)
    {
        field()->setPlainText(text);
        QTest::mouseClick(send(), Qt::LeftButton);
        _f.settle();
        flush();
    }
    // The views a new render replaced are gone.
    static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    AskField *field() const { return ScreenFixture::child<AskField>(_screen, "question"); }
    QPushButton *send() const { return ScreenFixture::child<QPushButton>(_screen, "send"); }
    // The texts of the bubbles that are not hidden, in the order findChildren returns them.
    QStringList bubbles() const
    {
        QStringList out;
        for (QWidget *bubble : _screen->findChildren<QWidget *>(QStringLiteral("bubble")))
            if (!bubble->isHidden())
                out << bubble->findChild<QLabel *>(QStringLiteral("text"))->text();
        return out;
    }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        _f.signIn({"reports"});
    }
    void cleanup() { _f.tearDown(); }

    // The history: the messages before the question that are no error, the
    // last six of them, as JSON text.
    void history_data()
    {
        QTest::addColumn<int>("earlier");  // questions answered before
        QTest::addColumn<int>("failedAt"); // which of them failed; -1: none
        QTest::addColumn<int>("sent");     // messages in the history
        QTest::newRow("first question") << 0 << -1 << 0;
        QTest::newRow("three messages") << 2 << 1 << 3;       // q1 a1 q2 (error) -> q1 a1 q2
        // Trace: with four earlier questions and the third failing, there are 8 messages (q0 a0 q1
        // a1 q2 error q3 a3). Without the error, 7 remain; the last 6 are a0 q1 a1 q2 q3 a3.
        QTest::newRow("eight, one an error") << 4 << 2 << 6;  // 8 messages, 7 sent-worthy
    }
    void history()
    {
        QFETCH(int, earlier);
        QFETCH(int, failedAt);
        QFETCH(int, sent);
        open();
        QJsonArray kept;
        for (int i = 0; i < earlier; ++i) {
            const bool fails = i == failedAt;
            // A failing reply gives the question an error bubble instead of an answer. The
            // question stays in the history, but the error does not.
            _f.reply("POST", "ask", fails ? R"({"success":false,"message":"Busy"})" : answer(QStringLiteral("A%1").arg(i)),
                     fails ? 503 : 200);
            ask(QStringLiteral("Q%1?").arg(i));
            kept.append(QJsonObject{{"role", "user"}, {"text", QStringLiteral("Q%1?").arg(i)}});
            if (!fails)
                kept.append(QJsonObject{{"role", "assistant"}, {"text", QStringLiteral("A%1").arg(i)}});
        }
        _f.reply("POST", "ask", answer("Last"));
        // The blanks around the question are trimmed before it is sent.
        ask(QStringLiteral("  The last one  "));
        const auto posts = _f.sent("POST", "ask");
        QCOMPARE(int(posts.size()), earlier + 1);
        const QJsonObject body = bodyOf(posts.back());
        QCOMPARE(body.keys(), (QStringList{"history", "question"}));
        QCOMPARE(body.value("question").toString(), QStringLiteral("The last one"));
        // Only the last `sent` messages are kept, dropping the oldest first, to match what the
        // screen sends.
        while (kept.size() > sent)
            kept.removeFirst();
        // The history field is a JSON string holding compact JSON text, not a nested array.
        QCOMPARE(body.value("history").toString(), QString::fromUtf8(QJsonDocument(kept).toJson(QJsonDocument::Compact)));
        if (earlier == 0)
            QCOMPARE(body.value("history").toString(), QStringLiteral("[]"));
        // Position 1 is just after the opening brace, so "question" must be the first key in the
        // raw body, even though keys() returns them sorted.
        QCOMPARE(posts.back().body.find(R"("question")"), std::size_t(1));
    }

    // Two characters after trimming are ignored; three are sent.
    void shortQuestions_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("sent");
        QTest::newRow("two") << "  ab  " << false;
        QTest::newRow("three") << " abc " << true;
        QTest::newRow("blank") << "   " << false;
    }
    void shortQuestions()
    {
        QFETCH(QString, question);
        QFETCH(bool, sent);
        open();
        _f.reply("POST", "ask", answer("ok"));
        ask(question);
        QCOMPARE(_f.sent("POST", "ask").size(), std::size_t(sent ? 1 : 0));
        // A sent question adds two messages to the conversation: the question and its answer.
        QCOMPARE(_screen->conversation().size(), sent ? 2 : 0);
    }

    // A question while one runs is ignored; the spinner shows meanwhile and
    // the send button is off.
    void oneAtATime()
    {
        open();
        // untilReleased holds the reply until release(), so the first request is still running
        // while the second question is tried.
        _f.reply("POST", "ask", answer("first"), 200, ScreenFixture::untilReleased);
        field()->setPlainText("First question");
        QTest::mouseClick(send(), Qt::LeftButton);
        QVERIFY(!send()->isEnabled());
        QTRY_VERIFY(_screen->findChild<QWidget *>(QStringLiteral("thinking")));
        field()->setPlainText("Second question");
        // Return in the field is the other way to send. While a request runs it does nothing and
        // leaves the text in place.
        QTest::keyClick(field(), Qt::Key_Return);
        QCOMPARE(field()->toPlainText(), QStringLiteral("Second question"));
        QTRY_COMPARE(_f.sent("POST", "ask").size(), std::size_t(1));
        _f.release();
        _f.settle();
        flush();
        QCOMPARE(_f.sent("POST", "ask").size(), std::size_t(1));
        QCOMPARE(bubbles(), (QStringList{"First question", "first"}));
        QVERIFY(send()->isEnabled());
    }

    // The questions left show while the last answer carries them.
    void questionsLeft()
    {
        open();
        auto *line = ScreenFixture::child<QLabel>(_screen, "questionsLeft");
        QVERIFY(!line->isVisible());
        _f.reply("POST", "ask", answer("one", R"(,"left":4.9)"));
        ask("How much?");
        QVERIFY(line->isVisible());
        // 4.9 is shown as 4: the count is cut down, not rounded.
        QCOMPARE(line->text(), QStringLiteral("Questions left today: 4"));
        // An answer without a left field hides the line again.
        _f.reply("POST", "ask", answer("two", QString()));
        ask("And now?");
        QVERIFY(!line->isVisible());
    }

    // Off or unknown: the intro says so, no chips, and neither input works.
    // Undecided: both work.
    void ready_data()
    {
        QTest::addColumn<QString>("info");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("on");
        QTest::newRow("ready") << kReady << 200 << true;
        QTest::newRow("not ready") << R"({"success":true,"ready":false,"suggestions":["x"]})" << 200 << false;
        // Only a JSON true counts as ready; the string "true" reads as not ready.
        QTest::newRow("ready as text") << R"({"success":true,"ready":"true"})" << 200 << false;
        QTest::newRow("failed") << R"({"success":false,"message":"Down"})" << 500 << false;
    }
    void ready()
    {
        QFETCH(QString, info);
        QFETCH(int, status);
        QFETCH(bool, on);
        open(info, status);
        QCOMPARE(_screen->ready(), on);
        QCOMPARE(field()->isEnabled(), on);
        QCOMPARE(send()->isEnabled(), on);
        QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("off")) != nullptr, !on);
        auto *chips = _screen->findChild<QWidget *>(QStringLiteral("suggestions"));
        QCOMPARE(chips != nullptr, on);
        // A failed or negative info reply shows no toast, only the off label.
        QVERIFY(_f.toasts().isEmpty());
        if (on) {
            QStringList texts;
            for (QPushButton *chip : chips->findChildren<QPushButton *>())
                texts << chip->text();
            QCOMPARE(texts, (QStringList{"Best customers?", "7"}));
        }
    }

    void undecided()
    {
        // The 200 ms delay keeps the info request open. The screen is pushed without settling, so
        // it can be checked before the reply arrives.
        _f.reply("GET", "ask", kReady, 200, 200ms);
        _screen = new AskScreen;
        _f.navigator()->push(_screen);
        QVERIFY(!_screen->ready());
        QVERIFY(field()->isEnabled());
        QVERIFY(send()->isEnabled());
        // settle lets the delayed reply finish before cleanup runs.
        _f.settle();
    }

    // A chip asks its own text; the intro goes with the first message.
    void chip()
    {
        open();
        _f.reply("POST", "ask", answer("Juma"));
        // The first chip holds the first suggestion, "Best customers?", which it must send as the
        // question.
        QPushButton *first = _screen->findChild<QWidget *>(QStringLiteral("suggestions"))->findChild<QPushButton *>();
        QTest::mouseClick(first, Qt::LeftButton);
        _f.settle();
        flush();
        QCOMPARE(bodyOf(_f.sent("POST", "ask").front()).value("question").toString(), QStringLiteral("Best customers?"));
        QVERIFY(!_screen->findChild<QWidget *>(QStringLiteral("intro")));
    }

    // Answers and errors as the service wrote them: no markup read.
    void textsAsTyped()
    {
        open();
        _f.reply("POST", "ask", answer("<b>x</b>"));
        ask("<i>Why?</i>");
        _f.reply("POST", "ask", R"({"success":false,"message":"<u>No</u>"})", 503);
        ask("Again?");
        QCOMPARE(bubbles(), (QStringList{"<i>Why?</i>", "<b>x</b>", "Again?", "<u>No</u>"}));
        // Every label uses plain text, so markup in questions, answers or errors is shown
        // literally.
        for (QLabel *label : _screen->findChildren<QLabel *>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(_screen->conversation().last().error, true);
    }

    void closedDuringTheRequest()
    {
        open();
        // The 150 ms delay makes the reply arrive after the screen is closed. The test then checks
        // that delivering it to a deleted screen causes no failure.
        _f.reply("POST", "ask", answer("late"), 200, 150ms);
        field()->setPlainText("Closing now");
        QTest::mouseClick(send(), Qt::LeftButton);
        _f.closeTop();
        QVERIFY(_screen.isNull());
        _f.settle();
    }

    void languageSwitchedWhileShown()
    {
        open(R"({"success":true,"ready":false})");
        // Switching to sw and then back to en checks that every visible text is rebuilt on each
        // change, including the off label of a screen that is not ready.
        for (const QString &lang : {QStringLiteral("sw"), QStringLiteral("en")}) {
            _f.switchLanguage(lang);
            flush();
            QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("appBarTitle"))->text(), velmora::tr(lang, "ask_sales"));
            QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("off"))->text(), velmora::tr(lang, "ask_off"));
            QCOMPARE(field()->placeholderText(), velmora::tr(lang, "ask_hint"));
        }
    }
};

QTEST_MAIN(TestAsk)
#include "tst_ask.moc"
