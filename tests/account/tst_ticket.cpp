/*
 * Drives TicketScreen through ScreenFixture. Each test queues canned answers for the ticket's view
 * GET and for support/action POSTs, opens the screen, then checks its widgets and the requests the
 * fixture recorded. init signs in with the "support" permission and queues a success answer for
 * action posts, so a test only queues what differs from that. The helpers find the reply box and
 * the close button on the current screen, and write() fills the box and presses Send without
 * waiting. Because of that, callers follow it with QTRY_* or settle() before they look at any
 * result.
 */
#include "account/bubble.h"
#include "account/reply_box.h"
#include "account/ticket_screen.h"
#include "support/layout_faults.h"
#include "support/screen_fixture.h"
#include "ui/common/load_error.h"
#include "ui/common/load_view.h"
#include "ui/common/pages.h"
#include "ui/common/pill.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// The load target for the default id t1. loads() counts GETs of exactly this string, so a screen
// opened with another id is counted only by its own target.
const std::string view = "support/view?id=t1";
// The success answer init queues for every action post; its message is what the toast is expected
// to show.
const QString done = QStringLiteral(R"({"success":true,"message":"Sent."})");

// A view reply whose ticket has these fields besides its code and subject.
QString reply(const QString &fields = QStringLiteral(R"("status":"open","status_label":"Open")"))
{
    // The caller's fields are spliced in after priority with no comma added, so they must be JSON
    // members without a leading comma. For example, reply(R"("status":"closed")") ends in
    // "priority":"High","status":"closed"}}.
    return QStringLiteral(R"({"success":true,"ticket":{"code":"TK-1","subject":"No money yet","category":"Billing",)"
                          R"("priority":"High",%1}})")
        .arg(fields);
}

} // namespace

class TestTicket : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // A QPointer, so closedDuringTheRequest can check that closing the top screen deleted it.
    QPointer<TicketScreen> _screen;

    // The default id matches view, so loads() and posts() line up with the ticket that was opened.
    void open(const QString &id = QStringLiteral("t1")) { _screen = _f.open(new TicketScreen(id)); }
    // A first load counts as 1; each reload after a reply, a retry or F5 adds one more.
    int loads() const { return int(_f.sent("GET", view).size()); }
    std::vector<local::Request> posts() const { return _f.sent("POST", "support/action"); }
    // Takes the first ReplyBox under the screen; the tests assume there is exactly one.
    ReplyBox *box() const { return _screen->findChild<ReplyBox *>(); }
    QPushButton *closeButton() const { return ScreenFixture::child<QPushButton>(_screen, "close_ticket"); }
    void write(const QString &text)
    {
        // setPlainText followed by a click: nothing waits for the post or the reload that may
        // follow.
        box()->edit()->setPlainText(text);
        box()->sendButton()->click();
    }

private slots:
    // Starts the service once for the whole case; if it fails, QVERIFY fails here instead of in
    // each test.
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        // Runs before every test row. It resets the fixture and signs in again, so queued answers
        // and recorded requests never leak between tests.
        _f.setUp();
        _f.signIn({QStringLiteral("support")});
        _f.reply("POST", "support/action", done);
    }
    void cleanup() { _f.tearDown(); }

    void theHeading()
    {
        // The label comes from status_label, while the colour is chosen from status: in_progress
        // must map to the waiting colour.
        _f.reply("GET", view, reply(R"("status":"in_progress","status_label":"Working")"));
        open();
        QCOMPARE(_screen->findChild<PageBar *>()->titleLabel()->text(), QStringLiteral("TK-1"));
        QCOMPARE(ScreenFixture::child<QLabel>(_screen, "subject")->text(), QStringLiteral("No money yet"));
        // Category and priority are joined with a middle dot.
        QCOMPARE(ScreenFixture::child<QLabel>(_screen, "about")->text(), QStringLiteral("Billing · High"));
        QCOMPARE(_screen->findChild<Pill *>()->label(), QStringLiteral("Working"));
        QCOMPARE(_screen->findChild<Pill *>()->color(), QColor(StatusColors::waiting));
    }

    void aClosedTicketEndsTheConversation_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("closed");
        // Only "closed" hides the box and the close button; "resolved" still allows replies.
        QTest::newRow("open") << "open" << false;
        QTest::newRow("resolved") << "resolved" << false;
        QTest::newRow("closed") << "closed" << true;
    }
    void aClosedTicketEndsTheConversation()
    {
        QFETCH(QString, status);
        QFETCH(bool, closed);
        // No status_label is given here, since only the status decides what is shown.
        _f.reply("GET", view, reply(QStringLiteral(R"("status":"%1")").arg(status)));
        open();
        auto *note = ScreenFixture::child<QLabel>(_screen, "closedNote");
        QCOMPARE(note->isVisible(), closed);
        // The note's text is checked even in rows where it is hidden.
        QCOMPARE(note->text(), QStringLiteral("This ticket is closed. Open a new one if you need help."));
        QCOMPARE(box()->isVisible(), !closed);
        QCOMPARE(closeButton()->isVisible(), !closed);
    }

    // "merchant" is the business on the right; "admin" the agent and anything else the system, on the left.
    void theBubbles()
    {
        // Five messages: a merchant message with a time, an admin message, one from "bot", one
        // without "from", and an admin message with no text. Only the first has an "at".
        _f.reply("GET", view,
                 reply(R"("status":"open","messages":[{"from":"merchant","text":"Paid at 10","at":"2020-03-04T10:00:00"},)"
                       R"({"from":"admin","text":"Checking"},{"from":"bot","text":"Auto"},{"text":"None"},)"
                       R"({"from":"admin"}])"));
        open();
        const QList<Bubble *> bubbles = _screen->findChildren<Bubble *>();
        QStringList got;
        // The expected list relies on findChildren returning the bubbles in thread order. A time
        // is reported only when its label is visible within the bubble, so a bubble without an
        // "at" gives an empty last field.
        for (Bubble *bubble : bubbles)
            got << QStringLiteral("%1|%2|%3|%4")
                       .arg(bubble->isMine() ? "right" : "left", bubble->whoLabel()->text(), bubble->textLabel()->text(),
                            bubble->timeLabel()->isVisibleTo(bubble) ? bubble->timeLabel()->text() : QString());
        QCOMPARE(got, QStringList({"right|You|Paid at 10|4 Mar 2020", "left|Support agent|Checking|",
                                   "left|System|Auto|", "left|System|None|", "left|Support agent||"}));
    }

    void aBubbleIsAtMostFourFifthsOfTheWindow()
    {
        // Replacing each non-overlapping "ww" in 600 w's gives 300 "w " pairs. The text can break
        // at its spaces and is long enough to need the bubble's widest width.
        _f.reply("GET", view, reply(QStringLiteral(R"("status":"open","messages":[{"from":"merchant","text":"%1"}])")
                                        .arg(QString(600, QLatin1Char('w')).replace(QStringLiteral("ww"), QStringLiteral("w ")))));
        open();
        auto *bubble = _screen->findChild<Bubble *>();
        // Laid out over more than one pass: wait for the card on the right.
        QTRY_VERIFY(bubble->card()->width() > 0 && bubble->card()->geometry().right() >= bubble->width() - 2);
        // Integer arithmetic: for a window 1000 pixels wide the card may be at most 800.
        QVERIFY(bubble->card()->width() <= _f.window()->width() * 4 / 5);
    }

    // A subject of 200 characters without a blank (the form allows it) and
    // a message as long wrap inside the page: the thread stays in view,
    // nothing is cut, nothing lies over anything else.
    void longUnbrokenTextsWrapInsideThePage()
    {
        const QString subject(200, QLatin1Char('W'));
        QString body = reply(QStringLiteral(R"("status":"open","messages":[{"from":"admin","text":"%1"}])")
                                 .arg(QString(300, QLatin1Char('m'))));
        // Swaps the subject inside the finished JSON, because reply() fixes the subject text.
        body.replace(QStringLiteral("No money yet"), subject);
        _f.reply("GET", view, body);
        open();
        auto *bubble = _screen->findChild<Bubble *>();
        QTRY_VERIFY(bubble->isVisible() && bubble->card()->width() > 0);
        // Lets one more round of queued layout events run before the geometry is measured.
        QTest::qWait(0);
        const QRect page(QPoint(0, 0), _screen->size());
        // Both the subject and the message text must lie wholly inside the screen's rectangle, so
        // neither is cut off.
        for (QWidget *part : {static_cast<QWidget *>(ScreenFixture::child<QLabel>(_screen, "subject")),
                              static_cast<QWidget *>(bubble->textLabel())})
            QVERIFY(page.contains(QRect(part->mapTo(_screen, QPoint(0, 0)), part->size())));
        // The bubble's top must start above the bottom edge, so the thread is not pushed out of
        // view by the subject.
        QVERIFY(bubble->mapTo(_screen, QPoint(0, 0)).y() < _screen->height());
        QTRY_COMPARE(test::layoutFaults(_screen), QStringList()); // once its layout has settled
    }

    void aReplyOfSpacesSendsNothing()
    {
        _f.reply("GET", view, reply());
        open();
        // Whitespace only: after settling there is no post and no reload, so loads() stays at the
        // first load.
        write(QStringLiteral("   \n "));
        _f.settle();
        QVERIFY(posts().empty());
        QCOMPARE(loads(), 1);
    }

    void aReplyIsSentTrimmedAndTheTicketReloaded()
    {
        _f.reply("GET", view, reply());
        open();
        // Queues the reload after the reply and holds it until release(), so the held state of
        // Send and Close can be observed.
        _f.reply("GET", view, reply(), 200, ScreenFixture::untilReleased);
        write(QStringLiteral("  It came now \n"));
        QTRY_COMPARE(int(posts().size()), 1);
        // The text is sent trimmed, and the JSON keys come in the order action, id, message.
        QCOMPARE(QString::fromStdString(posts().at(0).body),
                 QStringLiteral(R"({"action":"reply","id":"t1","message":"It came now"})"));
        QTRY_VERIFY(_f.shownToast());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("Sent."));
        // The box is cleared as soon as the post succeeds, before the reload is back.
        QCOMPARE(box()->edit()->toPlainText(), QString());
        // Held until the reload is back.
        QTRY_COMPARE(loads(), 2);
        // Both Send and Close stay disabled while the held reload is outstanding.
        QVERIFY(!box()->sendButton()->isEnabled());
        QVERIFY(!closeButton()->isEnabled());
        _f.release();
        QTRY_VERIFY(box()->sendButton()->isEnabled());
    }

    // A reply whose answer was lost: the ticket loads again, Send held until
    // it has; a thread that now holds the text once more than before has the
    // reply, and the box is cleared, so a second press cannot send it again.
    void aReplyWithoutAnAnswer_data()
    {
        QTest::addColumn<int>("before"); // the times the thread held the text when it was sent
        QTest::addColumn<int>("after");  // and once loaded again
        QTest::newRow("arrived") << 0 << 1;
        QTest::newRow("did not arrive") << 0 << 0;
        QTest::newRow("sent before, arrived again") << 1 << 2;
        QTest::newRow("sent before, not again") << 1 << 1;
    }
    void aReplyWithoutAnAnswer()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        // Builds a thread of one admin message followed by the merchant's text repeated the given
        // number of times.
        const auto thread = [](int times) {
            QString messages = QStringLiteral(R"({"from":"admin","text":"Which payment?"})");
            for (int i = 0; i < times; ++i)
                messages += QStringLiteral(R"(,{"from":"merchant","text":"It came now"})");
            return reply(QStringLiteral(R"("status":"open","status_label":"Open","messages":[%1])").arg(messages));
        };
        _f.reply("GET", view, thread(before));
        open();
        // The reload after the reply waits for the test; the loads after it answer at once.
        local::Reply held = local::Reply::json(thread(after).toStdString());
        held.held = true;
        _f.replies("GET", view, {held, local::Reply::json(thread(after).toStdString())});
        // The post gets no answer at all, so the screen cannot know whether the reply arrived.
        _f.reply("POST", "support/action", local::Reply::unanswered());
        // The load that checks the reply: only an accepted one settles it.
        _f.reply("GET", "support", QStringLiteral(R"({"success":true,"items":[]})"));
        box()->edit()->setPlainText(QStringLiteral("It came now "));
        QTest::mouseClick(box()->sendButton(), Qt::LeftButton);
        QTRY_VERIFY(loads() >= 2);
        QVERIFY(!box()->sendButton()->isEnabled());
        _f.release();
        QTRY_VERIFY(box()->sendButton()->isEnabled());
        // The reply counts as arrived only when the reload holds the text more often than before.
        // For "sent before, not again" (1 then 1) the text is kept, so the second press posts
        // again, giving 2 posts.
        const bool arrived = after > before;
        QCOMPARE(box()->edit()->toPlainText(), arrived ? QString() : QStringLiteral("It came now "));
        // Queued for the reload that follows the second press in the rows where it posts.
        _f.reply("GET", view, thread(after));
        QTest::mouseClick(box()->sendButton(), Qt::LeftButton);
        _f.settle();
        QCOMPARE(int(posts().size()), arrived ? 1 : 2);
    }

    // A reply whose answer was lost while Velmora cannot be reached: the
    // reload after it and the check of the write fail twice. Send stays held
    // with the note under the box saying so; once the check answers, the
    // thread shows the reply and the box is cleared, so the next press sends
    // nothing.
    void aLostReplyWhileTheReloadFails()
    {
        const QString shown = reply(
            QStringLiteral(R"("status":"open","status_label":"Open","messages":[{"from":"merchant","text":"It came now"}])"));
        _f.reply("GET", view, reply());
        open();
        // The fixture counts failed checks for this screen through the shared counter.
        const std::shared_ptr<int> failedChecks = _f.countFailedChecks(_screen);
        const local::Reply lost = local::Reply::unanswered();
        // The reload, the check against the support list and the post all go unanswered.
        _f.reply("GET", view, lost);
        _f.reply("GET", "support", lost);
        _f.reply("POST", "support/action", lost);
        box()->edit()->setPlainText(QStringLiteral("It came now"));
        QTest::mouseClick(box()->sendButton(), Qt::LeftButton);
        QTRY_VERIFY(*failedChecks >= 2);
        auto *note = ScreenFixture::child<QLabel>(_screen, "writeNote");
        QCOMPARE(note->text(), uiText(QStringLiteral("outcome_unreachable")));
        QVERIFY(!box()->sendButton()->isEnabled());
        QCOMPARE(box()->edit()->toPlainText(), QStringLiteral("It came now"));
        // The note is a sibling of the box, placed at or below its bottom edge.
        QTRY_VERIFY(note->isVisible() && note->parentWidget() == box()->parentWidget()
                    && note->geometry().top() >= box()->geometry().bottom());
        // Pressed while Send is held: the final count of one post shows that this press sent
        // nothing.
        QTest::mouseClick(box()->sendButton(), Qt::LeftButton);

        // Velmora answers again: the next check settles the write.
        _f.reply("GET", view, shown);
        _f.reply("GET", "support", QStringLiteral(R"({"success":true,"items":[]})"));
        QTRY_COMPARE(box()->edit()->toPlainText(), QString());
        QTRY_VERIFY(!note->isVisible());
        QTest::mouseClick(box()->sendButton(), Qt::LeftButton);
        _f.settle();
        QCOMPARE(int(posts().size()), 1);
        // The reply appears once in the loaded ticket, not doubled by the later presses.
        QCOMPARE(_screen->ticket()->value(QStringLiteral("messages")).toArray().size(), 1);
    }

    void aFailedReplyKeepsTheText()
    {
        _f.reply("GET", view, reply());
        // A 422 answer with a message: the error toast shows the server's message as given.
        _f.reply("POST", "support/action", QStringLiteral(R"({"success":false,"message":"The ticket is closed."})"), 422);
        open();
        write(QStringLiteral("It came now"));
        QTRY_VERIFY(_f.shownToast());
        QVERIFY(_f.shownToast()->isError());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("The ticket is closed."));
        QCOMPARE(box()->edit()->toPlainText(), QStringLiteral("It came now"));
        QTRY_VERIFY(box()->sendButton()->isEnabled());
        // A failed post does not reload the ticket.
        QCOMPARE(loads(), 1);
    }

    void closingAsksFirst_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("body"); // "" when nothing is sent
        // In the cancelled row the expected body is empty, which stands for no post at all.
        QTest::newRow("confirmed") << "confirm" << R"({"action":"close","id":"t1"})";
        QTest::newRow("cancelled") << "cancel" << "";
    }
    void closingAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(QString, body);
        _f.reply("GET", view, reply());
        open();
        // The reload after a confirmed close answers with a closed ticket, which hides the box and
        // the button.
        _f.reply("GET", view, reply(R"("status":"closed","status_label":"Closed")"));
        closeButton()->click();
        QTRY_VERIFY(_f.dialog());
        QVERIFY(QTest::qWaitForWindowExposed(_f.dialog()));
        QCOMPARE(ScreenFixture::child<QLabel>(_f.dialog(), "message")->text(), QStringLiteral("Close this ticket?"));
        QCOMPARE(ScreenFixture::child<QPushButton>(_f.dialog(), "confirm")->text(), QStringLiteral("Close"));
        // The confirm button is not styled as dangerous.
        QVERIFY(!ScreenFixture::child<QPushButton>(_f.dialog(), "confirm")->property("danger").toBool());
        QVERIFY(_f.clickInDialog(answer));
        QTRY_VERIFY(!_f.dialog());
        _f.settle();
        QCOMPARE(int(posts().size()), body.isEmpty() ? 0 : 1);
        if (body.isEmpty())
            return;
        QCOMPARE(QString::fromStdString(posts().at(0).body), body);
        QTRY_VERIFY(ScreenFixture::child<QLabel>(_screen, "closedNote")->isVisible());
        QVERIFY(!closeButton()->isVisible());
        QVERIFY(!box()->isVisible());
    }

    void theIdIsEncoded_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("target");
        QTest::newRow("letters and digits") << "t42" << "support/view?id=t42";
        // "&" is sent as %26, so the id is not split into a second query parameter.
        QTest::newRow("&") << "a&b" << "support/view?id=a%26b";
    }
    void theIdIsEncoded()
    {
        QFETCH(QString, id);
        QFETCH(QString, target);
        _f.reply("GET", target.toStdString(), reply());
        open(id);
        QCOMPARE(int(_f.sent("GET", target.toStdString()).size()), 1);
        QCOMPARE(_screen->findChild<LoadView *>()->phase(), LoadView::Phase::content);
        write(QStringLiteral("Hello"));
        QTRY_COMPARE(int(posts().size()), 1);
        const QJsonObject sent = QJsonDocument::fromJson(QByteArray::fromStdString(posts().at(0).body)).object();
        // Inside the JSON post body the id goes out as given, not encoded.
        QCOMPARE(sent.value(QStringLiteral("id")).toString(), id);
    }

    // A reply without its ticket is as unreadable as a broken one: the
    // error on a first load, the ticket kept otherwise.
    void aReplyWithoutTicketFailsTheLoad()
    {
        // success is true, but no ticket is present: this must count as unreadable.
        _f.reply("GET", view, QStringLiteral(R"({"success":true})"));
        open();
        auto *body = _screen->findChild<LoadView *>();
        QCOMPARE(body->phase(), LoadView::Phase::error);
        QCOMPARE(body->loadError()->messageLabel()->text(), QStringLiteral("The server gave an answer that could not be read."));
        QVERIFY(!box()->isVisible());
        QVERIFY(!closeButton()->isVisible());

        _f.reply("GET", view, reply());
        body->loadError()->retryButton()->click();
        QTRY_COMPARE(body->phase(), LoadView::Phase::content);
        // The ticket is a string instead of an object. Since content is already shown, this broken
        // reload keeps the earlier ticket and does not switch to the error.
        _f.reply("GET", view, QStringLiteral(R"({"success":true,"ticket":"gone"})"));
        QTest::keyClick(_screen, Qt::Key_F5);
        // Three loads so far: the first, the retry and the F5 reload.
        QTRY_COMPARE(loads(), 3);
        _f.settle();
        QCOMPARE(body->phase(), LoadView::Phase::content);
        QCOMPARE(ScreenFixture::child<QLabel>(_screen, "subject")->text(), QStringLiteral("No money yet"));
    }

    // Of two loads that overlap, the newer one's reply is shown, though the
    // older arrives last.
    void theNewestLoadIsShown()
    {
        _f.reply("GET", view, reply());
        open();
        // The first queued answer is a closed ticket delayed by 300 ms; the second, open, answers
        // at once. Only the newer load may decide what is shown.
        local::Reply slowClosed = local::Reply::json(reply(R"("status":"closed")").toStdString());
        slowClosed.delay = 300ms;
        _f.replies("GET", view, {slowClosed, local::Reply::json(reply(R"("status":"open")").toStdString())});
        QTest::keyClick(_screen, Qt::Key_F5);
        QTRY_COMPARE(loads(), 2);
        QTest::keyClick(_screen, Qt::Key_F5);
        QTRY_COMPARE(loads(), 3);
        _f.settle();
        QVERIFY(!ScreenFixture::child<QLabel>(_screen, "closedNote")->isVisible());
        QVERIFY(ScreenFixture::child<QWidget>(_screen, "close_ticket")->isVisible());
    }

    void closedDuringTheRequest_data()
    {
        QTest::addColumn<bool>("action");
        QTest::newRow("its load") << false;
        QTest::newRow("a reply") << true;
    }
    void closedDuringTheRequest()
    {
        QFETCH(bool, action);
        // In the "a reply" row the load answers at once and the post is held; in the "its load"
        // row the load itself is held.
        _f.reply("GET", view, reply(), 200, action ? 0ms : ScreenFixture::untilReleased);
        _f.reply("POST", "support/action", done, 200, ScreenFixture::untilReleased);
        // Pushed through the navigator directly, so the test itself chooses whether to wait for
        // the load.
        _screen = new TicketScreen(QStringLiteral("t1"));
        _f.navigator()->push(_screen);
        if (action) {
            _f.waitLoaded(_screen);
            write(QStringLiteral("Hello"));
            QTRY_COMPARE(int(posts().size()), 1);
        } else {
            QTRY_COMPARE(loads(), 1);
        }
        // Closing the top screen deletes it while its request is still held.
        _f.closeTop();
        QVERIFY(_screen.isNull());
        _f.release();
        _f.settle();
        // The screen is gone, so no reload follows the reply that was released.
        QCOMPARE(loads(), 1);
        // A reply still tells how it went, over the window; a load says nothing.
        if (action)
            QTRY_VERIFY(_f.shownToast());
        else
            QVERIFY(!_f.shownToast());
    }

    void languageSwitchedWhileShown()
    {
        _f.reply("GET", view, reply(R"("status":"open","messages":[{"from":"admin","text":"Hi","at":"2020-03-04T10:00:00"}])"));
        open();
        // Switching to "sw" while the screen is shown must retranslate the button, the bubble's
        // labels and the placeholder without reopening the screen.
        _f.switchLanguage(QStringLiteral("sw"));
        QCOMPARE(closeButton()->text(), QStringLiteral("Funga"));
        QCOMPARE(_screen->findChild<Bubble *>()->whoLabel()->text(), QStringLiteral("Mhudumu wa msaada"));
        QCOMPARE(_screen->findChild<Bubble *>()->timeLabel()->text(), QStringLiteral("4 Mac 2020"));
        QCOMPARE(box()->edit()->placeholderText(), QStringLiteral("Andika jibu..."));
    }
};

QTEST_MAIN(TestTicket)
#include "tst_ticket.moc"
