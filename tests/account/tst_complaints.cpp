/*
 * Tests the complaints list screen and the screen of a single complaint against replies scripted
 * on the local service that ScreenFixture holds. Each test scripts a reply per method and path
 * with _f.reply, opens a screen, then checks widgets found by object name and the requests the
 * fixture recorded. init signs in with the "refunds.view" permission and scripts a successful
 * answer for every test. cleanup tears the fixture down and drops any fallback service, so the
 * sample business set by one test cannot answer for later ones. list() and complaint() build the
 * JSON replies, and complaint() takes changes so that each data row varies a single field.
 */
#include "account/bubble.h"
#include "account/complaint_screen.h"
#include "account/complaints_screen.h"
#include "account/reply_box.h"
#include "sample_business.h"
#include "support/screen_fixture.h"
#include "ui/common/info_line.h"
#include "ui/common/load_error.h"
#include "ui/common/load_view.h"
#include "ui/common/pages.h"
#include "ui/common/pill.h"
#include "ui/common/row_card.h"
#include "ui/common/theme.h"
#include "ui/common/tile.h"
#include "ui/common/toast.h"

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

// The path of complaint c1's load; loads() counts GETs to exactly this path, so a page opened with
// another id is not counted.
const std::string view = "complaints/view?id=c1";
// The answer reply scripted in init; its message is what the success toast must show.
const QString done = QStringLiteral(R"({"success":true,"message":"Answer sent."})");

// `more` is raw text put after the items array and before the closing brace, so it must start with
// a comma, e.g. `,"held":2500`; an empty string leaves only success and items. The second item has
// "open":"yes", a string, and neither amount nor created_at.
QString list(const QString &more)
{
    return QStringLiteral(R"({"success":true,"items":[)"
                          R"({"id":"c1","code":"LL-1","reason":"No goods","amount":5000,"created_at":"2020-03-04T10:00:00",)"
                          R"("status_label":"Being checked","open":true},)"
                          R"({"id":"c2","code":"LL-2","reason":"Twice","status_label":"Decided","open":"yes"}])") +
           more + QLatin1Char('}');
}

// A view reply: an open complaint that may be answered, with `changes` (null removes a field).
QString complaint(const QJsonObject &changes = {})
{
    // The base complaint is open and can be answered, holds 5000 and has one payer note, so a test
    // without changes gets a visible answer box.
    QJsonObject c = QJsonDocument::fromJson(R"({"code":"LL-1","reason":"No goods","status_label":"Being checked",)"
                                            R"("amount":5000,"customer_name":"Baraka","phone":"255786220194",)"
                                            R"("reference":"VM123","held":5000,"can_answer":true,"open":true,)"
                                            R"("notes":[{"who":"payer","who_label":"Payer","text":"Never came"}]})")
                        .object();
    // A null value removes the key and any other value replaces or adds it: {"held", QJsonValue()}
    // drops the base's "held":5000, which the "absent" rows rely on.
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value().isNull())
            c.remove(it.key());
        else
            c.insert(it.key(), it.value());
    }
    // Wrapped as {"success":true,"complaint":{...}} in compact form.
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"success", true}, {"complaint", c}}).toJson(QJsonDocument::Compact));
}

} // namespace

// Each private slot is one test, with init run before it and cleanup after; _f lives for the whole
// run, so the service started once serves every test.
class TestComplaints : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // QPointer becomes null when the navigator destroys a screen, which closedDuringTheRequest
    // checks instead of holding a dangling pointer.
    QPointer<ComplaintsScreen> _list;
    QPointer<ComplaintScreen> _page;

    void openPage(const QString &id = QStringLiteral("c1")) { _page = _f.open(new ComplaintScreen(id)); }
    // Counts the loads of complaint c1 recorded by the fixture so far, across the whole test.
    int loads() const { return int(_f.sent("GET", view).size()); }
    // Every answer POSTed so far, with its body, in the order sent.
    std::vector<local::Request> answers() const { return _f.sent("POST", "complaints/reply"); }
    ReplyBox *box() const { return _page->findChild<ReplyBox *>(); }
    // Gives "" both when no InfoLine has that name and when it is empty, so a data row can use ""
    // for "not shown".
    QString line(const char *name) const
    {
        // An empty line shows nothing at all.
        auto *info = _page->findChild<InfoLine *>(QLatin1String(name));
        return info && !info->isEmpty() ? info->valueLabel()->text() : QString();
    }
    // The rows of the first RowCard on the list screen, cast with static_cast, so every row is
    // taken to be a Tile.
    QList<Tile *> rows() const
    {
        QList<Tile *> out;
        for (QWidget *row : _list->findChild<RowCard *>()->rows())
            out << static_cast<Tile *>(row);
        return out;
    }
    // Types the text and presses Send; the confirmation dialog that follows is handled by reply().
    void answer(const QString &text)
    {
        box()->edit()->setPlainText(text);
        box()->sendButton()->click();
    }
    // Waits for the dialog, for it to be shown on screen, clicks the button with object name
    // `how`, then waits until the dialog is gone; any step failing ends the test.
    void reply(const QString &how)
    {
        QTRY_VERIFY(_f.dialog());
        QVERIFY(QTest::qWaitForWindowExposed(_f.dialog()));
        QVERIFY(_f.clickInDialog(how));
        QTRY_VERIFY(!_f.dialog());
    }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        _f.signIn({QStringLiteral("refunds.view")});
        // Every test gets a successful answer unless it scripts its own reply for this path.
        _f.reply("POST", "complaints/reply", done);
    }
    void cleanup()
    {
        _f.tearDown();
        // Only aSampleComplaintAnswered sets a fallback; clearing it keeps unscripted requests of
        // later tests from being answered by it.
        _f.service.setFallback(nullptr);
    }

    // "held" above 0 is said in red on the list and is a line of the complaint.
    void theHeldAmount_data()
    {
        QTest::addColumn<QJsonValue>("held");
        QTest::addColumn<QString>("text"); // "" when none shows
        QTest::addColumn<QString>("line");
        // Neither 0 nor a missing "held" shows the list label or a line on the complaint.
        QTest::newRow("0") << QJsonValue(0) << "" << "";
        QTest::newRow("absent") << QJsonValue() << "" << "";
        QTest::newRow("2500") << QJsonValue(2500) << "TSh 2,500 cannot be withdrawn while Velmora checks a complaint."
                              << "TSh 2,500";
    }
    void theHeldAmount()
    {
        QFETCH(QJsonValue, held);
        QFETCH(QString, text);
        QFETCH(QString, line);
        _f.reply("GET", "complaints",
                 list(held.isNull() ? QString() : QStringLiteral(R"(,"held":%1)").arg(held.toDouble())));
        _list = _f.open(new ComplaintsScreen);
        auto *shown = ScreenFixture::child<QLabel>(_list, "held");
        // A hidden label counts as empty text, matching the "" of the rows where nothing shows.
        QCOMPARE(shown->isVisible() ? shown->text() : QString(), text);
        // The help label shows whatever "held" is.
        QVERIFY(ScreenFixture::child<QLabel>(_list, "help")->isVisible());

        // The same value on the complaint; for the absent row the null removes the base
        // complaint's 5000.
        _f.reply("GET", view, complaint({{"held", held}}));
        openPage();
        QCOMPARE(this->line("held"), line);
    }

    void theRows()
    {
        _f.reply("GET", "complaints", list(QString()));
        _list = _f.open(new ComplaintsScreen);
        QCOMPARE(rows().size(), 2);
        QCOMPARE(rows().at(0)->titleLabel()->text(), QStringLiteral("No goods"));
        // Reason is the title; the subtitle joins code, amount and date: 5000 shows as "TSh 5,000"
        // and "2020-03-04T10:00:00" as "4 Mar 2020".
        QCOMPARE(rows().at(0)->subtitleLabel()->text(), QStringLiteral("LL-1 · TSh 5,000 · 4 Mar 2020"));
        QCOMPARE(rows().at(0)->findChild<Pill *>()->color(), QColor(StatusColors::waiting));
        // Only JSON true is open.
        QCOMPARE(rows().at(1)->subtitleLabel()->text(), QStringLiteral("LL-2 · TSh 0 · "));
        QCOMPARE(rows().at(1)->findChild<Pill *>()->color(), QColor(StatusColors::done));

        _f.reply("GET", view, complaint());
        // Opening by Return on the focused row checks that a row can be activated from the
        // keyboard.
        rows().at(0)->setFocus();
        QTest::keyClick(rows().at(0), Qt::Key_Return);
        QTRY_VERIFY(qobject_cast<ComplaintScreen *>(_f.navigator()->top()));
        QCOMPARE(static_cast<ComplaintScreen *>(_f.navigator()->top())->id(), QStringLiteral("c1"));
        _f.closeTop();
        // Closing the complaint reloads the list: one load on opening and one on return make 2.
        QTRY_COMPARE(int(_f.sent("GET", "complaints").size()), 2);
    }

    void theDetails_data()
    {
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<QStringList>("shown"); // reason, status, amount, customer, phone, reference
        QTest::newRow("all") << QJsonObject()
                             << QStringList{"No goods", "Being checked", "TSh 5,000", "Baraka", "255786220194", "VM123"};
        // A null amount or phone removes the field; an amount so removed shows TSh 0, and an empty
        // name, phone or reference shows as an empty line.
        QTest::newRow("empty name, phone and reference")
            << QJsonObject{{"customer_name", ""}, {"phone", QJsonValue()}, {"reference", ""}, {"amount", QJsonValue()}}
            << QStringList{"No goods", "Being checked", "TSh 0", "", "", ""};
    }
    void theDetails()
    {
        QFETCH(QJsonObject, changes);
        QFETCH(QStringList, shown);
        _f.reply("GET", view, complaint(changes));
        openPage();
        QStringList got;
        for (const char *name : {"reason", "status", "amount", "customer", "phone", "reference"})
            got << line(name);
        QCOMPARE(got, shown);
        // The page bar shows the complaint's code, not its reason.
        QCOMPARE(_page->findChild<PageBar *>()->titleLabel()->text(), QStringLiteral("LL-1"));
        // Only the reference can be copied.
        for (InfoLine *info : _page->findChildren<InfoLine *>())
            QCOMPARE(info->copyButton() != nullptr, info->objectName() == QLatin1String("reference") && !info->isEmpty());
    }

    void theNotes()
    {
        // Three notes: the business's own, one from Velmora with a time, and one with only text,
        // which has neither a who label nor a time.
        _f.reply("GET", view,
                 complaint({{"notes", QJsonDocument::fromJson(R"([{"who":"business","who_label":"You","text":"Sent it"},)"
                                                              R"({"who":"velmora","who_label":"Velmora","text":"Checking",)"
                                                              R"("at":"2020-03-04T10:00:00"},{"text":"?"}])")
                                          .array()}}));
        openPage();
        QStringList got;
        for (Bubble *bubble : _page->findChildren<Bubble *>())
            got << QStringLiteral("%1|%2|%3|%4")
                       .arg(bubble->isMine() ? "right" : "left", bubble->whoLabel()->text(), bubble->textLabel()->text(),
                            bubble->timeLabel()->isVisibleTo(bubble) ? bubble->timeLabel()->text() : QString());
        // Only the business's own note is on the right; a note without "who" falls on the left
        // with an empty label.
        QCOMPARE(got, QStringList({"right|You|Sent it|", "left|Velmora|Checking|4 Mar 2020", "left||?|"}));
        QVERIFY(!_page->findChild<QLabel *>(QStringLiteral("noNotes")));

        // With notes removed, F5 reloads the page and the "noNotes" label replaces the bubbles
        // once the reload arrives.
        _f.reply("GET", view, complaint({{"notes", QJsonValue()}}));
        QTest::keyClick(_page, Qt::Key_F5);
        QTRY_VERIFY(_page->findChild<QLabel *>(QStringLiteral("noNotes")));
        QCOMPARE(_page->findChild<QLabel *>(QStringLiteral("noNotes"))->text(), QStringLiteral("No answers yet."));
        QVERIFY(_page->findChildren<Bubble *>().isEmpty());
    }

    void theAnswerAreaNeedsOpenAndCanAnswer_data()
    {
        QTest::addColumn<QJsonValue>("open");
        QTest::addColumn<QJsonValue>("canAnswer");
        QTest::addColumn<bool>("shown");
        // Three values for each field make 9 rows; the box shows only when both are JSON true, and
        // absent (removed from the complaint) counts as false, e.g. open true with can_answer
        // absent hides it.
        const QList<std::pair<const char *, QJsonValue>> values = {{"true", true}, {"false", false}, {"absent", QJsonValue()}};
        for (const auto &[openName, open] : values)
            for (const auto &[answerName, canAnswer] : values)
                QTest::addRow("open %s, can_answer %s", openName, answerName)
                    << open << canAnswer << (open.toBool() && canAnswer.toBool());
    }
    void theAnswerAreaNeedsOpenAndCanAnswer()
    {
        QFETCH(QJsonValue, open);
        QFETCH(QJsonValue, canAnswer);
        QFETCH(bool, shown);
        _f.reply("GET", view, complaint({{"open", open}, {"can_answer", canAnswer}}));
        openPage();
        QCOMPARE(box()->isVisible(), shown);
    }

    void anAnswerOfSpacesAsksNothing()
    {
        _f.reply("GET", view, complaint());
        openPage();
        // Text of spaces and newlines only: the 50 ms wait gives a dialog time to appear, and
        // neither a dialog nor a request may follow.
        answer(QStringLiteral("  \n  "));
        QTest::qWait(50);
        QVERIFY(!_f.dialog());
        QVERIFY(answers().empty());
    }

    void anAnswerIsConfirmedFirst_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("sent");
        QTest::newRow("confirmed") << "confirm" << true;
        QTest::newRow("declined") << "cancel" << false;
    }
    void anAnswerIsConfirmedFirst()
    {
        QFETCH(QString, how);
        QFETCH(bool, sent);
        _f.reply("GET", view, complaint());
        openPage();
        // The reload after a sent answer says can_answer is false, so the box must hide once it
        // arrives.
        _f.reply("GET", view, complaint({{"can_answer", false}}));
        answer(QStringLiteral(" We sent it on Monday. "));
        QTRY_VERIFY(_f.dialog());
        QCOMPARE(ScreenFixture::child<QLabel>(_f.dialog(), "message")->text(),
                 QStringLiteral("Send the answer? The payer gets an SMS with a link to read it."));
        QCOMPARE(ScreenFixture::child<QPushButton>(_f.dialog(), "confirm")->text(), QStringLiteral("Send"));
        reply(how);
        _f.settle();
        // A declined dialog sends nothing.
        QCOMPARE(int(answers().size()), sent ? 1 : 0);
        if (!sent) {
            // Declining keeps the text exactly as typed, spaces included, and does not reload.
            QCOMPARE(box()->edit()->toPlainText(), QStringLiteral(" We sent it on Monday. "));
            QCOMPARE(loads(), 1);
            return;
        }
        // The body carries the complaint id and the text trimmed of its outer spaces.
        QCOMPARE(QString::fromStdString(answers().at(0).body), QStringLiteral(R"({"id":"c1","text":"We sent it on Monday."})"));
        QTRY_VERIFY(_f.shownToast());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("Answer sent."));
        // A sent answer reloads the complaint; the reload scripted above hides the box and the
        // text is cleared.
        QTRY_COMPARE(loads(), 2);
        QTRY_VERIFY(!box()->isVisible());
        QCOMPARE(box()->edit()->toPlainText(), QString());
    }

    // An answer whose reply was lost: the complaint loads again; notes that
    // now hold the business's answer once more than before clear the box.
    void anAnswerWithoutAReply_data()
    {
        QTest::addColumn<bool>("arrived");
        QTest::newRow("arrived") << true;
        QTest::newRow("did not arrive") << false;
    }
    void anAnswerWithoutAReply()
    {
        QFETCH(bool, arrived);
        _f.reply("GET", view, complaint());
        openPage();
        // What the reload returns: the notes as before, or with the business's answer added when
        // it arrived.
        QJsonArray notes{QJsonObject{{"who", "payer"}, {"who_label", "Payer"}, {"text", "Never came"}}};
        if (arrived)
            notes.append(QJsonObject{{"who", "business"}, {"text", "We sent it"}});
        // The reload after the answer waits for the test; the loads after it answer at once.
        local::Reply held = local::Reply::json(complaint({{"notes", notes}}).toStdString());
        held.held = true;
        // Replies for one path are given in turn: the first held until release, then one answered
        // at once.
        _f.replies("GET", view, {held, local::Reply::json(complaint({{"notes", notes}}).toStdString())});
        // The answer's POST gets no reply at all.
        _f.reply("POST", "complaints/reply", local::Reply::unanswered());
        // The load that checks the answer: only an accepted one settles it.
        _f.reply("GET", "complaints", list(QString()));
        box()->edit()->setPlainText(QStringLiteral("We sent it"));
        QTest::mouseClick(box()->sendButton(), Qt::LeftButton);
        reply(QStringLiteral("confirm"));
        // Load one is the opening; load two is the held reload. Send stays disabled while the
        // outcome is unknown.
        QTRY_VERIFY(loads() >= 2);
        QVERIFY(!box()->sendButton()->isEnabled());
        // Releasing the held reload lets its notes settle the answer: with the answer among them
        // the box is cleared, otherwise the text stays for another try.
        _f.release();
        QTRY_VERIFY(box()->sendButton()->isEnabled());
        QCOMPARE(box()->edit()->toPlainText(), arrived ? QString() : QStringLiteral("We sent it"));
        // Whatever the notes say, the answer is never sent again on its own.
        QCOMPARE(int(answers().size()), 1);
    }

    // No reply, and the reload and the checks fail too: once Velmora answers
    // again and the notes hold the answer, the box is cleared and Send sends
    // nothing more.
    void anAnswerWithoutAReplyWhileTheLoadsFail()
    {
        _f.reply("GET", view, complaint());
        openPage();
        // The fixture counts the failed checks of this page in the shared int.
        const std::shared_ptr<int> failedChecks = _f.countFailedChecks(_page);
        const local::Reply lost = local::Reply::unanswered();
        // The page's reload, the list check and the answer all go unanswered.
        _f.reply("GET", view, lost);
        _f.reply("GET", "complaints", lost);
        _f.reply("POST", "complaints/reply", lost);
        box()->edit()->setPlainText(QStringLiteral("We sent it"));
        QTest::mouseClick(box()->sendButton(), Qt::LeftButton);
        reply(QStringLiteral("confirm"));
        // After at least two failed checks Send is still held and the typed text kept.
        QTRY_VERIFY(*failedChecks >= 2);
        QVERIFY(!box()->sendButton()->isEnabled());
        QCOMPARE(box()->edit()->toPlainText(), QStringLiteral("We sent it"));

        const QJsonArray notes{QJsonObject{{"who", "payer"}, {"who_label", "Payer"}, {"text", "Never came"}},
                               QJsonObject{{"who", "business"}, {"text", "We sent it"}}};
        // Now both loads answer and the notes hold the answer; the checks that keep retrying pick
        // this up and clear the box.
        _f.reply("GET", view, complaint({{"notes", notes}}));
        _f.reply("GET", "complaints", list(QString()));
        QTRY_COMPARE(box()->edit()->toPlainText(), QString());
        // Send with the cleared box opens no dialog, so the count of answers stays 1.
        QTest::mouseClick(box()->sendButton(), Qt::LeftButton);
        _f.settle();
        QVERIFY(!_f.dialog());
        QCOMPARE(int(answers().size()), 1);
    }

    void aFailedAnswerKeepsTheText()
    {
        _f.reply("GET", view, complaint());
        // A 422 whose message the error toast must show.
        _f.reply("POST", "complaints/reply", QStringLiteral(R"({"success":false,"message":"Too late."})"), 422);
        openPage();
        answer(QStringLiteral("We sent it"));
        reply(QStringLiteral("confirm"));
        QTRY_VERIFY(_f.shownToast());
        QVERIFY(_f.shownToast()->isError());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("Too late."));
        QCOMPARE(box()->edit()->toPlainText(), QStringLiteral("We sent it"));
        QTRY_VERIFY(box()->sendButton()->isEnabled());
        // A failed answer does not reload the complaint.
        QCOMPARE(loads(), 1);
    }

    void theIdIsEncodedAndTheComplaintRequired()
    {
        // The id "a&b" goes into the query as a%26b, so the & cannot split the id.
        const std::string target = "complaints/view?id=a%26b";
        // A successful reply without a "complaint" object puts the page in its error phase.
        _f.reply("GET", target, QStringLiteral(R"({"success":true,"message":"?"})"));
        openPage(QStringLiteral("a&b"));
        QCOMPARE(int(_f.sent("GET", target).size()), 1);
        auto *body = _page->findChild<LoadView *>();
        QCOMPARE(body->phase(), LoadView::Phase::error);
        QCOMPARE(body->loadError()->messageLabel()->text(), QStringLiteral("The server gave an answer that could not be read."));
        QVERIFY(!box()->isVisible());
        _f.reply("GET", target, complaint());
        // Retry loads again, now with a complaint, and the answer box becomes usable.
        body->loadError()->retryButton()->click();
        QTRY_COMPARE(body->phase(), LoadView::Phase::content);
        answer(QStringLiteral("Hello"));
        reply(QStringLiteral("confirm"));
        QTRY_COMPARE(int(answers().size()), 1);
        // The answer's JSON body carries the raw id, not the encoded one.
        QCOMPARE(QString::fromStdString(answers().at(0).body), QStringLiteral(R"({"id":"a&b","text":"Hello"})"));
    }

    // The sample's complaint that can be answered loses its answer box once answered.
    void aSampleComplaintAnswered()
    {
        _f.service.clearScripts();
        // With scripts cleared, every request is answered by the sample business.
        _f.service.setFallback(local::sampleBusiness(std::chrono::hours(24)));
        _list = _f.open(new ComplaintsScreen);
        QVERIFY(ScreenFixture::child<QLabel>(_list, "held")->isVisible());
        Tile *answerable = nullptr;
        // The first row with the waiting colour, which theRows shows marks an open complaint, is
        // taken as the one to answer.
        for (Tile *row : rows())
            if (row->findChild<Pill *>()->color() == QColor(StatusColors::waiting) && !answerable)
                answerable = row;
        QVERIFY(answerable);
        answerable->setFocus();
        QTest::keyClick(answerable, Qt::Key_Return);
        QTRY_VERIFY(qobject_cast<ComplaintScreen *>(_f.navigator()->top()));
        _page = static_cast<ComplaintScreen *>(_f.navigator()->top());
        _f.waitLoaded(_page);
        QVERIFY(box()->isVisible());
        // After the answer the page gains exactly one bubble, the business's own, last.
        const int notes = int(_page->findChildren<Bubble *>().size());
        answer(QStringLiteral("We sent it by bus."));
        reply(QStringLiteral("confirm"));
        QTRY_VERIFY(!box()->isVisible());
        QCOMPARE(int(_page->findChildren<Bubble *>().size()), notes + 1);
        QVERIFY(_page->findChildren<Bubble *>().last()->isMine());
    }

    void closedDuringTheRequest_data()
    {
        QTest::addColumn<bool>("action");
        QTest::newRow("its load") << false;
        QTest::newRow("an answer") << true;
    }
    void closedDuringTheRequest()
    {
        QFETCH(bool, action);
        // For the answer row the page load arrives at once and the answer is held; for the load
        // row the load itself is held.
        _f.reply("GET", view, complaint(), 200, action ? 0ms : ScreenFixture::untilReleased);
        _f.reply("POST", "complaints/reply", done, 200, ScreenFixture::untilReleased);
        _page = new ComplaintScreen(QStringLiteral("c1"));
        // Pushed directly, so the test can go on while the held load still runs.
        _f.navigator()->push(_page);
        if (action) {
            _f.waitLoaded(_page);
            answer(QStringLiteral("Hello"));
            reply(QStringLiteral("confirm"));
            QTRY_COMPARE(int(answers().size()), 1);
        } else {
            QTRY_COMPARE(loads(), 1);
        }
        _f.closeTop();
        // Closing the top screen destroys the page, so its QPointer is null before the held reply
        // is released.
        QVERIFY(_page.isNull());
        _f.release();
        _f.settle();
        // No reload follows for a page already gone.
        QCOMPARE(loads(), 1);
        // An answer still tells how it went, over the window; a load says nothing.
        if (action)
            QTRY_VERIFY(_f.shownToast());
        else
            QVERIFY(!_f.shownToast());
    }

    void languageSwitchedWhileShown()
    {
        // A held amount makes the list's "held" label show text that can be translated.
        _f.reply("GET", "complaints", list(QStringLiteral(R"(,"held":2500)")));
        _list = _f.open(new ComplaintsScreen);
        _f.reply("GET", view, complaint());
        openPage();
        // Switching to "sw" must retranslate both open screens in place: the held text, an
        // InfoLine caption and the box's placeholder.
        _f.switchLanguage(QStringLiteral("sw"));
        QCOMPARE(ScreenFixture::child<QLabel>(_list, "held")->text(),
                 QStringLiteral("TSh 2,500 haziwezi kutolewa wakati Velmora inakagua malalamiko."));
        QCOMPARE(_page->findChild<InfoLine *>(QStringLiteral("customer"))->findChild<QLabel *>()->text(),
                 QStringLiteral("Mteja"));
        QCOMPARE(box()->edit()->placeholderText(), QStringLiteral("Andika jibu lako..."));
    }
};

QTEST_MAIN(TestComplaints)
#include "tst_complaints.moc"
