// The withdrawal page: its form rules, the confirmation against the local
// service, the success dialog that an early close cannot lose, the block
// notice and the history.

#include "core/translations.h"
#include "core/writes.h"
#include "money/withdraw_parts.h"
#include "money/withdraw_screen.h"
#include "sample_business.h"
#include "support/member_input.h"
#include "support/screen_fixture.h"
#include "ui/common/info_line.h"
#include "ui/common/load_error.h"
#include "ui/common/load_view.h"
#include "ui/common/notice.h"
#include "ui/common/overlays.h"
#include "ui/common/pill.h"
#include "ui/common/sheet.h"
#include "ui/common/switch_button.h"
#include "ui/common/tab_bar.h"
#include "ui/common/tile.h"
#include "ui/common/ui_text.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// Text that is not a JSON object gives an empty object.
QJsonObject parsed(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// `patch` laid over `base`: objects merge field by field, null removes a field.
QJsonObject merged(QJsonObject base, const QJsonObject &patch)
{
    // Applies each patch field in turn to base, which was taken by value and so is a copy.
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        // A null removes the field, so {"maximum":null} leaves the reply without a maximum.
        if (it.value().isNull())
            base.remove(it.key());
        else if (it.value().isObject() && base.value(it.key()).isObject())
            base.insert(it.key(), merged(base.value(it.key()).toObject(), it.value().toObject()));
        else
            base.insert(it.key(), it.value());
    }
    // Arrays and plain values replace the old value whole; only two objects merge. For example,
    // {"instant":{"max":20000}} keeps the base's ready, fee and minimum and adds max.
    return base;
}

// A withdraw reply: a saved wallet, two banks, mobile wallets, no fee, a
// minimum of 1,000 and a maximum of 50,000, "Send now" ready.
QJsonObject reply(const char *patch = "{}")
{
    // The base reply: 50,000 available of 60,000, with 10,000 on hold; a saved mobile account; no
    // fee; and "Send now" ready with its own fee of 1,000, minimum of 5,000 and a max of 0.
    const QJsonObject base = parsed(R"({"success":true,
        "balance":{"available":50000,"current":60000,"on_hold":10000,"next_release":"2031-05-04T09:00:00+03:00"},
        "saved":{"type":"mobile","label":"M-Pesa · 0754 *** 387"},
        "banks":[{"code":"CRDB","name":"CRDB Bank"},{"code":"NMB","name":"NMB Bank"}],
        "bank_method":"bank_transfer","mobile_methods":[{"name":"M-Pesa"}],
        "minimum":1000,"maximum":50000,"fee":{"fixed":0,"percent":0},
        "instant":{"ready":true,"fee":1000,"max":0,"minimum":5000},
        "auto":{"available":true,"text":"Off","schedule":"off"},
        "history":[]})");
    // The patch is applied last, so its fields win over the base.
    return merged(base, parsed(patch));
}

QString text(const QJsonObject &object)
{
    // Compact JSON text, the form the fixture's replies take.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The acceptance whose message the success dialog reads.
const QString accepted = QStringLiteral(R"({"success":true,"message":"We received your request."})");

} // namespace

// Every slot signs in afresh through init(); tests that need the wide layout tear the fixture down
// and set it up again themselves.
class TestWithdraw : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    QPointer<WithdrawScreen> _screen;

    // Unlike the statements tests, this helper waits for nothing; the tests rely on QTRY checks or
    // on the fixture's own waits.
    void open(const QJsonObject &withdraw = reply())
    {
        _f.reply("GET", "withdraw", text(withdraw));
        _screen = _f.open(new WithdrawScreen);
    }
    // Null while a block notice stands in place of the form.
    QWidget *form() const { return _screen->findChild<withdraw::Form *>(); }
    QLineEdit *edit(const char *name) const
    {
        // The named child is either the line edit itself or a holder with one inside.
        QWidget *holder = form()->findChild<QWidget *>(QLatin1String(name));
        auto *line = qobject_cast<QLineEdit *>(holder);
        return line ? line : holder->findChild<QLineEdit *>();
    }
    // Null when no button has that name, which the chip tests rely on.
    QPushButton *formButton(const char *name) const { return form()->findChild<QPushButton *>(QLatin1String(name)); }
    QString formError() const
    {
        QLabel *line = form()->findChild<QLabel *>(QStringLiteral("error"));
        // A hidden error label counts as no error, so the tests compare with an empty string.
        return line->isVisibleTo(form()) ? line->text() : QString();
    }
    QString helper() const { return form()->findChild<QLabel *>(QStringLiteral("amountHelper"))->text(); }
    // Chips are named "chip_" followed by the destination, e.g. "chip_bank".
    void choose(const char *to) const { formButton((std::string("chip_") + to).c_str())->click(); }
    // Clicks the switch's toggle, which does nothing while the toggle is disabled.
    void sendNow() const { form()->findChild<SwitchTile *>(QStringLiteral("sendNow"))->toggle()->click(); }
    void chooseBank(const QString &code) const
    {
        auto *box = form()->findChild<QComboBox *>(QStringLiteral("bank"));
        const int index = box->findData(code);
        // setCurrentIndex alone does not emit activated(), which only a user's choice does, so the
        // signal is emitted by hand.
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // The confirmation sheet, searched from the window; null once it has closed.
    QWidget *confirm() const { return _f.window()->findChild<QWidget *>(QStringLiteral("confirmWithdrawal")); }
    QLineEdit *password() const { return confirm()->findChild<QWidget *>(QStringLiteral("password"))->findChild<QLineEdit *>(); }
    QString confirmError() const
    {
        QLabel *line = confirm()->findChild<QLabel *>(QStringLiteral("error"));
        return line->isVisibleTo(confirm()) ? line->text() : QString();
    }
    Sheet *sheet() const { return _f.window()->findChild<Sheet *>(); }
    // Every GET of "withdraw" the screen has sent, the first load included.
    int loads() const { return int(_f.sent("GET", "withdraw").size()); }

    // Types an amount and a password and confirms: the form to the service.
    void withdraw(const QString &amount, const QString &pass = QStringLiteral("pw"))
    {
        // The amount is typed first, because the form's checks run when submit is pressed.
        edit("amount")->setText(amount);
        formButton("submit")->click();
        // The confirmation opens only if the form's checks pass.
        QTRY_VERIFY(confirm());
        password()->setText(pass);
        // Sends through the button, the path that doubleEnterSendsOnce compares Enter with.
        confirm()->findChild<QPushButton *>(QStringLiteral("confirm"))->click();
    }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        // Signed in with permission to withdraw and to upload documents, and with a pending
        // identity check, which the block notice tests build on.
        _f.signIn({"withdraw", "documents"}, QJsonObject{{"kyc_status", "pending"}});
    }
    void cleanup()
    {
        _f.tearDown();
        // Clears the sample business fallback that sampleBusiness sets, so later tests get only
        // the replies they set.
        _f.service.setFallback({});
    }

    // The checks in their order: the first that fails is the form's error,
    // and nothing opens; without one the confirmation opens.
    void checks_data()
    {
        QTest::addColumn<QString>("patch");
        QTest::addColumn<QString>("to");      // the chip chosen; "" keeps the saved account
        QTest::addColumn<bool>("sendNow");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("error");   // "" when the confirmation opens

        // No patch: the base reply as it is.
        const QString none = QStringLiteral("{}");
        const QString phoneError = QStringLiteral("Type a phone number, e.g. 0712 345 678.");
        // An empty amount fails the minimum check, not a check of its own.
        QTest::newRow("empty amount, minimum 1,000") << none << "" << false << "" << "" << "The minimum is TSh 1,000.";
        QTest::newRow("below the minimum") << none << "" << false << "999" << "" << "The minimum is TSh 1,000.";
        // With Send now on, the instant minimum of 5,000 applies, so 3,000 fails.
        QTest::newRow("send now: its own minimum") << none << "" << true << "3000" << ""
                                                   << "The minimum is TSh 5,000.";
        // Send now ignores the normal minimum of 10,000; the instant minimum of 2,000 lets 3,000
        // through.
        QTest::newRow("send now: not the normal minimum")
            << R"({"minimum":10000,"instant":{"minimum":2000}})" << "" << true << "3000" << "" << "";
        // An instant max of 0 sets no cap of its own, so the normal maximum of 50,000 is the
        // limit.
        QTest::newRow("send now: max 0 keeps the maximum")
            << none << "" << true << "50001" << "" << "You can withdraw up to TSh 50,000 now.";
        // An instant max under the maximum lowers the limit to 20,000.
        QTest::newRow("send now: max below the maximum")
            << R"({"instant":{"max":20000}})" << "" << true << "20001" << "" << "You can withdraw up to TSh 20,000 now.";
        // An instant max over the maximum does not raise it: the smaller value, 50,000, wins.
        QTest::newRow("send now: max above the maximum")
            << R"({"instant":{"max":80000}})" << "" << true << "60000" << "" << "You can withdraw up to TSh 50,000 now.";
        // The maximum itself is allowed.
        QTest::newRow("at the maximum") << none << "" << false << "50000" << "" << "";
        QTest::newRow("above the maximum") << none << "" << false << "50001" << ""
                                           << "You can withdraw up to TSh 50,000 now.";
        // Without a maximum the limit is 0, so even the minimum of 1,000 is refused.
        QTest::newRow("no maximum") << R"({"maximum":null})" << "" << false << "1000" << ""
                                    << "You can withdraw up to TSh 0 now.";
        // A number too long for any integer is still read as too large, not as a wrapped small
        // value.
        QTest::newRow("a long digit string is no small number")
            << none << "" << false << "99999999999999999999999" << "" << "You can withdraw up to TSh 50,000 now.";
        // On the saved account, neither phone nor bank fields are checked.
        QTest::newRow("saved: no phone or bank check") << none << "" << false << "5000" << "" << "";
        // Inner blanks are allowed in the phone.
        QTest::newRow("phone as the hint writes it") << none << "mobile" << false << "5000" << "0712 345 678" << "";
        // A +255 prefix with nine digits is accepted.
        QTest::newRow("phone +255") << none << "mobile" << false << "5000" << "+255712345678" << "";
        QTest::newRow("phone 255") << none << "mobile" << false << "5000" << "255612345678" << "";
        // Nine digits with no prefix pass too.
        QTest::newRow("phone, nine digits") << none << "mobile" << false << "5000" << "712345678" << "";
        // A leading 0 followed by 8 is refused, though the length is right.
        QTest::newRow("phone 08") << none << "mobile" << false << "5000" << "0812345678" << phoneError;
        // A leading 0 needs exactly nine more digits; eight or ten fail.
        QTest::newRow("phone 0 and eight digits") << none << "mobile" << false << "5000" << "071234567" << phoneError;
        QTest::newRow("phone 0 and ten digits") << none << "mobile" << false << "5000" << "07123456789" << phoneError;
        // Only ASCII digits count; Arabic-Indic digits of the right shape are refused.
        QTest::newRow("phone in Arabic-Indic digits")
            << none << "mobile" << false << "5000" << QString::fromUtf8("٠٧١٢٣٤٥٦٧٨") << phoneError;
        QTest::newRow("phone empty") << none << "mobile" << false << "5000" << "" << phoneError;
        // The amount is checked before the phone, so an empty amount reports the minimum even with
        // no phone.
        QTest::newRow("the amount before the phone") << none << "mobile" << false << "" << "" << "The minimum is TSh 1,000.";
    }
    void checks()
    {
        QFETCH(QString, patch);
        QFETCH(QString, to);
        QFETCH(bool, sendNow);
        QFETCH(QString, amount);
        QFETCH(QString, phone);
        QFETCH(QString, error);
        // The temporary byte array lives until the end of the full expression, long enough for
        // reply() to parse it.
        open(reply(patch.toUtf8().constData()));
        // An empty "to" leaves the starting destination, the saved account.
        if (!to.isEmpty())
            choose(to.toUtf8().constData());
        if (sendNow)
            this->sendNow();
        edit("amount")->setText(amount);
        if (!phone.isEmpty())
            edit("phone")->setText(phone);
        formButton("submit")->click();
        QCOMPARE(formError(), error);
        // No row ends with both an error and an open confirmation.
        QCOMPARE(confirm() != nullptr, error.isEmpty());
    }

    void bankChecks_data()
    {
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("passes");
        QTest::newRow("all given") << "NMB" << "0123456789" << "Neema Mushi" << true;
        // A name of blanks only counts as no name.
        QTest::newRow("no account name") << "NMB" << "0123456789" << "   " << false;
        QTest::newRow("no account number") << "NMB" << "" << "Neema Mushi" << false;
        QTest::newRow("no bank") << "" << "0123456789" << "Neema Mushi" << false;
    }
    void bankChecks()
    {
        QFETCH(QString, bank);
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(bool, passes);
        open();
        choose("bank");
        // An empty code skips the choice instead of passing it to findData.
        if (!bank.isEmpty())
            chooseBank(bank);
        edit("accountNumber")->setText(number);
        edit("accountName")->setText(name);
        edit("amount")->setText(QStringLiteral("5000"));
        formButton("submit")->click();
        // One message covers a missing bank, number or name.
        QCOMPARE(formError(), passes ? QString() : QStringLiteral("Choose the bank and type the account number and name."));
        QCOMPARE(confirm() != nullptr, passes);
        // The send-to line shows the bank's name, not its code, followed by the number.
        if (passes)
            QCOMPARE(confirm()->findChild<InfoLine *>(QStringLiteral("send_to"))->valueLabel()->text(),
                     QStringLiteral("NMB Bank · 0123456789"));
    }

    // The helper line under the amount follows the typing.
    void feeLine_data()
    {
        QTest::addColumn<QString>("patch");
        QTest::addColumn<bool>("sendNow");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("line");
        // With nothing typed, the line shows the most that can be withdrawn, whatever the fee.
        QTest::newRow("no amount") << R"({"fee":{"fixed":500}})" << false << "" << "Most: TSh 50,000";
        // A fixed fee of 500 on 300 is cut to 300, leaving 0 to receive.
        QTest::newRow("fixed 500 on 300: the fee is clamped")
            << R"({"fee":{"fixed":500}})" << false << "300" << "Fee: TSh 300 · You get: TSh 0";
        // 1.5% of 10,000 is 150, so 9,850 is received.
        QTest::newRow("percent") << R"({"fee":{"percent":1.5}})" << false << "10000" << "Fee: TSh 150 · You get: TSh 9,850";
        // 500 fixed plus 1% of 25,000 (250) gives a fee of 750, leaving 24,250.
        QTest::newRow("fixed and percent") << R"({"fee":{"fixed":500,"percent":1}})" << false << "25000"
                                           << "Fee: TSh 750 · You get: TSh 24,250";
        // Send now adds its fee of 1,000 to the fixed 500: a fee of 1,500 on 20,000 leaves 18,500.
        QTest::newRow("send now adds its fee") << R"({"fee":{"fixed":500}})" << true << "20000"
                                               << "Fee: TSh 1,500 · You get: TSh 18,500";
        // With no fee at all, the line stays on the most, even with an amount typed.
        QTest::newRow("no fee: the most") << "{}" << false << "20000" << "Most: TSh 50,000";
        // No maximum shows the most as 0.
        QTest::newRow("no maximum") << R"({"maximum":null})" << false << "" << "Most: TSh 0";
    }
    void feeLine()
    {
        QFETCH(QString, patch);
        QFETCH(bool, sendNow);
        QFETCH(QString, amount);
        QFETCH(QString, line);
        open(reply(patch.toUtf8().constData()));
        if (sendNow)
            this->sendNow();
        edit("amount")->setText(amount);
        // The line is read right after typing, with no wait.
        QCOMPARE(helper(), line);
    }

    // A pasted amount is read as written, or refused under the field: the
    // helper line never shows a fee for a number the member did not write.
    void aPastedAmount_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("error");
        // Under the fee of 500 plus 1%, 25,000 costs 750, as in feeLine.
        QTest::newRow("TSh and grouping") << "TSh 25,000" << "25000" << "Fee: TSh 750 · You get: TSh 24,250" << "";
        QTest::newRow("grouping") << "25,000" << "25000" << "Fee: TSh 750 · You get: TSh 24,250" << "";
        // Decimals are refused as a whole: the field stays empty and keeps no partial number.
        QTest::newRow("decimals") << "12,500.75" << "" << "Most: TSh 50,000"
                                  << "Whole shillings in digits only, e.g. 25,000.";
        // Twenty-six digits exceed the twelve allowed, and nothing is kept.
        QTest::newRow("26 digits") << "12345678901234567890123456" << "" << "Most: TSh 50,000" << "At most 12 digits.";
    }
    void aPastedAmount()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        QFETCH(QString, line);
        QFETCH(QString, error);
        open(reply(R"({"fee":{"fixed":500,"percent":1}})"));
        // The text goes through the clipboard and paste(), the path a member's paste takes, not
        // setText.
        QApplication::clipboard()->setText(pasted);
        // Focus is set first, as it would be for a member's paste.
        edit("amount")->setFocus();
        edit("amount")->paste();
        QCOMPARE(edit("amount")->text(), kept);
        QCOMPARE(helper(), line);
        // An absent or hidden field error reads as no error.
        const auto shown = [this] {
            auto *line = form()->findChild<QLabel *>(QStringLiteral("fieldError"));
            return line && line->isVisibleTo(form()) ? line->text() : QString();
        };
        // The error may be shown a turn later, hence the retrying compare.
        QTRY_COMPARE(shown(), error);
    }

    void allWritesTheMaximum_data()
    {
        QTest::addColumn<QString>("patch");
        QTest::addColumn<QString>("amount");
        // "All" writes only the whole part of a fractional maximum.
        QTest::newRow("whole part") << R"({"maximum":48500.75})" << "48500";
        // Without a maximum, it writes 0.
        QTest::newRow("no maximum") << R"({"maximum":null})" << "0";
    }
    void allWritesTheMaximum()
    {
        QFETCH(QString, patch);
        QFETCH(QString, amount);
        open(reply(patch.toUtf8().constData()));
        formButton("all")->click();
        QCOMPARE(edit("amount")->text(), amount);
    }

    // The normal body, fields in order: the integer amount, the phone trimmed
    // with its inner blanks, the password exactly as typed.
    void normalWithdrawal_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::newRow("narrow") << false;
        QTest::newRow("wide: a side panel") << true;
    }
    void normalWithdrawal()
    {
        QFETCH(bool, wide);
        if (wide) {
            // The wide layout needs a fixture set up anew, and with it a new sign-in, here with
            // only the permission to withdraw.
            _f.tearDown();
            _f.setUp(ScreenFixture::Layout::wide);
            _f.signIn({"withdraw"});
        }
        open();
        // The request is accepted after 100 ms.
        _f.reply("POST", "withdraw/request", accepted, 200, 100ms);
        choose("mobile");
        // Blanks around the phone and one inside it.
        edit("phone")->setText(QStringLiteral("  0712 345 678  "));
        // The note with blanks on both sides.
        edit("note")->setText(QStringLiteral(" Rent "));
        // The password with blanks, which must go out untouched.
        withdraw(QStringLiteral("25000"), QStringLiteral("  pass word "));
        // The confirmation is a side panel only in the wide layout.
        QCOMPARE(sheet()->isWide(), wide);
        QTRY_COMPARE(int(_f.sent("POST", "withdraw/request").size()), 1);
        // The body: the amount as an integer, "to" as the chosen chip, the phone trimmed but
        // keeping its inner blank, empty bank fields, the note trimmed and the password exactly as
        // typed.
        QCOMPARE(QString::fromStdString(_f.sent("POST", "withdraw/request").at(0).body),
                 QStringLiteral(R"({"amount":25000,"to":"mobile","phone":"0712 345 678","bank_code":"",)"
                                R"("account_number":"","account_name":"","note":"Rent","password":"  pass word "})"));

        QTRY_VERIFY(_f.dialog());
        // The success dialog.
        QCOMPARE(_f.dialog()->objectName(), QStringLiteral("withdrawSent"));
        QCOMPARE(_f.dialog()->findChild<QLabel *>(QStringLiteral("message"))->text(),
                 QStringLiteral("We received your request."));
        // The confirmation has closed under the dialog.
        QVERIFY(!confirm());
        // Amount and note are cleared after success, while the phone keeps what was typed, blanks
        // included.
        QCOMPARE(edit("amount")->text(), QString());
        QCOMPARE(edit("note")->text(), QString());
        QCOMPARE(edit("phone")->text(), QStringLiteral("  0712 345 678  "));
        // The page under the dialog loads what Velmora has as the view of the
        // withdrawal, before Withdraw is free; the counter waits for the dialog.
        QTRY_COMPARE(loads(), 2);
        // The shared data counter before the dialog is dismissed.
        const int version = _f.state->version;
        QVERIFY(_f.clickInDialog(QStringLiteral("ok")));
        // Dismissing the dialog moves the counter by one.
        QTRY_COMPARE(_f.state->version, version + 1);
        _f.settle();
        QCOMPARE(loads(), 2); // not a second one for the counter
    }

    void instantWithdrawal()
    {
        open();
        // The instant request is accepted at once.
        _f.reply("POST", "withdraw/instant", accepted);
        sendNow();
        // With Send now on, the submit button is relabelled.
        QCOMPARE(formButton("submit")->text(), QStringLiteral("Send now"));
        // A trailing blank on the note, to be trimmed.
        edit("note")->setText(QStringLiteral("Stock "));
        withdraw(QStringLiteral("20000"));
        // The confirmation's title follows the mode.
        QCOMPARE(confirm()->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Confirm Send now"));
        QTRY_COMPARE(int(_f.sent("POST", "withdraw/instant").size()), 1);
        // The instant body has only the amount, note and password, with no destination fields.
        QCOMPARE(QString::fromStdString(_f.sent("POST", "withdraw/instant").at(0).body),
                 QStringLiteral(R"({"amount":20000,"note":"Stock","password":"pw"})"));
        // Nothing goes to the normal request path.
        QVERIFY(_f.sent("POST", "withdraw/request").empty());
        QTRY_VERIFY(_f.dialog());
    }

    // "Send now" is in force only on the saved account: another destination
    // turns it off, and coming back turns it on again.
    void sendNowFollowsTheDestination()
    {
        // A fixed fee of 500, so the two modes' fees differ.
        open(reply(R"({"fee":{"fixed":500}})"));
        sendNow();
        edit("amount")->setText(QStringLiteral("20000"));
        QCOMPARE(formButton("submit")->text(), QStringLiteral("Send now"));
        // 500 plus the instant fee of 1,000, taken from 20,000.
        QCOMPARE(helper(), QStringLiteral("Fee: TSh 1,500 · You get: TSh 18,500"));
        // Choosing another destination switches Send now off.
        choose("mobile");
        QCOMPARE(formButton("submit")->text(), QStringLiteral("Withdraw"));
        // Only the fixed fee now: 500 taken from 20,000 leaves 19,500.
        QCOMPARE(helper(), QStringLiteral("Fee: TSh 500 · You get: TSh 19,500"));
        // The switch is hidden when the destination is not the saved account.
        QVERIFY(!form()->findChild<SwitchTile *>(QStringLiteral("sendNow"))->isVisibleTo(form()));
        edit("amount")->setText(QStringLiteral("3000"));
        edit("phone")->setText(QStringLiteral("0712345678"));
        formButton("submit")->click();
        // 3,000 is under the instant minimum of 5,000 but over the normal 1,000, and it passes.
        QCOMPARE(formError(), QString()); // the normal minimum again
        // Closes the confirmation that the passing submit opened.
        Sheet::closeAll(_f.window());
        choose("saved");
        // Back on the saved account, Send now is in force again without a new toggle.
        QCOMPARE(formButton("submit")->text(), QStringLiteral("Send now"));
    }

    void sendNowNotReady()
    {
        // Not ready, with the service's reason.
        open(reply(R"({"instant":{"ready":false,"problem":"Not yet for this account."}})"));
        auto *tile = form()->findChild<SwitchTile *>(QStringLiteral("sendNow"));
        // The reason stands as the switch's subtitle.
        QCOMPARE(tile->subtitleLabel()->text(), QStringLiteral("Not yet for this account."));
        QVERIFY(!tile->toggle()->isEnabled());
        // A click on the disabled toggle changes nothing.
        tile->toggle()->click();
        QCOMPARE(formButton("submit")->text(), QStringLiteral("Withdraw"));
    }

    void emptyPasswordSendsNothing()
    {
        open();
        // An empty password.
        withdraw(QStringLiteral("5000"), QString());
        QCOMPARE(confirmError(), QStringLiteral("Type your password."));
        // Gives any request a chance to go out before checking that none did.
        _f.settle();
        QVERIFY(_f.sent("POST", "withdraw/request").empty());
    }

    // Enter in the password field obeys the busy flag as the button does.
    void doubleEnterSendsOnce()
    {
        open();
        // A slow acceptance keeps the sheet busy while the second Enter and the click arrive.
        _f.reply("POST", "withdraw/request", accepted, 200, 300ms);
        edit("amount")->setText(QStringLiteral("5000"));
        formButton("submit")->click();
        QTRY_VERIFY(confirm());
        password()->setText(QStringLiteral("pw"));
        QTest::keyClick(password(), Qt::Key_Return);
        // The first Enter disables the confirm button.
        QVERIFY(!confirm()->findChild<QPushButton *>(QStringLiteral("confirm"))->isEnabled());
        QTest::keyClick(password(), Qt::Key_Return);
        // The click on the disabled button is ignored as well.
        confirm()->findChild<QPushButton *>(QStringLiteral("confirm"))->click();
        QTRY_VERIFY(_f.dialog());
        _f.settle();
        // Only the first Enter sent the request.
        QCOMPARE(int(_f.sent("POST", "withdraw/request").size()), 1);
    }

    // The issue's case: in the wide layout a double click on "Withdraw" opened
    // the confirmation panel and its second press, on the backdrop, closed it.
    void aDoubleClickOpensTheConfirmation()
    {
        // A wide layout needs a fresh fixture and sign-in.
        _f.tearDown();
        _f.setUp(ScreenFixture::Layout::wide);
        _f.signIn({"withdraw"});
        open();
        edit("amount")->setText(QStringLiteral("5000"));
        QWidget *window = _f.window();
        // Geometry is real only once the window is shown.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Where the button is once the page is laid out.
        QPoint at;
        // Recomputes the button's centre until the widget at that point is the button itself,
        // which shows that the layout has settled.
        QTRY_VERIFY((at = formButton("submit")->mapTo(window, formButton("submit")->rect().center()),
                     window->childAt(at) == formButton("submit")));
        // The double click goes to the window handle, so the second press lands on whatever is at
        // that point by then.
        QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(confirm());
        QVERIFY(sheet()->isWide());
        // The point lies outside the panel, on the backdrop of the opened sheet.
        QVERIFY(!sheet()->panel()->geometry().contains(sheet()->mapFrom(window, at))); // the press was on the backdrop
        // Lets the second press's handling run.
        QCoreApplication::processEvents();
        QVERIFY(confirm());
        // The sheet is neither closed nor closing.
        QVERIFY(!sheet()->isFinished());
    }

    // A withdrawal that ends without an answer may have been taken: the
    // member is told so, the sheet closes and the amount is cleared, and the
    // history and the balance load again once it was checked, so the member
    // sees it before trying again.
    void noAnswerReloadsTheHistory_data()
    {
        QTest::addColumn<bool>("instant");
        QTest::newRow("withdraw") << false;
        QTest::newRow("send now") << true;
    }
    void noAnswerReloadsTheHistory()
    {
        QFETCH(bool, instant);
        open();
        // The request path follows the mode.
        const std::string path = instant ? "withdraw/instant" : "withdraw/request";
        // The connection is dropped, so no answer comes.
        _f.reply("POST", path, local::Reply::drop());
        // The record that the reload shows as taken.
        const QJsonObject taken = parsed(R"({"amount":5000,"status":"pending","method":"M-Pesa",)"
                                         R"("created_at":"2026-03-05T10:00:00+03:00"})");
        // The next load of the page lists that record.
        _f.reply("GET", "withdraw", text(merged(reply(), QJsonObject{{"history", QJsonArray{taken}}})));
        // The counter before, to show below that it does not move.
        const int version = _f.state->version;
        if (instant)
            sendNow();
        withdraw(QStringLiteral("5000"));
        // The sheet closes without an answer.
        QTRY_VERIFY(!confirm());
        // Told it may have been done, or already that what Velmora has is shown.
        QTRY_VERIFY(_f.toasts() == QStringList{"No answer came from Velmora. It may have been done: what Velmora has shows here once it has been checked."}
                    || _f.toasts() == QStringList{"Checked with Velmora: what it has is shown now."});
        // The screen's load again, which is the one that settles the write.
        QTRY_VERIFY(loads() >= 2);
        // The record reached the history.
        QTRY_VERIFY(_screen->findChild<Tile *>(QStringLiteral("withdrawal")));
        // The views of it loaded through the writes: no counter's move, which
        // would load every screen again for an outcome not known yet.
        QCOMPARE(_f.state->version, version);
        // No success dialog for an unknown outcome.
        QVERIFY(!_f.dialog());
        _f.settle();
        // The withdrawal is not sent again.
        QCOMPARE(int(_f.sent("POST", path).size()), 1);
        // Withdraw is free again once the outcome is known.
        QTRY_VERIFY(formButton("submit")->isEnabled());
    }

    // A withdrawal without an answer while Velmora cannot be reached: the
    // check fails twice, then answers. Withdraw stays held until the page's
    // load after it shows the new row and the lower balance.
    void noAnswerWhileTheLoadsFail()
    {
        open();
        // Counts the failed checks of the write for this screen.
        const std::shared_ptr<int> failedChecks = _f.countFailedChecks(_screen);
        const local::Reply lost = local::Reply::unanswered();
        // Neither the request nor the page's loads are answered.
        _f.reply("POST", "withdraw/request", lost);
        _f.reply("GET", "withdraw", lost);
        withdraw(QStringLiteral("5000"));
        // Two failed checks happen before the service answers again.
        QTRY_VERIFY(*failedChecks >= 2);
        // Withdraw is held all the while.
        QVERIFY(!formButton("submit")->isEnabled());

        // Velmora answers the check, the page's own load, once the test lets it.
        const auto letGo = qScopeGuard([this] { _f.release(); });
        // The answer after the withdrawal: 45,000 available and 45,000 as the maximum, with one
        // pending record of 5,000.
        const std::string taken =
            text(merged(reply(R"({"balance":{"available":45000},"maximum":45000})"),
                        QJsonObject{{"history", QJsonArray{parsed(R"({"amount":5000,"status":"pending",)"
                                                                  R"("method":"M-Pesa"})")}}}))
                .toStdString();
        local::Reply held = local::Reply::json(taken);
        held.held = true;
        // The load count before, so the new load can be seen.
        const int before = loads();
        // The first answer is held until release(); the second answers any later load at once.
        _f.replies("GET", "withdraw", {held, local::Reply::json(taken)});
        QTRY_VERIFY(loads() >= before + 1);
        // While the load is held, Withdraw stays disabled and no record shows.
        QVERIFY(!formButton("submit")->isEnabled());
        QVERIFY(!_screen->findChild<Tile *>(QStringLiteral("withdrawal")));

        // Release lets the held load complete.
        _f.release();
        QTRY_VERIFY(_screen->findChild<Tile *>(QStringLiteral("withdrawal")));
        QTRY_VERIFY(formButton("submit")->isEnabled());
        // One request in all.
        QCOMPARE(int(_f.sent("POST", "withdraw/request").size()), 1);
    }

    // Accepted, while the page's own load of what Velmora has fails: the
    // member reads that it was done and the page could not show it yet,
    // never that Velmora could not be reached to check whether it was done;
    // Withdraw stays held until the page shows it.
    void doneWhileThePageCannotShowIt()
    {
        open();
        // A short back-off, so the retried loads come within the test's waits.
        Writes::instance()->backOff = {30ms};
        _f.reply("POST", "withdraw/request", accepted);
        // The page's loads get no answer.
        _f.reply("GET", "withdraw", local::Reply::unanswered());
        withdraw(QStringLiteral("5000"));
        // The acceptance itself still opens the success dialog.
        QTRY_VERIFY(_f.dialog());
        QVERIFY(_f.clickInDialog(QStringLiteral("ok")));
        const QString unshown = uiText(QStringLiteral("write_done_unshown"));
        // After the dialog is dismissed, the toast says the withdrawal was done but cannot be
        // shown yet.
        QTRY_VERIFY(_f.toasts().contains(unshown));
        // The toast saying the outcome could not be checked never appears.
        QVERIFY(!_f.toasts().contains(uiText(QStringLiteral("outcome_unreachable"))));
        // Withdraw stays held while the page cannot show the withdrawal.
        QVERIFY(!formButton("submit")->isEnabled());

        // A load that now answers with the record.
        _f.reply("GET", "withdraw", text(merged(reply(), QJsonObject{{"history", QJsonArray{parsed(
                                                                    R"({"amount":5000,"status":"pending","method":"M-Pesa"})")}}})));
        QTRY_VERIFY(_screen->findChild<Tile *>(QStringLiteral("withdrawal")));
        QTRY_VERIFY(formButton("submit")->isEnabled());
        QVERIFY(!_f.toasts().contains(uiText(QStringLiteral("outcome_unreachable"))));
        // One request in all.
        QCOMPARE(int(_f.sent("POST", "withdraw/request").size()), 1);
    }

    // Signed out while a withdrawal is on its way, and another member signed
    // in before its acceptance comes: no dialog, no toast, no load for her.
    void anAcceptanceAfterASignOutIsToldToNobody()
    {
        open();
        // The acceptance is held until release(), so it arrives after the change of member.
        local::Reply done = local::Reply::json(accepted.toStdString());
        done.held = true;
        _f.reply("POST", "withdraw/request", done);
        withdraw(QStringLiteral("5000"));
        // The request is out before the sign-out.
        QTRY_COMPARE(int(_f.sent("POST", "withdraw/request").size()), 1);
        const int before = loads();
        const int version = _f.state->version;
        // Signs out and signs in as another member with a manager role while the acceptance is
        // still held.
        _f.state->signedOut();
        _f.state->signedInAs(QJsonObject{{"first_name", "Juma"}, {"role", "manager"}});
        _f.release();
        // Lets the late acceptance arrive and be handled.
        _f.settle();
        QVERIFY(!_f.dialog());
        // Any toasts are joined into the failure message.
        QVERIFY2(_f.toasts().isEmpty(), qPrintable(_f.toasts().join(QLatin1Char('|'))));
        // No load for the new member, and no move of the counter.
        QCOMPARE(loads(), before);
        QCOMPARE(_f.state->version, version);
    }

    // The page opened again while a withdrawal without an answer is being
    // checked, its own load failing too: it says the withdrawal is being
    // checked over its load error, not only that Velmora could not be reached.
    void openedAgainDuringTheCheck()
    {
        open();
        // A short back-off for the retries of the check.
        Writes::instance()->backOff = {30ms};
        _f.reply("POST", "withdraw/request", local::Reply::unanswered());
        _f.reply("GET", "withdraw", local::Reply::unanswered());
        withdraw(QStringLiteral("5000"));
        // Waits until the write registry reports the request as being checked.
        QTRY_COMPARE(Writes::instance()->phase(QStringLiteral("withdraw/request")), Writes::Phase::checking);
        // The first screen closes, and a new one is pushed while the check goes on.
        _f.closeTop();
        auto *again = new WithdrawScreen;
        _f.navigator()->push(again);
        auto *view = again->findChild<LoadView *>();
        QTRY_COMPARE(view->phase(), LoadView::Phase::error);
        QTRY_VERIFY(view->loadError()->noteLabel()->isVisibleTo(view));
        // The note over the load error says that a write is being checked.
        QCOMPARE(view->loadError()->noteLabel()->text(), uiText(QStringLiteral("view_checking")));
        // The check does not resend the request.
        QCOMPARE(int(_f.sent("POST", "withdraw/request").size()), 1);
    }

    void refusalKeepsTheSheet()
    {
        open();
        // A 422 refusal carrying the service's message.
        _f.reply("POST", "withdraw/request", QStringLiteral(R"({"success":false,"message":"Wrong password."})"), 422);
        withdraw(QStringLiteral("5000"), QStringLiteral("wrong"));
        // The message shows in the sheet's own error line.
        QTRY_COMPARE(confirmError(), QStringLiteral("Wrong password."));
        QVERIFY(confirm());
        // The wrong password stays in the field for correcting.
        QCOMPARE(password()->text(), QStringLiteral("wrong"));
        // The confirm button is free again.
        QVERIFY(confirm()->findChild<QPushButton *>(QStringLiteral("confirm"))->isEnabled());
        QVERIFY(!_f.dialog());
        // No reload after a refusal.
        QCOMPARE(loads(), 1);
    }

    // A refusal that comes after the member closed the sheet is told all the
    // same, over the window, and the form is free to send it again.
    void refusedAfterTheSheetWent_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("a click outside") << "outside";
    }
    void refusedAfterTheSheetWent()
    {
        QFETCH(QString, how);
        open();
        // Held until release(), so the sheet can be closed first.
        _f.reply("POST", "withdraw/request", QStringLiteral(R"({"success":false,"message":"Wrong password."})"), 422,
                 ScreenFixture::untilReleased);
        withdraw(QStringLiteral("5000"), QStringLiteral("wrong"));
        // Waits until the request is out.
        QTRY_COMPARE(int(_f.sent("POST", "withdraw/request").size()), 1);
        if (how == QLatin1String("escape")) {
            // Escape is sent to the sheet.
            QTest::keyClick(sheet(), Qt::Key_Escape);
        } else {
            // A click outside closes the sheet only once it has finished opening, so the test
            // waits for that.
            QTRY_VERIFY(!sheet()->opening());
            // A point near the sheet's top-left corner, outside its panel.
            QTest::mouseClick(sheet(), Qt::LeftButton, {}, QPoint(5, 5));
        }
        // The sheet is gone before the refusal arrives.
        QTRY_VERIFY(!confirm());
        _f.release();
        // The refusal is told as a toast over the window.
        QTRY_COMPARE(_f.toasts(), QStringList{QStringLiteral("Wrong password.")});
        QTRY_VERIFY(formButton("submit")->isEnabled());
        // The amount stays after a refusal.
        QCOMPARE(edit("amount")->text(), QStringLiteral("5000"));
        QVERIFY(!_f.dialog());
        // No reload.
        QCOMPARE(loads(), 1);
    }

    // However the sheet went before the service accepted, the withdrawal is
    // reported: the dialog while signed-in screens show, the reload, the counter.
    void acceptedAfterTheSheetWent_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("Escape") << "escape" << true;
        QTest::newRow("a click outside") << "outside" << true;
        // A reload whose reply carries a block removes the form from under the sheet.
        QTest::newRow("a reload dropped the form") << "block" << true;
        // While locked, the app shows no dialog, yet the counter and the reload still follow.
        QTest::newRow("the app locked") << "lock" << false;
    }
    void acceptedAfterTheSheetWent()
    {
        QFETCH(QString, how);
        QFETCH(bool, dialog);
        open();
        // Held until the sheet has gone (a click outside closes it only once it has opened).
        _f.reply("POST", "withdraw/request", accepted, 200, ScreenFixture::untilReleased);
        withdraw(QStringLiteral("5000"));
        QTRY_COMPARE(int(_f.sent("POST", "withdraw/request").size()), 1);
        // A guarded pointer to the form, which reads null once a block has replaced it.
        const QPointer<QWidget> formBefore = form();
        if (how == QLatin1String("escape")) {
            QTest::keyClick(sheet(), Qt::Key_Escape);
        } else if (how == QLatin1String("outside")) {
            QTRY_VERIFY(!sheet()->opening());
            QTest::mouseClick(sheet(), Qt::LeftButton, {}, QPoint(5, 5));
        } else if (how == QLatin1String("block")) {
            // A reload that answers with a block.
            _f.reply("GET", "withdraw", text(reply(R"({"block":"Paused."})")));
            // Announces a data change, which reloads the page.
            _f.state->dataChanged();
            // Waits until the old form has been deleted.
            QTRY_VERIFY(!formBefore);
        } else {
            // Marks the app locked and closes every overlay, the confirmation among them.
            _f.state->locked = true;
            closeOverlays(_f.window());
        }
        if (how != QLatin1String("block"))
            QTRY_VERIFY(!confirm());
        QVERIFY(_f.sent("POST", "withdraw/request").size() == 1);
        // Counts taken before release, so the one extra load and the one counter move can be tied
        // to the acceptance.
        const int loadsBefore = loads();
        const int version = _f.state->version;
        _f.release();
        if (dialog) {
            QTRY_VERIFY(_f.dialog());
            QCOMPARE(_f.dialog()->findChild<QLabel *>(QStringLiteral("message"))->text(),
                     QStringLiteral("We received your request."));
            // After a block there is no form to look at, so the amount is checked only where the
            // form survived.
            if (formBefore)
                QCOMPARE(edit("amount")->text(), QString());
            QVERIFY(_f.clickInDialog(QStringLiteral("ok")));
        }
        // The counter moves by one whether or not the dialog was shown.
        QTRY_COMPARE(_f.state->version, version + 1);
        // Exactly one reload follows the acceptance.
        QTRY_COMPARE(loads(), loadsBefore + 1);
        QVERIFY(!_f.dialog());
    }

    void acceptedWithoutMessage()
    {
        open();
        // Accepted with no message.
        _f.reply("POST", "withdraw/request", QStringLiteral(R"({"success":true})"));
        withdraw(QStringLiteral("5000"));
        QTRY_VERIFY(_f.dialog());
        // The dialog shows an empty message rather than a default text.
        QCOMPARE(_f.dialog()->findChild<QLabel *>(QStringLiteral("message"))->text(), QString());
        QVERIFY(!confirm());
    }

    // The lines of the confirmation: no fee line for a fee of 0.
    void confirmationLines_data()
    {
        QTest::addColumn<QString>("patch");
        QTest::addColumn<QStringList>("lines"); // amount, fee, you get, send to; "" hidden
        // A fee of 0 hides its line, and the amount and what is received are equal.
        QTest::newRow("no fee") << "{}" << QStringList{"TSh 5,000", "", "TSh 5,000", "M-Pesa · 0754 *** 387"};
        // A fixed fee of 500 taken from 5,000 leaves 4,500.
        QTest::newRow("a fee") << R"({"fee":{"fixed":500}})"
                               << QStringList{"TSh 5,000", "TSh 500", "TSh 4,500", "M-Pesa · 0754 *** 387"};
        // A saved account with no label leaves the send-to line empty.
        QTest::newRow("a saved account without label") << R"({"saved":{"type":"bank","label":null}})"
                                                        << QStringList{"TSh 5,000", "", "TSh 5,000", ""};
    }
    void confirmationLines()
    {
        QFETCH(QString, patch);
        QFETCH(QStringList, lines);
        open(reply(patch.toUtf8().constData()));
        edit("amount")->setText(QStringLiteral("5000"));
        formButton("submit")->click();
        QTRY_VERIFY(confirm());
        QStringList shown;
        for (const char *name : {"amount", "fee", "you_get", "send_to"}) {
            auto *line = confirm()->findChild<InfoLine *>(QLatin1String(name));
            // An empty line is read as "", whatever its label last held.
            shown << (line->isEmpty() ? QString() : line->valueLabel()->text());
        }
        QCOMPARE(shown, lines);
        // The password field takes the focus once the sheet opens.
        QTRY_VERIFY(password()->hasFocus());
    }

    // A reply without "saved" and without mobile wallets: the form is on
    // "mobile" with no chip selected until "Bank" is chosen.
    void startsOnMobileWithoutChoices()
    {
        // No saved account and no mobile wallets.
        open(reply(R"({"saved":null,"mobile_methods":[]})"));
        // The phone field shows, as it does on mobile.
        QVERIFY(edit("phone")->isVisibleTo(form()));
        QVERIFY(!formButton("chip_saved"));
        QVERIFY(!formButton("chip_mobile"));
        // The bank chip is not checked yet either.
        QVERIFY(!formButton("chip_bank")->isChecked());
        choose("bank");
        QVERIFY(formButton("chip_bank")->isChecked());
        // On bank, the phone field hides.
        QVERIFY(!edit("phone")->isVisibleTo(form()));
    }

    // Tab from the Bank chip reaches the bank's fields below it, although
    // the chips are made after the rest of the form, and Return on the chip
    // chooses it as Space does.
    void tabFromTheBankChipReachesTheBankFields()
    {
        open();
        // The window must be active for keyboard focus to work.
        _f.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_f.window()));
        QPushButton *bank = formButton("chip_bank");
        QTRY_VERIFY(bank->isVisible());
        // Focus as a Tab would give it.
        bank->setFocus(Qt::TabFocusReason);
        // Return on the chip, sent through the test's key helper.
        test::keyThrough(bank, Qt::Key_Return);
        QTRY_VERIFY(bank->isChecked());
        QWidget *box = form()->findChild<QComboBox *>(QStringLiteral("bank"));
        QTRY_VERIFY(box->isVisible());
        // Choosing keeps the focus on the chip.
        QVERIFY(bank->hasFocus());
        test::keyThrough(bank, Qt::Key_Tab);
        // Tab from the chip lands on the bank combo shown below it.
        QCOMPARE(QApplication::focusWidget(), box);
    }

    // The form keeps its state across reloads: a removed saved account leaves
    // the choice on "saved" (the service decides), a new one does not move it.
    void choiceSurvivesReloads()
    {
        open();
        edit("amount")->setText(QStringLiteral("5000"));
        // A reload whose reply has no saved account.
        _f.reply("GET", "withdraw", text(reply(R"({"saved":null})")));
        // Announces a data change, which reloads the page.
        _f.state->dataChanged();
        QTRY_COMPARE(loads(), 2);
        _f.settle();
        QVERIFY(!formButton("chip_saved"));
        // The choice stays on "saved": its chip is gone, and mobile is not chosen in its place.
        QVERIFY(!formButton("chip_mobile")->isChecked());
        // The saved account's tile hides, having nothing to show.
        QVERIFY(!form()->findChild<Tile *>(QStringLiteral("savedTile"))->isVisibleTo(form()));
        // The typed amount survives the reload.
        QCOMPARE(edit("amount")->text(), QStringLiteral("5000"));
        formButton("submit")->click();
        // On "saved" no destination check runs, so the form passes.
        QCOMPARE(formError(), QString());
        QTRY_VERIFY(confirm());
        // The send-to line is empty, with no saved label.
        QVERIFY(confirm()->findChild<InfoLine *>(QStringLiteral("send_to"))->isEmpty());
        Sheet::closeAll(_f.window());

        // Now mobile is chosen.
        choose("mobile");
        // A reload that brings the saved account back.
        _f.reply("GET", "withdraw", text(reply()));
        _f.state->dataChanged();
        QTRY_VERIFY(formButton("chip_saved"));
        // Its return does not move the choice off mobile.
        QVERIFY(formButton("chip_mobile")->isChecked());
        QVERIFY(edit("phone")->isVisibleTo(form()));
    }

    // A block hides only the form; its button shows by the member's record.
    void blockNotice_data()
    {
        QTest::addColumn<QString>("kyc");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("opens"); // "" for no button
        // Not verified, allowed to upload, a business account: the button opens the merchant
        // documents page.
        QTest::newRow("not verified, may upload") << "pending" << QStringList{"withdraw", "documents"} << "business"
                                                  << "merchant/documents";
        // A personal account opens its own documents page.
        QTest::newRow("personal account") << "pending" << QStringList{"withdraw", "documents"} << "personal"
                                          << "personal/documents";
        // A verified member gets no button.
        QTest::newRow("verified") << "verified" << QStringList{"withdraw", "documents"} << "business" << "";
        // No button without the documents permission.
        QTest::newRow("no documents permission") << "pending" << QStringList{"withdraw"} << "business" << "";
    }
    void blockNotice()
    {
        QFETCH(QString, kyc);
        QFETCH(QStringList, permissions);
        QFETCH(QString, type);
        QFETCH(QString, opens);
        // Signs in again with this row's permissions, identity state and account type, replacing
        // init()'s sign-in.
        _f.signIn(permissions, QJsonObject{{"kyc_status", kyc}, {"type", type}});
        // A block, plus one history record that must still show.
        open(reply(R"({"block":"Finish the identity check first.","history":[{"id":"W1","amount":5000}]})"));
        // The form leaves once the block is known.
        QTRY_VERIFY(!form());
        Notice *notice = nullptr;
        // The notice must exist and be visible.
        QTRY_VERIFY((notice = _screen->findChild<Notice *>(QStringLiteral("blockNotice"))) && notice->isVisibleTo(_screen));
        QVERIFY(notice->findChild<QLabel *>() != nullptr);
        QStringList texts;
        for (QLabel *label : notice->findChildren<QLabel *>())
            texts << label->text();
        // A fixed heading and the service's reason.
        QVERIFY(texts.contains(QStringLiteral("You cannot withdraw now")));
        QVERIFY(texts.contains(QStringLiteral("Finish the identity check first.")));
        // Only the form goes: the balance, automatic payouts, the history and the payout label
        // remain.
        QVERIFY(_screen->findChild<QWidget *>(QStringLiteral("balanceCard"))->isVisibleTo(_screen));
        QVERIFY(_screen->findChild<QWidget *>(QStringLiteral("autoPayouts"))->isVisibleTo(_screen));
        QCOMPARE(_screen->findChildren<Tile *>(QStringLiteral("withdrawal")).size(), 1);
        QVERIFY(_screen->findChild<QLabel *>(QStringLiteral("payoutLabel"))->isVisibleTo(_screen));
        // The notice has an action button exactly when the row names a page.
        QCOMPARE(notice->actionButton() != nullptr, !opens.isEmpty());
        if (opens.isEmpty())
            return;
        notice->actionButton()->click();
        // The page opens outside the app, at the service's base address plus the row's path, with
        // the language added.
        QTRY_COMPARE(_f.platform->urls.opened,
                     QStringList{"external " + QString::fromStdString(_f.service.baseUrl()) + opens + "?lang=en"});

        // The block gone, a fresh form.
        _f.reply("GET", "withdraw", text(reply()));
        _f.state->dataChanged();
        QTRY_VERIFY(form());
        // The notice is gone with the block.
        QVERIFY(!_screen->findChild<Notice *>(QStringLiteral("blockNotice")));
    }

    void balanceCard_data()
    {
        QTest::addColumn<QString>("patch");
        QTest::addColumn<bool>("onHold");
        QTest::addColumn<bool>("release");
        // The base reply holds 10,000 on hold, with a release date.
        QTest::newRow("held money with its release") << "{}" << true << true;
        // Held money with no date hides only the release line.
        QTest::newRow("held money, no release date") << R"({"balance":{"next_release":null}})" << true << false;
        // With nothing held, the held row hides too.
        QTest::newRow("nothing held") << R"({"balance":{"on_hold":0}})" << false << false;
    }
    void balanceCard()
    {
        QFETCH(QString, patch);
        QFETCH(bool, onHold);
        QFETCH(bool, release);
        open(reply(patch.toUtf8().constData()));
        QWidget *card = _screen->findChild<QWidget *>(QStringLiteral("balanceCard"));
        // The available amount in the currency format.
        QCOMPARE(card->findChild<QLabel *>(QStringLiteral("available"))->text(), QStringLiteral("TSh 50,000"));
        QCOMPARE(card->findChild<QWidget *>(QStringLiteral("current"))->findChild<QLabel *>(QStringLiteral("value"))->text(),
                 QStringLiteral("TSh 60,000"));
        // The held row shows only when something is held.
        QCOMPARE(card->findChild<QWidget *>(QStringLiteral("onHold"))->isVisibleTo(card), onHold);
        auto *next = card->findChild<QLabel *>(QStringLiteral("nextRelease"));
        QCOMPARE(next->isVisibleTo(card), release);
        // The release line starts with fixed words followed by the day and month of the release.
        if (release)
            QVERIFY(next->text().startsWith(QStringLiteral("Released 4 May")));
    }

    void dataChangedElsewhereReloads()
    {
        open();
        // A data change reloads the page.
        _f.state->dataChanged();
        QTRY_COMPARE(loads(), 2);
        // Unread counts are not data, so no reload follows.
        _f.state->setUnread(3); // a change that moves no counter
        _f.settle();
        // Still two loads.
        QCOMPARE(loads(), 2);
    }

    void firstLoadFailureAndRetry()
    {
        // The first load fails with the service's message.
        _f.reply("GET", "withdraw", QStringLiteral(R"({"success":false,"message":"Server down"})"), 500);
        _screen = _f.open(new WithdrawScreen);
        auto *body = _screen->findChild<LoadView *>();
        QCOMPARE(body->phase(), LoadView::Phase::error);
        // The error shows the service's own words.
        QCOMPARE(body->loadError()->messageLabel()->text(), QStringLiteral("Server down"));
        _f.reply("GET", "withdraw", text(reply()));
        // Retry loads again, this time with a good reply.
        body->loadError()->retryButton()->click();
        QTRY_COMPARE(body->phase(), LoadView::Phase::content);
        // A failed reload keeps what is shown.
        _f.reply("GET", "withdraw", QStringLiteral(R"({"success":false,"message":"Server down"})"), 500);
        _f.state->dataChanged();
        // The third load: the first, the retry and this reload.
        QTRY_COMPARE(loads(), 3);
        _f.settle();
        // The failed reload leaves the loaded content and the form in place.
        QCOMPARE(body->phase(), LoadView::Phase::content);
        QVERIFY(form());
    }

    void closedDuringTheRequest()
    {
        // The reply comes after 200 ms, once the page has gone.
        _f.reply("GET", "withdraw", text(reply()), 200, 200ms);
        auto *screen = new WithdrawScreen;
        _f.navigator()->push(screen);
        _screen = screen;
        // Closing deletes the page at once.
        _f.closeTop();
        QVERIFY(_screen.isNull());
        _f.settle();
        // Only the one load, and nothing after the page went.
        QCOMPARE(loads(), 1);
    }

    void languageSwitchedWhileShown()
    {
        open(reply(R"({"history":[{"id":"W1","amount":5000,"status":"pending","status_label":"Waiting"}]})"));
        // 999 is under the minimum, so submit leaves an error on the form while the language
        // changes.
        edit("amount")->setText(QStringLiteral("999"));
        formButton("submit")->click();
        // English comes last, so the switch back is checked.
        for (const QString &lang : {QStringLiteral("sw"), QStringLiteral("en")}) {
            _f.switchLanguage(lang);
            QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("appBarTitle"))->text(), velmora::tr(lang, "withdraw"));
            QCOMPARE(formButton("submit")->text(), velmora::tr(lang, "withdraw"));
            // The helper keeps the amount and changes only its word.
            QCOMPARE(helper(), velmora::tr(lang, "max") + ": TSh 50,000");
            // The payout label is the service's text, the same in both languages.
            QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("payoutLabel"))->text(),
                     QStringLiteral("M-Pesa · 0754 *** 387"));
        }
        // A status label from the service is shown as given.
        QCOMPARE(_screen->findChild<Tile *>(QStringLiteral("withdrawal"))->findChild<Pill *>()->label(),
                 QStringLiteral("Waiting"));
    }

    void serviceTextsArePlain()
    {
        // Markup in texts that come from the service.
        open(reply(R"({"saved":{"label":"<b>Bold</b>"},"history":[{"amount":5000,"method":"<i>M</i>"}]})"));
        // Every label shows plain text, so no markup is rendered.
        for (QLabel *label : _screen->findChildren<QLabel *>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    // The history: a row per record with its status colour; the detail shows
    // only the lines that have a value, and the hold line only while pending.
    void historyColours_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("completed") << "completed" << QRgb(0xFF177D48);
        // Rejected and failed share one colour.
        QTest::newRow("rejected") << "rejected" << QRgb(0xFFC0392B);
        QTest::newRow("failed") << "failed" << QRgb(0xFFC0392B);
        // Cancelled has a colour of its own.
        QTest::newRow("cancelled") << "cancelled" << QRgb(0xFF7A8A99);
        // Approved, processing and no status all share the waiting colour.
        QTest::newRow("approved is waiting") << "approved" << QRgb(0xFFB7791F);
        QTest::newRow("processing is waiting") << "processing" << QRgb(0xFFB7791F);
        QTest::newRow("none") << "" << QRgb(0xFFB7791F);
    }
    void historyColours()
    {
        QFETCH(QString, status);
        QFETCH(QRgb, colour);
        QJsonObject record{{"id", "W1"}, {"amount", 5000}, {"method", "M-Pesa"}, {"status", status}};
        open(merged(reply(), QJsonObject{{"history", QJsonArray{record}}}));
        auto *row = _screen->findChild<Tile *>(QStringLiteral("withdrawal"));
        QCOMPARE(row->titleLabel()->text(), QStringLiteral("TSh 5,000"));
        QCOMPARE(row->subtitleLabel()->text(), QStringLiteral("M-Pesa"));
        auto *pill = row->findChild<Pill *>();
        QCOMPARE(pill->color().rgba(), colour);
        // With no status label, the raw status is shown.
        QCOMPARE(pill->label(), status); // no "status_label": the status itself
    }

    void historyDetail_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QStringList>("lines"); // the lines shown, by name
        // A pending record with a hold date shows every line, the hold line among them.
        QTest::newRow("everything, pending with a hold")
            << R"({"id":"W9","amount":5000,"method":"M-Pesa","account":"0754 *** 387","fee":600,"net_amount":4400,)"
               R"("status":"pending","created_at":"2031-05-01T10:00:00","reference":"MP1","note":"Checked",)"
               R"("hold_until":"2031-05-02T10:00:00"})"
            << QStringList{"reference", "send_to", "fee", "you_get", "date", "paid_ref", "velmora_note", "new_account_hold"};
        // The same hold on an approved record is not shown; with no method the send-to line is
        // missing too, while the fee and received lines still show.
        QTest::newRow("a hold on a record no longer pending")
            << R"({"id":"W9","amount":5000,"status":"approved","hold_until":"2031-05-02T10:00:00"})"
            << QStringList{"reference", "fee", "you_get"};
        // Without an id, reference or note, those lines are absent.
        QTest::newRow("no id, reference or note") << R"({"amount":5000,"method":"Bank","status":"pending"})"
                                                  << QStringList{"send_to", "fee", "you_get"};
    }
    void historyDetail()
    {
        QFETCH(QString, record);
        QFETCH(QStringList, lines);
        const QJsonObject entry = QJsonDocument::fromJson(record.toUtf8()).object();
        open(merged(reply(), QJsonObject{{"history", QJsonArray{entry}}}));
        QTest::mouseClick(_screen->findChild<Tile *>(QStringLiteral("withdrawal")), Qt::LeftButton);
        QWidget *detail = nullptr;
        QTRY_VERIFY((detail = _f.window()->findChild<QWidget *>(QStringLiteral("withdrawalDetail"))));
        QStringList shown;
        // Only lines with a value count, in the order findChildren returns them.
        for (InfoLine *line : detail->findChildren<InfoLine *>())
            if (!line->isEmpty())
                shown << line->objectName();
        QCOMPARE(shown, lines);
        // The amount heads the detail.
        QCOMPARE(detail->findChild<QLabel *>(QStringLiteral("amount"))->text(), QStringLiteral("TSh 5,000"));
    }

    void noWithdrawalsYet()
    {
        open();
        // The history is laid out after the load's reply; on a loaded machine it can show a turn later.
        const auto none = [this] { return _screen->findChild<QLabel *>(QStringLiteral("noWithdrawals")); };
        // The label must exist and be visible.
        QTRY_VERIFY(none() && none()->isVisibleTo(_screen));
        QCOMPARE(none()->text(), QStringLiteral("No withdrawals yet."));
    }

    // The sample business: a wrong password is refused, a withdrawal goes into the history.
    void sampleBusiness()
    {
        // The sample business answers any request that has no reply of its own.
        _f.service.setFallback(local::sampleBusiness());
        _screen = _f.open(new WithdrawScreen);
        // The history length before, read from the screen's loaded data.
        const int before = int(_screen->data()->value("history").toArray().size());
        choose("mobile");
        edit("phone")->setText(QStringLiteral("0712 345 678"));
        withdraw(QStringLiteral("5000"), QStringLiteral("wrong"));
        // The sample refuses the wrong password; this wait and those below allow up to five
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(confirmError(), QStringLiteral("Wrong password."), 5000);
        // The sample's password.
        password()->setText(QStringLiteral("neema2024"));
        confirm()->findChild<QPushButton *>(QStringLiteral("confirm"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(_f.dialog(), 5000);
        QVERIFY(_f.clickInDialog(QStringLiteral("ok")));
        // The history gains one record.
        QTRY_COMPARE_WITH_TIMEOUT(int(_screen->data()->value("history").toArray().size()), before + 1, 5000);
    }
};

QTEST_MAIN(TestWithdraw)
#include "tst_withdraw.moc"
