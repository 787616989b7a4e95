/*
 * Tests the invoice screen opened for one invoice id against canned replies. Each test signs in
 * with only invoices.view and queues "Done." replies for the send, cancel and record posts. The
 * GET for the view is built from one sample invoice with per-test changes, where a null value
 * removes a field. The cases check the action buttons, info lines, items and payments, link
 * sharing, the record-payment sheet, confirmation dialogs and their dismissal, buttons held
 * through a post and its reload, refusals, id encoding, failed and interrupted loads, and a
 * language switch. Overlays are closed before each teardown.
 */
#include "billing/invoice_screen.h"
#include "billing/record_money_sheet.h"
#include "support/screen_fixture.h"
#include "ui/common/choice_chips.h"
#include "ui/common/glyph_view.h"
#include "ui/common/info_line.h"
#include "ui/common/load_error.h"
#include "ui/common/load_view.h"
#include "ui/common/overlays.h"
#include "ui/common/pill.h"
#include "ui/common/sheet.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// The request target for the default id; loads() counts GETs sent to exactly this path.
const std::string view = "invoices/view?id=inv7";

// The baseline invoice: balance 92000 is total 132000 minus paid 40000, and the second item has no
// unit_price, which the items test expects to show as "TSh 0".
QJsonObject sample()
{
    return QJsonDocument::fromJson(
               R"({"number":"INV-0007","customer_name":"Juma Mwakyusa","customer_phone":"255754318062",)"
               R"("total":132000,"state":"sent","state_label":"Sent","paid":40000,"balance":92000,)"
               R"("due_date":"26 Dec 2026","allow_partial":true,"min_partial":10000,"reminders":true,)"
               R"("reminder_count":2,"notes":"Two bags","url":"https://velmora.co.tz/i/inv7","sent":false,)"
               R"("can_manage":true,)"
               R"("items":[{"description":"Mchele kilo 25","quantity":2,"unit_price":32000},)"
               R"({"description":"Mafuta","quantity":1}],)"
               R"("payments":[{"counted":true,"amount":40000,"method":"cash","note":"Half",)"
               R"("at":"2026-03-02T10:15:00"}]})")
        .object();
}

// The reply of a view with `changes` over the sample invoice (null removes a field).
QString reply(const QJsonObject &changes = {})
{
    // A null value in changes removes the field so tests can see how an absent field shows, while
    // any other value replaces or adds it; for example, a null balance makes the record sheet read
    // "up to TSh 0".
    QJsonObject invoice = sample();
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value().isNull())
            invoice.remove(it.key());
        else
            invoice.insert(it.key(), it.value());
    }
    // Wraps the changed invoice as a successful view reply in compact JSON.
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"success", true}, {"invoice", invoice}}).toJson(QJsonDocument::Compact));
}

// Shared by all three queued posts, and its message is the toast text expected after an action.
const QString done = QStringLiteral(R"({"success":true,"message":"Done."})");

} // namespace

class TestInvoice : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // A QPointer, so the closing tests can check the screen was destroyed.
    QPointer<InvoiceScreen> _screen;

    void open(const QString &id = QStringLiteral("inv7")) { _screen = _f.open(new InvoiceScreen(id)); }
    QPushButton *button(const char *name) const { return _screen->findChild<QPushButton *>(QLatin1String(name)); }
    QWidget *actions() const { return _screen->findChild<QWidget *>(QStringLiteral("actions")); }
    // Returns the line's value only when the InfoLine exists and is visible within the screen, so
    // a hidden line compares as an empty string.
    QString line(const char *name) const
    {
        auto *info = _screen->findChild<InfoLine *>(QLatin1String(name));
        return info && info->isVisibleTo(_screen) ? info->valueLabel()->text() : QString();
    }
    int posts(const char *path) const { return int(_f.sent("POST", path).size()); }
    int loads() const { return int(_f.sent("GET", view).size()); }
    // Runs an action that asks first and answers the question.
    void answer(const char *action, const char *how)
    {
        // Clicks the action, waits for the question dialog and waits for it to be exposed, because
        // key and mouse events go to its window handle.
        button(action)->click();
        QTRY_VERIFY(_f.dialog());
        QDialog *dialog = _f.dialog();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // "escape" presses Esc and "outside" clicks near the top-left corner of the dialog's
        // window. Any other value names the dialog button to click, and every path waits for the
        // dialog to close.
        if (QLatin1String(how) == QLatin1String("escape"))
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
        else if (QLatin1String(how) == QLatin1String("outside"))
            QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        else
            QVERIFY(_f.clickInDialog(QLatin1String(how)));
        QTRY_VERIFY(!_f.dialog());
    }
    // Null whenever no record sheet is open in the window.
    RecordMoneySheet *recordSheet() const { return _f.window()->findChild<RecordMoneySheet *>(); }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        _f.signIn({QStringLiteral("invoices.view")});
        // Every test starts with successful replies for the three posts; tests that need a refusal
        // or a held reply queue their own.
        _f.reply("POST", "invoices/send", done);
        _f.reply("POST", "invoices/cancel", done);
        _f.reply("POST", "invoices/record", done);
    }
    void cleanup()
    {
        // Closes dialogs and sheets a test left open before the fixture is torn down.
        closeOverlays(_f.window());
        _f.tearDown();
    }

    void theActionsNeedAnOpenInvoiceAndCanManage_data()
    {
        // Six states by three can_manage values gives eighteen rows. The actions show only when
        // can_manage is true and the state is neither paid nor cancelled, so an absent state
        // counts as open and an absent can_manage as false. Sharing and copying the link show in
        // every row.
        QTest::addColumn<QJsonValue>("state");
        QTest::addColumn<QJsonValue>("canManage");
        QTest::addColumn<bool>("shown");
        const QList<std::pair<QString, QJsonValue>> states = {
            {"sent", "sent"}, {"part_paid", "part_paid"}, {"overdue", "overdue"},
            {"absent", QJsonValue()}, {"paid", "paid"}, {"cancelled", "cancelled"}};
        const QList<std::pair<QString, QJsonValue>> manage = {{"true", true}, {"false", false}, {"absent", QJsonValue()}};
        for (const auto &[stateName, state] : states)
            for (const auto &[manageName, canManage] : manage)
                QTest::addRow("%s, can_manage %s", qPrintable(stateName), qPrintable(manageName))
                    << state << canManage
                    << (canManage.toBool() && stateName != QLatin1String("paid") && stateName != QLatin1String("cancelled"));
    }
    void theActionsNeedAnOpenInvoiceAndCanManage()
    {
        QFETCH(QJsonValue, state);
        QFETCH(QJsonValue, canManage);
        QFETCH(bool, shown);
        // Null values from the data remove the field from the reply.
        _f.reply("GET", view, reply({{"state", state}, {"can_manage", canManage}}));
        open();
        QCOMPARE(actions()->isVisible(), shown);
        QVERIFY(button("share_link")->isVisible());
        QVERIFY(_screen->findChild<QToolButton *>(QStringLiteral("copy_link"))->isVisible());
    }

    void theSendButtonOffersAReminderOnceSent_data()
    {
        QTest::addColumn<QJsonValue>("sent");
        QTest::addColumn<QString>("label");
        // An absent "sent" reads as not sent; the confirmation asks the same question, with the
        // customer's phone, whatever the label.
        QTest::newRow("not sent") << QJsonValue(false) << "Send by SMS";
        QTest::newRow("no \"sent\"") << QJsonValue() << "Send by SMS";
        QTest::newRow("sent") << QJsonValue(true) << "Send a reminder";
    }
    void theSendButtonOffersAReminderOnceSent()
    {
        QFETCH(QJsonValue, sent);
        QFETCH(QString, label);
        _f.reply("GET", view, reply({{"sent", sent}}));
        open();
        QCOMPARE(button("send")->text(), label);
        button("send")->click();
        QTRY_VERIFY(_f.dialog());
        QCOMPARE(_f.dialog()->findChild<QLabel *>(QStringLiteral("message"))->text(),
                 QStringLiteral("Send the invoice by SMS to 255754318062?"));
        QCOMPARE(_f.dialog()->findChild<QPushButton *>(QStringLiteral("confirm"))->text(), QStringLiteral("Send"));
    }

    void aDismissedQuestionPostsNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("how");
        // Two actions by three ways of dismissing gives six rows.
        for (const char *action : {"send", "cancel_invoice"})
            for (const char *how : {"cancel", "escape", "outside"})
                QTest::addRow("%s, %s", action, how) << action << how;
    }
    void aDismissedQuestionPostsNothing()
    {
        QFETCH(QString, action);
        QFETCH(QString, how);
        _f.reply("GET", view, reply());
        open();
        answer(qPrintable(action), qPrintable(how));
        // Lets any post that a dismissal wrongly triggered reach the service before counting.
        _f.settle();
        QCOMPARE(posts("invoices/send") + posts("invoices/cancel"), 0);
        QVERIFY(button("send")->isEnabled());
    }

    // After the post the invoice is reloaded, and its buttons come back only then.
    void anActionHoldsItsButtonsThroughTheReload_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("path");
        QTest::newRow("send") << "send" << "invoices/send";
        QTest::newRow("cancel") << "cancel_invoice" << "invoices/cancel";
    }
    void anActionHoldsItsButtonsThroughTheReload()
    {
        QFETCH(QString, action);
        QFETCH(QString, path);
        _f.reply("GET", view, reply());
        open();
        // The reload after the post is held, so while it is pending send, record and cancel stay
        // disabled and only sharing stays enabled. Its cancelled invoice, once released, hides the
        // actions and sets the pill, and the same reply serves both actions.
        _f.reply("GET", view, reply({{"state", "cancelled"}, {"state_label", "Cancelled"}}),
                 200, ScreenFixture::untilReleased);
        answer(qPrintable(action), "confirm");
        QTRY_COMPARE(posts(qPrintable(path)), 1);
        // The post body carries only the invoice id.
        QCOMPARE(_f.sent("POST", path.toStdString()).at(0).body, std::string(R"({"id":"inv7"})"));
        QTRY_VERIFY(_f.shownToast());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("Done."));
        QTRY_COMPARE(loads(), 2);
        for (const char *name : {"send", "record_payment", "cancel_invoice"})
            QVERIFY2(!button(name)->isEnabled(), name);
        QVERIFY(button("share_link")->isEnabled());
        _f.release();
        QTRY_VERIFY(!actions()->isVisible());
        QCOMPARE(_screen->findChild<Pill *>()->label(), QStringLiteral("Cancelled"));
        QCOMPARE(_screen->findChild<Pill *>()->color(), QColor(StatusColors::cancelled));
    }

    void aRefusalGivesTheButtonsBack()
    {
        _f.reply("GET", view, reply());
        // A 422 refusal shows a red toast with the server's message and gives the cancel button
        // back. Since the actions stay and only one GET is counted, no reload follows.
        _f.reply("POST", "invoices/cancel", QStringLiteral(R"({"success":false,"message":"A paid invoice cannot be cancelled."})"),
                 422);
        open();
        answer("cancel_invoice", "confirm");
        QTRY_VERIFY(_f.shownToast());
        QVERIFY(_f.shownToast()->isError());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("A paid invoice cannot be cancelled."));
        QTRY_VERIFY(button("cancel_invoice")->isEnabled());
        QVERIFY(actions()->isVisible());
        QCOMPARE(loads(), 1);
    }

    void theRecordSheet_data()
    {
        QTest::addColumn<QJsonValue>("balance");
        QTest::addColumn<QString>("upTo");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("body"); // "" when nothing is posted
        // The amount is posted as typed, as a string, and the note is trimmed, so " At the shop "
        // is sent as "At the shop". With no balance the limit reads "up to TSh 0" and an empty
        // amount is still posted. Closing the sheet with Escape posts nothing and triggers no
        // reload.
        QTest::newRow("saved") << QJsonValue(92000) << "up to TSh 92,000" << "5000" << true
                               << R"({"id":"inv7","amount":"5000","method":"bank","note":"At the shop"})";
        QTest::newRow("saved empty, no balance") << QJsonValue() << "up to TSh 0" << "" << true
                                                 << R"({"id":"inv7","amount":"","method":"bank","note":"At the shop"})";
        QTest::newRow("closed") << QJsonValue(92000) << "up to TSh 92,000" << "5000" << false << "";
    }
    void theRecordSheet()
    {
        QFETCH(QJsonValue, balance);
        QFETCH(QString, upTo);
        QFETCH(QString, amount);
        QFETCH(bool, save);
        QFETCH(QString, body);
        _f.reply("GET", view, reply({{"balance", balance}}));
        open();
        button("record_payment")->click();
        QTRY_VERIFY(recordSheet());
        RecordMoneySheet *sheet = recordSheet();
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Record a payment"));
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("upTo"))->text(), upTo);
        QTest::keyClicks(sheet->findChild<TextField *>(QStringLiteral("amount"))->edit(), amount);
        // Picks the bank chip, which becomes method "bank" in the body.
        QTest::mouseClick(sheet->findChild<ChoiceChips *>()->chip(QStringLiteral("bank")), Qt::LeftButton);
        QTest::keyClicks(sheet->findChild<TextField *>(QStringLiteral("note"))->edit(), QStringLiteral(" At the shop "));
        if (save)
            sheet->findChild<QPushButton *>(QStringLiteral("save"))->click();
        else
            QTest::keyClick(_f.window()->findChild<Sheet *>(), Qt::Key_Escape);
        QTRY_VERIFY(!recordSheet());
        _f.settle();
        QCOMPARE(posts("invoices/record"), body.isEmpty() ? 0 : 1);
        if (!body.isEmpty()) {
            QCOMPARE(QString::fromStdString(_f.sent("POST", "invoices/record").at(0).body), body);
            // A saved payment is followed by one reload of the invoice.
            QTRY_COMPARE(loads(), 2);
        }
    }

    void theLines_data()
    {
        QTest::addColumn<QJsonObject>("changes");
        // Values are listed in the order the lambda reads the lines. part_payments appends the
        // minimum from min_partial, and reminders appends reminder_count. An empty notes field or
        // a missing due date hides its line, which compares as an empty string. Missing paid or
        // balance show "TSh 0", and a missing allow_partial reads "No".
        QTest::addColumn<QStringList>("shown"); // paid, balance_left, due, part_payments, reminders, notes
        QTest::newRow("all") << QJsonObject()
                             << QStringList{"TSh 40,000", "TSh 92,000", "26 Dec 2026", "Yes (Minimum TSh 10,000)",
                                            "On · 2", "Two bags"};
        QTest::newRow("empty notes, no due date, part payments and reminders off")
            << QJsonObject{{"notes", ""}, {"due_date", QJsonValue()}, {"allow_partial", false}, {"reminders", false}}
            << QStringList{"TSh 40,000", "TSh 92,000", "", "No", "Off", ""};
        QTest::newRow("no figures")
            << QJsonObject{{"paid", QJsonValue()}, {"balance", QJsonValue()}, {"allow_partial", QJsonValue()}}
            << QStringList{"TSh 0", "TSh 0", "26 Dec 2026", "No", "On · 2", "Two bags"};
    }
    void theLines()
    {
        QFETCH(QJsonObject, changes);
        QFETCH(QStringList, shown);
        _f.reply("GET", view, reply(changes));
        open();
        const auto lines = [this] {
            QStringList got;
            for (const char *name : {"paid", "balance_left", "due", "part_payments", "reminders", "notes"})
                got << line(name);
            return got;
        };
        // The lines show once the page is laid out after the reply.
        QTRY_COMPARE(lines(), shown);
        QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("customer"))->text(), QStringLiteral("Juma Mwakyusa"));
        QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("total"))->text(), QStringLiteral("TSh 132,000"));
    }

    // Each item row's labels are joined with "|": description, quantity × unit price, then the
    // line total, as 2 × 32,000 = 64,000. A missing unit price makes both amounts "TSh 0".
    void theItemsAndPayments()
    {
        _f.reply("GET", view,
                 reply({{"payments", QJsonDocument::fromJson(
                                         R"([{"counted":true,"amount":40000,"method":"cash","note":"Half",)"
                                         R"("at":"2025-03-02T10:15:00"},)"
                                         R"({"counted":false,"amount":10000,"method":"mobile_money","note":""}])")
                                         .array()}}));
        open();
        QStringList items;
        for (QWidget *row : _screen->findChildren<QWidget *>(QStringLiteral("itemRow"))) {
            QStringList texts;
            for (QLabel *label : row->findChildren<QLabel *>())
                texts << label->text();
            items << texts.join(QLatin1Char('|'));
        }
        QCOMPARE(items, QStringList({"Mchele kilo 25|2 × TSh 32,000|TSh 64,000", "Mafuta|1 × TSh 0|TSh 0"}));

        const QList<QWidget *> payments = _screen->findChildren<QWidget *>(QStringLiteral("paymentRow"));
        QCOMPARE(payments.size(), 2);
        const auto mark = [&](int i) { return payments.at(i)->findChild<GlyphView *>(); };
        const auto about = [&](int i) { return payments.at(i)->findChild<QLabel *>(QStringLiteral("about"))->text(); };
        // A counted payment shows check_circle in the done colour, and an uncounted one schedule
        // in the waiting colour.
        QCOMPARE(mark(0)->name(), QStringLiteral("check_circle"));
        QCOMPARE(mark(0)->color(), QColor(StatusColors::done));
        QCOMPARE(about(0), QStringLiteral("Cash · Half · 2 Mar 2025"));
        QCOMPARE(mark(1)->name(), QStringLiteral("schedule"));
        QCOMPARE(mark(1)->color(), QColor(StatusColors::waiting));
        // The about line joins the method name, note and time with " · "; with an empty note and
        // no time only the method and one separator remain.
        QCOMPARE(about(1), QStringLiteral("Mobile money (Velmora) · "));

        // Reloads with payments removed, after which the noPayments label replaces the rows.
        _f.reply("GET", view, reply({{"payments", QJsonValue()}}));
        QTest::keyClick(_screen, Qt::Key_F5);
        QTRY_VERIFY(_screen->findChild<QLabel *>(QStringLiteral("noPayments")));
        QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("noPayments"))->text(), QStringLiteral("No payments yet."));
    }

    void shareAndCopyTheLink()
    {
        // can_manage is false, so sharing works without the actions. share_link copies a sentence
        // with customer, number and link, and copy_link copies the bare link and toasts "Copied".
        _f.reply("GET", view, reply({{"can_manage", false}}));
        open();
        button("share_link")->click();
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("Juma Mwakyusa, here is invoice INV-0007: https://velmora.co.tz/i/inv7"));
        _screen->findChild<QToolButton *>(QStringLiteral("copy_link"))->click();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("https://velmora.co.tz/i/inv7"));
        QTRY_VERIFY(_f.shownToast());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("Copied"));
    }

    // The id is a query value: "&" or "#" in it can add no field nor cut the query.
    void theIdIsEncoded_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("target");
        // The id is percent-encoded in the query, with "&" as %26, "#" as %23 and "=" as %3D. The
        // reply is queued under the encoded target, and exactly one GET must reach it.
        QTest::newRow("letters and digits") << "inv42" << "invoices/view?id=inv42";
        QTest::newRow("&") << "a&b" << "invoices/view?id=a%26b";
        QTest::newRow("# and =") << "x#1=2" << "invoices/view?id=x%231%3D2";
    }
    void theIdIsEncoded()
    {
        QFETCH(QString, id);
        QFETCH(QString, target);
        _f.reply("GET", target.toStdString(), reply());
        open(id);
        QCOMPARE(int(_f.sent("GET", target.toStdString()).size()), 1);
        QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("customer"))->text(), QStringLiteral("Juma Mwakyusa"));
        answer("send", "confirm");
        QTRY_COMPARE(posts("invoices/send"), 1);
        // The send body is JSON, so the id travels there unencoded and must equal the raw id.
        const QJsonObject sent = QJsonDocument::fromJson(QByteArray::fromStdString(_f.sent("POST", "invoices/send").at(0).body)).object();
        QCOMPARE(sent.value("id").toString(), id);
    }

    void aFailedFirstLoadOffersARetry()
    {
        // A 404 puts the body in the error phase with the server's message, and Retry with a good
        // reply queued reaches the content phase.
        _f.reply("GET", view, QStringLiteral(R"({"success":false,"message":"No such invoice"})"), 404);
        open();
        auto *body = _screen->findChild<LoadView *>();
        QCOMPARE(body->phase(), LoadView::Phase::error);
        QCOMPARE(body->loadError()->messageLabel()->text(), QStringLiteral("No such invoice"));
        _f.reply("GET", view, reply());
        body->loadError()->retryButton()->click();
        QTRY_COMPARE(body->phase(), LoadView::Phase::content);
        QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("customer"))->text(), QStringLiteral("Juma Mwakyusa"));
    }

    void closedDuringTheRequest_data()
    {
        QTest::addColumn<bool>("action");
        QTest::newRow("its load") << false;
        QTest::newRow("an action") << true;
    }
    void closedDuringTheRequest()
    {
        QFETCH(bool, action);
        // In the "an action" row the GET is answered at once and only the send post is held; in
        // the "its load" row the GET itself is held.
        _f.reply("GET", view, reply(), 200, action ? 0ms : ScreenFixture::untilReleased);
        _f.reply("POST", "invoices/send", done, 200, ScreenFixture::untilReleased);
        // Pushed on the navigator directly, so the test can act while a request is still held.
        _screen = new InvoiceScreen(QStringLiteral("inv7"));
        _f.navigator()->push(_screen);
        if (action) {
            _f.waitLoaded(_screen);
            answer("send", "confirm");
            QTRY_COMPARE(posts("invoices/send"), 1);
        } else {
            QTRY_COMPARE(loads(), 1);
        }
        // Closing the top screen destroys it, and the QPointer must read null before the held
        // reply is released.
        _f.closeTop();
        QVERIFY(_screen.isNull());
        _f.release();
        _f.settle();
        // A finished post on a closed screen must not start a reload, so only the first GET is
        // counted.
        QCOMPARE(loads(), 1);
        // An action still tells how it went, over the window; a load says nothing.
        if (action)
            QTRY_VERIFY(_f.shownToast());
        else
            QVERIFY(!_f.shownToast());
    }

    void languageSwitchedWhileShown()
    {
        // sent is true, so the send button shows the reminder label, here in Swahili after the
        // switch.
        _f.reply("GET", view, reply({{"sent", true}}));
        open();
        _f.switchLanguage(QStringLiteral("sw"));
        QCOMPARE(button("send")->text(), QStringLiteral("Tuma kikumbusho"));
        QCOMPARE(line("part_payments"), QStringLiteral("Ndiyo (Kiwango cha chini TSh 10,000)"));
        // The first label inside an InfoLine is its title, which is retranslated in place.
        QCOMPARE(_screen->findChild<InfoLine *>(QStringLiteral("paid"))->findChild<QLabel *>()->text(),
                 QStringLiteral("Imelipwa"));
    }
};

// Runs every private slot as a test, and the moc output included after it serves the Q_OBJECT
// class defined in this file.
QTEST_MAIN(TestInvoice)
#include "tst_invoice.moc"
