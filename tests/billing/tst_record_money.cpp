/*
 * Drives the record-money sheet through its static ask call and checks what comes back. It covers
 * the amount field's starting text, how typed and pasted amounts are filtered, the order of the
 * saved fields, the payment-method chips, the optional "up to" line in two languages, and closing
 * without Save in both layouts. Each test opens the sheet with open(), which clears _answer and
 * starts the ask. saved() clicks Save and waits until _answer is filled. init sets the fixture up
 * and signs in for every test, and cleanup closes overlays before tearing it down, so no sheet
 * outlives its test.
 */
#include "billing/record_money_sheet.h"
#include "support/await.h"
#include "support/screen_fixture.h"
#include "ui/common/choice_chips.h"
#include "ui/common/overlays.h"
#include "ui/common/sheet.h"
#include "ui/common/text_field.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <optional>

using namespace velmora;
using velmora::test::ScreenFixture;

// These declarations let QTest::addColumn and QFETCH carry RecordedMoney and std::optional<double>
// as data columns.
Q_DECLARE_METATYPE(velmora::RecordedMoney)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

using Answer = std::optional<RecordedMoney>;

// Builds an expected answer as ordered key/value pairs from string literals, so each data row
// lists the fields in the order the sheet must give them; QCOMPARE on the result checks that order
// too.
RecordedMoney fields(std::initializer_list<std::pair<const char *, const char *>> list)
{
    RecordedMoney out;
    for (const auto &[key, value] : list)
        out.emplace_back(QString::fromUtf8(key), QString::fromUtf8(value));
    return out;
}

} // namespace

class TestRecordMoney : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // Stays outer-empty while the ask runs and gets an Answer once the sheet closes; that Answer
    // is itself empty when the sheet is closed without Save.
    std::optional<Answer> _answer;
    // Keeps the ask's task alive for the length of the test while it fills _answer.
    QCoro::Task<> _asking;

    // Opens the sheet as a caller does and waits until it shows.
    RecordMoneySheet *open(std::optional<double> maxAmount = std::nullopt, bool askName = false,
                           std::optional<double> initialAmount = std::nullopt)
    {
        // Cleared first so a result left from an earlier open cannot satisfy the waits in saved()
        // or in the closing test.
        _answer.reset();
        _asking = test::keep(RecordMoneySheet::ask(_f.navigator()->top(), QStringLiteral("Record a payment"), maxAmount,
                                             askName, initialAmount),
                       &_answer);
        // Found by type under the main window, so it is null when the ask showed nothing; callers
        // that QVERIFY the pointer rely on that.
        auto *sheet = _f.window()->findChild<RecordMoneySheet *>();
        if (sheet)
            (void)QTest::qWaitForWindowExposed(sheet->window());
        return sheet;
    }
    // Returns null when no TextField of that name exists, which saveGivesTheFieldsInOrder uses to
    // tell whether the name field was built.
    static QLineEdit *edit(RecordMoneySheet *sheet, const char *name)
    {
        auto *field = sheet->findChild<TextField *>(QLatin1String(name));
        return field ? field->edit() : nullptr;
    }
    // Looks a chip up by its value, not its label, so the lookups keep working after a language
    // switch.
    static QPushButton *chip(RecordMoneySheet *sheet, const char *value)
    {
        return sheet->findChild<ChoiceChips *>()->chip(QLatin1String(value));
    }
    Answer saved(RecordMoneySheet *sheet)
    {
        sheet->findChild<QPushButton *>(QStringLiteral("save"))->click();
        // QTRY_VERIFY returns from the function it sits in when it fails, so it is wrapped in a
        // lambda to keep saved() able to return; on a timeout the failure is still recorded and
        // value_or gives an empty Answer.
        [&] { QTRY_VERIFY(_answer.has_value()); }();
        return _answer.value_or(std::nullopt);
    }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        _f.signIn({});
    }
    void cleanup()
    {
        closeOverlays(_f.window());
        _f.tearDown();
    }

    void theAmountStartsWithTheWholePart_data()
    {
        QTest::addColumn<std::optional<double>>("initial");
        QTest::addColumn<QString>("shown");
        // Only a positive start amount is shown, cut to its whole part rather than rounded: 25.9
        // shows 25 and 12.75 shows 12, while none, 0 and -5 leave the field empty.
        QTest::newRow("none") << std::optional<double>() << "";
        QTest::newRow("0") << std::optional<double>(0) << "";
        QTest::newRow("-5") << std::optional<double>(-5) << "";
        QTest::newRow("25.9") << std::optional<double>(25.9) << "25";
        QTest::newRow("12.75") << std::optional<double>(12.75) << "12";
    }
    void theAmountStartsWithTheWholePart()
    {
        QFETCH(std::optional<double>, initial);
        QFETCH(QString, shown);
        RecordMoneySheet *sheet = open(std::nullopt, false, initial);
        QVERIFY(sheet);
        QCOMPARE(edit(sheet, "amount")->text(), shown);
    }

    // Typed keys: the digits and the commas grouping them, which the amount
    // sent leaves out. A paste: the number written, grouping and a "TSh" in
    // front dropped, or nothing when it holds decimals or thousands grouped
    // by points.
    void theAmountTakesDigitsOnly_data()
    {
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("sent");
        QTest::newRow("typed 12,500") << false << "12,500" << "12,500" << "12500";
        QTest::newRow("pasted 25.000") << true << "25.000" << "" << "";
        QTest::newRow("pasted 12.50") << true << "12.50" << "" << "";
        QTest::newRow("pasted 12,500.75") << true << "12,500.75" << "" << "";
        // Zero decimals are accepted and dropped, so 20,000.00 is kept as 20000, unlike 12.50 or
        // 12,500.75, whose pastes are refused whole.
        QTest::newRow("pasted 20,000.00") << true << "20,000.00" << "20000" << "20000";
        QTest::newRow("pasted TSh 1,250") << true << "TSh 1,250" << "1250" << "1250";
        // Typed keys are judged one by one, so the minus and the letters are dropped and only 7
        // stays.
        QTest::newRow("typed -7 and letters") << false << "-7ab" << "7" << "7";
    }
    void theAmountTakesDigitsOnly()
    {
        QFETCH(bool, paste);
        QFETCH(QString, input);
        QFETCH(QString, kept);
        QFETCH(QString, sent);
        RecordMoneySheet *sheet = open();
        QLineEdit *amount = edit(sheet, "amount");
        amount->setFocus();
        if (paste) {
            QApplication::clipboard()->setText(input);
            amount->paste();
        } else {
            QTest::keyClicks(amount, input);
        }
        QCOMPARE(amount->text(), kept);
        // The amount is always the first field of the answer and is sent without its grouping:
        // typed 12,500 goes out as 12500.
        QCOMPARE(saved(sheet)->at(0), std::make_pair(QStringLiteral("amount"), sent));
    }

    void saveGivesTheFieldsInOrder_data()
    {
        QTest::addColumn<bool>("askName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("note");
        QTest::addColumn<RecordedMoney>("expected");
        // The method defaults to cash, an untouched amount is sent as an empty string, and name
        // comes last and only when it was asked for.
        QTest::newRow("nothing typed") << false << "" << ""
                                       << fields({{"amount", ""}, {"method", "cash"}, {"note", ""}});
        QTest::newRow("nothing typed, with the name")
            << true << "" << "" << fields({{"amount", ""}, {"method", "cash"}, {"note", ""}, {"name", ""}});
        // Only the ends are trimmed: "  Juma  Ali " becomes "Juma  Ali" with its double inner
        // space kept.
        QTest::newRow("blanks at the ends trimmed, inner ones kept")
            << true << "  Juma  Ali " << "  paid at the shop  "
            << fields({{"amount", ""}, {"method", "cash"}, {"note", "paid at the shop"}, {"name", "Juma  Ali"}});
    }
    void saveGivesTheFieldsInOrder()
    {
        QFETCH(bool, askName);
        QFETCH(QString, name);
        QFETCH(QString, note);
        QFETCH(RecordedMoney, expected);
        RecordMoneySheet *sheet = open(std::nullopt, askName);
        // The name field exists exactly when askName is set.
        QCOMPARE(edit(sheet, "name") != nullptr, askName);
        if (askName)
            QTest::keyClicks(edit(sheet, "name"), name);
        QTest::keyClicks(edit(sheet, "note"), note);
        QCOMPARE(saved(sheet), Answer(expected));
    }

    void oneMethodIsAlwaysChosen()
    {
        RecordMoneySheet *sheet = open(5000);
        QVERIFY(chip(sheet, "cash")->isChecked());
        QTest::mouseClick(chip(sheet, "bank"), Qt::LeftButton);
        // The second click on the already chosen bank chip leaves it checked, so the chips cannot
        // end up with no method chosen.
        QTest::mouseClick(chip(sheet, "bank"), Qt::LeftButton);
        QVERIFY(chip(sheet, "bank")->isChecked());
        QVERIFY(!chip(sheet, "cash")->isChecked() && !chip(sheet, "mobile_money_other")->isChecked());
        // The chip's value and its shown label differ; lookups go by value and the label is
        // checked separately.
        QCOMPARE(chip(sheet, "mobile_money_other")->text(), QStringLiteral("Mobile money (direct)"));
        QTest::keyClicks(edit(sheet, "amount"), QStringLiteral("9000"));
        // Above the "up to" amount all the same: the service judges it.
        QCOMPARE(saved(sheet), Answer(fields({{"amount", "9000"}, {"method", "bank"}, {"note", ""}})));
    }

    void theUpToLineShowsOnlyWithAMaximum_data()
    {
        QTest::addColumn<std::optional<double>>("maxAmount");
        QTest::addColumn<QString>("line"); // "" for none
        QTest::addColumn<QString>("swahili");
        QTest::newRow("none") << std::optional<double>() << "" << "";
        // A maximum of 0 still shows the line, so what matters is that a value was given, not that
        // it is positive; 12500.5 shows grouped with two decimals.
        QTest::newRow("0") << std::optional<double>(0) << "up to TSh 0" << "hadi TSh 0";
        QTest::newRow("12500.5") << std::optional<double>(12500.5) << "up to TSh 12,500.50" << "hadi TSh 12,500.50";
    }
    void theUpToLineShowsOnlyWithAMaximum()
    {
        QFETCH(std::optional<double>, maxAmount);
        QFETCH(QString, line);
        QFETCH(QString, swahili);
        RecordMoneySheet *sheet = open(maxAmount);
        auto *upTo = sheet->findChild<QLabel *>(QStringLiteral("upTo"));
        QCOMPARE(upTo != nullptr, !line.isEmpty());
        if (!upTo)
            return;
        QVERIFY(upTo->isVisible());
        QCOMPARE(upTo->text(), line);
        // Switching language rewrites the open sheet's line and its Save button without reopening
        // it.
        _f.switchLanguage(QStringLiteral("sw"));
        QCOMPARE(upTo->text(), swahili);
        QCOMPARE(sheet->findChild<QPushButton *>(QStringLiteral("save"))->text(), QStringLiteral("Hifadhi"));
    }

    // In both layouts: a panel at the side or a sheet at the bottom, and
    // closing it without Save gives nothing.
    void closingWithoutSaveGivesNothing_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::newRow("narrow: bottom sheet") << false;
        QTest::newRow("wide: side panel") << true;
    }
    void closingWithoutSaveGivesNothing()
    {
        QFETCH(bool, wide);
        // The wide layout needs its own fixture set-up, so the one made by init is torn down
        // first.
        if (wide) {
            _f.tearDown();
            _f.setUp(ScreenFixture::Layout::wide);
        }
        RecordMoneySheet *sheet = open(1000);
        auto *frame = _f.window()->findChild<Sheet *>();
        QCOMPARE(frame->isWide(), wide);
        if (wide)
            QCOMPARE(frame->panel()->width(), Sheet::kPanelWidth);
        QTest::keyClicks(edit(sheet, "amount"), QStringLiteral("500"));
        // Escape is sent to the frame that holds the sheet, which closes both the bottom sheet and
        // the side panel.
        QTest::keyClick(frame, Qt::Key_Escape);
        QTRY_VERIFY(_answer.has_value());
        // The amount 500 typed before Escape is not returned: the inner Answer is empty.
        QCOMPARE(*_answer, Answer());
    }
};

QTEST_MAIN(TestRecordMoney)
#include "tst_record_money.moc"
