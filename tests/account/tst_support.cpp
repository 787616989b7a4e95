/*
 * Tests the support ticket list and its new-ticket sheet against scripted replies: GET "support"
 * for the list, POST "support/action" for a create, and GET "support/view?id=…" for one ticket.
 * `init` registers a create reply that returns id t9 and a view for t9, so any test that sends the
 * form lands on a TicketScreen for t9 unless it overrides these. Helpers open the sheet through
 * the floating button, fill and send it, and read the last create body. Two tests replace the
 * scripts with the sample business as a fallback, which `cleanup` clears again.
 */
#include "account/support_screen.h"
#include "account/ticket_screen.h"
#include "sample_business.h"
#include "support/screen_fixture.h"
#include "ui/common/choice_chips.h"
#include "ui/common/floating_button.h"
#include "ui/common/load_error.h"
#include "ui/common/load_view.h"
#include "ui/common/pill.h"
#include "ui/common/row_card.h"
#include "ui/common/segmented.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/tile.h"
#include "ui/common/toast.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// The create reply. Its id matches the t9 view registered in `init`, and its message becomes the
// toast after a create.
const QString created = QStringLiteral(R"({"success":true,"id":"t9","message":"Ticket TK-9 is open."})");
// A minimal open ticket with no messages, returned for the t9 view and, in one test, also for t1.
const QString ticketT9 = QStringLiteral(R"({"success":true,"ticket":{"code":"TK-9","subject":"Help","status":"open",)"
                                        R"("status_label":"Open","messages":[]}})");

// A list reply with these tickets (JSON objects) and categories.
QString list(const QStringList &tickets, const QStringList &categories = {"Technical", "Billing"})
{
    QJsonArray names;
    for (const QString &name : categories)
        names.append(name);
    return QStringLiteral(R"({"success":true,"items":[%1],"categories":%2})")
        .arg(tickets.join(QLatin1Char(',')),
             QString::fromUtf8(QJsonDocument(names).toJson(QJsonDocument::Compact)));
}

// Appends `fields` before the closing brace after a fixed id, code, subject, category and update
// time. The prefix ends with a comma, so `fields` must not be empty.
// `ticket(R"("status":"open")")` yields the fixed fields followed by "status":"open".
QString ticket(const QString &fields)
{
    return QStringLiteral(R"({"id":"t1","code":"TK-1","subject":"No money yet","category":"Billing",)"
                          R"("updated_at":"2020-03-04T10:00:00",)") +
           fields + QLatin1Char('}');
}

} // namespace

class TestSupport : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    QPointer<SupportScreen> _screen;

    void open() { _screen = _f.open(new SupportScreen); }
    // Counts the GET "support" requests sent so far; the tests use it to see when the list
    // reloads.
    int loads() const { return int(_f.sent("GET", "support").size()); }
    QList<Tile *> rows() const
    {
        QList<Tile *> out;
        // Every row of the RowCard is taken to be a Tile.
        for (QWidget *row : _screen->findChild<RowCard *>()->rows())
            out << static_cast<Tile *>(row);
        return out;
    }
    // Searched from the whole window, not from the screen; null once the sheet has closed.
    QWidget *sheet() const { return _f.window()->findChild<QWidget *>(QStringLiteral("newTicketSheet")); }
    void openSheet()
    {
        _screen->findChild<FloatingButton *>()->click();
        // The sheet does not exist synchronously after the click, so the test polls until it does.
        QTRY_VERIFY(sheet());
    }
    // Types a subject and a description and sends the form.
    void fillAndSend(const QString &subject = QStringLiteral("No money yet"),
                     const QString &description = QStringLiteral("Paid at 10:00"))
    {
        // The subject is typed key by key into the TextField's editor, so input handling runs; the
        // description is set directly.
        QTest::keyClicks(ScreenFixture::child<TextField>(sheet(), "subject")->edit(), subject);
        ScreenFixture::child<QPlainTextEdit>(sheet(), "description")->setPlainText(description);
        ScreenFixture::child<QPushButton>(sheet(), "send")->click();
    }
    QString createBody() const
    {
        const auto sent = _f.sent("POST", "support/action");
        // Returns an empty string until a create has been sent, which lets `QTRY` poll for the
        // first body.
        return sent.empty() ? QString() : QString::fromStdString(sent.back().body);
    }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        // The default create and t9 view replies are registered after sign-in and can be
        // overridden by a test registering the same method and path again.
        _f.signIn({QStringLiteral("support")});
        _f.reply("POST", "support/action", created);
        _f.reply("GET", "support/view?id=t9", ticketT9);
    }
    void cleanup()
    {
        _f.tearDown();
        // The fallback is cleared after teardown so a sample business set by one test does not
        // answer the next.
        _f.service.setFallback(nullptr);
    }

    // An "unread" count above 0 makes the title ExtraBold and adds a "New reply" label; 0 or a
    // missing count keeps it Bold with no label. Status colours: open is progress, in_progress is
    // waiting, resolved is done, and closed or a missing status are cancelled.
    void theRows_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<int>("weight");
        QTest::addColumn<bool>("newReply");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("open, unread 0") << R"("status":"open","status_label":"Open","unread":0)" << int(QFont::Bold)
                                        << false << StatusColors::progress;
        QTest::newRow("in progress, no unread") << R"("status":"in_progress","status_label":"Working")" << int(QFont::Bold)
                                                << false << StatusColors::waiting;
        QTest::newRow("resolved, unread 2") << R"("status":"resolved","status_label":"Resolved","unread":2)"
                                            << int(QFont::ExtraBold) << true << StatusColors::done;
        QTest::newRow("closed") << R"("status":"closed","status_label":"Closed")" << int(QFont::Bold) << false
                                << StatusColors::cancelled;
        QTest::newRow("no status") << R"("status_label":"?")" << int(QFont::Bold) << false << StatusColors::cancelled;
    }
    void theRows()
    {
        QFETCH(QString, fields);
        QFETCH(int, weight);
        QFETCH(bool, newReply);
        QFETCH(QRgb, colour);
        _f.reply("GET", "support", list({ticket(fields)}));
        open();
        QCOMPARE(rows().size(), 1);
        Tile *row = rows().first();
        QCOMPARE(row->titleLabel()->text(), QStringLiteral("No money yet"));
        QCOMPARE(int(row->titleLabel()->font().weight()), weight);
        // The subtitle joins the code, the category and the date from "updated_at" in
        // day-month-year form.
        QCOMPARE(row->subtitleLabel()->text(), QStringLiteral("TK-1 · Billing · 4 Mar 2020"));
        QCOMPARE(row->findChild<Pill *>()->color(), QColor(colour));
        auto *fresh = row->findChild<QLabel *>(QStringLiteral("newReply"));
        QCOMPARE(fresh != nullptr, newReply);
        if (fresh)
            QCOMPARE(fresh->text(), QStringLiteral("New reply"));
    }

    // A reply with neither items nor categories still loads: the empty text shows and the floating
    // button stays available.
    void anEmptyListSaysSo()
    {
        _f.reply("GET", "support", QStringLiteral(R"({"success":true})"));
        open();
        QVERIFY(rows().isEmpty());
        QVERIFY(_screen->findChild<RowCard *>()->emptyLabel()->isVisible());
        QCOMPARE(_screen->findChild<RowCard *>()->emptyLabel()->text(),
                 QStringLiteral("No tickets. A question or a problem? Open a ticket."));
        QVERIFY(_screen->findChild<FloatingButton *>()->isVisible());
    }

    // Without categories, or before the list is there, the form offers no
    // chips and sends "Other".
    void withoutCategoriesTheFormSendsOther_data()
    {
        QTest::addColumn<bool>("beforeTheList");
        QTest::newRow("no categories") << false;
        QTest::newRow("opened before the list loaded") << true;
    }
    // Two ways to end up without chips. Either the categories are empty, or the list is delayed
    // 2000 ms so the sheet opens before it arrives, even though that delayed list would offer
    // Technical. In both cases the form sends "Other".
    void withoutCategoriesTheFormSendsOther()
    {
        QFETCH(bool, beforeTheList);
        _f.reply("GET", "support", list({}, beforeTheList ? QStringList{"Technical"} : QStringList{}), 200,
                 beforeTheList ? 2000ms : 0ms);
        _screen = new SupportScreen;
        _f.navigator()->push(_screen);
        // Only the no-categories case waits for the load; the other opens the sheet while the
        // reply is still held back.
        if (!beforeTheList)
            _f.waitLoaded(_screen);
        openSheet();
        QVERIFY(!ScreenFixture::child<ChoiceChips>(sheet(), "categories")->isVisible());
        fillAndSend();
        QTRY_VERIFY(!createBody().isEmpty());
        QVERIFY(createBody().contains(QStringLiteral(R"("category":"Other")")));
    }

    // The first category is preselected. The test then picks Billing and High, and pads the
    // subject and description with spaces. The body is compared as an exact string, so the key
    // order action, subject, category, priority, description is part of what is checked, along
    // with the trimming.
    void theCreateBodyInOrder()
    {
        _f.reply("GET", "support", list({}));
        open();
        openSheet();
        QCOMPARE(ScreenFixture::child<ChoiceChips>(sheet(), "categories")->selected(), QStringLiteral("Technical"));
        QTest::mouseClick(ScreenFixture::child<ChoiceChips>(sheet(), "categories")->chip(QStringLiteral("Billing")),
                          Qt::LeftButton);
        ScreenFixture::child<SegmentedBar>(sheet(), "priority")->button(QStringLiteral("High"))->click();
        fillAndSend(QStringLiteral("  No money yet "), QStringLiteral(" Paid at 10:00\n"));
        QTRY_VERIFY(!createBody().isEmpty());
        QCOMPARE(createBody(), QStringLiteral(R"({"action":"create","subject":"No money yet","category":"Billing",)"
                                              R"("priority":"High","description":"Paid at 10:00"})"));
    }

    // A category without a translation shows "cat_" followed by its lower-cased key, so "Field
    // Visit" reads "cat_field visit". The body still sends the key as given. An untouched priority
    // is sent as "Medium".
    void aCategoryWithoutTranslationShowsItsKey()
    {
        _f.reply("GET", "support", list({}, {"Billing", "Field Visit"}));
        open();
        openSheet();
        auto *chips = ScreenFixture::child<ChoiceChips>(sheet(), "categories");
        QCOMPARE(chips->chip(QStringLiteral("Billing"))->text(), QStringLiteral("Billing"));
        QCOMPARE(chips->chip(QStringLiteral("Field Visit"))->text(), QStringLiteral("cat_field visit"));
        QTest::mouseClick(chips->chip(QStringLiteral("Field Visit")), Qt::LeftButton);
        fillAndSend();
        QTRY_VERIFY(createBody().contains(QStringLiteral(R"("category":"Field Visit","priority":"Medium")")));
    }

    // A 422 refusal for an empty subject keeps the sheet open. The message shows in its error
    // label, the description is kept, and send is enabled again. No toast appears and the list
    // screen stays on top.
    void aRefusalStaysRedInTheSheet()
    {
        _f.reply("GET", "support", list({}));
        _f.reply("POST", "support/action", QStringLiteral(R"({"success":false,"message":"Write the subject."})"), 422);
        open();
        openSheet();
        fillAndSend(QString());
        auto *error = ScreenFixture::child<QLabel>(sheet(), "error");
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("Write the subject."));
        QCOMPARE(ScreenFixture::child<QPlainTextEdit>(sheet(), "description")->toPlainText(), QStringLiteral("Paid at 10:00"));
        QTRY_VERIFY(ScreenFixture::child<QPushButton>(sheet(), "send")->isEnabled());
        QVERIFY(!_f.shownToast());
        QCOMPARE(_f.navigator()->top(), _screen.data());
    }

    // After a create the new ticket opens at once; the list loads again only once it is closed.
    void aCreatedTicketOpensAndTheListReloadsWhenItCloses()
    {
        _f.reply("GET", "support", list({}));
        open();
        openSheet();
        fillAndSend();
        // The TicketScreen is pushed with the id from the create reply, not from the list.
        QTRY_VERIFY(qobject_cast<TicketScreen *>(_f.navigator()->top()));
        QCOMPARE(static_cast<TicketScreen *>(_f.navigator()->top())->id(), QStringLiteral("t9"));
        QTRY_VERIFY(!sheet());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("Ticket TK-9 is open."));
        // After the event loop settles the list is still loaded once: no reload while the ticket
        // is on top.
        _f.settle();
        QCOMPARE(loads(), 1);
        _f.closeTop();
        QTRY_COMPARE(loads(), 2);
    }

    void aRowOpensItsTicket()
    {
        // The t1 view returns the t9 body, so the pushed screen's id must come from the row that
        // was opened.
        _f.reply("GET", "support", list({ticket(R"("status":"open")")}));
        _f.reply("GET", "support/view?id=t1", ticketT9);
        open();
        // The row takes focus first so the Return key reaches it.
        rows().first()->setFocus();
        QTest::keyClick(rows().first(), Qt::Key_Return);
        QTRY_VERIFY(qobject_cast<TicketScreen *>(_f.navigator()->top()));
        QCOMPARE(static_cast<TicketScreen *>(_f.navigator()->top())->id(), QStringLiteral("t1"));
        _f.closeTop();
        QTRY_COMPARE(loads(), 2);
    }

    void aFailedLoadKeepsTheList()
    {
        // A failed first load shows the error phase with the service's message; retry loads the
        // list.
        _f.reply("GET", "support", QStringLiteral(R"({"success":false,"message":"Try later"})"), 500);
        open();
        auto *body = _screen->findChild<LoadView *>();
        QCOMPARE(body->phase(), LoadView::Phase::error);
        QCOMPARE(body->loadError()->messageLabel()->text(), QStringLiteral("Try later"));
        _f.reply("GET", "support", list({ticket(R"("status":"open")")}));
        body->loadError()->retryButton()->click();
        QTRY_COMPARE(body->phase(), LoadView::Phase::content);
        // A later refresh with F5 that fails keeps the content phase and the row already shown,
        // unlike the first load.
        _f.reply("GET", "support", QStringLiteral(R"({"success":false,"message":"Try later"})"), 500);
        QTest::keyClick(_screen, Qt::Key_F5);
        _f.settle();
        QCOMPARE(body->phase(), LoadView::Phase::content);
        QCOMPARE(rows().size(), 1);
    }

    // The sample business answers a new ticket, a reply and a close.
    void aSampleTicketFromStartToEnd()
    {
        // The registered scripts are removed so every request is answered by the sample business.
        _f.service.clearScripts();
        _f.service.setFallback(local::sampleBusiness(std::chrono::hours(24)));
        open();
        // The sample starts with at least one ticket, so the new one can be checked by the count
        // growing by one.
        const int before = int(rows().size());
        QVERIFY(before > 0);
        openSheet();
        fillAndSend(QStringLiteral("Printer"), QStringLiteral("The receipt printer is blank."));
        QTRY_VERIFY(qobject_cast<TicketScreen *>(_f.navigator()->top()));
        auto *page = static_cast<TicketScreen *>(_f.navigator()->top());
        _f.waitLoaded(page);
        QTRY_VERIFY(page->ticket().has_value());
        QCOMPARE(page->ticket()->value(QStringLiteral("subject")).toString(), QStringLiteral("Printer"));

        QTest::keyClicks(ScreenFixture::child<QPlainTextEdit>(page, "reply"), QStringLiteral("It is plugged in."));
        ScreenFixture::child<QToolButton>(page, "send")->click();
        // Sending the reply grows the ticket's messages to two.
        QTRY_COMPARE(page->ticket()->value(QStringLiteral("messages")).toArray().size(), 2);
        QTRY_VERIFY(ScreenFixture::child<QPushButton>(page, "close_ticket")->isEnabled());
        ScreenFixture::child<QPushButton>(page, "close_ticket")->click();
        // Closing asks for a confirmation in a dialog, which is answered through its "confirm"
        // button.
        QTRY_VERIFY(_f.dialog());
        QVERIFY(QTest::qWaitForWindowExposed(_f.dialog()));
        QVERIFY(_f.clickInDialog(QStringLiteral("confirm")));
        QTRY_COMPARE(page->ticket()->value(QStringLiteral("status")).toString(), QStringLiteral("closed"));
        QVERIFY(ScreenFixture::child<QLabel>(page, "closedNote")->isVisible());

        _f.closeTop();
        // Back on the list it reloads with one more row; the new ticket comes first and shows the
        // closed status colour.
        QTRY_COMPARE(int(rows().size()), before + 1);
        QCOMPARE(rows().first()->titleLabel()->text(), QStringLiteral("Printer"));
        QCOMPARE(rows().first()->findChild<Pill *>()->color(), QColor(StatusColors::cancelled));
    }

    void closedDuringTheRequest_data()
    {
        QTest::addColumn<bool>("create");
        QTest::newRow("its load") << false;
        QTest::newRow("a create") << true;
    }
    // The pending request is held with `untilReleased`: the list load in one case, the create in
    // the other. The screen is closed before the answer arrives. After release nothing follows: no
    // second load, no toast and no TicketScreen.
    void closedDuringTheRequest()
    {
        QFETCH(bool, create);
        _f.reply("GET", "support", list({}), 200, create ? 0ms : ScreenFixture::untilReleased);
        _f.reply("POST", "support/action", created, 200, ScreenFixture::untilReleased);
        _screen = new SupportScreen;
        _f.navigator()->push(_screen);
        if (create) {
            _f.waitLoaded(_screen);
            openSheet();
            fillAndSend();
            QTRY_VERIFY(!_f.sent("POST", "support/action").empty());
        } else {
            QTRY_COMPARE(loads(), 1);
        }
        // The form, still open over the window, closes itself with the reply.
        _f.closeTop();
        QVERIFY(_screen.isNull());
        _f.release();
        _f.settle();
        QTRY_VERIFY(!sheet());
        // A short wait gives any late handler a chance to run before the checks.
        QTest::qWait(50);
        QCOMPARE(loads(), 1);
        QVERIFY(!_f.shownToast());
        QVERIFY(!qobject_cast<TicketScreen *>(_f.navigator()->top()));
    }

    void languageSwitchedWhileShown()
    {
        _f.reply("GET", "support", list({ticket(R"("status":"open","unread":1)")}));
        open();
        openSheet();
        // Switching the language retranslates in place, without reopening: the row label, the open
        // sheet's chips and priority buttons, and the floating button.
        _f.switchLanguage(QStringLiteral("sw"));
        QCOMPARE(rows().first()->findChild<QLabel *>(QStringLiteral("newReply"))->text(), QStringLiteral("Jibu jipya"));
        QCOMPARE(ScreenFixture::child<ChoiceChips>(sheet(), "categories")->chip(QStringLiteral("Billing"))->text(),
                 QStringLiteral("Malipo na ada"));
        QCOMPARE(ScreenFixture::child<SegmentedBar>(sheet(), "priority")->button(QStringLiteral("High"))->text(),
                 QStringLiteral("Juu"));
        QCOMPARE(_screen->findChild<FloatingButton *>()->text(), QStringLiteral("Tiketi mpya"));
    }
};

QTEST_MAIN(TestSupport)
#include "tst_support.moc"
