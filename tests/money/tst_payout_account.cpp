// The payout-account card and its sheet, the automatic-payouts card and its
// sheet, on the withdrawal page against the local service.

#include "core/translations.h"
#include "money/withdraw_screen.h"
#include "support/screen_fixture.h"
#include "ui/common/choice_chips.h"
#include "ui/common/glyph_view.h"
#include "ui/common/sheet.h"
#include "ui/common/tile.h"
#include "ui/common/toast.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// A JSON fragment ending in a comma, so it can be spliced in front of the common fields. Its label
// is the text the payout card is expected to show when an account is saved.
const char *const kSaved = R"("saved":{"type":"bank","label":"CRDB Bank · ****4410"},)";

// A withdraw reply with the given fields before the common ones.
QString withdrawReply(const QString &fields = QString::fromUtf8(kSaved))
{
    // The fields passed in land right after "success". Each fragment must therefore be empty or
    // end with a comma for the reply to stay valid JSON. Passing an empty QString gives a reply
    // with no "saved" object, which is the no-account case.
    return QStringLiteral(R"({"success":true,%1"balance":{"available":50000},
        "banks":[{"code":"CRDB","name":"CRDB Bank"},{"code":"NMB","name":"NMB Bank"}],
        "bank_method":"bank_transfer","mobile_methods":[{"name":"M-Pesa"}],"maximum":50000,"history":[]})")
        .arg(fields);
}

// Adds an "auto" object after the saved-account fragment. Passing QString() as saved builds a
// reply with automatic payouts but no saved account.
QString withAuto(const QString &autoObject, const QString &saved = QString::fromUtf8(kSaved))
{
    return withdrawReply(saved + QStringLiteral(R"("auto":%1,)").arg(autoObject));
}

// A successful save reply; its message is the text the toast is expected to show afterwards.
const QString saved = QStringLiteral(R"({"success":true,"message":"Account saved."})");

} // namespace

// init and cleanup set up and tear down the fixture around every slot. _screen is a QPointer, so
// it reads as null once the screen is deleted.
class TestPayoutAccount : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    QPointer<WithdrawScreen> _screen;

    // The GET reply is registered before the screen is opened, so the request the screen sends on
    // opening finds its answer.
    void open(const QString &withdraw = withdrawReply())
    {
        _f.reply("GET", "withdraw", withdraw);
        _screen = _f.open(new WithdrawScreen);
    }
    // Counts withdraw GETs: 1 right after open(), 2 once a successful save has made the page
    // reload.
    int loads() const { return int(_f.sent("GET", "withdraw").size()); }
    // Walks up from payoutLabel to its parent and searches there. It therefore only finds buttons
    // that share that parent with the label. The same "change" name is used whether the button
    // reads Change or Add.
    QPushButton *cardButton(const char *name) const
    {
        return _screen->findChild<QLabel *>(QStringLiteral("payoutLabel"))->parentWidget()->findChild<QPushButton *>(QLatin1String(name));
    }
    // Searches the whole window rather than the screen, because sheets are not children of the
    // screen. Returns null when no sheet of that name is open, which the tests use to see that a
    // sheet has closed.
    QWidget *sheetContent(const char *name) const { return _f.window()->findChild<QWidget *>(QLatin1String(name)); }
    // The named child is a wrapper widget; this returns the first QLineEdit inside it.
    QLineEdit *edit(QWidget *sheet, const char *name) const
    {
        return sheet->findChild<QWidget *>(QLatin1String(name))->findChild<QLineEdit *>();
    }
    // A hidden error label counts as no error, even if it still holds text from before.
    QString error(QWidget *sheet) const
    {
        QLabel *line = sheet->findChild<QLabel *>(QStringLiteral("error"));
        return line->isVisibleTo(sheet) ? line->text() : QString();
    }
    // QTRY_VERIFY returns from the enclosing function on failure. The lambda keeps that return out
    // of this function, which has a value. On a timeout the test is marked failed and the sheet
    // stays null.
    QWidget *openPayoutSheet(const char *button)
    {
        cardButton(button)->click();
        QWidget *sheet = nullptr;
        [&] { QTRY_VERIFY((sheet = sheetContent("payoutSheet"))); }();
        return sheet;
    }
    // Tile is clicked through a mouse event rather than click(), then the sheet is awaited the
    // same way as in openPayoutSheet.
    QWidget *openAutoSheet()
    {
        QTest::mouseClick(_screen->findChild<Tile *>(QStringLiteral("autoPayouts")), Qt::LeftButton);
        QWidget *sheet = nullptr;
        [&] { QTRY_VERIFY((sheet = sheetContent("autoSheet"))); }();
        return sheet;
    }
    // Returns the body of the last POST to that path, or an empty string when none was sent.
    QString body(const char *path) const
    {
        const auto sent = _f.sent("POST", path);
        return sent.empty() ? QString() : QString::fromStdString(sent.back().body);
    }

private slots:
    // The local service is started once for the whole run; if it cannot start, the run stops here.
    void initTestCase() { QVERIFY(_f.startService()); }
    // Each slot starts from a fresh fixture, signed in with the "withdraw" permission before any
    // screen is opened.
    void init()
    {
        _f.setUp();
        _f.signIn({"withdraw"});
    }
    void cleanup() { _f.tearDown(); }

    // Two rows. With an account the card shows its label, a Change button and a visible remove
    // button. Without one it shows the placeholder text, Add, and no remove button.
    void cardShowsTheSavedAccount_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("remove");
        QTest::newRow("saved") << withdrawReply() << "CRDB Bank · ****4410" << "Change" << true;
        QTest::newRow("none") << withdrawReply(QString()) << "No payout account saved yet." << "Add" << false;
    }
    void cardShowsTheSavedAccount()
    {
        QFETCH(QString, reply);
        QFETCH(QString, label);
        QFETCH(QString, button);
        QFETCH(bool, remove);
        open(reply);
        QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("payoutLabel"))->text(), label);
        QCOMPARE(cardButton("change")->text(), button);
        QCOMPARE(cardButton("remove")->isVisibleTo(_screen), remove);
    }

    // "Change" never fills in the saved account; the body goes in its order.
    void changeOpensEmptyAndSaves()
    {
        // The save reply is delayed 100 ms so the second Return below arrives while the first
        // request is still pending.
        open();
        _f.reply("POST", "payout/account", saved, 200, 100ms);
        QWidget *sheet = openPayoutSheet("change");
        for (const char *name : {"phone", "accountNumber", "accountName", "password"})
            QCOMPARE(edit(sheet, name)->text(), QString());
        // With both bank and mobile methods in the reply, the sheet starts on the mobile chip.
        QVERIFY(sheet->findChild<QPushButton *>(QStringLiteral("chip_mobile"))->isChecked());
        // The spaces around the phone are trimmed in the body, while the password's spaces are
        // kept and it goes as " pw ".
        edit(sheet, "phone")->setText(QStringLiteral(" 0712 345 678 "));
        edit(sheet, "password")->setText(QStringLiteral(" pw "));
        QTest::keyClick(edit(sheet, "password"), Qt::Key_Return);
        QTest::keyClick(edit(sheet, "password"), Qt::Key_Return); // held back while busy
        QTRY_VERIFY(!sheetContent("payoutSheet"));
        // Exactly one POST shows that the second Return sent nothing.
        QCOMPARE(int(_f.sent("POST", "payout/account").size()), 1);
        // Keys go in a fixed order. For a mobile account the bank fields are still sent, as empty
        // strings.
        QCOMPARE(body("payout/account"), QStringLiteral(R"({"type":"mobile","phone":"0712 345 678","bank_code":"",)"
                                                        R"("account_number":"","account_name":"","password":" pw "})"));
        QTRY_VERIFY(_f.shownToast());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("Account saved."));
        // A second withdraw GET shows that the page reloaded after the save succeeded.
        QTRY_COMPARE(loads(), 2);
        QCOMPARE(_f.state->version, 0); // the page alone reloads
    }

    // Saves a bank account. setCurrentIndex does not emit activated, so the signal is emitted by
    // hand, as a user's pick would. Index 1 is the second entry of "banks", whose code the body
    // must carry. The number and name are trimmed; the password goes as typed.
    void bankAccountBody()
    {
        open();
        _f.reply("POST", "payout/account", saved);
        QWidget *sheet = openPayoutSheet("change");
        sheet->findChild<QPushButton *>(QStringLiteral("chip_bank"))->click();
        auto *bank = sheet->findChild<QComboBox *>(QStringLiteral("bank"));
        bank->setCurrentIndex(1);
        emit bank->activated(1);
        edit(sheet, "accountNumber")->setText(QStringLiteral(" 0150 "));
        edit(sheet, "accountName")->setText(QStringLiteral("Neema Mushi "));
        edit(sheet, "password")->setText(QStringLiteral("pw"));
        sheet->findChild<QPushButton *>(QStringLiteral("save"))->click();
        QTRY_VERIFY(!sheetContent("payoutSheet"));
        QCOMPARE(body("payout/account"), QStringLiteral(R"({"type":"bank","phone":"","bank_code":"NMB",)"
                                                        R"("account_number":"0150","account_name":"Neema Mushi","password":"pw"})"));
    }

    // The sheet opened by "remove" hides the chips and the phone field, relabels the save button
    // and sets its "danger" property. The body carries type "remove" with every detail empty and
    // only the password. The reply has no message, so the toast's message is empty.
    void removalSendsEmptyDetails()
    {
        open();
        _f.reply("POST", "payout/account", QStringLiteral(R"({"success":true})"));
        QWidget *sheet = openPayoutSheet("remove");
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Remove the payout account"));
        QVERIFY(!sheet->findChild<ChoiceChips *>()->isVisibleTo(sheet));
        QVERIFY(!sheet->findChild<QWidget *>(QStringLiteral("phone"))->isVisibleTo(sheet));
        auto *button = sheet->findChild<QPushButton *>(QStringLiteral("save"));
        QCOMPARE(button->text(), QStringLiteral("Remove"));
        QVERIFY(button->property("danger").toBool());
        edit(sheet, "password")->setText(QStringLiteral("pw"));
        button->click();
        QTRY_VERIFY(!sheetContent("payoutSheet"));
        QCOMPARE(body("payout/account"), QStringLiteral(R"({"type":"remove","phone":"","bank_code":"",)"
                                                        R"("account_number":"","account_name":"","password":"pw"})"));
        QTRY_VERIFY(_f.shownToast()); // an empty message still shows its bar
        QCOMPARE(_f.shownToast()->message(), QString());
    }

    // Without mobile wallets the sheet starts on "bank"; without a bank
    // method too the bank fields still show, with no chip.
    void firstChoice_data()
    {
        QTest::addColumn<QString>("methods");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<bool>("bankFields");
        // When both methods are present, mobile comes first and the phone field shows instead of
        // the bank fields.
        QTest::newRow("both") << R"("bank_method":"x","mobile_methods":[1],)" << QStringList{"mobile", "bank"} << false;
        QTest::newRow("bank only") << R"("bank_method":"x","mobile_methods":[],)" << QStringList{"bank"} << true;
        QTest::newRow("neither") << R"("bank_method":"","mobile_methods":[],)" << QStringList{} << true;
    }
    void firstChoice()
    {
        QFETCH(QString, methods);
        QFETCH(QStringList, chips);
        QFETCH(bool, bankFields);
        // The later fields of the reply win over the common ones.
        QString reply = withdrawReply();
        // Swaps the default methods fragment for the row's. This string must match withdrawReply's
        // text exactly; otherwise replace() changes nothing and the row silently tests the
        // defaults.
        reply.replace(QStringLiteral(R"("bank_method":"bank_transfer","mobile_methods":[{"name":"M-Pesa"}],)"), methods);
        open(reply);
        QWidget *sheet = openPayoutSheet("change");
        QCOMPARE(sheet->findChild<ChoiceChips *>()->values(), chips);
        QCOMPARE(sheet->findChild<QWidget *>(QStringLiteral("accountNumber"))->isVisibleTo(sheet), bankFields);
        QCOMPARE(sheet->findChild<QWidget *>(QStringLiteral("phone"))->isVisibleTo(sheet), !bankFields);
        // Only the bank-only row has a bank chip to check; the "neither" row has no chips at all.
        if (chips == QStringList{"bank"})
            QVERIFY(sheet->findChild<QPushButton *>(QStringLiteral("chip_bank"))->isChecked());
    }

    // An empty password is caught in the sheet before any request. settle() lets pending events
    // run, so the empty POST list is meaningful. Then a 422 refusal shows the service's message in
    // the sheet, keeps the typed phone and password, and leaves Save enabled for a retry.
    void emptyPasswordAndRefusal()
    {
        open();
        QWidget *sheet = openPayoutSheet("change");
        sheet->findChild<QPushButton *>(QStringLiteral("save"))->click();
        QCOMPARE(error(sheet), QStringLiteral("Type your password."));
        _f.settle();
        QVERIFY(_f.sent("POST", "payout/account").empty());

        _f.reply("POST", "payout/account", QStringLiteral(R"({"success":false,"message":"Wrong password."})"), 422);
        edit(sheet, "phone")->setText(QStringLiteral("0712345678"));
        edit(sheet, "password")->setText(QStringLiteral("nope"));
        sheet->findChild<QPushButton *>(QStringLiteral("save"))->click();
        QTRY_COMPARE(error(sheet), QStringLiteral("Wrong password."));
        QCOMPARE(edit(sheet, "password")->text(), QStringLiteral("nope"));
        QCOMPARE(edit(sheet, "phone")->text(), QStringLiteral("0712345678"));
        QVERIFY(sheet->findChild<QPushButton *>(QStringLiteral("save"))->isEnabled());
    }

    // A reply after the sheet was closed still tells how it went.
    void closedDuringTheSave()
    {
        // untilReleased holds the reply until release(). Waiting for the POST count first makes
        // sure the request left before closeAll() removes the sheet. The toast then still appears.
        open();
        _f.reply("POST", "payout/account", saved, 200, ScreenFixture::untilReleased);
        QWidget *sheet = openPayoutSheet("change");
        edit(sheet, "password")->setText(QStringLiteral("pw"));
        sheet->findChild<QPushButton *>(QStringLiteral("save"))->click();
        QTRY_COMPARE(int(_f.sent("POST", "payout/account").size()), 1);
        Sheet::closeAll(_f.window());
        _f.release();
        QTRY_VERIFY(_f.shownToast());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("Account saved."));
    }

    // The "eye" action on the password field switches its echo mode from Password to Normal.
    void passwordEye()
    {
        open();
        QWidget *sheet = openPayoutSheet("change");
        QLineEdit *field = edit(sheet, "password");
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QVERIFY(!field->hasFocus()); // it does not take the focus by itself
        field->findChild<QAction *>(QStringLiteral("eye"))->trigger();
        QCOMPARE(field->echoMode(), QLineEdit::Normal);
    }

    // The automatic-payouts card: its icon's colour and the sheet's start.
    void autoCard_data()
    {
        QTest::addColumn<QString>("autoObject");
        QTest::addColumn<QRgb>("icon");
        QTest::addColumn<QString>("schedule");
        QTest::addColumn<QString>("threshold");
        QTest::addColumn<QString>("keep");
        // The "off" row expects one icon colour and every other row another. A missing keep shows
        // as "0" and a missing threshold as an empty field.
        QTest::newRow("off") << R"({"available":true,"schedule":"off","text":"Off"})" << QRgb(0xFF1A7AB5) << "off" << ""
                             << "0";
        QTest::newRow("no schedule: green, but the sheet is off") << R"({"available":true,"text":"?"})"
                                                                  << QRgb(0xFF177D48) << "off" << "" << "0";
        // threshold 0 appears as an empty field, and keep 2500.9 appears cut to "2500".
        QTest::newRow("threshold 0 is an empty field")
            << R"({"available":true,"schedule":"threshold","threshold":0,"keep":2500.9})" << QRgb(0xFF177D48)
            << "threshold" << "" << "2500";
        QTest::newRow("a threshold") << R"({"available":true,"schedule":"daily","threshold":75000})" << QRgb(0xFF177D48)
                                     << "daily" << "75000" << "0";
    }
    // The icon colour is read from the tile's leading widget, cast to GlyphView. The
    // "needsAccount" label must be absent here because every row's reply carries a saved account.
    void autoCard()
    {
        QFETCH(QString, autoObject);
        QFETCH(QRgb, icon);
        QFETCH(QString, schedule);
        QFETCH(QString, threshold);
        QFETCH(QString, keep);
        open(withAuto(autoObject));
        auto *tile = _screen->findChild<Tile *>(QStringLiteral("autoPayouts"));
        QCOMPARE(static_cast<GlyphView *>(tile->leading())->color().rgba(), icon);
        QWidget *sheet = openAutoSheet();
        QCOMPARE(sheet->findChild<ChoiceChips *>()->selected(), schedule);
        QCOMPARE(edit(sheet, "threshold")->text(), threshold);
        QCOMPARE(edit(sheet, "keep")->text(), keep);
        QVERIFY(!sheet->findChild<QLabel *>(QStringLiteral("needsAccount")));
    }

    // With "available" false the tile is hidden, though it still exists.
    void autoCardOnlyWhenAvailable()
    {
        open(withAuto(QStringLiteral(R"({"available":false})")));
        QVERIFY(!_screen->findChild<Tile *>(QStringLiteral("autoPayouts"))->isVisibleTo(_screen));
    }

    // Every field goes whatever the schedule, as it stands.
    void scheduleBody_data()
    {
        QTest::addColumn<QString>("choose");
        QTest::addColumn<QString>("threshold");
        QTest::addColumn<QString>("keep");
        QTest::addColumn<QStringList>("shown"); // the fields shown: day, threshold, keep
        QTest::addColumn<QString>("sent");
        // With "off" chosen, no field is visible, yet all four are sent. weekday 3 comes from the
        // reply, the threshold goes as typed, and the empty keep becomes "0".
        QTest::newRow("off still sends all four")
            << "off" << "60000" << "" << QStringList{}
            << R"({"schedule":"off","weekday":3,"threshold":"60000","keep":"0"})";
        QTest::newRow("weekly") << "weekly" << "" << "1000" << QStringList{"weekday", "keep"}
                                << R"({"schedule":"weekly","weekday":3,"threshold":"","keep":"1000"})";
        // " 60000 " is sent trimmed, and the cleared keep again becomes "0".
        QTest::newRow("threshold, keep cleared") << "threshold" << " 60000 " << "" << QStringList{"threshold", "keep"}
                                                 << R"({"schedule":"threshold","weekday":3,"threshold":"60000","keep":"0"})";
        QTest::newRow("daily") << "daily" << "" << "0" << QStringList{"keep"}
                               << R"({"schedule":"daily","weekday":3,"threshold":"","keep":"0"})";
    }
    // The reply starts on "daily" with weekday 3, keep 500 and minimum 50000. The weekday box
    // shows the weekdays entry whose "n" is 3. The minimum is shown with a thousands separator.
    // The typed threshold and keep then replace the reply's values before saving.
    void scheduleBody()
    {
        QFETCH(QString, choose);
        QFETCH(QString, threshold);
        QFETCH(QString, keep);
        QFETCH(QStringList, shown);
        QFETCH(QString, sent);
        open(withAuto(QStringLiteral(R"({"available":true,"schedule":"daily","weekday":3,"keep":500,"minimum":50000,
            "weekdays":[{"n":1,"name":"Monday"},{"n":3,"name":"Wednesday"}]})")));
        _f.reply("POST", "payout/schedule", QStringLiteral(R"({"success":true,"message":"Saved."})"));
        QWidget *sheet = openAutoSheet();
        // Chip buttons are named "chip_" plus the schedule value, so each row picks its chip by
        // name.
        sheet->findChild<QPushButton *>(QStringLiteral("chip_") + choose)->click();
        QStringList visible;
        for (const char *name : {"weekday", "threshold", "keep"})
            if (sheet->findChild<QWidget *>(QLatin1String(name))->isVisibleTo(sheet))
                visible << QLatin1String(name);
        QCOMPARE(visible, shown);
        QCOMPARE(sheet->findChild<QComboBox *>(QStringLiteral("weekday"))->currentText(), QStringLiteral("Wednesday"));
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("thresholdMinimum"))->text(), QStringLiteral("Minimum: TSh 50,000"));
        edit(sheet, "threshold")->setText(threshold);
        edit(sheet, "keep")->setText(keep);
        sheet->findChild<QPushButton *>(QStringLiteral("save"))->click();
        QTRY_VERIFY(!sheetContent("autoSheet"));
        QCOMPARE(body("payout/schedule"), sent);
        QTRY_VERIFY(_f.shownToast());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("Saved."));
        // A successful schedule save closes the sheet, shows the service message and reloads the
        // page once.
        QTRY_COMPARE(loads(), 2);
    }

    // What was typed stays while the member moves between the chips.
    void fieldsKeepTheirTextAcrossChips()
    {
        // Switching to weekly hides the threshold field without clearing it, so switching back
        // shows the typed 90000 again.
        open(withAuto(QStringLiteral(R"({"available":true,"schedule":"threshold"})")));
        QWidget *sheet = openAutoSheet();
        edit(sheet, "threshold")->setText(QStringLiteral("90000"));
        sheet->findChild<QPushButton *>(QStringLiteral("chip_weekly"))->click();
        QVERIFY(!sheet->findChild<QWidget *>(QStringLiteral("threshold"))->isVisibleTo(sheet));
        sheet->findChild<QPushButton *>(QStringLiteral("chip_threshold"))->click();
        QCOMPARE(edit(sheet, "threshold")->text(), QStringLiteral("90000"));
    }

    void scheduleRefusedInTheSheet()
    {
        // QString() as saved leaves the reply with no account, so the sheet shows the
        // "needsAccount" note.
        open(withAuto(QStringLiteral(R"({"available":true,"schedule":"off"})"), QString()));
        _f.reply("POST", "payout/schedule",
                 QStringLiteral(R"({"success":false,"message":"Save a payout account first."})"), 422);
        QWidget *sheet = openAutoSheet();
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("needsAccount"))->text(), QStringLiteral("Save a payout account first."));
        sheet->findChild<QPushButton *>(QStringLiteral("chip_daily"))->click();
        sheet->findChild<QPushButton *>(QStringLiteral("save"))->click();
        // A 422 refusal is shown in the sheet's error line. The sheet stays open and the page is
        // not reloaded, so loads stays 1.
        QTRY_COMPARE(error(sheet), QStringLiteral("Save a payout account first."));
        QVERIFY(sheetContent("autoSheet"));
        QCOMPARE(loads(), 1);
    }

    // Each language switch relabels both the card and the already open sheet in place. Expected
    // texts come from velmora::tr, so no translation is written into the test. The minimum reads
    // "TSh 0" because this reply has no minimum.
    void languageSwitchedWhileShown()
    {
        open(withAuto(QStringLiteral(R"({"available":true,"schedule":"off","text":"Off"})"), QString()));
        QWidget *sheet = openAutoSheet();
        for (const QString &lang : {QStringLiteral("sw"), QStringLiteral("en")}) {
            _f.switchLanguage(lang);
            QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("payoutLabel"))->text(), velmora::tr(lang, "payout_none"));
            QCOMPARE(cardButton("change")->text(), velmora::tr(lang, "add"));
            QCOMPARE(sheet->findChild<QPushButton *>(QStringLiteral("chip_daily"))->text(), velmora::tr(lang, "auto_daily"));
            QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("thresholdMinimum"))->text(),
                     velmora::tr(lang, "min") + ": TSh 0");
        }
    }
};

// QTEST_MAIN builds the application and runs every private slot. The .moc include is needed
// because this Q_OBJECT class is declared in the .cpp file.
QTEST_MAIN(TestPayoutAccount)
#include "tst_payout_account.moc"
