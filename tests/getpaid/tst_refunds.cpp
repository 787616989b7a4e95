/*
 * Tests the refunds list screen and the refund-request sheet. The list comes from a canned GET
 * refunds reply and is checked in the narrow layout, as rows, and in the wide layout, as a
 * `DeskTable`; the checks cover its banner, pill colours, detail sheet, load errors and reloads.
 * The request sheet is opened through `requestRefund`, and `keep` records its outcome in
 * `_answer`. The remaining tests cover form validation, the POST body and refusals. They also
 * cover a held request outliving its sheet, detail panel or session, checking whether the payments
 * list reloads, whether the state version rises and which toasts show. Each test starts in the
 * narrow layout, signed in with `payments.view` and `refunds.view`.
 */
#include "core/json_fields.h"
#include "getpaid/payment_detail.h"
#include "getpaid/payments_screen.h"
#include "getpaid/payments_table.h"
#include "getpaid/refund_request.h"
#include "getpaid/refunds_screen.h"
#include "support/screen_fixture.h"
#include "ui/common/desk.h"
#include "ui/common/desk_table.h"
#include "ui/common/info_line.h"
#include "ui/common/load_error.h"
#include "ui/common/load_view.h"
#include "ui/common/pill.h"
#include "ui/common/sheet.h"
#include "ui/common/toast.h"

#include <QAbstractItemView>
#include <QAction>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <optional>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// The pill colours: green for completed, red for rejected and failed, amber for waiting and for an
// item without a status.
const QColor green = QColor::fromRgb(0xFF177D48);
const QColor red = QColor::fromRgb(0xFFC0392B);
const QColor amber = QColor::fromRgb(0xFFB7791F);

QJsonObject object(const QString &json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// Builds a refund item whose id is "rf-" plus the status and whose label is "Label " plus the
// status, for 300 of a 1000 payment. `extra` is spliced in before the closing brace, so it must
// start with a comma.
QString refund(const QString &status, const QString &extra = {})
{
    return QStringLiteral(R"({"id":"rf-%1","status":"%1","status_label":"Label %1","amount":300,)"
                          R"("customer_name":"Amina","created_at":"2025-03-01T10:00:00+03:00","payment_reference":"VM9",)"
                          R"("payment_amount":1000,"reason":"Returned"%2})")
        .arg(status, extra);
}

// Keeps the message of what requestRefund yields ("no answer" for an
// outcome without a reply), so that a test sees when it arrives.
QCoro::Task<> keep(QCoro::Task<std::optional<FormOutcome>> task, std::optional<std::optional<QString>> *out)
{
    // An empty outcome stores an empty inner optional; a reply without a message field gives an
    // empty string, as in `aRefusalKeepsTheSheet`.
    const std::optional<FormOutcome> outcome = co_await std::move(task);
    if (!outcome)
        out->emplace(std::nullopt);
    else
        out->emplace(outcome->reply ? fieldText(*outcome->reply, "message") : QStringLiteral("no answer"));
}

} // namespace

class TestRefunds : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    QPointer<RefundsScreen> _screen;
    // The outer optional stays empty until the request task ends; the inner one is as `keep` sets
    // it.
    std::optional<std::optional<QString>> _answer;

    // `init` calls this with narrow, so a test that needs wide calls it again, which tears down
    // the first setup.
    void setUp(bool wide)
    {
        _f.tearDown();
        _f.setUp(wide ? ScreenFixture::Layout::wide : ScreenFixture::Layout::narrow);
        _f.signIn({"payments.view", "refunds.view"});
    }
    // The reply is registered before the screen is opened, since the screen asks for the list when
    // opened.
    void open(const QString &reply)
    {
        _f.reply("GET", "refunds", reply);
        _screen = _f.open(new RefundsScreen);
    }
    QString bannerText() const { return _screen->findChild<QLabel *>(QStringLiteral("bannerText"))->text(); }
    QList<Pill *> pills() const { return _screen->findChildren<Pill *>(); }

    // The refund sheet of `payment`, opened as the payment detail opens it.
    void ask(const QString &payment)
    {
        // Cleared first, so a second `ask` in one test is not satisfied by an earlier answer.
        _answer.reset();
        keep(requestRefund(_f.navigator()->top(), object(payment)), &_answer);
        QTRY_VERIFY(sheet());
    }
    // Looked up across the whole window by object name; it returns null once the sheet has closed,
    // which tests use to see it gone.
    QWidget *sheet() const { return _f.window()->findChild<QWidget *>(QStringLiteral("refundSheet")); }
    template <typename T>
    T *field(const char *name) const
    {
        return sheet()->findChild<T *>(QLatin1String(name));
    }
    QPushButton *send() const { return field<QPushButton>("send"); }
    QStringList toasts() const { return _f.toasts(); }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init() { setUp(false); }
    void cleanup() { _f.tearDown(); }

    void theBannerAndTheStatusColours_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<QString>("banner");
        const QString help =
            "To refund: open a completed payment in Payments, then tap \"Request refund\".";
        QTest::newRow("narrow, enabled") << false << "true" << help;
        QTest::newRow("wide, enabled") << true << "true" << help;
        QTest::newRow("narrow, off") << false << "false" << "Refunds are not available right now.";
        // In JSON this "1" is a number, not `true`, so refunds count as unavailable.
        QTest::newRow("wide, not exactly true") << true << "1" << "Refunds are not available right now.";
    }
    void theBannerAndTheStatusColours()
    {
        QFETCH(bool, wide);
        QFETCH(QString, enabled);
        QFETCH(QString, banner);
        setUp(wide);
        open(QStringLiteral(R"({"success":true,"enabled":%1,"items":[%2,%3,%4,%5,%6]})")
                 .arg(enabled, refund("completed"), refund("rejected"), refund("failed"), refund("waiting"),
                      R"({"amount":5})"));
        QCOMPARE(bannerText(), banner);
        const QList<Pill *> shown = pills();
        QCOMPARE(shown.size(), 5);
        const QList<QColor> colours{green, red, red, amber, amber};
        const QStringList labels{"Label completed", "Label rejected", "Label failed", "Label waiting", ""};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(shown.at(i)->color(), colours.at(i));
            QCOMPARE(shown.at(i)->label(), labels.at(i));
        }
        // The table exists only in the wide layout.
        QCOMPARE(_screen->findChild<DeskTable *>() != nullptr, wide);
    }

    void theWideTable()
    {
        setUp(true);
        open(QStringLiteral(R"({"success":true,"enabled":true,"items":[%1,{"payment_amount":50,"amount":7}]})")
                 .arg(refund("completed")));
        auto *table = _screen->findChild<DeskTable *>();
        QCOMPARE(table->rowCount(), 2);
        const auto text = [table](int row, int column) {
            return table->slot(row, column)->findChild<QLabel *>()->text();
        };
        QCOMPARE(text(0, 1), QStringLiteral("Amina"));
        // The payment column joins the payment reference and its formatted amount with a middle
        // dot; 1000 shows as "TSh 1,000".
        QCOMPARE(text(0, 2), QStringLiteral("VM9 · TSh 1,000"));
        QCOMPARE(text(0, 3), QStringLiteral("Returned"));
        QCOMPARE(text(0, 4), QStringLiteral("TSh 300"));
        // A missing reference still leaves the separator, with its leading space.
        QCOMPARE(text(1, 2), QStringLiteral(" · TSh 50")); // no payment reference
        QCOMPARE(text(1, 4), QStringLiteral("TSh 7"));
        QCOMPARE(table->headerSlot(3)->findChild<QLabel *>()->text(), QStringLiteral("REASON"));
    }

    void noItemsShowsTheBannerAndTheEmptyText_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::newRow("narrow") << false;
        QTest::newRow("wide") << true;
    }
    void noItemsShowsTheBannerAndTheEmptyText()
    {
        QFETCH(bool, wide);
        setUp(wide);
        // A reply without `items` is treated as an empty list.
        open(R"({"success":true,"enabled":true})");
        QVERIFY(bannerText().startsWith(QStringLiteral("To refund")));
        // The empty text is the table's own empty label when wide, and the `noRefunds` label when
        // narrow.
        const QLabel *empty = wide ? _screen->findChild<DeskTable *>()->emptyLabel()
                                   : _screen->findChild<QLabel *>(QStringLiteral("noRefunds"));
        QCOMPARE(empty->text(), QStringLiteral("No refunds yet."));
    }

    void theDetailOfARefund_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::newRow("narrow") << false;
        QTest::newRow("wide") << true;
    }
    void theDetailOfARefund()
    {
        QFETCH(bool, wide);
        setUp(wide);
        open(QStringLiteral(R"({"success":true,"enabled":true,"items":[%1,%2]})")
                 .arg(refund("completed"), refund("rejected", R"(,"payment_reference":null,"note":"Sent back")")));
        if (wide)
            QTest::mouseClick(_screen->findChild<DeskTable *>()->band(1), Qt::LeftButton);
        else
            QTest::mouseClick(_screen->findChildren<QWidget *>(QStringLiteral("refundRow")).at(1), Qt::LeftButton);
        auto *detail = _f.window()->findChild<QWidget *>(QStringLiteral("refundDetail"));
        QVERIFY(detail);
        // The detail sheet is wide exactly when the layout is.
        QCOMPARE(_f.window()->findChild<Sheet *>()->isWide(), wide);
        QCOMPARE(detail->findChild<QLabel *>(QStringLiteral("amount"))->text(), QStringLiteral("TSh 300"));
        QCOMPARE(detail->findChild<Pill *>()->color(), red);
        const auto line = [detail](const char *key) { return detail->findChild<InfoLine *>(QLatin1String(key)); };
        // The reference line shows the refund id and can be copied; the customer line cannot.
        QCOMPARE(line("reference")->valueLabel()->text(), QStringLiteral("rf-rejected"));
        QVERIFY(line("reference")->copyButton());
        QVERIFY(!line("customer")->copyButton());
        // A null reference is shown like a missing one.
        QCOMPARE(line("payment")->valueLabel()->text(), QStringLiteral(" · TSh 1,000"));
        QCOMPARE(line("reason")->valueLabel()->text(), QStringLiteral("Returned"));
        QCOMPARE(line("velmora_note")->valueLabel()->text(), QStringLiteral("Sent back"));
        QVERIFY(!line("date")->isEmpty());
    }

    void aFailedFirstLoadOffersARetryAndAFailedReloadKeepsTheList()
    {
        // A failed first load shows the error phase with the server's message.
        _f.reply("GET", "refunds", R"({"success":false,"message":"Server down"})", 500);
        _screen = _f.open(new RefundsScreen);
        LoadView *body = _screen->findChild<LoadView *>();
        QCOMPARE(body->phase(), LoadView::Phase::error);
        QCOMPARE(body->loadError()->messageLabel()->text(), QStringLiteral("Server down"));

        _f.reply("GET", "refunds", QStringLiteral(R"({"success":true,"enabled":true,"items":[%1]})").arg(refund("completed")));
        body->loadError()->retryButton()->click();
        QTRY_COMPARE(pills().size(), 1);

        _f.reply("GET", "refunds", R"({"success":false,"message":"Server down"})", 500);
        // F5 reloads; together with the first load and the retry this makes three GETs.
        QTest::keyClick(_screen, Qt::Key_F5);
        QTRY_COMPARE(int(_f.sent("GET", "refunds").size()), 3);
        _f.settle();
        // A failed reload keeps the shown list and says nothing.
        QCOMPARE(body->phase(), LoadView::Phase::content);
        QCOMPARE(pills().size(), 1);
        QVERIFY(toasts().isEmpty());
    }

    void theAmountStartsWithTheWholeRefundable_data()
    {
        QTest::addColumn<QString>("refund");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("line");
        // The amount field starts with the whole part of the refundable, 90 of 90.75, while the
        // line shows the exact figure.
        QTest::newRow("fraction cut") << R"({"refundable":90.75})" << "90" << "Amina · TSh 100 · up to TSh 90.75";
        // Without `refundable`, both the field and the line use 0.
        QTest::newRow("absent") << R"({})" << "0" << "Amina · TSh 100 · up to TSh 0";
        QTest::newRow("whole") << R"({"refundable":100})" << "100" << "Amina · TSh 100 · up to TSh 100";
    }
    void theAmountStartsWithTheWholeRefundable()
    {
        QFETCH(QString, refund);
        QFETCH(QString, amount);
        QFETCH(QString, line);
        ask(QStringLiteral(R"({"id":"p1","amount":100,"customer_name":"Amina","refund":%1})").arg(refund));
        QCOMPARE(field<QLineEdit>("amount")->text(), amount);
        bool shown = false;
        for (const QLabel *label : sheet()->findChildren<QLabel *>())
            shown = shown || label->text() == line;
        QVERIFY(shown);
        QCOMPARE(field<QLineEdit>("password")->echoMode(), QLineEdit::Password);
        QCOMPARE(send()->text(), QStringLiteral("Request refund"));
    }

    // The body carries the fields in order: the id as sent, the digits and
    // the reason trimmed, the password as typed.
    void theRequestBody_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("password");
        QTest::addColumn<std::string>("body");
        // The id is spliced into the JSON raw, so a quoted id is sent as a string and 42 as a
        // number. The amount always goes as a string, the reason loses its surrounding blanks and
        // newline, and the password keeps its blanks.
        QTest::newRow("as typed") << R"("p1")" << "60" << "  Returned goods \n" << "s3cret"
                                  << std::string(R"({"payment":"p1","amount":"60","reason":"Returned goods","password":"s3cret"})");
        QTest::newRow("empty amount, numeric id") << "42" << "" << "" << " pass "
                                                  << std::string(R"({"payment":42,"amount":"","reason":"","password":" pass "})");
        QTest::newRow("a password of one space") << R"("p1")" << "5" << "" << " "
                                                 << std::string(R"({"payment":"p1","amount":"5","reason":"","password":" "})");
        // The amount field refuses letters, so typing "1a2" leaves "12".
        QTest::newRow("letters are not typed") << R"("p1")" << "1a2" << "" << "x"
                                               << std::string(R"({"payment":"p1","amount":"12","reason":"","password":"x"})");
    }
    void theRequestBody()
    {
        QFETCH(QString, id);
        QFETCH(QString, amount);
        QFETCH(QString, reason);
        QFETCH(QString, password);
        QFETCH(std::string, body);
        _f.reply("POST", "refunds/request", R"({"success":true,"message":"Asked."})");
        ask(QStringLiteral(R"({"id":%1,"amount":100,"refund":{"refundable":90}})").arg(id));
        // The field starts at 90, the whole refundable, so it is cleared before typing.
        field<QLineEdit>("amount")->clear();
        QTest::keyClicks(field<QLineEdit>("amount"), amount);
        field<QPlainTextEdit>("reason")->setPlainText(reason);
        QTest::keyClicks(field<QLineEdit>("password"), password);
        send()->click();
        QTRY_VERIFY(_answer);
        QCOMPARE(*_answer, std::optional<QString>("Asked."));
        const auto sent = _f.sent("POST", "refunds/request");
        QCOMPARE(int(sent.size()), 1);
        QCOMPARE(sent.at(0).body, body);
        // An accepted request closes the sheet.
        QTRY_VERIFY(!sheet());
    }

    void anEmptyPasswordIsNeverSent()
    {
        ask(R"({"id":"p1","refund":{"refundable":90}})");
        // Pressed with the password field still empty.
        send()->click();
        QLabel *error = field<QLabel>("error");
        QVERIFY(error->isVisibleTo(sheet()));
        QCOMPARE(error->text(), QStringLiteral("Type your password."));
        _f.settle();
        // The sheet stays open with no POST sent and no outcome.
        QVERIFY(_f.sent("POST", "refunds/request").empty());
        QVERIFY(sheet());
        QVERIFY(!_answer);
    }

    void theReasonTakesThreeHundredCharacters()
    {
        ask(R"({"id":"p1","refund":{"refundable":90}})");
        auto *reason = field<QPlainTextEdit>("reason");
        reason->setFocus();
        // Typing stops at 300 characters, and further typing or pasting is cut to fit.
        QTest::keyClicks(reason, QString(300, QLatin1Char('a')));
        QCOMPARE(reason->toPlainText().size(), 300);
        QTest::keyClicks(reason, QStringLiteral("b"));
        QCOMPARE(reason->toPlainText(), QString(300, QLatin1Char('a')));
        reason->insertPlainText(QStringLiteral("pasted"));
        QCOMPARE(reason->toPlainText().size(), 300);
        bool counted = false;
        for (const QLabel *label : sheet()->findChildren<QLabel *>())
            counted = counted || label->text() == QLatin1String("300/300");
        QVERIFY(counted);
    }

    void aRefusalKeepsTheSheet()
    {
        // A 403 refusal carrying a message.
        _f.reply("POST", "refunds/request", R"({"success":false,"message":"Wrong password."})", 403);
        ask(R"({"id":"p1","refund":{"refundable":90}})");
        field<QPlainTextEdit>("reason")->setPlainText(QStringLiteral("Broken"));
        QTest::keyClicks(field<QLineEdit>("password"), QStringLiteral("nope"));
        send()->click();
        // The button is disabled while the request runs and comes back once it is refused.
        QVERIFY(!send()->isEnabled());
        QTRY_VERIFY(send()->isEnabled());
        // The server's message is shown in the sheet, with every field kept as typed.
        QCOMPARE(field<QLabel>("error")->text(), QStringLiteral("Wrong password."));
        QVERIFY(field<QLabel>("error")->isVisibleTo(sheet()));
        QCOMPARE(field<QLineEdit>("password")->text(), QStringLiteral("nope"));
        QCOMPARE(field<QPlainTextEdit>("reason")->toPlainText(), QStringLiteral("Broken"));
        QCOMPARE(field<QLineEdit>("amount")->text(), QStringLiteral("90"));
        // A refusal gives no outcome and no toast.
        QVERIFY(!_answer);
        QVERIFY(toasts().isEmpty());

        // Pressed again, it asks again.
        _f.reply("POST", "refunds/request", R"({"success":true})");
        send()->click();
        QTRY_VERIFY(_answer);
        QCOMPARE(*_answer, std::optional<QString>(QString()));
        QCOMPARE(int(_f.sent("POST", "refunds/request").size()), 2);
    }

    void thePasswordCanBeShown()
    {
        ask(R"({"id":"p1","refund":{"refundable":90}})");
        auto *password = field<QLineEdit>("password");
        // The eye action on the password field toggles its echo mode each time it is triggered.
        auto *eye = password->findChild<QAction *>(QStringLiteral("showPassword"));
        eye->trigger();
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        eye->trigger();
        QCOMPARE(password->echoMode(), QLineEdit::Password);
    }

    // Closing the sheet while the request runs: the answer still decides;
    // without one the member is told it may have been taken.
    void closedWhileTheRequestRan_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::newRow("accepted") << R"({"success":true,"message":"Asked."})" << 200 << std::optional<QString>("Asked.");
        // Refused after the sheet closed still gives no outcome.
        QTest::newRow("refused") << R"({"success":false,"message":"No."})" << 400 << std::optional<QString>();
        // A request that got no reply gives the outcome without a reply, which `keep` records as
        // "no answer".
        QTest::newRow("no answer") << "unanswered" << 0 << std::optional<QString>("no answer");
    }
    void closedWhileTheRequestRan()
    {
        QFETCH(QString, reply);
        QFETCH(int, status);
        QFETCH(std::optional<QString>, answer);
        if (reply == QLatin1String("unanswered")) {
            // A held request that gets no reply at all.
            local::Reply closed = local::Reply::unanswered();
            closed.held = true;
            _f.reply("POST", "refunds/request", closed);
            // The load that checks the refund: only an accepted one settles it.
            _f.reply("GET", "refunds", R"({"success":true,"enabled":true,"items":[]})");
        } else {
            // Held until `release`, then answered with this row's reply.
            _f.reply("POST", "refunds/request", reply, status, ScreenFixture::untilReleased);
        }
        ask(R"({"id":"p1","refund":{"refundable":90}})");
        QTest::keyClicks(field<QLineEdit>("password"), QStringLiteral("siri"));
        send()->click();
        QTRY_COMPARE(int(_f.sent("POST", "refunds/request").size()), 1);
        // Escape closes the sheet while the POST is held.
        QTest::keyClick(_f.window()->findChild<Sheet *>(), Qt::Key_Escape);
        QTRY_VERIFY(!sheet());
        // No outcome yet while the reply is held.
        QVERIFY(!_answer);
        _f.release();
        QTRY_VERIFY(_answer);
        QCOMPARE(*_answer, answer);
        // Told that it may have been done, then, once checked, that what Velmora has shows.
        if (reply == QLatin1String("unanswered"))
            QVERIFY(toasts() == QStringList{"No answer came from Velmora. It may have been done: what Velmora has shows here once it has been checked."}
                    || toasts() == QStringList{"Checked with Velmora: what it has is shown now."});
    }

    void aDismissedSheetGivesNothingAndTheDetailStays()
    {
        // The payment detail whose button opens the refund sheet.
        _f.reply("GET", "payments/view?id=p1", R"({"success":true,"payment":{"id":"p1","status":"completed","refund":{"refundable":5}}})");
        showPayment(_f.navigator()->top(), QStringLiteral("p1"));
        QTRY_VERIFY(_f.window()->findChild<QPushButton *>(QStringLiteral("requestRefund")));
        _f.window()->findChild<QPushButton *>(QStringLiteral("requestRefund"))->click();
        QTRY_VERIFY(sheet());
        // The refund sheet opens over the detail, making two sheets.
        QCOMPARE(_f.window()->findChildren<Sheet *>().size(), 2);
        QTest::keyClick(_f.window()->findChildren<Sheet *>().last(), Qt::Key_Escape);
        QTRY_VERIFY(!sheet());
        _f.settle();
        // Escape on the topmost sheet closes only the refund sheet.
        QCOMPARE(_f.window()->findChildren<Sheet *>().size(), 1);
        QVERIFY(_f.window()->findChild<QPushButton *>(QStringLiteral("requestRefund"))->isEnabled());
        // A dismissed sheet changes no state version and shows no toast.
        QCOMPARE(_f.state->version, 0);
        QVERIFY(toasts().isEmpty());
    }

    // From the narrow list's detail: the refund sheet closed while the
    // request ran, then accepted; the detail closes, the message shows once
    // and the list reloads.
    void anAcceptanceAfterTheSheetClosedStillReloadsTheList()
    {
        // The list query the payments screen sends first.
        const std::string list = "payments?status=all&range=all&offset=0";
        _f.reply("GET", list, R"({"success":true,"items":[{"id":"p1","status":"completed"}]})");
        _f.reply("GET", "payments/view?id=p1", R"({"success":true,"payment":{"id":"p1","status":"completed","refund":{"refundable":5}}})");
        _f.reply("POST", "refunds/request", R"({"success":true,"message":"Refund asked for."})", 200,
                 ScreenFixture::untilReleased);
        auto *payments = _f.open(new PaymentsScreen);
        auto *view = payments->findChild<QAbstractItemView *>();
        // Clicking the first row opens its detail sheet in the narrow layout.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(payments->model()->index(0, 0)).center());
        QTRY_VERIFY(_f.window()->findChild<QPushButton *>(QStringLiteral("requestRefund")));
        _f.window()->findChild<QPushButton *>(QStringLiteral("requestRefund"))->click();
        QTRY_VERIFY(sheet());
        QTest::keyClicks(field<QLineEdit>("password"), QStringLiteral("siri"));
        send()->click();
        QTRY_COMPARE(int(_f.sent("POST", "refunds/request").size()), 1);
        QTest::keyClick(_f.window()->findChildren<Sheet *>().last(), Qt::Key_Escape);
        QTRY_VERIFY(!sheet());
        QCOMPARE(_f.window()->findChildren<Sheet *>().size(), 1); // the detail, still open
        _f.release();

        // The accepted refund reloads the list, giving a second GET.
        QTRY_COMPARE(int(_f.sent("GET", list).size()), 2);
        // The state version rises by one.
        QCOMPARE(_f.state->version, 1);
        // The detail that was still open closes too.
        QTRY_VERIFY(_f.window()->findChildren<Sheet *>().isEmpty());
        QCOMPARE(toasts(), QStringList{"Refund asked for."});
    }

    // The owner signs out while her refund is on its way and the manager
    // signs in before its answer comes: nothing of it is told to her or
    // loaded for her, whether it was accepted or got no answer.
    void anAnswerAfterASignOutIsToldToNobody_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepted") << true;
        QTest::newRow("no answer") << false;
    }
    void anAnswerAfterASignOutIsToldToNobody()
    {
        QFETCH(bool, accepted);
        const std::string list = "payments?status=all&range=all&offset=0";
        _f.reply("GET", list, R"({"success":true,"items":[{"id":"p1","status":"completed"}]})");
        _f.reply("GET", "payments/view?id=p1", R"({"success":true,"payment":{"id":"p1","status":"completed","refund":{"refundable":5}}})");
        _f.reply("GET", "refunds", R"({"success":true,"enabled":true,"items":[]})");
        local::Reply answer = accepted ? local::Reply::json(R"({"success":true,"message":"Refund asked for."})")
                                       : local::Reply::unanswered();
        answer.held = true;
        _f.reply("POST", "refunds/request", answer);
        auto *payments = _f.open(new PaymentsScreen);
        auto *view = payments->findChild<QAbstractItemView *>();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(payments->model()->index(0, 0)).center());
        QTRY_VERIFY(_f.window()->findChild<QPushButton *>(QStringLiteral("requestRefund")));
        _f.window()->findChild<QPushButton *>(QStringLiteral("requestRefund"))->click();
        QTRY_VERIFY(sheet());
        QTest::keyClicks(field<QLineEdit>("password"), QStringLiteral("siri"));
        send()->click();
        QTRY_COMPARE(int(_f.sent("POST", "refunds/request").size()), 1);
        QVERIFY2(toasts().isEmpty(), qPrintable(toasts().join(QLatin1Char('|'))));
        // Counts taken before signing out, so that afterwards any new request would show.
        const std::size_t lists = _f.sent("GET", list).size();
        const std::size_t details = _f.sent("GET", "payments/view?id=p1").size();
        const int version = _f.state->version;

        // The session changes to another member before the held answer is released.
        _f.state->signedOut();
        _f.state->signedInAs(QJsonObject{{"first_name", "Juma"}, {"role", "manager"}});
        _f.release();
        _f.settle();
        QVERIFY2(toasts().isEmpty(), qPrintable(toasts().join(QLatin1Char('|'))));
        QCOMPARE(_f.state->version, version);
        QCOMPARE(_f.sent("GET", list).size(), lists);
        QCOMPARE(_f.sent("GET", "payments/view?id=p1").size(), details);
        // No refunds check or home load runs for the new member.
        QVERIFY(_f.sent("GET", "refunds").empty());
        QVERIFY(_f.sent("GET", "home").empty());
    }

    // A refund asked from the wide payments' side panel, the window made
    // narrow and wide again while it is on its way: once accepted, the
    // panel made anew for the payment closes too, and the message shows once.
    void anAcceptedRefundClosesThePanelMadeAfterAWidthChange()
    {
        setUp(true);
        const std::string list = "payments?status=all&range=all&offset=0";
        _f.reply("GET", list, R"({"success":true,"items":[{"id":"p1","status":"completed","customer_name":"Amina Juma"}]})");
        _f.reply("GET", "payments/view?id=p1", R"({"success":true,"payment":{"id":"p1","status":"completed","refund":{"refundable":5}}})");
        _f.reply("POST", "refunds/request", R"({"success":true,"message":"Refund asked for."})", 200,
                 ScreenFixture::untilReleased);
        auto *payments = _f.open(new PaymentsScreen);
        auto *view = payments->findChild<QAbstractItemView *>();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(payments->model()->index(0, 0)).center());
        // Returns the visible payment panel; after the width changes more than one may exist, and
        // the old one may linger hidden.
        const auto panel = [payments]() -> QWidget * {
            for (QWidget *shown : payments->findChildren<QWidget *>(QStringLiteral("paymentSheet")))
                if (shown->isVisible())
                    return shown;
            return nullptr;
        };
        QTRY_VERIFY(panel() && panel()->findChild<QPushButton *>(QStringLiteral("requestRefund")));
        panel()->findChild<QPushButton *>(QStringLiteral("requestRefund"))->click();
        QTRY_VERIFY(sheet());
        QTest::keyClicks(field<QLineEdit>("password"), QStringLiteral("siri"));
        send()->click();
        QTRY_COMPARE(int(_f.sent("POST", "refunds/request").size()), 1);
        // Switches the layout to narrow and then back to wide, sending a language change each time
        // so the screen rebuilds.
        for (const bool wide : {false, true}) {
            Desk::wide = wide;
            QEvent change(QEvent::LanguageChange);
            QCoreApplication::sendEvent(payments, &change);
        }
        // Closes every sheet still open, including the refund sheet, waiting for each to finish
        // opening before pressing Escape.
        for (Sheet *open : _f.window()->findChildren<Sheet *>())
            if (!open->isFinished()) {
                QTRY_VERIFY(!open->opening());
                QTest::keyClick(open, Qt::Key_Escape);
                QTRY_VERIFY(open->isFinished());
            }
        // Made anew on the refund: held, saying why.
        QTRY_VERIFY(panel());
        // Guarded, because the panel may be deleted once it closes.
        const QPointer<QWidget> made = panel();
        QTRY_VERIFY(made->findChild<QPushButton *>(QStringLiteral("requestRefund")));
        // The new panel's refund button is disabled while the request is pending.
        QVERIFY(!made->findChild<QPushButton *>(QStringLiteral("requestRefund"))->isEnabled());
        // The note is told from the event loop, after the panel is made.
        QTRY_VERIFY(made->findChild<QLabel *>(QStringLiteral("writeNote")) &&
                    made->findChild<QLabel *>(QStringLiteral("writeNote"))->isVisible() &&
                    !made->findChild<QLabel *>(QStringLiteral("writeNote"))->text().isEmpty());
        const int version = _f.state->version;

        _f.release();
        // Passes whether the panel is deleted or only hidden.
        QTRY_VERIFY(!made || !made->isVisible());
        QTRY_VERIFY(!panel());
        // The version rises once on acceptance.
        QTRY_COMPARE(_f.state->version, version + 1);
        _f.settle();
        QCOMPARE(toasts(), QStringList{"Refund asked for."});
        // The width changes sent no second POST.
        QCOMPARE(int(_f.sent("POST", "refunds/request").size()), 1);
    }

    void closedDuringTheRequest()
    {
        _f.reply("GET", "refunds", QStringLiteral(R"({"success":true,"enabled":true,"items":[%1]})").arg(refund("completed")),
                 200, ScreenFixture::untilReleased);
        // Pushed straight onto the navigator while the list reply is held.
        _screen = new RefundsScreen;
        _f.navigator()->push(_screen);
        QTRY_COMPARE(int(_f.sent("GET", "refunds").size()), 1);
        _f.closeTop();
        // The screen is destroyed while its load is still held.
        QVERIFY(_screen.isNull());
        // Releasing the reply after the screen is gone must not touch it; the waits give any late
        // work time to run.
        _f.release();
        _f.settle();
        QTest::qWait(50);
    }

    void languageSwitchedWhileShown()
    {
        open(QStringLiteral(R"({"success":true,"enabled":false,"items":[%1]})").arg(refund("completed")));
        QCOMPARE(bannerText(), QStringLiteral("Refunds are not available right now."));
        _f.switchLanguage(QStringLiteral("sw"));
        // The banner is retranslated in place, with no new GET.
        QVERIFY(bannerText() != QStringLiteral("Refunds are not available right now."));
        QCOMPARE(pills().size(), 1);
        QCOMPARE(int(_f.sent("GET", "refunds").size()), 1);

        ask(R"({"id":"p1","amount":100,"refund":{"refundable":90}})");
        // A sheet opened after the switch is in the new language.
        QCOMPARE(send()->text(), QStringLiteral("Omba kurudisha pesa"));
    }
};

QTEST_MAIN(TestRefunds)
#include "tst_refunds.moc"
