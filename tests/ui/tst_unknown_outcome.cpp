// Every screen that writes, when the service takes the request and closes
// the connection before any byte of the answer: the member is told it may
// have been done, what the write changes loads again at once, and the same
// press sends nothing until such a load has answered.

#include "account/complaint_screen.h"
#include "account/documents_screen.h"
#include "account/reply_box.h"
#include "account/support_screen.h"
#include "account/ticket_screen.h"
#include "account/upload_sheet.h"
#include "billing/invoice_screen.h"
#include "billing/invoices_screen.h"
#include "billing/new_invoice_screen.h"
#include "billing/new_parts_plan.h"
#include "billing/new_recurring_plan.h"
#include "billing/parts_screen.h"
#include "billing/recurring_screen.h"
#include "core/translations.h"
#include "core/writes.h"
#include "getpaid/payments_screen.h"
#include "getpaid/payments_table.h"
#include "money/verified_statements.h"
#include "selling/drives_screen.h"
#include "selling/links_screen.h"
#include "selling/product_screen.h"
#include "selling/shop_screen.h"
#include "shell/two_step.h"
#include "support/screen_fixture.h"
#include "ui/common/floating_button.h"
#include "ui/common/segmented.h"
#include "ui/common/sheet.h"
#include "ui/common/tap_frame.h"
#include "ui/common/text_field.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace velmora;
using velmora::test::ScreenFixture;

namespace {

// One writing screen: how it is opened (its loads scripted), how the member
// gets to the button that writes (returned, pressed by the test), what a
// question after the press is answered with, the write, and the load that
// shows what the write changed, with its reply.
struct WriteCase {
    // Opens the screen with its first loads scripted and returns it.
    std::function<QWidget *(ScreenFixture &)> open;
    // Takes the member to the button that writes and returns it, or null if a step fails. The test
    // presses it and checks for null.
    std::function<QAbstractButton *(ScreenFixture &, QWidget *screen)> reach;
    QString confirm;    // the dialog button that answers a question after the press; "" for none
    std::string write;  // the POST's target
    std::string reload; // the GET that shows what it changed
    QString reloaded;   // its reply
    QString text;       // the key of the text the member reads
};

// Wraps fields into a successful reply: ok("\"a\":1") gives {"success":true,"a":1}.
QString ok(const QString &fields)
{
    return QStringLiteral(R"({"success":true,%1})").arg(fields);
}

template <typename T = QAbstractButton>
T *named(QWidget *parent, const char *name)
{
    // The child of type T under parent that carries the given name, looked up through the fixture.
    return ScreenFixture::child<T>(parent, name);
}

// A list screen whose floating button opens a form page with `save`.
template <typename Screen, typename Form>
WriteCase listForm(std::string list, QString listReply, const char *save, std::string write, std::string reload = {},
                   QString reloaded = {})
{
    WriteCase c;
    // The list's GET is scripted before the screen opens, so its first load is answered.
    c.open = [list, listReply](ScreenFixture &f) -> QWidget * {
        f.reply("GET", list, listReply);
        return f.open(new Screen);
    };
    c.reach = [save](ScreenFixture &f, QWidget *screen) -> QAbstractButton * {
        // The floating button opens the form as the top page. A missing form yields null, and the
        // test stops there.
        screen->findChild<FloatingButton *>()->click();
        Form *form = f.topPage<Form>();
        return form ? named(form, save) : nullptr;
    };
    c.write = std::move(write);
    // Without a reload of its own the list loads again, with the same reply.
    c.reload = reload.empty() ? list : std::move(reload);
    c.reloaded = reloaded.isEmpty() ? listReply : std::move(reloaded);
    c.text = QStringLiteral("outcome_unknown");
    return c;
}

// A list screen whose button `opener` opens a sheet `sheet` with `save`.
template <typename Screen>
WriteCase listSheet(std::string list, QString listReply, const char *opener, const char *sheet, const char *save,
                    std::string write, std::function<void(QWidget *)> fill = {})
{
    WriteCase c;
    c.open = [list, listReply](ScreenFixture &f) -> QWidget * {
        f.reply("GET", list, listReply);
        return f.open(new Screen);
    };
    c.reach = [opener, sheet, save, fill](ScreenFixture &f, QWidget *screen) -> QAbstractButton * {
        // A null opener means the screen's floating button opens the sheet.
        QAbstractButton *open = opener ? named(screen, opener) : screen->findChild<FloatingButton *>();
        QTest::mouseClick(open, Qt::LeftButton);
        // The open sheet's content, looked up by the given name. Null ends the case, and the test
        // fails on the null button.
        QWidget *content = f.sheetContent(sheet);
        if (!content)
            return nullptr;
        // Some sheets need fields filled before save is pressed.
        if (fill)
            fill(content);
        return named(content, save);
    };
    c.write = std::move(write);
    c.reload = list;
    c.reloaded = listReply;
    c.text = QStringLiteral("outcome_unknown");
    return c;
}

// A page of one record whose action `button` posts, after typing into its reply box when `typed` is given.
template <typename Screen>
WriteCase pageAction(QString id, std::string view, QString viewReply, const char *button, std::string write,
                     QString typed = {}, QString confirm = {})
{
    WriteCase c;
    c.open = [id, view, viewReply](ScreenFixture &f) -> QWidget * {
        f.reply("GET", view, viewReply);
        return f.open(new Screen(id));
    };
    c.reach = [button, typed](ScreenFixture &, QWidget *screen) -> QAbstractButton * {
        // Without typed text the button is found by its name. With it, the text goes into the
        // page's ReplyBox and its send button is returned, so button is not used.
        if (typed.isEmpty())
            return named(screen, button);
        auto *box = screen->findChild<ReplyBox *>();
        box->edit()->setPlainText(typed);
        return box->sendButton();
    };
    c.confirm = std::move(confirm);
    c.write = std::move(write);
    // The record's own view is what loads again after the write.
    c.reload = view;
    c.reloaded = viewReply;
    c.text = QStringLiteral("outcome_unknown");
    return c;
}

// Replies for the record pages and the two-step screen, shared by the rows below.
const QString invoice = ok(QStringLiteral(
    R"("invoice":{"number":"INV-0007","customer_name":"Juma","total":132000,"state":"sent","state_label":"Sent",)"
    R"("balance":92000,"sent":false,"can_manage":true,"items":[{"description":"Mchele","quantity":2,"unit_price":32000}]})"));
const QString ticket =
    ok(QStringLiteral(R"("ticket":{"code":"TK-1","subject":"No money yet","status":"open","status_label":"Open"})"));
const QString complaint = ok(QStringLiteral(
    R"("complaint":{"code":"LL-1","reason":"No goods","status_label":"Being checked","amount":5000,)"
    R"("customer_name":"Baraka","held":5000,"can_answer":true,"open":true,"notes":[]})"));
const QString twoStepOn = ok(QStringLiteral(
    R"("active":true,"method":"sms","target":"+255 754 *** 387","backup_left":10,"feature_on":true)"));

} // namespace

// Lets WriteCase be used as a QTest data column.
Q_DECLARE_METATYPE(WriteCase)

class TestUnknownOutcome : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // A temporary folder for the PDF the upload case picks. It lives as long as the test object.
    QTemporaryDir _dir;
    QString _pdf;

    // Whether the member reads `text`: in a bar over the window or a line of it.
    bool reads(const QString &text) const
    {
        // A bar is a toast the fixture recorded. Otherwise any visible label in the window whose
        // text is exactly text counts.
        if (_f.toasts().contains(text))
            return true;
        for (QLabel *label : _f.window()->findChildren<QLabel *>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    }
    // Presses `button` as a member can: only while it shows and works.
    static void pressAgain(QAbstractButton *button)
    {
        // A hidden or disabled button is left alone, as a member could not press it.
        if (button && button->isVisible() && button->isEnabled())
            QTest::mouseClick(button, Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        // The fixture's service must start before anything else can run.
        QVERIFY(_f.startService());
        _pdf = _dir.filePath(QStringLiteral("Licence.pdf"));
        QFile pdf(_pdf);
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        // A few bytes in PDF form, written once for the document upload case.
        pdf.write("%PDF-1.4\n%%EOF\n");
    }
    void init()
    {
        // Each test starts over and signs in with these access names, one for each area the
        // screens below open.
        _f.setUp();
        _f.signIn({QStringLiteral("invoices.view"), QStringLiteral("parts.view"), QStringLiteral("recurring.view"),
                   QStringLiteral("links.view"), QStringLiteral("contributions.view"), QStringLiteral("support"),
                   QStringLiteral("reports"), QStringLiteral("refunds.view"), QStringLiteral("documents"), QStringLiteral("payments.view")});
    }
    void cleanup() { _f.tearDown(); }

    void aWriteWithoutAnAnswer_data()
    {
        QTest::addColumn<WriteCase>("write");
        // An empty list the member may manage, shared by the invoice and parts rows.
        const QString invoices = ok(QStringLiteral(R"("items":[],"can_manage":true)"));
        QTest::newRow("new invoice") << listForm<InvoicesScreen, NewInvoiceScreen>(
            "invoices?status=open", invoices, "save_invoice", "invoices/create");
        QTest::newRow("new pay-in-parts plan") << listForm<PartsScreen, NewPlanScreen>(
            "parts?show=open&q=", invoices, "start_plan", "parts/create");
        const QString plans =
            ok(QStringLiteral(R"("items":[],"can_manage":true,"minimum":2500,"frequencies":[{"key":"week","label":"Weekly"}])"));
        // The recurring plan saves into the pending list, so that list, not the active one, loads
        // again.
        QTest::newRow("new recurring plan") << listForm<RecurringScreen, NewRecurringPlanScreen>(
            "recurring?show=active", plans, "save_plan", "recurring/create", "recurring?show=pending", plans);

        WriteCase product;
        const QString shop = ok(QStringLiteral(R"("can_manage":true,"link":"https://pay.velmora.co.tz/@mama/shop",)"
                                               R"("products":[{"id":"p1","name":"Sukari","price":3200}],"orders":[])"));
        product.open = [shop](ScreenFixture &f) -> QWidget * {
            f.reply("GET", "shop?show=paid", shop);
            auto *screen = f.open(new ShopScreen);
            // Switches the segmented bar to its button "1" before the test looks for product rows.
            screen->findChild<SegmentedBar *>()->button(QStringLiteral("1"))->click();
            return screen;
        };
        product.reach = [](ScreenFixture &f, QWidget *screen) -> QAbstractButton * {
            // Rows come from a load, so the test waits up to 5 seconds for the first product row.
            QWidget *row = nullptr;
            (void)QTest::qWaitFor([&] { return (row = screen->findChild<TapFrame *>(QStringLiteral("productRow"))); }, 5000);
            if (!row)
                return nullptr;
            // Presses the row centred, 12 pixels below its top.
            QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, 12));
            ProductScreen *editor = f.topPage<ProductScreen>();
            return editor ? named(editor, "save") : nullptr;
        };
        product.write = "shop/product";
        product.reload = "shop?show=paid";
        product.reloaded = shop;
        product.text = QStringLiteral("outcome_unknown");
        QTest::newRow("product (upload)") << product;

        const QString links = ok(QStringLiteral(R"("items":[],"can_create":true,"can_delete":true)"));
        QTest::newRow("new payment link")
            << listSheet<LinksScreen>("links", links, "new_link", "newLinkSheet", "make_link", "links/create");
        const QString drives = ok(QStringLiteral(R"("items":[],"can_manage":true)"));
        QTest::newRow("new drive")
            << listSheet<MichangoScreen>("michango?status=open", drives, "new_drive", "newDriveSheet", "save",
                                         "michango/create", [](QWidget *sheet) {
                                             // The drive sheet gets a name typed in before save is
                                             // pressed.
                                             QTest::keyClicks(named<TextField>(sheet, "drive_name")->edit(), "Harusi");
                                         });
        const QString tickets = ok(QStringLiteral(R"("items":[],"categories":["Technical"])"));
        QTest::newRow("support ticket")
            << listSheet<SupportScreen>("support", tickets, nullptr, "newTicketSheet", "send", "support/action",
                                        [](QWidget *sheet) {
                                            QTest::keyClicks(named<TextField>(sheet, "subject")->edit(), "Help");
                                            named<QPlainTextEdit>(sheet, "description")->setPlainText("Paid at 10");
                                        });
        // This row and the complaint row type into the page's reply box and press its send button.
        // Only the complaint answer is asked about first.
        QTest::newRow("ticket reply") << pageAction<TicketScreen>("t1", "support/view?id=t1", ticket, nullptr,
                                                                  "support/action", "Still nothing");
        QTest::newRow("complaint answer")
            << pageAction<ComplaintScreen>("c1", "complaints/view?id=c1", complaint, nullptr, "complaints/reply",
                                           "Sent on Monday", "confirm");
        // The invoice's send button asks a question first, answered with "confirm".
        QTest::newRow("invoice sent again")
            << pageAction<InvoiceScreen>("inv7", "invoices/view?id=inv7", invoice, "send", "invoices/send", {},
                                         "confirm");

        WriteCase verified;
        const QString months = ok(QStringLiteral(R"("months":[{"month":"m1","label":"Month 1"}])"));
        const QString checks = ok(QStringLiteral(R"("checks":[])"));
        // Both loads of the statements screen are scripted. The checks list is the one the write
        // changes.
        verified.open = [months, checks](ScreenFixture &f) -> QWidget * {
            f.reply("GET", "statements", months);
            f.reply("GET", "statements/checks", checks);
            return f.open(new VerifiedStatementsScreen);
        };
        verified.reach = [](ScreenFixture &, QWidget *screen) -> QAbstractButton * {
            // A note is typed before make is pressed.
            QTest::keyClicks(named<TextField>(screen, "note")->edit(), "CRDB loan");
            return named(screen, "make");
        };
        verified.write = "statements/verify";
        verified.reload = "statements/checks";
        verified.reloaded = checks;
        verified.text = QStringLiteral("outcome_unknown");
        QTest::newRow("verified statement") << verified;

        WriteCase refund;
        const std::string payments = "payments?status=all&range=all&offset=0";
        const QString paymentList = QStringLiteral(R"({"success":true,"items":[{"id":"p1","status":"completed"}]})");
        refund.open = [payments, paymentList](ScreenFixture &f) -> QWidget * {
            f.reply("GET", payments, paymentList);
            // The payment's own view is scripted too, since the click on the first row loads it.
            f.reply("GET", "payments/view?id=p1",
                    R"({"success":true,"payment":{"id":"p1","status":"completed","refund":{"refundable":5}}})");
            return f.open(new PaymentsScreen);
        };
        refund.reach = [](ScreenFixture &f, QWidget *screen) -> QAbstractButton * {
            auto *list = static_cast<PaymentsScreen *>(screen);
            auto *view = list->findChild<QAbstractItemView *>();
            // Clicks the centre of row 0 in the list's item view.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->visualRect(list->model()->index(0, 0)).center());
            // The refund button comes with the payment's view, so the test waits up to 5 seconds
            // for it anywhere in the window.
            QPushButton *open = nullptr;
            (void)QTest::qWaitFor(
                [&] { return (open = f.window()->findChild<QPushButton *>(QStringLiteral("requestRefund"))); }, 5000);
            if (!open)
                return nullptr;
            open->click();
            QWidget *sheet = f.sheetContent("refundSheet");
            if (!sheet)
                return nullptr;
            // The refund sheet takes a password before send is pressed.
            QTest::keyClicks(named<QLineEdit>(sheet, "password"), QStringLiteral("siri"));
            return named(sheet, "send");
        };
        refund.write = "refunds/request";
        refund.reload = payments;
        refund.reloaded = paymentList;
        refund.text = QStringLiteral("outcome_unknown");
        QTest::newRow("refund request") << refund;

        WriteCase document;
        const QString documents = ok(QStringLiteral(
            R"("items":[{"type":"licence","label":"Business licence","can_upload":true}],"kyc_status":"pending")"));
        document.open = [documents](ScreenFixture &f) -> QWidget * {
            f.reply("GET", "documents", documents);
            f.reply("GET", "app/me", QStringLiteral(R"({"success":true,"user":{"first_name":"Neema"}})"));
            return f.open(new DocumentsScreen);
        };
        // The file path is captured by value, since this lambda runs later, during the test.
        document.reach = [pdf = _pdf](ScreenFixture &f, QWidget *screen) -> QAbstractButton * {
            // Each card carries its type in a docType property. The licence card's upload button
            // opens the sheet.
            for (QWidget *card : screen->findChildren<QWidget *>())
                if (card->property("docType").toString() == QLatin1String("licence"))
                    named(card, "upload")->click();
            QWidget *sheet = f.sheetContent("uploadSheet");
            if (!sheet)
                return nullptr;
            // The platform's file picker is set to answer with the test PDF before the pdf button
            // asks for a file.
            f.platform->files.answer = pdf;
            // Waits up to 5 seconds until the sheet holds the picked file, so send has something
            // to upload.
            named(sheet, "pdf")->click();
            (void)QTest::qWaitFor([sheet] { return !static_cast<UploadSheet *>(sheet)->files().isEmpty(); }, 5000);
            return named(sheet, "send");
        };
        document.write = "documents/upload";
        document.reload = "documents";
        document.reloaded = documents;
        document.text = QStringLiteral("outcome_unknown");
        QTest::newRow("document upload") << document;

        WriteCase codes;
        codes.open = [](ScreenFixture &f) -> QWidget * {
            f.reply("GET", "twofactor", twoStepOn);
            return f.open(new TwoStepScreen);
        };
        codes.reach = [](ScreenFixture &, QWidget *screen) { return named(screen, "newBackupCodes"); };
        // Replacing backup codes asks the member to continue first and has its own text key,
        // checked once the held load has answered.
        codes.confirm = QStringLiteral("continue");
        codes.write = "twofactor/action";
        codes.reload = "twofactor";
        codes.reloaded = twoStepOn;
        codes.text = QStringLiteral("codes_maybe_replaced");
        QTest::newRow("new backup codes") << codes;
    }
    void aWriteWithoutAnAnswer()
    {
        QFETCH(WriteCase, write);
        // The POST is scripted to go unanswered before the screen even opens, so the first press
        // meets it.
        _f.reply("POST", write.write, local::Reply::unanswered());
        QWidget *screen = write.open(_f);
        QVERIFY(screen);
        // Lets the screen's first loads answer before the member acts.
        _f.settle();
        const QPointer<QAbstractButton> button = write.reach(_f, screen);
        QVERIFY(button);
        // Counts the reload GETs so far, so that only the ones after the press count.
        const int loads = int(_f.sent("GET", write.reload).size());
        // What the write changed shows once this answer is let go; the loads
        // after it (the lists of what it changed load again) answer at once.
        local::Reply held = local::Reply::json(write.reloaded.toStdString());
        // The first reload after the press waits until release(); the next one answers at once.
        held.held = true;
        _f.replies("GET", write.reload, {held, local::Reply::json(write.reloaded.toStdString())});
        // The app's load that checks the write, where it is another: only an
        // accepted one settles it.
        const QString check = Writes::routeOf(QString::fromStdString(write.write)).check;
        // When the checking load is the reload itself it is already scripted. Otherwise it gets
        // the reloaded reply so the write can settle.
        if (!check.isEmpty() && check.toStdString() != write.reload)
            _f.reply("GET", check.toStdString(), write.reloaded);

        QTest::mouseClick(button, Qt::LeftButton);
        // A question after the press must be on screen, have its password field filled if it has
        // one, and be answered with the named button.
        if (!write.confirm.isEmpty()) {
            QTRY_VERIFY(_f.dialog());
            QVERIFY(QTest::qWaitForWindowExposed(_f.dialog()));
            if (auto *password = _f.dialog()->findChild<QLineEdit *>())
                QTest::keyClicks(password, QStringLiteral("neema2024"));
            QVERIFY(_f.clickInDialog(write.confirm));
        }
        // The screen's own load, and the app's load that settles the write when it is the same.
        QTRY_VERIFY(int(_f.sent("GET", write.reload).size()) >= loads + 1);
        // Exactly one POST went out. Then any of three texts passes, since the member may already
        // read that the write was checked.
        QCOMPARE(int(_f.sent("POST", write.write).size()), 1);
        // Told that it may have been done, or already that what Velmora has shows.
        QVERIFY(reads(uiText(QStringLiteral("outcome_unknown"))) || reads(uiText(write.text))
                || reads(uiText(QStringLiteral("outcome_checked"))));

        // The same press, while the load is on its way: nothing goes.
        pressAgain(button);
        QCoreApplication::processEvents();
        // The second press opened no question either.
        QVERIFY(!_f.dialog());
        QCOMPARE(int(_f.sent("POST", write.write).size()), 1);

        // Lets the held reload answer. Even after that, no second POST follows.
        _f.release();
        _f.settle();
        QCOMPARE(int(_f.sent("POST", write.write).size()), 1);
        // A write the service cannot show again says what may have happened.
        if (write.text != QLatin1String("outcome_unknown"))
            QTRY_VERIFY(reads(uiText(write.text)));
    }
};

// QTEST_MAIN creates the QApplication and runs each private slot as a test.
QTEST_MAIN(TestUnknownOutcome)
#include "tst_unknown_outcome.moc"
