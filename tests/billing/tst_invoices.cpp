/*
 * Qt Test cases that drive the invoices list screen through a ScreenFixture whose local service
 * answers canned replies per method and target, then check the screen's widgets, the requests it
 * sent and the toasts it raised. Each case registers its replies with _f.reply before open()
 * creates the screen, because the first list load goes out as the screen opens. init signs in with
 * only the invoices.view permission, and cleanup tears down and clears any sample-business
 * fallback, so no case sees another's state. The helpers take the first child of a type or object
 * name, so each expects one list, one row view and one floating button per screen.
 */
#include "billing/invoice_rows.h"
#include "billing/invoice_screen.h"
#include "billing/invoices_screen.h"
#include "billing/list_checks.h"
#include "billing/new_invoice_screen.h"
#include "billing/record_money_sheet.h"
#include "sample_business.h"
#include "support/screen_fixture.h"
#include "ui/common/choice_chips.h"
#include "ui/common/desk_model_table.h"
#include "ui/common/floating_button.h"
#include "ui/common/load_error.h"
#include "ui/common/load_view.h"
#include "ui/common/model_rows.h"
#include "ui/common/pill.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using namespace velmora::test;

namespace {

// Target of the open filter, which the screen's first load requests in these cases; loads() counts
// GETs against it unless given another target.
const std::string openList = "invoices?status=open";

// One invoice as JSON text: the id fills both id and number, and the state fills both state and
// state_label. For example, item("7", name, "paid") gives number "INV-7" and state_label "Label
// paid", which theStateColours expects as the pill text.
QString item(const QString &id, const QString &customer, const QString &state = QStringLiteral("sent"))
{
    return QStringLiteral(R"({"id":"%1","number":"INV-%1","customer_name":"%2","due_date":"20 Dec 2026",)"
                          R"("total":15000,"state":"%3","state_label":"Label %3"})")
        .arg(id, customer, state);
}

// A stats fragment for listReply; open_count is sent as 3.0 and paid_month as 67500.5, so
// theFigures can check they show as "3" and "TSh 67,500.50".
const QString stats = QStringLiteral(R"("stats":{"open_balance":125000,"open_count":3.0,"overdue_balance":45000,)"
                                     R"("overdue_count":1,"paid_month":67500.5})");

} // namespace

class TestInvoices : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // A QPointer goes null once the screen is deleted, which lets tests see that closing destroyed
    // it.
    QPointer<InvoicesScreen> _screen;

    void relayOut(bool wide) { test::relayOut(_f, wide, QStringLiteral("invoices.view")); }
    void open() { _screen = _f.open(new InvoicesScreen); }

    InvoiceRows *rows() const { return _screen->findChild<InvoiceRows *>(); }
    // The customer column's text for each row, in row order, which is how most cases read what the
    // list holds.
    QStringList customers() const { return columnTexts(rows(), InvoiceRows::customer); }
    ModelRows *bands() const { return _screen->findChild<ModelRows *>(); }
    // The value and the line under it of one figure card.
    QStringList figure(const char *name) const
    {
        // Figure cards are the QFrames whose "stat" property holds the name. The value widget is
        // the card's second QWidget descendant and carries its text as the accessible name. If no
        // card matches, the empty list makes the QCOMPARE fail and print what was found.
        for (QFrame *card : _screen->findChildren<QFrame *>())
            if (card->property("stat").toString() == QLatin1String(name)) {
                QWidget *value = card->findChildren<QWidget *>().at(1);
                return {value->accessibleName(), card->findChild<QLabel *>(QStringLiteral("below"))->text()};
            }
        return {};
    }
    QPushButton *newButton() const { return _screen->findChild<FloatingButton *>(); }
    void confirm() { test::confirm(_f); }
    // Counting GETs per target tells a reload apart from no reload, since repeated requests to the
    // same target are all logged.
    int loads(const std::string &target = openList) const { return int(_f.sent("GET", target).size()); }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        _f.signIn({QStringLiteral("invoices.view")});
    }
    void cleanup()
    {
        _f.tearDown();
        // Clears the sample-business fallback that aSampleInvoiceFromStartToEnd installs, so later
        // cases only get the replies they register.
        _f.service.setFallback(nullptr);
    }

    void theFigures_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("unpaid");
        QTest::addColumn<QStringList>("overdue");
        QTest::addColumn<QStringList>("paidThisMonth");
        // Without a stats object every amount reads "TSh 0" and each count "0"; the
        // paid-this-month card has a single space as its line in both rows.
        QTest::newRow("no stats") << listReply({}) << QStringList{"TSh 0", "0"} << QStringList{"TSh 0", "0"}
                                  << QStringList{"TSh 0", " "};
        // 3.0 loses its decimal part as a count, and 67500.5 gains a second decimal as money.
        QTest::newRow("stats, open_count 3.0")
            << listReply({}, stats) << QStringList{"TSh 125,000", "3"} << QStringList{"TSh 45,000", "1"}
            << QStringList{"TSh 67,500.50", " "};
    }
    void theFigures()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, unpaid);
        QFETCH(QStringList, overdue);
        QFETCH(QStringList, paidThisMonth);
        _f.reply("GET", openList, reply);
        open();
        QCOMPARE(figure("unpaid"), unpaid);
        QCOMPARE(figure("overdue"), overdue);
        QCOMPARE(figure("paid_this_month"), paidThisMonth);
    }

    void theStateColours_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QColor>("colour");
        // Each named state maps to its own StatusColors entry; an unknown state and an empty one
        // both fall back to waiting.
        QTest::newRow("paid") << "paid" << QColor(StatusColors::done);
        QTest::newRow("overdue") << "overdue" << QColor(StatusColors::failed);
        QTest::newRow("cancelled") << "cancelled" << QColor(StatusColors::cancelled);
        QTest::newRow("part_paid") << "part_paid" << QColor(StatusColors::progress);
        QTest::newRow("a state the table does not name") << "disputed" << QColor(StatusColors::waiting);
        QTest::newRow("no state") << "" << QColor(StatusColors::waiting);
    }
    void theStateColours()
    {
        QFETCH(QString, state);
        QFETCH(QColor, colour);
        _f.reply("GET", openList, listReply({item("7", "Amina Said", state)}));
        open();
        // The pill shows state_label, which item() builds as "Label " plus the state.
        checkPill(rows(), InvoiceRows::status, QStringLiteral("Label ") + state, colour);
    }

    void theNewInvoiceButtonNeedsCanManage_data()
    {
        // canManageCases supplies the "more" fragment and the "shown" flag fetched below.
        canManageCases();
    }
    void theNewInvoiceButtonNeedsCanManage()
    {
        QFETCH(QString, more);
        QFETCH(bool, shown);
        // The fragment is spliced into the list reply, so the reply's flags decide whether the
        // button appears.
        _f.reply("GET", openList, listReply({item("1", "Juma")}, more));
        open();
        QCOMPARE(newButton()->isVisible(), shown);
        if (shown)
            QCOMPARE(newButton()->text(), QStringLiteral("New invoice"));
    }

    void theRowsInBothLayouts_data()
    {
        // bothLayouts supplies the "wide" flag, with these two names for its rows.
        bothLayouts("narrow card", "desktop table");
    }
    void theRowsInBothLayouts()
    {
        QFETCH(bool, wide);
        relayOut(wide);
        _f.reply("GET", openList, listReply({}));
        open();
        auto *table = _screen->findChild<DeskModelTable *>();
        // The desk table exists only in the wide layout.
        QCOMPARE(table != nullptr, wide);
        // The empty message is a different label in each layout: the table's own, or the screen's.
        auto *empty = _screen->findChild<QLabel *>(wide ? QStringLiteral("deskTableEmpty") : QStringLiteral("noInvoices"));
        QVERIFY(empty && empty->isVisible());
        QCOMPARE(empty->text(), QStringLiteral("No invoices here."));
        // The row bands stay hidden while the list is empty.
        QVERIFY(!bands()->isVisible());

        _f.reply("GET", openList, listReply({item("1", "Juma Mwakyusa"), item("2", "Amina Said", "overdue")}));
        // F5 reloads the same target, which now answers with the two-row reply registered just
        // above.
        QTest::keyClick(_screen, Qt::Key_F5);
        QTRY_COMPARE(customers(), QStringList({"Juma Mwakyusa", "Amina Said"}));
        QTRY_VERIFY(bands()->isVisible());
        QVERIFY(!empty->isVisible());
        QCOMPARE(bands()->rowCount(), 2);
        // The rows stack downward: the second row starts no higher than the first one ends.
        QVERIFY(bands()->rowRect(1).top() >= bands()->rowRect(0).bottom());
        if (wide) {
            QCOMPARE(headerTexts(table), QStringList({"INVOICE NUMBER", "CUSTOMER", "DUE", "TOTAL", "STATUS"}));
        }
    }

    // The old filter's rows stay until the new reply is there; a slower reply
    // of an earlier chip, overtaken, is dropped.
    void aFilterSwitchKeepsTheRowsUntilItsReply()
    {
        _f.reply("GET", openList, listReply({item("1", "Juma")}));
        const std::string paid = "invoices?status=paid";
        // The paid reply is held until _f.release(), so the chip switch can be watched while its
        // load is outstanding.
        _f.reply("GET", paid, listReply({item("2", "Rehema", "paid")}), 200, ScreenFixture::untilReleased);
        _f.reply("GET", "invoices?status=overdue", listReply({item("3", "Baraka", "overdue")}));
        open();
        auto *chips = _screen->findChild<ChoiceChips *>();
        QTest::mouseClick(chips->chip(QStringLiteral("paid")), Qt::LeftButton);
        QCOMPARE(_screen->filter(), QStringLiteral("paid"));
        QVERIFY(chips->chip(QStringLiteral("paid"))->isChecked());
        // Once the paid request has gone out, the open filter's rows are still on screen.
        QTRY_COMPARE(loads(paid), 1);
        QCOMPARE(customers(), QStringList{"Juma"});
        _f.release();
        QTRY_COMPARE(customers(), QStringList{"Rehema"});

        // Clicking the checked chip again sends a second paid load, held like the first; the
        // overdue click then overtakes it.
        QTest::mouseClick(chips->chip(QStringLiteral("paid")), Qt::LeftButton);
        QTest::mouseClick(chips->chip(QStringLiteral("overdue")), Qt::LeftButton);
        QTRY_COMPARE(customers(), QStringList{"Baraka"});
        _f.release();
        // settle lets the released paid reply be handled before the last check, so a stale reply
        // that replaced the rows would show here.
        _f.settle();
        QCOMPARE(customers(), QStringList{"Baraka"});
    }

    void theFormsClosing_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("back: no toast, no reload") << false;
        QTest::newRow("saved: its message and a reload") << true;
    }
    void theFormsClosing()
    {
        QFETCH(bool, save);
        _f.reply("GET", openList, listReply({item("1", "Juma")}));
        // Registered in both rows; only the saving row posts to it.
        _f.reply("POST", "invoices/create", QStringLiteral(R"({"success":true,"message":"Invoice INV-0009 saved."})"));
        open();
        newButton()->click();
        QTRY_VERIFY(qobject_cast<NewInvoiceScreen *>(_f.navigator()->top()));
        auto *form = static_cast<NewInvoiceScreen *>(_f.navigator()->top());
        if (save) {
            form->findChild<QPushButton *>(QStringLiteral("save_invoice"))->click();
            QTRY_COMPARE(_f.navigator()->top(), _screen.data());
        } else {
            _f.closeTop();
        }
        // Saving reloads the list once more, so two GETs; going back sends none.
        QTRY_COMPARE(loads(), save ? 2 : 1);
        _f.settle();
        // The short wait and recount catch a late extra reload, as well as a missing one.
        QTest::qWait(50);
        QCOMPARE(loads(), save ? 2 : 1);
        Toast *shown = _f.shownToast();
        QCOMPARE(shown != nullptr, save);
        if (shown)
            QCOMPARE(shown->message(), QStringLiteral("Invoice INV-0009 saved."));
    }

    // A new invoice is open: saved, or sent without an answer, it shows
    // under a chip that holds it; a chip that holds it stays.
    void aNewInvoiceShowsUnderItsChip_data()
    {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("after");
        // A new invoice is open, so the paid chip and the cancelled chip switch to open; the all
        // chip already holds it and stays.
        QTest::newRow("paid, saved") << "paid" << true << "open";
        QTest::newRow("cancelled, no answer") << "cancelled" << false << "open";
        QTest::newRow("all, no answer") << "all" << false << "all";
    }
    void aNewInvoiceShowsUnderItsChip()
    {
        QFETCH(QString, chip);
        QFETCH(bool, answered);
        QFETCH(QString, after);
        const std::string chosen = "invoices?status=" + chip.toStdString();
        _f.reply("GET", openList, listReply({item("1", "Juma")}));
        _f.reply("GET", chosen, listReply({}));
        _f.reply("POST", "invoices/create",
                 answered ? local::Reply::json(R"({"success":true,"message":"Invoice INV-0009 saved."})")
                          : local::Reply::unanswered());
        open();
        QTest::mouseClick(_screen->findChild<ChoiceChips *>()->chip(chip), Qt::LeftButton);
        QTRY_COMPARE(loads(chosen), 1);
        // Counted after the chip's own load, so the check below needs a further load. In the "all"
        // row chosen and after are the same target, so that load is already counted.
        const int before = loads("invoices?status=" + after.toStdString());
        newButton()->click();
        QTRY_VERIFY(qobject_cast<NewInvoiceScreen *>(_f.navigator()->top()));
        QTest::mouseClick(_f.navigator()->top()->findChild<QPushButton *>(QStringLiteral("save_invoice")), Qt::LeftButton);
        QTRY_COMPARE(_f.navigator()->top(), _screen.data());
        QTRY_COMPARE(_screen->filter(), after);
        QVERIFY(_screen->findChild<ChoiceChips *>()->chip(after)->isChecked());
        // A reload under the chip that holds the invoice proves the list was refreshed there.
        QTRY_VERIFY(loads("invoices?status=" + after.toStdString()) > before);
    }

    void theFormGetsTheSmallestPart_data()
    {
        QTest::addColumn<QString>("more");
        QTest::addColumn<QString>("hint");
        // With no minimum in the reply the field's placeholder reads 1000; a minimum sent replaces
        // it.
        QTest::newRow("no minimum") << R"("can_manage":true)" << "1000";
        QTest::newRow("minimum 2500") << R"("can_manage":true,"minimum":2500)" << "2500";
    }
    void theFormGetsTheSmallestPart()
    {
        QFETCH(QString, more);
        QFETCH(QString, hint);
        _f.reply("GET", openList, listReply({}, more));
        open();
        newButton()->click();
        QTRY_VERIFY(qobject_cast<NewInvoiceScreen *>(_f.navigator()->top()));
        auto *field = _f.navigator()->top()->findChild<TextField *>(QStringLiteral("min_part"));
        QCOMPARE(field->edit()->placeholderText(), hint);
    }

    void aRowOpensTheInvoiceAndItsClosingReloads()
    {
        _f.reply("GET", openList, listReply({item("a1", "Juma"), item("b2", "Amina")}));
        _f.reply("GET", "invoices/view?id=b2", QStringLiteral(R"({"success":true,"invoice":{"number":"INV-b2"}})"));
        open();
        // Clicking the centre of the second row opens the invoice whose id is b2.
        QTest::mouseClick(bands(), Qt::LeftButton, {}, bands()->rowRect(1).center());
        QTRY_VERIFY(qobject_cast<InvoiceScreen *>(_f.navigator()->top()));
        QCOMPARE(static_cast<InvoiceScreen *>(_f.navigator()->top())->id(), QStringLiteral("b2"));
        QTRY_COMPARE(int(_f.sent("GET", "invoices/view?id=b2").size()), 1);
        // Opening the invoice does not reload the list; closing it does, as the next check waits
        // for.
        QCOMPARE(loads(), 1);
        _f.closeTop();
        QTRY_COMPARE(loads(), 2);
    }

    void aFailedFirstLoadOffersARetry()
    {
        // serverDown with status 500 fails the first load, and the new-invoice button stays
        // hidden.
        _f.reply("GET", openList, serverDown, 500);
        open();
        checkLoadFailed(_screen);
        auto *body = _screen->findChild<LoadView *>();
        QVERIFY(!newButton()->isVisible());

        _f.reply("GET", openList, listReply({item("1", "Juma")}));
        // The retry loads again and picks up the reply registered just above.
        body->loadError()->retryButton()->click();
        QTRY_COMPARE(customers(), QStringList{"Juma"});
        QCOMPARE(body->phase(), LoadView::Phase::content);

        // A failed reload keeps the rows, without a word.
        reloadFailing(_f, _screen, openList, 3);
        QCOMPARE(customers(), QStringList{"Juma"});
        QCOMPARE(body->phase(), LoadView::Phase::content);
        QVERIFY(!_f.shownToast());
    }

    // Against the sample business: a new invoice is written and sent, paid in
    // part outside the service, then cancelled, each step seen on the screens.
    void aSampleInvoiceFromStartToEnd()
    {
        // The sample business answers every target that has no registered reply, so this case runs
        // against its data rather than canned replies.
        _f.service.setFallback(local::sampleBusiness(std::chrono::hours(24)));
        open();
        const int before = rows()->rowCount();
        newButton()->click();
        QTRY_VERIFY(qobject_cast<NewInvoiceScreen *>(_f.navigator()->top()));
        QWidget *form = _f.navigator()->top();
        const auto typeInto = [form](const char *name, const QString &text) {
            QTest::keyClicks(form->findChild<TextField *>(QLatin1String(name))->edit(), text);
        };
        typeInto("name", QStringLiteral("Neema Test"));
        typeInto("phone", QStringLiteral("0712345678"));
        typeInto("description", QStringLiteral("Mchele"));
        // The field is cleared first so the typed 2 replaces what it held, rather than being
        // appended.
        form->findChild<TextField *>(QStringLiteral("qty"))->edit()->clear();
        typeInto("qty", QStringLiteral("2"));
        // Two at 1500 make 3000; after the 1000 recorded below, the balance is 2000, as checked
        // further down.
        typeInto("price", QStringLiteral("1500"));
        form->findChild<QPushButton *>(QStringLiteral("save_invoice"))->click();
        QTRY_COMPARE(_f.navigator()->top(), _screen.data());
        // The list reloads and has one more row.
        QTRY_COMPARE(rows()->rowCount(), before + 1);
        // The list, the create's view, may show it before the form has closed with its message.
        QTRY_VERIFY(_f.shownToast() && _f.shownToast()->message().contains(QStringLiteral("went out by SMS")));
        // The new invoice comes first in the list.
        QCOMPARE(customers().first(), QStringLiteral("Neema Test"));

        QTest::mouseClick(bands(), Qt::LeftButton, {}, bands()->rowRect(0).center());
        QTRY_VERIFY(qobject_cast<InvoiceScreen *>(_f.navigator()->top()));
        auto *invoice = static_cast<InvoiceScreen *>(_f.navigator()->top());
        _f.waitLoaded(invoice);
        const auto button = [invoice](const char *name) { return invoice->findChild<QPushButton *>(QLatin1String(name)); };
        // Reads the state from the invoice data the screen holds, so each step can be waited on by
        // value.
        const auto state = [invoice] { return invoice->invoice()->value(QStringLiteral("state")).toString(); };
        QCOMPARE(state(), QStringLiteral("sent"));
        QCOMPARE(button("send")->text(), QStringLiteral("Send a reminder"));

        button("send")->click();
        // The reminder asks for confirmation before it is sent.
        confirm();
        QTRY_VERIFY(_f.shownToast() && _f.shownToast()->message().contains(QStringLiteral("reminder")));

        // Waits until the payment button is enabled before clicking it.
        QTRY_VERIFY(button("record_payment")->isEnabled());
        button("record_payment")->click();
        QTRY_VERIFY(_f.window()->findChild<RecordMoneySheet *>());
        auto *sheet = _f.window()->findChild<RecordMoneySheet *>();
        QTest::keyClicks(sheet->findChild<TextField *>(QStringLiteral("amount"))->edit(), QStringLiteral("1000"));
        sheet->findChild<QPushButton *>(QStringLiteral("save"))->click();
        // A part payment moves the state to part_paid.
        QTRY_COMPARE(state(), QStringLiteral("part_paid"));
        QCOMPARE(invoice->invoice()->value(QStringLiteral("balance")).toDouble(), 2000.0);

        QTRY_VERIFY(button("cancel_invoice")->isEnabled());
        button("cancel_invoice")->click();
        confirm();
        QTRY_COMPARE(state(), QStringLiteral("cancelled"));
        // Once cancelled, the actions area is hidden.
        QTRY_VERIFY(!invoice->findChild<QWidget *>(QStringLiteral("actions"))->isVisible());

        _f.closeTop();
        // Closing the invoice reloads the open list, which no longer lists the cancelled invoice.
        QTRY_VERIFY(!customers().contains(QStringLiteral("Neema Test"))); // the open list no longer has it
    }

    void closedDuringTheRequest()
    {
        // The reply comes 150 ms late, leaving time to close the screen while its load is in
        // flight.
        _f.reply("GET", openList, listReply({item("1", "Juma")}), 200, 150ms);
        closeWhileLoading(_f, new InvoicesScreen, openList);
    }

    void languageSwitchedWhileShown_data()
    {
        bothLayouts();
    }
    void languageSwitchedWhileShown()
    {
        QFETCH(bool, wide);
        relayOut(wide);
        _f.reply("GET", openList, listReply({}, stats));
        open();
        // Switching to Swahili retranslates the chips, the empty message and the button while
        // figures keep their numbers.
        _f.switchLanguage(QStringLiteral("sw"));
        QCOMPARE(_screen->findChild<ChoiceChips *>()->chip(QStringLiteral("all"))->text(), QStringLiteral("Zote"));
        auto *empty = _screen->findChild<QLabel *>(wide ? QStringLiteral("deskTableEmpty") : QStringLiteral("noInvoices"));
        QCOMPARE(empty->text(), QStringLiteral("Hakuna ankara hapa."));
        // The amounts and counts are unchanged by the language switch.
        QCOMPARE(figure("unpaid"), QStringList({"TSh 125,000", "3"}));
        QCOMPARE(newButton()->text(), QStringLiteral("Ankara mpya"));
    }
};

QTEST_MAIN(TestInvoices)
#include "tst_invoices.moc"
