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

    // What a money field keeps of what the member types, pastes or drops: a
    // number as written, or nothing and the field's error.
    void aMoneyFieldKeepsOnlyTheNumberWritten_data()
    {
        QTest::addColumn<QString>("before"); // "|" marks the cursor, "[...]" a selection
        QTest::addColumn<QString>("how");    // "type" or "paste"
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("error");
        const QString whole = QStringLiteral("Whole shillings in digits only, e.g. 25,000.");
        const QString most = QStringLiteral("At most 12 digits.");
        QTest::newRow("typed keys: digits only") << "|" << "type" << "-12.5a0" << "1250" << "";
        QTest::newRow("typed past 12 digits") << "|" << "type" << "1234567890123" << "123456789012" << "";
        QTest::newRow("grouping") << "|" << "paste" << "12,500" << "12500" << "";
        QTest::newRow("TSh and grouping") << "|" << "paste" << "TSh 25,000" << "25000" << "";
        QTest::newRow("tsh, no blank") << "|" << "paste" << " tsh25,000 " << "25000" << "";
        QTest::newRow("decimals of zeros") << "|" << "paste" << "20,000.00" << "20000" << "";
        QTest::newRow("grouped by non-breaking blanks") << "|" << "paste" << "1\u00a0250\u202f000" << "1250000" << "";
        QTest::newRow("decimals") << "|" << "paste" << "12,500.75" << "" << whole;
        QTest::newRow("cents") << "5|" << "paste" << "12.50" << "5" << whole;
        QTest::newRow("letters") << "|" << "paste" << "25k" << "" << whole;
        QTest::newRow("TSh after the number") << "|" << "paste" << "25,000 TSh" << "" << whole;
        QTest::newRow("a sign") << "|" << "paste" << "-500" << "" << whole;
        QTest::newRow("12 digits") << "|" << "paste" << "123,456,789,012" << "123456789012" << "";
        QTest::newRow("26 digits") << "|" << "paste" << "12345678901234567890123456" << "" << most;
        QTest::newRow("past 12 with what is there") << "1234567890|" << "paste" << "123" << "1234567890" << most;
        QTest::newRow("in the middle") << "1|5" << "paste" << "0,0" << "1005" << "";
        QTest::newRow("over a selection") << "[999]" << "paste" << "TSh 7,500.00" << "7500" << "";
    }
    void aMoneyFieldKeepsOnlyTheNumberWritten()
    {
        QFETCH(QString, before);
        QFETCH(QString, how);
        QFETCH(QString, input);
        QFETCH(QString, kept);
        QFETCH(QString, error);
        auto *field = new TextField(QStringLiteral("amount"), _f.navigator()->top());
        moneyInput(field->edit());
        field->show();
        QLineEdit *edit = field->edit();
        edit->setText(QString(before).remove(QRegularExpression(QStringLiteral("[|\\[\\]]"))));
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
        // The error comes once the refused edit is undone.
        const auto shown = [field] {
            auto *line = field->findChild<QLabel *>(QStringLiteral("fieldError"));
            return line && line->isVisibleTo(field) ? line->text() : QString();
        };
        QTRY_COMPARE(shown(), error);
        if (!error.isEmpty()) {
            // Gone with the next change; the text the member typed stays theirs.
            QTest::keyClick(edit, Qt::Key_1);
            QCOMPARE(shown(), QString());
            QCOMPARE(edit->text(), kept + QLatin1Char('1'));
        }
    }

    // Other fields of digits take the same reading, without the currency.
    void aCountFieldKeepsOnlyTheNumberWritten()
    {
        auto *field = new TextField(QStringLiteral("amount"), _f.navigator()->top());
        digitsOnly(field->edit());
        field->show();
        field->edit()->setFocus();
        QApplication::clipboard()->setText(QStringLiteral("1,000"));
        field->edit()->paste();
        QCOMPARE(field->text(), QStringLiteral("1000"));
        QApplication::clipboard()->setText(QStringLiteral("TSh 5"));
        field->edit()->paste();
        QCOMPARE(field->text(), QStringLiteral("1000"));
        QTRY_VERIFY(field->findChild<QLabel *>(QStringLiteral("fieldError")));
        QCOMPARE(field->findChild<QLabel *>(QStringLiteral("fieldError"))->text(),
                 QStringLiteral("A whole number in digits only, e.g. 12."));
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
