/*
 * Tests the payment detail that showPayment opens over the current screen: a bottom sheet in the
 * narrow layout and a dialog in the wide one. Each test scripts the service's answer for the
 * payment, opens the detail through show or showWith, and reads the widgets it built by object
 * name. The _ended flag, set by follow once showPayment's task returns, is how tests tell that the
 * detail has finished, whether it was closed or stepped aside for another page. Other tests cover
 * load errors with retry, refund sheets stacked over the detail, language switches and the
 * phone-number-to-network lookup networkOf.
 */
#include "core/writes.h"
#include "getpaid/payment_detail.h"
#include "getpaid/receipt_picture.h"
#include "support/screen_fixture.h"
#include "ui/common/info_line.h"
#include "ui/common/load_error.h"
#include "ui/common/load_view.h"
#include "ui/common/pill.h"
#include "ui/common/sheet.h"
#include "ui/common/ui_text.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <optional>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// Wraps the given JSON members into a successful view answer for payment p1. For example,
// "status":"pending" becomes {"success":true,"payment":{"id":"p1","status":"pending"}}, so fields
// must not end with a comma.
QString viewReply(const QString &fields)
{
    return QStringLiteral(R"({"success":true,"payment":{"id":"p1",%1}})").arg(fields);
}

// Keeps whether the detail's task has ended.
QCoro::Task<> follow(QCoro::Task<> task, bool *ended)
{
    // The flag is written only after the awaited task has returned, so a true value means
    // showPayment itself has finished and not just that its widget is gone.
    co_await std::move(task);
    *ended = true;
}

} // namespace

class TestPaymentDetail : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // Set through follow by the showPayment started in show or in a test body, and reset before
    // each new start so a value left by an earlier showing cannot pass a check.
    bool _ended = false;

    // The navigator's top screen is the context showPayment is started on; the detail then appears
    // as a child of the window.
    QWidget *context() const { return _f.navigator()->top(); }
    // The detail over the window: the bottom sheet, or the dialog when wide.
    QWidget *detail() const
    {
        // The named dialog is looked for first, so in the wide layout the dialog wins even if some
        // Sheet also exists in the window; nullptr when neither is open.
        if (auto *dialog = _f.window()->findChild<QDialog *>(QStringLiteral("paymentDialog")))
            return dialog;
        return _f.window()->findChild<Sheet *>();
    }
    void show(const QString &id = QStringLiteral("p1"))
    {
        // Reset before starting, since tests that call show twice, or after a close, would
        // otherwise see the old true value.
        _ended = false;
        follow(showPayment(context(), id), &_ended);
        // showPayment builds its widget asynchronously, so the test polls until it appears before
        // waiting for its load to finish.
        QTRY_VERIFY(detail());
        _f.waitLoaded(detail());
    }
    void showWith(const QString &fields)
    {
        // Only matches the default id p1, so showWith is for tests that do not care about the id.
        _f.reply("GET", "payments/view?id=p1", viewReply(fields));
        show();
    }
    template <typename T = QWidget>
    T *find(const char *name) const
    {
        // Returns nullptr instead of crashing when no detail is open, so tests can check for
        // absence with the same helper.
        return detail() ? detail()->findChild<T *>(QLatin1String(name)) : nullptr;
    }
    QString line(const char *key) const
    {
        auto *info = find<InfoLine>(key);
        // An InfoLine that is missing and one that exists but is empty both give an empty string,
        // which is why the data rows use "" to mean "no such line".
        return info && !info->isEmpty() ? info->valueLabel()->text() : QString();
    }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        // The narrow tests run with only the view permission; the wide ones sign in again with an
        // empty list after rebuilding the layout.
        _f.signIn({"payments.view"});
    }
    void cleanup() { _f.tearDown(); }

    void theLookOfAPayment_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("status");   // the pill's label
        // An empty fee also means the "you_receive" line is absent, because the test checks both
        // lines together.
        QTest::addColumn<QString>("fee");      // "" for no fee lines
        QTest::addColumn<QString>("failure");  // "" for no failure line
        QTest::addColumn<bool>("receipt");
        QTest::addColumn<bool>("refund");
        QTest::newRow("pending") << R"("status":"pending","amount":500)" << "Waiting" << "" << "" << false << false;
        QTest::newRow("pending with a receipt") << "\"status\":\"pending\",\"receipt\":{\"url\":\"https://velmora.co.tz/r/1\"}"
                                                << "Waiting" << "" << "" << true << false;
        // A completed payment shows its fee lines even without a fee field: the fee is then "TSh
        // 0".
        QTest::newRow("completed without fee") << R"("status":"completed","amount":1000,"net_amount":990)"
                                               << "Completed" << "TSh 0" << "" << false << false;
        QTest::newRow("completed with fee") << R"("status":"completed","fee":12.5,"net_amount":987.5)" << "Completed"
                                            << "TSh 12.50" << "" << false << false;
        // An empty failure text yields no failure label at all, the same as a payment without
        // failure.
        QTest::newRow("empty failure") << R"("status":"failed","failure":"")" << "Failed" << "" << "" << false << false;
        QTest::newRow("failure") << R"("status":"failed","failure":"Not enough money")" << "Failed" << ""
                                 << "Not enough money" << false << false;
        // A null refund shows no refund button, while any refund object shows one whatever the
        // status, as the cancelled row below proves.
        QTest::newRow("refund null") << R"("status":"completed","refund":null)" << "Completed" << "TSh 0" << ""
                                     << false << false;
        QTest::newRow("refund object, any status") << R"("status":"cancelled","refund":{"refundable":20})"
                                                   << "Cancelled" << "" << "" << false << true;
    }
    void theLookOfAPayment()
    {
        QFETCH(QString, fields);
        QFETCH(QString, status);
        QFETCH(QString, fee);
        QFETCH(QString, failure);
        QFETCH(bool, receipt);
        QFETCH(bool, refund);
        showWith(fields);
        QCOMPARE(find<Pill>("status")->label(), status);
        QCOMPARE(line("fee"), fee);
        // The fee line and the "you_receive" line appear or vanish together, tied to the fee
        // column of the row.
        QCOMPARE(line("you_receive").isEmpty(), fee.isEmpty());
        auto *failureLine = find<QLabel>("failure");
        QCOMPARE(failureLine ? failureLine->text() : QString(), failure);
        // The share, picture and open buttons come as a set: all three exist exactly when the
        // payment has a receipt object.
        for (const char *name : {"shareReceipt", "receiptPicture", "openReceipt"})
            QCOMPARE(find<QPushButton>(name) != nullptr, receipt);
        QCOMPARE(find<QPushButton>("requestRefund") != nullptr, refund);
    }

    void theInformationLines()
    {
        showWith(R"("status":"completed","amount":25000,"currency":"USD","customer_name":"Amina","phone_number":"0754000001",)"
                 R"("customer_email":"amina@example.com","reference":"VM1","origin_system":"M-Pesa","origin_label":"",)"
                 R"("created_at":"2025-03-01T10:00:00+03:00","net_amount":24750,"fee":250)");
        // The headline amount uses the payment's own currency with thousands grouping, while the
        // fee and received lines below stay in TSh even though the currency is USD.
        QCOMPARE(find<QLabel>("amount")->text(), QStringLiteral("USD 25,000"));
        QCOMPARE(line("customer"), QStringLiteral("Amina"));
        QCOMPARE(line("phone"), QStringLiteral("0754000001"));
        // Only the phone line carries a copy button; the email line has none.
        QVERIFY(find<InfoLine>("phone")->copyButton());
        QCOMPARE(line("email"), QStringLiteral("amina@example.com"));
        QVERIFY(!find<InfoLine>("email")->copyButton());
        // No description field gives an empty description line, and an empty origin_label leaves
        // the origin line as just the system name.
        QCOMPARE(line("description"), QString());
        QCOMPARE(line("reference"), QStringLiteral("VM1"));
        QCOMPARE(line("payment_from"), QStringLiteral("M-Pesa"));
        QVERIFY(!line("date").isEmpty());
        QCOMPARE(line("fee"), QStringLiteral("TSh 250"));
        QCOMPARE(line("you_receive"), QStringLiteral("TSh 24,750"));
    }

    void theReceiptButtons_data()
    {
        QTest::addColumn<QString>("receipt");
        // The text that the share button puts on the clipboard is the receipt's message, or the
        // url when the message is absent.
        QTest::addColumn<QString>("shared");
        // Only an https url is opened externally; a file url or a custom scheme opens nothing,
        // even though sharing still copies the text.
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("message and https page") << "{\"url\":\"https://velmora.co.tz/r/7\",\"message\":\"Risiti: 7\"}"
                                                << "Risiti: 7" << QStringList{"external https://velmora.co.tz/r/7"};
        QTest::newRow("no message") << "{\"url\":\"https://velmora.co.tz/r/8\"}" << "https://velmora.co.tz/r/8"
                                    << QStringList{"external https://velmora.co.tz/r/8"};
        QTest::newRow("a file url") << "{\"url\":\"file:///etc/passwd\",\"message\":\"x\"}" << "x" << QStringList{};
        QTest::newRow("a custom scheme") << "{\"url\":\"velmora-pay://r/9\"}" << "velmora-pay://r/9" << QStringList{};
    }
    void theReceiptButtons()
    {
        QFETCH(QString, receipt);
        QFETCH(QString, shared);
        QFETCH(QStringList, opened);
        showWith(QStringLiteral(R"("status":"completed","receipt":%1)").arg(receipt));
        find<QPushButton>("shareReceipt")->click();
        // Sharing goes through the application clipboard, so its text is read straight from
        // QGuiApplication.
        QCOMPARE(QGuiApplication::clipboard()->text(), shared);
        find<QPushButton>("openReceipt")->click();
        _f.settle();
        QCOMPARE(_f.platform->urls.opened, opened);
        // The platform journal must hold "urls." entries exactly when something was opened, so a
        // refused url leaves no trace there either.
        QCOMPARE(_f.platform->journal.with(QStringLiteral("urls.")).isEmpty(), opened.isEmpty());
    }

    void theIdIsEncoded_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<std::string>("target");
        // Form encoding of the id: a blank becomes "+", "&" becomes "%26", "+" becomes "%2B" and
        // "#" becomes "%23"; plain digits pass unchanged.
        QTest::newRow("blank and ampersand") << "a b&c" << std::string("payments/view?id=a+b%26c");
        QTest::newRow("plus and hash") << "7+#" << std::string("payments/view?id=7%2B%23");
        QTest::newRow("plain") << "1741000000123000042" << std::string("payments/view?id=1741000000123000042");
    }
    void theIdIsEncoded()
    {
        QFETCH(QString, id);
        QFETCH(std::string, target);
        _f.reply("GET", target, viewReply(R"("status":"completed")"));
        show(id);
        // Exactly one request for the encoded target proves the id was encoded once and sent once;
        // the status pill proves the answer was applied.
        QCOMPARE(int(_f.sent("GET", target).size()), 1);
        QVERIFY(find<Pill>("status"));
    }

    void aFailedLoadOffersARetry_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // A refused answer shows the server's own message, while a payment that is not an object
        // gets the generic unreadable-answer text.
        QTest::newRow("refused") << R"({"success":false,"message":"No such payment"})" << 404 << "No such payment";
        QTest::newRow("no payment object") << R"({"success":true,"payment":[1]})" << 200
                                           << "The server gave an answer that could not be read.";
    }
    void aFailedLoadOffersARetry()
    {
        QFETCH(QString, reply);
        QFETCH(int, status);
        QFETCH(QString, message);
        _f.reply("GET", "payments/view?id=p1", reply, status);
        show();
        auto *body = detail()->findChild<LoadView *>();
        QCOMPARE(body->phase(), LoadView::Phase::error);
        QCOMPARE(body->loadError()->messageLabel()->text(), message);
        // The error body keeps a fixed height of 260 in the detail.
        QCOMPARE(body->height(), 260);

        // The retry's answer is delayed by 150 ms so the phase can be checked while the request is
        // still running.
        _f.reply("GET", "payments/view?id=p1", viewReply(R"("status":"completed")"), 200, 150ms);
        body->loadError()->retryButton()->click();
        // The error view stays visible during the retry instead of switching to a spinner.
        QCOMPARE(body->phase(), LoadView::Phase::error); // the error stays while the retry runs
        QTRY_COMPARE(body->phase(), LoadView::Phase::content);
        QVERIFY(find<Pill>("status"));
    }

    // Wide: a dialog whose close button ends it; narrow: a bottom sheet.
    void howTheDetailOpensAndCloses_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::newRow("narrow") << false;
        QTest::newRow("wide") << true;
    }
    void howTheDetailOpensAndCloses()
    {
        QFETCH(bool, wide);
        if (wide) {
            // The wide layout needs the fixture torn down and built again, followed by a fresh
            // sign-in.
            _f.tearDown();
            _f.setUp(ScreenFixture::Layout::wide);
            _f.signIn({});
        }
        showWith(R"("status":"completed")");
        auto *dialog = qobject_cast<QDialog *>(detail());
        QCOMPARE(dialog != nullptr, wide);
        if (wide) {
            // In the wide layout the dialog's card has a fixed size of 460 by 640.
            QCOMPARE(dialog->findChild<QFrame *>(QStringLiteral("dialogCard"))->size(), QSize(460, 640));
            dialog->findChild<QToolButton *>(QStringLiteral("closePanel"))->click();
        } else {
            QVERIFY(!static_cast<Sheet *>(detail())->isWide());
            // It grows to three quarters of the window's height once its layout has taken the payment.
            QTRY_VERIFY(detail()->findChild<QWidget *>(QStringLiteral("paymentSheet"))->height() >= 800 * 3 / 4);
            QTest::keyClick(detail(), Qt::Key_Escape);
        }
        // Closing has to end the showPayment task and also remove the widget; both are polled
        // because the teardown runs through the event loop.
        QTRY_VERIFY(_ended);
        QTRY_VERIFY(!detail());
    }

    // The keyboard goes back to the detail when the refund sheet over it
    // closes: Esc closes the sheet, and Esc again the detail.
    void escapeClosesTheRefundSheetThenTheDetail_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::newRow("narrow") << false;
        QTest::newRow("wide") << true;
    }
    void escapeClosesTheRefundSheetThenTheDetail()
    {
        QFETCH(bool, wide);
        if (wide) {
            _f.tearDown();
            _f.setUp(ScreenFixture::Layout::wide);
            _f.signIn({});
        }
        showWith(R"("status":"completed","refund":{"refundable":1000})");
        // Kept as a QPointer so the test can tell whether the very same detail survives the first
        // Escape and is deleted after the second.
        QPointer<QWidget> shown = detail();
        // A member's press: the button takes the focus, and gives it up
        // while its sheet is open.
        QTest::mouseClick(find<QPushButton>("requestRefund"), Qt::LeftButton);
        QPointer<Sheet> refund;
        // The refund sheet is found as the Sheet that holds a "password" field, since the detail
        // itself may also be a Sheet.
        QTRY_VERIFY((refund = [this]() -> Sheet * {
            for (Sheet *sheet : _f.window()->findChildren<Sheet *>())
                if (sheet->findChild<QLineEdit *>(QStringLiteral("password")))
                    return sheet;
            return nullptr;
        }()));
        // With a null widget QTest delivers the key to whatever holds the keyboard focus, so this
        // checks where the focus went after the refund sheet opened.
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Escape);
        QTRY_VERIFY(!refund);
        // After the first Escape the detail is still the same object and its task has not ended.
        QCOMPARE(detail(), shown.data());
        QVERIFY(!_ended);

        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Escape);
        QTRY_VERIFY(_ended);
        QTRY_VERIFY(!shown);
    }

    // The detail opened again while a refund of it without an answer is
    // being checked, its own load failing too: it says the payment is being
    // checked over its load error, not only that Velmora could not be reached.
    void openedAgainDuringTheRefundsCheck()
    {
        // A 30 ms back-off makes the write's retries, and its move to the checking phase, happen
        // quickly within the test.
        Writes::instance()->backOff = {30ms};
        showWith(R"("status":"completed","refund":{"refundable":1000})");
        // The refund request never gets an answer, which pushes the write into checking under the
        // key "refunds/request#p1".
        _f.reply("POST", "refunds/request", local::Reply::unanswered());
        // The list of refunds too: else the check may settle on it while no detail shows.
        for (const char *load : {"payments/view?id=p1", "refunds"})
            _f.reply("GET", load, local::Reply::unanswered());
        find<QPushButton>("requestRefund")->click();
        QTRY_VERIFY(_f.window()->findChild<QWidget *>(QStringLiteral("refundSheet")));
        QWidget *sheet = _f.window()->findChild<QWidget *>(QStringLiteral("refundSheet"));
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("password")), QStringLiteral("siri"));
        sheet->findChild<QPushButton *>(QStringLiteral("send"))->click();
        QTRY_COMPARE(Writes::instance()->phase(QStringLiteral("refunds/request#p1")), Writes::Phase::checking);
        QTRY_VERIFY(!_f.window()->findChild<QWidget *>(QStringLiteral("refundSheet")));
        // Escape closes the detail while the refund write is still being checked.
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Escape);
        QTRY_VERIFY(_ended);
        QTRY_VERIFY(!detail());
        _ended = false;
        // The same payment opened again; its view load also gets no answer, so it ends in the
        // error phase.
        follow(showPayment(context(), QStringLiteral("p1")), &_ended);
        QTRY_VERIFY(detail());
        auto *body = detail()->findChild<LoadView *>();
        QTRY_COMPARE(body->phase(), LoadView::Phase::error);
        // Over the load error a note says the refund is being checked; the note text comes from
        // the "view_checking" string.
        QTRY_VERIFY(body->loadError()->noteLabel()->isVisibleTo(body));
        QCOMPARE(body->loadError()->noteLabel()->text(), uiText(QStringLiteral("view_checking")));
        // Opening the detail again does not send the refund a second time.
        QCOMPARE(_f.sent("POST", "refunds/request").size(), std::size_t(1));
    }

    // Pages open under a sheet or a dialog: the detail steps aside for the picture.
    void theReceiptPictureOpensAsAPage_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::newRow("narrow") << false;
        QTest::newRow("wide") << true;
    }
    void theReceiptPictureOpensAsAPage()
    {
        QFETCH(bool, wide);
        if (wide) {
            _f.tearDown();
            _f.setUp(ScreenFixture::Layout::wide);
            _f.signIn({});
        }
        showWith("\"status\":\"completed\",\"receipt\":{\"code\":\"R-1\",\"url\":\"https://velmora.co.tz/r/1\"}");
        find<QPushButton>("receiptPicture")->click();
        // The picture button closes the detail, ends its task, and pushes the receipt picture
        // screen as the navigator's top.
        QTRY_VERIFY(!detail());
        QTRY_VERIFY(_ended);
        QTRY_VERIFY(qobject_cast<ReceiptPictureScreen *>(_f.navigator()->top()));
    }

    void networkOf_data()
    {
        QTest::addColumn<QString>("phone");
        // The expected network name, or "" when the number maps to none.
        QTest::addColumn<QString>("network");
        // A "+255" or "255" prefix, a single leading zero or no prefix at all reduce to the same
        // digits, and spaces are ignored.
        QTest::newRow("country code, spaces") << "+255 754 123 456" << "M-Pesa";
        QTest::newRow("leading 0") << "0754123456" << "M-Pesa";
        QTest::newRow("neither") << "754123456" << "M-Pesa";
        // The two digits after the prefix choose the network: 75 and 76 give one name, 65, 67, 71
        // and 77 another, 68, 69 and 78 a third, and 61 and 62 a fourth.
        QTest::newRow("75") << "0751000000" << "M-Pesa";
        QTest::newRow("76") << "0761000000" << "M-Pesa";
        QTest::newRow("65") << "0651000000" << "Mixx by Yas";
        QTest::newRow("67") << "0671000000" << "Mixx by Yas";
        QTest::newRow("71") << "255711000000" << "Mixx by Yas";
        QTest::newRow("77") << "0771000000" << "Mixx by Yas";
        QTest::newRow("068, ten digits") << "0681234567" << "Airtel Money";
        QTest::newRow("69") << "0691000000" << "Airtel Money";
        QTest::newRow("78") << "0781000000" << "Airtel Money";
        QTest::newRow("61") << "0611000000" << "HaloPesa";
        QTest::newRow("62") << "0621000000" << "HaloPesa";
        // A prefix outside those lists, a number too short to hold a prefix, or "255" alone, gives
        // "".
        QTest::newRow("080") << "0801000000" << "";
        QTest::newRow("one digit") << "7" << "";
        QTest::newRow("only 255") << "255" << "";
        // Only one leading zero is dropped: "00754..." keeps "0754..." whose first two digits
        // match no list.
        QTest::newRow("one zero dropped only") << "00754123456" << "";
        QTest::newRow("empty") << "" << "";
    }
    void networkOf()
    {
        QFETCH(QString, phone);
        QFETCH(QString, network);
        QCOMPARE(velmora::networkOf(phone), network);
    }

    void closedDuringTheRequest()
    {
        // The answer is held until the test releases it, so the detail can be closed while its
        // request is still in flight.
        _f.reply("GET", "payments/view?id=p1", viewReply(R"("status":"completed")"), 200, ScreenFixture::untilReleased);
        _ended = false;
        follow(showPayment(context(), QStringLiteral("p1")), &_ended);
        QTRY_VERIFY(detail());
        QTRY_COMPARE(int(_f.sent("GET", "payments/view?id=p1").size()), 1);
        QTest::keyClick(detail(), Qt::Key_Escape);
        QTRY_VERIFY(_ended);
        // The held answer arrives only after the detail has closed; the short wait gives it time
        // to land, and no detail must come back.
        _f.release();
        _f.settle();
        QTest::qWait(50);
        QVERIFY(!detail());
    }

    void languageSwitchedWhileShown()
    {
        showWith(R"("status":"completed","customer_name":"Amina","fee":5)");
        QCOMPARE(find<Pill>("status")->label(), QStringLiteral("Completed"));
        // Switching the language relabels the status pill, while data values such as the customer
        // name and the fee stay unchanged.
        _f.switchLanguage(QStringLiteral("sw"));
        QCOMPARE(find<Pill>("status")->label(), QStringLiteral("Yamekamilika"));
        QCOMPARE(line("customer"), QStringLiteral("Amina"));
        QCOMPARE(line("fee"), QStringLiteral("TSh 5"));
        // The relabelling reuses the loaded payment, so the view request is still counted once.
        QCOMPARE(int(_f.sent("GET", "payments/view?id=p1").size()), 1); // never loaded again
    }
};

QTEST_MAIN(TestPaymentDetail)
#include "tst_payment_detail.moc"
