// The pieces forms are built from: the labelled text field, the money field's
// reading of what is typed and pasted, the spinner of a busy button and the
// wrapping rows of the flow layout.

#include "core/translations.h"
#include "support/screen_fixture.h"
#include "ui/common/flow_layout.h"
#include "ui/common/line_input.h"
#include "ui/common/spinner.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/wait.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>

using namespace velmora;
using velmora::test::ScreenFixture;

class FormPartsTest : public QObject {
    Q_OBJECT

    ScreenFixture _f;

private:
    // One row of the tables above: the field, what it shows and holds, and
    // that Enter goes no further while it has no number.
    void _digitsCase()
    {
        QFETCH(QString, kind);
        QFETCH(QString, before);
        QFETCH(QString, how);
        QFETCH(QString, input);
        QFETCH(QString, shown);
        QFETCH(QString, value);
        QFETCH(QString, error);
        // Every row starts from a new TextField on the fixture's top widget; it is never deleted
        // here.
        auto *field = new TextField(QStringLiteral("amount"), _f.navigator()->top());
        QLineEdit *edit = field->edit();
        // The markers are dropped to give the starting text: "25|00" gives "2500", "[999]" gives
        // "999" and "|" gives an empty field.
        edit->setText(QString(before).remove(QRegularExpression(QStringLiteral("[|\\[\\]]"))));
        // "money" and "whole" pick their own filters; any other kind, "grouped" in the tables,
        // groups the digits in English.
        if (kind == QLatin1String("money"))
            moneyInput(edit);
        else if (kind == QLatin1String("whole"))
            digitsOnly(edit);
        else
            groupedAmount(edit, [](const QString &digits) {
                // An empty digit string gives an empty text rather than "0"; otherwise "1234567"
                // is shown as "1,234,567".
                return digits.isEmpty() ? QString() : QLocale(QLocale::English).toString(digits.toLongLong());
            });
        int entered = 0;
        // Counts returnPressed, so the check below can prove that Enter goes on only while there
        // is a number.
        connect(edit, &QLineEdit::returnPressed, field, [&entered] { ++entered; });
        field->show();
        // A selection in "before" starts at 0 and leaves out the two brackets: "[999]" has size 5
        // and selects 3.
        if (before.startsWith(QLatin1Char('[')))
            edit->setSelection(0, int(before.size()) - 2);
        else
            edit->setCursorPosition(int(before.indexOf(QLatin1Char('|'))));
        // The focus is needed before keys and the Ctrl+V shortcut reach the edit.
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        if (how == QLatin1String("type")) {
            QTest::keyClicks(edit, input);
        } else {
            // Pasting goes through the system clipboard and the edit's Ctrl+V, the same way a
            // member pastes.
            QApplication::clipboard()->setText(input);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(edit->text(), shown);
        const std::optional<QString> number = numberText(edit);
        // numberText gives nullopt when the text is no number, and the tables write that as
        // "none".
        QCOMPARE(number.value_or(QStringLiteral("none")), value);
        // The field's text is the number alone, or empty when there is none; it is never what the
        // edit shows.
        QCOMPARE(field->text(), number.value_or(QString()));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(entered, number ? 1 : 0);
        // Whether or not Enter was accepted, the focus stays in the edit.
        QVERIFY(edit->hasFocus());
        // A refused paste shows its error once the edit is undone.
        const auto showing = [field] {
            // The error line is looked up by object name; a line that is missing or hidden counts
            // as no error.
            auto *line = field->findChild<QLabel *>(QStringLiteral("fieldError"));
            return line && line->isVisibleTo(field) ? line->text() : QString();
        };
        // QTRY waits because the error of a refused paste shows only after the edit is undone.
        QTRY_COMPARE(showing(), error);
        // Rows with a number have no error to keep, so they end here.
        if (number)
            return;
        // The error stays while more is typed and the text is still no number.
        QTest::keyClick(edit, Qt::Key_Period);
        QCOMPARE(showing(), error);
        QVERIFY(!numberText(edit));
    }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init() { _f.setUp(); }
    void cleanup() { _f.tearDown(); }

    void textFieldFollowsTheLanguageAndObscuresWithBullets()
    {
        auto *field = new TextField(QStringLiteral("your_password"), _f.navigator()->top());
        field->setObscured(true);
        field->setHelperKey(QStringLiteral("tf_email_add"));
        field->show();
        QCOMPARE(field->label()->text(), QStringLiteral("Your password"));
        QCOMPARE(field->edit()->echoMode(), QLineEdit::Password);
        // The password character is asked of the edit's own style; 0x2022 is the Unicode bullet.
        QCOMPARE(field->edit()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, field->edit()),
                 0x2022);
        _f.switchLanguage(QStringLiteral("sw"));
        QCOMPARE(field->label()->text(), QStringLiteral("Nenosiri lako"));
        // The helper line is the field's last QLabel, and it follows the language like the label
        // does.
        QCOMPARE(field->findChildren<QLabel *>().last()->text(), velmora::tr("sw", "tf_email_add"));
    }

    // What a field of digits shows of what the member types, pastes or drops,
    // and the number it holds: a number as written, or what was typed with
    // the field's error and no number ("none"). "|" marks the cursor in
    // "before", "[...]" a selection; "\b" in a typed input is Backspace.
    // The error column is what shows once Enter was pressed in the field.
    static void digitsColumns()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("how"); // "type" or "paste"
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error");
    }

    // Kinds: "money" (moneyInput) and "grouped" (groupedAmount, shillings shown grouped).
    void aMoneyFieldShowsWhatWasTyped_data()
    {
        digitsColumns();
        const QString shillings = QStringLiteral("Whole shillings in digits only, e.g. 25,000.");
        const QString most = QStringLiteral("At most 12 digits.");
        const QString none = QStringLiteral("none");
        // Only digits are let in while typing: "-12a0+" shows "120".
        QTest::newRow("typed: letters and signs go unseen") << "money" << "|" << "type" << "-12a0+" << "120" << "120" << "";
        // The thirteenth typed digit is dropped, which leaves 12.
        QTest::newRow("typed past 12 digits") << "money" << "|" << "type" << "1234567890123" << "123456789012" << "123456789012" << "";
        QTest::newRow("typed grouping") << "money" << "|" << "type" << "1,250,000" << "1,250,000" << "1250000" << "";
        // A typed point stays visible, so the member sees what they wrote, but the field holds no
        // number and shows the error.
        QTest::newRow("typed thousands by a point") << "money" << "|" << "type" << "25.000" << "25.000" << none << shillings;
        QTest::newRow("typed cents") << "money" << "|" << "type" << "12.50" << "12.50" << none << shillings;
        QTest::newRow("typed decimal comma") << "money" << "|" << "type" << "12,50" << "12,50" << none << shillings;
        QTest::newRow("typed one decimal by a comma") << "money" << "|" << "type" << "2,5" << "2,5" << none << shillings;
        QTest::newRow("typed grouping and cents") << "money" << "|" << "type" << "12,500.75" << "12,500.75" << none << shillings;
        QTest::newRow("typed zero decimals") << "money" << "|" << "type" << "20000.00" << "20000.00" << none << shillings;
        QTest::newRow("typed groups of two") << "money" << "|" << "type" << "1,25,000" << "1,25,000" << none << shillings;
        QTest::newRow("typed group of four") << "money" << "|" << "type" << "1,2345" << "1,2345" << none << shillings;
        // ".5" is typed at the cursor in "2500", after "25", giving "25.500".
        QTest::newRow("typed point in the middle") << "money" << "25|00" << "type" << ".5" << "25.500" << none << shillings;
        // Backspace takes the point away again, so the rest reads as 25000.
        QTest::newRow("typed point taken back") << "money" << "|" << "type" << "25.\b000" << "25000" << "25000" << "";
        QTest::newRow("grouped: typed") << "grouped" << "|" << "type" << "1234567" << "1,234,567" << "1234567" << "";
        QTest::newRow("grouped: typed grouping") << "grouped" << "|" << "type" << "12,500" << "12,500" << "12500" << "";
        QTest::newRow("grouped: typed thousands by a point") << "grouped" << "|" << "type" << "25.000" << "25.000" << none << shillings;
        QTest::newRow("grouped: typed decimal comma") << "grouped" << "|" << "type" << "12,50" << "12,50" << none << shillings;
        // Grouping applies to the digits before the point, so "20000.00" is shown as "20,000.00"
        // and still holds no number.
        QTest::newRow("grouped: typed zero decimals") << "grouped" << "|" << "type" << "20000.00" << "20,000.00" << none << shillings;
        // After Backspace the text is "2500", and the last "0" gives "25,000".
        QTest::newRow("grouped: typed point taken back") << "grouped" << "|" << "type" << "2500.\b0" << "25,000" << "25000" << "";
        // Pastes: read whole, or refused whole.
        QTest::newRow("grouping") << "money" << "|" << "paste" << "12,500" << "12500" << "12500" << "";
        QTest::newRow("TSh and grouping") << "money" << "|" << "paste" << "TSh 25,000" << "25000" << "25000" << "";
        QTest::newRow("tsh, no blank") << "money" << "|" << "paste" << " tsh25,000 " << "25000" << "25000" << "";
        // Decimals that are all zeros are dropped from a paste, while nonzero cents refuse it.
        QTest::newRow("decimals of zeros") << "money" << "|" << "paste" << "20,000.00" << "20000" << "20000" << "";
        QTest::newRow("one zero decimal") << "money" << "|" << "paste" << "5.0" << "5" << "5" << "";
        QTest::newRow("zeros after a decimal comma") << "money" << "|" << "paste" << "25,00" << "25" << "25" << "";
        // The non-breaking blank and the narrow non-breaking blank both count as group separators.
        QTest::newRow("grouped by non-breaking blanks") << "money" << "|" << "paste" << "1\u00a0250\u202f000" << "1250000" << "1250000" << "";
        // A refused paste leaves the field as it was, here empty, and shows the error.
        QTest::newRow("thousands by a point") << "money" << "|" << "paste" << "25.000" << "" << "" << shillings;
        QTest::newRow("groups by points") << "money" << "|" << "paste" << "1.250.000" << "" << "" << shillings;
        QTest::newRow("points and a decimal comma") << "money" << "|" << "paste" << "1.250,00" << "" << "" << shillings;
        QTest::newRow("decimal comma") << "money" << "|" << "paste" << "12,50" << "" << "" << shillings;
        // The refused paste leaves the "5" that was there before it.
        QTest::newRow("cents") << "money" << "5|" << "paste" << "12.50" << "5" << "5" << shillings;
        QTest::newRow("a point and no decimals") << "money" << "|" << "paste" << "12." << "" << "" << shillings;
        QTest::newRow("groups of other sizes") << "money" << "|" << "paste" << "1,2345" << "" << "" << shillings;
        QTest::newRow("letters") << "money" << "|" << "paste" << "25k" << "" << "" << shillings;
        QTest::newRow("TSh after the number") << "money" << "|" << "paste" << "25,000 TSh" << "" << "" << shillings;
        QTest::newRow("a sign") << "money" << "|" << "paste" << "-500" << "" << "" << shillings;
        QTest::newRow("12 digits") << "money" << "|" << "paste" << "123,456,789,012" << "123456789012" << "123456789012" << "";
        QTest::newRow("26 digits") << "money" << "|" << "paste" << "12345678901234567890123456" << "" << "" << most;
        // The 10 digits present and the 3 pasted make 13, one past the limit, so the whole paste
        // is refused.
        QTest::newRow("past 12 with what is there") << "money" << "1234567890|" << "paste" << "123" << "1234567890" << "1234567890" << most;
        // The paste goes in at the cursor: "1|5" with "00" gives "1005".
        QTest::newRow("in the middle") << "money" << "1|5" << "paste" << "00" << "1005" << "1005" << "";
        // The cleaned paste replaces the selected "999", and the prefix, grouping and zero cents
        // are dropped.
        QTest::newRow("over a selection") << "money" << "[999]" << "paste" << "TSh 7,500.00" << "7500" << "7500" << "";
        QTest::newRow("grouped: thousands by a point") << "grouped" << "9|" << "paste" << "25.000" << "9" << "9" << shillings;
        QTest::newRow("grouped: zero decimals") << "grouped" << "|" << "paste" << "20,000.00" << "20,000" << "20000" << "";
    }
    void aMoneyFieldShowsWhatWasTyped() { _digitsCase(); }

    // Counts, quantities, stock (digitsOnly): no comma and no point at all.
    void aWholeNumberFieldShowsWhatWasTyped_data()
    {
        digitsColumns();
        const QString whole = QStringLiteral("A whole number in digits only, e.g. 12.");
        const QString none = QStringLiteral("none");
        QTest::newRow("typed") << "whole" << "|" << "type" << "12" << "12" << "12" << "";
        QTest::newRow("typed letters go unseen") << "whole" << "|" << "type" << "1x2" << "12" << "12" << "";
        QTest::newRow("typed point") << "whole" << "|" << "type" << "2.5" << "2.5" << none << whole;
        QTest::newRow("typed comma") << "whole" << "|" << "type" << "2,5" << "2,5" << none << whole;
        QTest::newRow("typed grouping") << "whole" << "|" << "type" << "1,000" << "1,000" << none << whole;
        QTest::newRow("typed comma taken back") << "whole" << "|" << "type" << "2,\b5" << "25" << "25" << "";
        QTest::newRow("grouping") << "whole" << "|" << "paste" << "1,000" << "1000" << "1000" << "";
        // A zero decimal is dropped as in money fields, so "2.0" gives 2.
        QTest::newRow("a zero decimal") << "whole" << "|" << "paste" << "2.0" << "2" << "2" << "";
        QTest::newRow("decimals") << "whole" << "|" << "paste" << "2.5" << "" << "" << whole;
        QTest::newRow("shillings") << "whole" << "|" << "paste" << "TSh 5" << "" << "" << whole;
    }
    void aWholeNumberFieldShowsWhatWasTyped() { _digitsCase(); }

    // A code field keeps blanks out, typed or pasted; what is sent is what it shows.
    void aCodeFieldKeepsBlanksOut_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("kept");
        QTest::newRow("typed in threes") << "type" << "482 913" << "482913";
        QTest::newRow("pasted in threes") << "paste" << "482 913" << "482913";
        // Tabs, non-breaking blanks and line ends all count as blanks and are removed.
        QTest::newRow("pasted from a message") << "paste" << "\t482\u00a0913 \n" << "482913";
        // Only blanks are removed; the hyphen of the backup code stays.
        QTest::newRow("a backup code") << "paste" << " 4821-9133 " << "4821-9133";
    }
    void aCodeFieldKeepsBlanksOut()
    {
        QFETCH(QString, how);
        QFETCH(QString, input);
        QFETCH(QString, kept);
        auto *field = new TextField(QStringLiteral("code"), _f.navigator()->top());
        codeInput(field->edit());
        field->show();
        field->edit()->setFocus();
        if (how == QLatin1String("type")) {
            QTest::keyClicks(field->edit(), input);
        } else {
            QApplication::clipboard()->setText(input);
            QTest::keyClick(field->edit(), Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(field->text(), kept);
        // The cursor ends after the kept text, so removing blanks leaves it at the end, not in the
        // middle.
        QCOMPARE(field->edit()->cursorPosition(), int(kept.size()));
    }

    // The label gives way to a spinner while busy and comes back after; the
    // button keeps its size.
    void busyButtonSpins()
    {
        auto *button = new QPushButton(QStringLiteral("Save"), _f.navigator()->top());
        setButtonKind(button, ButtonKind::filled);
        // The button is passed in the list of widgets the Busy acts on, which is what disables it
        // while a hold is taken.
        auto *busy = new Busy(button, {button});
        spinWhileBusy(button, busy);
        button->show();
        QWidget *spinner = button->findChild<Spinner *>();
        QVERIFY(spinner && !spinner->isVisible());
        const QSize size = button->size();

        // take() gives a Hold, and the busy state lasts until release() is called on it.
        Busy::Hold hold = busy->take();
        QVERIFY(spinner->isVisible());
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->property("spinning").toBool(), true);
        // The label is kept and hidden by the disabled text colour's zero alpha, so the button
        // keeps its width.
        QCOMPARE(button->text(), QStringLiteral("Save"));
        QCOMPARE(button->size(), size);
        const QPoint middle = spinner->geometry().center();
        // The spinner sits within a pixel of the button's horizontal middle.
        QVERIFY(qAbs(middle.x() - button->width() / 2) <= 1);
        QCOMPARE(button->palette().color(QPalette::Disabled, QPalette::ButtonText).alpha(), 0);

        hold.release();
        QVERIFY(!spinner->isVisible());
        QVERIFY(button->isEnabled());
        QCOMPARE(button->property("spinning").toBool(), false);
    }

    void flowLayoutWrapsRows()
    {
        QWidget box;
        auto *flow = new FlowLayout(10, 6, &box);
        QList<QWidget *> items;
        for (int i = 0; i < 5; ++i) {
            auto *item = new QWidget(&box);
            item->setFixedSize(100, 20);
            flow->addWidget(item);
            items << item;
        }
        QVERIFY(flow->hasHeightForWidth());
        // The flow is built with 10 between items and 6 between rows.
        QCOMPARE(flow->heightForWidth(540), 20);       // 5 × 100 + 4 × 10 = 540: one row
        QCOMPARE(flow->heightForWidth(539), 20 + 6 + 20); // the fifth wraps
        // At 330 three fit, 3 × 100 + 2 × 10 = 320, while four would need 430.
        box.resize(330, flow->heightForWidth(330));    // three a row
        box.show();
        flow->activate();
        QCOMPARE(items[0]->pos(), QPoint(0, 0));
        QCOMPARE(items[1]->pos(), QPoint(110, 0));
        QCOMPARE(items[2]->pos(), QPoint(220, 0));
        // Each new column adds 110 to x, and the second row starts at 20 + 6 = 26.
        QCOMPARE(items[3]->pos(), QPoint(0, 26));
        QCOMPARE(items[4]->pos(), QPoint(110, 26));
        // The height is two rows of 20 with one gap of 6, which makes 46.
        QCOMPARE(box.height(), 46);
    }

    // A centred flow moves each row right by half the room it leaves.
    void flowLayoutCentresRows()
    {
        QWidget box;
        auto *flow = new FlowLayout(10, 6, &box);
        flow->setCentred(true);
        QList<QWidget *> items;
        for (int i = 0; i < 5; ++i) {
            auto *item = new QWidget(&box);
            item->setFixedSize(100, 20);
            flow->addWidget(item);
            items << item;
        }
        box.resize(330, flow->heightForWidth(330));
        box.show();
        flow->activate();
        // The first row fills 320 of 330, so half of the 10 left over moves it by 5; the third
        // item sits at 5 + 220 = 225.
        QCOMPARE(items[0]->pos(), QPoint(5, 0)); // 320 of 330
        QCOMPARE(items[2]->pos(), QPoint(225, 0));
        // Two items fill 210, which leaves 120, so the row moves by 60 and the next item sits at
        // 60 + 110 = 170.
        QCOMPARE(items[3]->pos(), QPoint(60, 26)); // 210 of 330
        QCOMPARE(items[4]->pos(), QPoint(170, 26));
    }
};

QTEST_MAIN(FormPartsTest)
#include "tst_form_parts.moc"
