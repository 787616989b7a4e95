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
        QCOMPARE(field->edit()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, field->edit()),
                 0x2022);
        _f.switchLanguage(QStringLiteral("sw"));
        QCOMPARE(field->label()->text(), QStringLiteral("Nenosiri lako"));
        QCOMPARE(field->findChildren<QLabel *>().last()->text(), velmora::tr("sw", "tf_email_add"));
    }

    // What a field of digits keeps of what the member types, pastes or drops:
    // a number as written, or what was there and the field's error. Kinds:
    // "money" (moneyInput), "grouped" (groupedAmount, shillings shown
    // grouped) and "whole" (digitsOnly: counts, quantities, stock).
    void aFieldOfDigitsKeepsOnlyTheNumberWritten_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("before"); // "|" marks the cursor, "[...]" a selection
        QTest::addColumn<QString>("how");    // "type" or "paste"
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("error");
        const QString shillings = QStringLiteral("Whole shillings in digits only, e.g. 25,000.");
        const QString whole = QStringLiteral("A whole number in digits only, e.g. 12.");
        const QString most = QStringLiteral("At most 12 digits.");
        // Typed keys. A decimal part shows the error at once and keeps its digits out.
        QTest::newRow("typed: letters and signs go unseen") << "money" << "|" << "type" << "-12a0+" << "120" << "";
        QTest::newRow("typed past 12 digits") << "money" << "|" << "type" << "1234567890123" << "123456789012" << "";
        QTest::newRow("typed grouping") << "money" << "|" << "type" << "1,250,000" << "1250000" << "";
        QTest::newRow("typed cents") << "money" << "|" << "type" << "12.50" << "12" << shillings;
        QTest::newRow("typed grouping and cents") << "money" << "|" << "type" << "12,500.75" << "12500" << shillings;
        QTest::newRow("typed zero decimals") << "money" << "|" << "type" << "20000.00" << "20000" << shillings;
        QTest::newRow("typed decimal comma") << "money" << "|" << "type" << "12500,75" << "12500" << shillings;
        QTest::newRow("typed groups of two") << "money" << "|" << "type" << "1,25,000" << "125" << shillings;
        QTest::newRow("typed point in the middle") << "money" << "25|00" << "type" << ".5" << "2500" << shillings;
        QTest::newRow("grouped: typed") << "grouped" << "|" << "type" << "1234567" << "1,234,567" << "";
        QTest::newRow("grouped: typed grouping") << "grouped" << "|" << "type" << "12,500" << "12,500" << "";
        QTest::newRow("grouped: typed cents") << "grouped" << "|" << "type" << "12,500.75" << "12,500" << shillings;
        QTest::newRow("grouped: typed zero decimals") << "grouped" << "|" << "type" << "20000.00" << "20,000" << shillings;
        QTest::newRow("whole: typed") << "whole" << "|" << "type" << "12" << "12" << "";
        QTest::newRow("whole: typed point") << "whole" << "|" << "type" << "2.5" << "2" << whole;
        QTest::newRow("whole: typed comma") << "whole" << "|" << "type" << "2,5" << "2" << whole;
        // Pastes: read whole, or refused whole.
        QTest::newRow("grouping") << "money" << "|" << "paste" << "12,500" << "12500" << "";
        QTest::newRow("TSh and grouping") << "money" << "|" << "paste" << "TSh 25,000" << "25000" << "";
        QTest::newRow("tsh, no blank") << "money" << "|" << "paste" << " tsh25,000 " << "25000" << "";
        QTest::newRow("decimals of zeros") << "money" << "|" << "paste" << "20,000.00" << "20000" << "";
        QTest::newRow("one zero decimal") << "money" << "|" << "paste" << "5.0" << "5" << "";
        QTest::newRow("zeros after a decimal comma") << "money" << "|" << "paste" << "25,00" << "25" << "";
        QTest::newRow("grouped by non-breaking blanks") << "money" << "|" << "paste" << "1\u00a0250\u202f000" << "1250000" << "";
        QTest::newRow("thousands by a point") << "money" << "|" << "paste" << "25.000" << "" << shillings;
        QTest::newRow("one thousand by a point") << "money" << "|" << "paste" << "1.000" << "" << shillings;
        QTest::newRow("groups by points") << "money" << "|" << "paste" << "1.250.000" << "" << shillings;
        QTest::newRow("points and a decimal comma") << "money" << "|" << "paste" << "1.250,00" << "" << shillings;
        QTest::newRow("decimals") << "money" << "|" << "paste" << "12,500.75" << "" << shillings;
        QTest::newRow("cents") << "money" << "5|" << "paste" << "12.50" << "5" << shillings;
        QTest::newRow("a point and no decimals") << "money" << "|" << "paste" << "12." << "" << shillings;
        QTest::newRow("groups of other sizes") << "money" << "|" << "paste" << "1,2345" << "" << shillings;
        QTest::newRow("letters") << "money" << "|" << "paste" << "25k" << "" << shillings;
        QTest::newRow("TSh after the number") << "money" << "|" << "paste" << "25,000 TSh" << "" << shillings;
        QTest::newRow("a sign") << "money" << "|" << "paste" << "-500" << "" << shillings;
        QTest::newRow("12 digits") << "money" << "|" << "paste" << "123,456,789,012" << "123456789012" << "";
        QTest::newRow("26 digits") << "money" << "|" << "paste" << "12345678901234567890123456" << "" << most;
        QTest::newRow("past 12 with what is there") << "money" << "1234567890|" << "paste" << "123" << "1234567890" << most;
        QTest::newRow("in the middle") << "money" << "1|5" << "paste" << "00" << "1005" << "";
        QTest::newRow("over a selection") << "money" << "[999]" << "paste" << "TSh 7,500.00" << "7500" << "";
        QTest::newRow("grouped: thousands by a point") << "grouped" << "9|" << "paste" << "25.000" << "9" << shillings;
        QTest::newRow("grouped: zero decimals") << "grouped" << "|" << "paste" << "20,000.00" << "20,000" << "";
        QTest::newRow("whole: grouping") << "whole" << "|" << "paste" << "1,000" << "1000" << "";
        QTest::newRow("whole: a zero decimal") << "whole" << "|" << "paste" << "2.0" << "2" << "";
        QTest::newRow("whole: decimals") << "whole" << "|" << "paste" << "2.5" << "" << whole;
        QTest::newRow("whole: shillings") << "whole" << "|" << "paste" << "TSh 5" << "" << whole;
    }
    void aFieldOfDigitsKeepsOnlyTheNumberWritten()
    {
        QFETCH(QString, kind);
        QFETCH(QString, before);
        QFETCH(QString, how);
        QFETCH(QString, input);
        QFETCH(QString, kept);
        QFETCH(QString, error);
        auto *field = new TextField(QStringLiteral("amount"), _f.navigator()->top());
        QLineEdit *edit = field->edit();
        edit->setText(QString(before).remove(QRegularExpression(QStringLiteral("[|\\[\\]]"))));
        if (kind == QLatin1String("money"))
            moneyInput(edit);
        else if (kind == QLatin1String("whole"))
            digitsOnly(edit);
        else
            groupedAmount(edit, [](const QString &digits) {
                return digits.isEmpty() ? QString() : QLocale(QLocale::English).toString(digits.toLongLong());
            });
        field->show();
        if (before.startsWith(QLatin1Char('[')))
            edit->setSelection(0, int(before.size()) - 2);
        else
            edit->setCursorPosition(int(before.indexOf(QLatin1Char('|'))));
        edit->setFocus();
        if (how == QLatin1String("type")) {
            QTest::keyClicks(edit, input);
        } else {
            QApplication::clipboard()->setText(input);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(edit->text(), kept);
        // A refused paste shows its error once the edit is undone.
        const auto shown = [field] {
            auto *line = field->findChild<QLabel *>(QStringLiteral("fieldError"));
            return line && line->isVisibleTo(field) ? line->text() : QString();
        };
        QTRY_COMPARE(shown(), error);
        if (error.isEmpty())
            return;
        if (how == QLatin1String("type")) {
            // More digits of the decimal part stay out, and the error stays.
            QTest::keyClick(edit, Qt::Key_1);
            QCOMPARE(edit->text(), kept);
            QCOMPARE(shown(), error);
            // Moving the caret ends the decimal part.
            QTest::keyClick(edit, Qt::Key_End);
        }
        // Gone with the next change; the text the member typed stays theirs.
        QTest::keyClick(edit, Qt::Key_1);
        QCOMPARE(shown(), QString());
        const QString next = edit->text();
        QCOMPARE(QString(next).remove(QLatin1Char(',')), QString(kept).remove(QLatin1Char(',')) + QLatin1Char('1'));
    }

    // A code field keeps blanks out, typed or pasted; what is sent is what it shows.
    void aCodeFieldKeepsBlanksOut_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("kept");
        QTest::newRow("typed in threes") << "type" << "482 913" << "482913";
        QTest::newRow("pasted in threes") << "paste" << "482 913" << "482913";
        QTest::newRow("pasted from a message") << "paste" << "\t482\u00a0913 \n" << "482913";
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
        QCOMPARE(field->edit()->cursorPosition(), int(kept.size()));
    }

    // The label gives way to a spinner while busy and comes back after; the
    // button keeps its size.
    void busyButtonSpins()
    {
        auto *button = new QPushButton(QStringLiteral("Save"), _f.navigator()->top());
        setButtonKind(button, ButtonKind::filled);
        auto *busy = new Busy(button, {button});
        spinWhileBusy(button, busy);
        button->show();
        QWidget *spinner = button->findChild<Spinner *>();
        QVERIFY(spinner && !spinner->isVisible());
        const QSize size = button->size();

        Busy::Hold hold = busy->take();
        QVERIFY(spinner->isVisible());
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->property("spinning").toBool(), true);
        QCOMPARE(button->text(), QStringLiteral("Save"));
        QCOMPARE(button->size(), size);
        const QPoint middle = spinner->geometry().center();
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
        QCOMPARE(flow->heightForWidth(540), 20);       // 5 × 100 + 4 × 10 = 540: one row
        QCOMPARE(flow->heightForWidth(539), 20 + 6 + 20); // the fifth wraps
        box.resize(330, flow->heightForWidth(330));    // three a row
        box.show();
        flow->activate();
        QCOMPARE(items[0]->pos(), QPoint(0, 0));
        QCOMPARE(items[1]->pos(), QPoint(110, 0));
        QCOMPARE(items[2]->pos(), QPoint(220, 0));
        QCOMPARE(items[3]->pos(), QPoint(0, 26));
        QCOMPARE(items[4]->pos(), QPoint(110, 26));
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
        QCOMPARE(items[0]->pos(), QPoint(5, 0)); // 320 of 330
        QCOMPARE(items[2]->pos(), QPoint(225, 0));
        QCOMPARE(items[3]->pos(), QPoint(60, 26)); // 210 of 330
        QCOMPARE(items[4]->pos(), QPoint(170, 26));
    }
};

QTEST_MAIN(FormPartsTest)
#include "tst_form_parts.moc"
