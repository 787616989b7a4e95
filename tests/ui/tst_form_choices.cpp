// More pieces of forms: choice chips, the password field with its eye and
// the prefix inside a field.

#include "support/layout_faults.h"
#include "support/screen_fixture.h"
#include "ui/common/choice_chips.h"
#include "ui/common/field_prefix.h"
#include "ui/common/password_field.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace velmora;
using velmora::test::ScreenFixture;

class FormChoicesTest : public QObject {
    Q_OBJECT

    ScreenFixture _f;

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init() { _f.setUp(); }
    void cleanup() { _f.tearDown(); }

    // A tap reports its value and selects nothing by itself; the owner's
    // choice is shown, and a value no chip has selects none.
    void chipsAreSelectedByTheirOwner()
    {
        // Selection::owner lets a tap only report its value through chosen; the chip's checked
        // state follows setSelected alone, as the next steps show.
        auto *chips = new ChoiceChips(ChoiceChips::Selection::owner, ChoiceChips::Flow::wrap, ChoiceChips::Look::shaded,
                                      _f.navigator()->top());
        // Each choice gives a value, a translation key for the text and an icon name;
        // "mobile_money" is read as "Mobile money", and the empty icon name of "mobile" is paired
        // with the icon check made only on "bank".
        chips->setChoices({{QStringLiteral("mobile"), QStringLiteral("mobile_money"), QString()},
                           {QStringLiteral("bank"), QStringLiteral("bank"), QStringLiteral("account_balance")}});
        chips->show();
        // The spy is set up after the chips are built, so it counts only the chosen signals from
        // the taps below.
        QSignalSpy chosen(chips, &ChoiceChips::chosen);
        QCOMPARE(chips->chip(QStringLiteral("mobile"))->text(), QStringLiteral("Mobile money"));
        QVERIFY(!chips->chip(QStringLiteral("bank"))->icon().isNull());

        // click() runs the chip's clicked path as a tap would, without any mouse events.
        chips->chip(QStringLiteral("bank"))->click();
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("bank"));
        // In owner mode the tap has reported "bank" and still left it unchecked.
        QVERIFY(!chips->chip(QStringLiteral("bank"))->isChecked());

        chips->setSelected(QStringLiteral("bank"));
        QVERIFY(chips->chip(QStringLiteral("bank"))->isChecked());
        // A tap on the checked chip must not toggle it off; it stays checked until the owner
        // selects another value.
        chips->chip(QStringLiteral("bank"))->click(); // a tap on the selected one keeps it
        QVERIFY(chips->chip(QStringLiteral("bank"))->isChecked());
        // A value with no chip clears the selection in owner mode; the tap mode test below expects
        // the opposite at its own unknown value.
        chips->setSelected(QStringLiteral("saved"));
        QVERIFY(!chips->chip(QStringLiteral("bank"))->isChecked());
        QVERIFY(!chips->chip(QStringLiteral("mobile"))->isChecked());
        // chip() gives nullptr for a value that was never among the choices.
        QCOMPARE(chips->chip(QStringLiteral("saved")), nullptr);

        // The same choices again keep the same chips, so a tap can lead here.
        QPushButton *before = chips->chip(QStringLiteral("mobile"));
        // The identical list is compared with the pointer saved above, so a chip a member is
        // tapping is not destroyed under them.
        chips->setChoices({{QStringLiteral("mobile"), QStringLiteral("mobile_money"), QString()},
                           {QStringLiteral("bank"), QStringLiteral("bank"), QStringLiteral("account_balance")}});
        QCOMPARE(chips->chip(QStringLiteral("mobile")), before);
        // A shorter list drops "mobile"; values() then holds only what remains, in order.
        chips->setChoices({{QStringLiteral("bank"), QStringLiteral("bank"), QString()}});
        QCOMPARE(chips->values(), QStringList{"bank"});
        // The texts come from keys, so a language switch reads them again: "bank" becomes "Benki"
        // under "sw".
        _f.switchLanguage(QStringLiteral("sw"));
        QCOMPARE(chips->chip(QStringLiteral("bank"))->text(), QStringLiteral("Benki"));
    }

    // A tap selects its chip and reports it, the selected one included; one
    // chip stays selected, and the arrow keys move the selection along.
    void chipsAreSelectedByATap()
    {
        // Tap mode with a scrolling row; here a tap both checks its chip and emits chosen.
        auto *chips = new ChoiceChips(ChoiceChips::Selection::tap, ChoiceChips::Flow::scroll, ChoiceChips::Look::plain,
                                      _f.navigator()->top());
        // Pairs with no icon name.
        chips->setChoices({{QStringLiteral("open"), QStringLiteral("inv_open")},
                           {QStringLiteral("paid"), QStringLiteral("inv_paid")},
                           {QStringLiteral("all"), QStringLiteral("inv_all")}});
        chips->setSelected(QStringLiteral("open"));
        chips->show();
        // The chips are waited on until exposed, so they are laid out and can take the focus and
        // keys further down.
        QVERIFY(QTest::qWaitForWindowExposed(chips->window()));
        QSignalSpy chosen(chips, &ChoiceChips::chosen);
        QVERIFY(chips->chip(QStringLiteral("open"))->isChecked());

        chips->chip(QStringLiteral("paid"))->click();
        QVERIFY(chips->chip(QStringLiteral("paid"))->isChecked());
        QVERIFY(!chips->chip(QStringLiteral("open"))->isChecked());
        QCOMPARE(chips->selected(), QStringLiteral("paid"));
        // A second tap on the checked chip still emits chosen, which brings the count to 2.
        chips->chip(QStringLiteral("paid"))->click();
        QVERIFY(chips->chip(QStringLiteral("paid"))->isChecked());
        QCOMPARE(chosen.size(), 2);
        QCOMPARE(chosen.at(1).at(0).toString(), QStringLiteral("paid"));

        // Unlike owner mode, an unknown value leaves "paid" selected here.
        chips->setSelected(QStringLiteral("gone"));
        QCOMPARE(chips->selected(), QStringLiteral("paid"));
        QVERIFY(chips->chip(QStringLiteral("paid"))->isChecked());

        chips->chip(QStringLiteral("paid"))->setFocus();
        // Right on the focused "paid" moves the selection to the next chip, "all", and emits
        // chosen a third time.
        QTest::keyClick(chips->chip(QStringLiteral("paid")), Qt::Key_Right);
        QCOMPARE(chips->selected(), QStringLiteral("all"));
        QVERIFY(chips->chip(QStringLiteral("all"))->isChecked());
        QCOMPARE(chosen.size(), 3);
    }

    // A chip whose owner gives it a longer text (a count) while it is
    // selected, in its bolder look, is measured again and shows it whole.
    void aChipIsMeasuredAgainWhenItsTextChanges()
    {
        auto *chips = new ChoiceChips(ChoiceChips::Selection::tap, ChoiceChips::Flow::scroll, ChoiceChips::Look::plain,
                                      _f.navigator()->top());
        // The keys are empty, so the chip texts are set by hand on the next line.
        chips->setChoices({{QStringLiteral("open"), QString()}, {QStringLiteral("paid"), QString()},
                           {QStringLiteral("all"), QString()}});
        for (const QString &value : chips->values())
            chips->chip(value)->setText(value + QStringLiteral(" 1"));
        // "paid" is selected before it is shown, so it is first laid out in its selected, bolder
        // look.
        chips->setSelected(QStringLiteral("paid"));
        // The width is fixed at 320 and the height taken from sizeHint, so any growth must come
        // from measuring the chip again, not from a resize.
        chips->setGeometry(0, 0, 320, chips->sizeHint().height());
        chips->show();
        QVERIFY(QTest::qWaitForWindowExposed(chips->window()));
        QPushButton *paid = chips->chip(QStringLiteral("paid"));
        // The text measured in a bold font is the lower bound the chip's width must pass, with at
        // least 16 pixels to spare.
        QFont bold = paid->font();
        bold.setWeight(QFont::Bold);
        for (const QString &text : {QStringLiteral("paid 1,234"), QStringLiteral("paid 1,234,567 WWWW")}) {
            paid->setText(text);
            // QTRY waits for the chip to be measured again after setText, a pass that may come
            // later in the event loop.
            QTRY_VERIFY(paid->width() >= paid->sizeHint().width());
            QVERIFY(paid->width() > QFontMetrics(bold).horizontalAdvance(text) + 16);
            // layoutFaults gives no entries when nothing overlaps or is cut, so the joined text
            // must be empty.
            QCOMPARE(test::layoutFaults(chips).join(QLatin1Char('\n')), QString());
        }
    }

    void passwordFieldShowsAndHides()
    {
        auto *field = new PasswordField(QStringLiteral("your_password"), _f.navigator()->top());
        field->show();
        QCOMPARE(field->edit()->echoMode(), QLineEdit::Password);
        QVERIFY(field->isObscured());
        // The icon is grabbed as an image so that the later check can prove the eye's picture
        // changed after toggling.
        const QImage hiddenEye = field->eye()->icon().pixmap(20).toImage();
        field->eye()->trigger();
        QCOMPARE(field->edit()->echoMode(), QLineEdit::Normal);
        QVERIFY(field->eye()->icon().pixmap(20).toImage() != hiddenEye);
        // The leading, inner and trailing blanks are kept as typed; text() is compared unchanged.
        QTest::keyClicks(field->edit(), QStringLiteral(" a b "));
        QCOMPARE(field->text(), QStringLiteral(" a b "));
        field->eye()->trigger();
        QCOMPARE(field->edit()->echoMode(), QLineEdit::Password);
    }

    // The prefix sits inside the field, before the text, and is no part of it.
    void prefixStandsBeforeTheText()
    {
        auto *edit = new QLineEdit(_f.navigator()->top());
        edit->resize(300, 56);
        // setFieldPrefix puts a QLabel inside the edit and returns it.
        QLabel *prefix = setFieldPrefix(edit, QStringLiteral("TSh "));
        edit->show();
        QVERIFY(QTest::qWaitForWindowExposed(edit->window()));
        QTest::keyClicks(edit, QStringLiteral("2500"));
        QCOMPARE(edit->text(), QStringLiteral("2500"));
        QCOMPARE(prefix->text(), QStringLiteral("TSh "));
        // The left text margin equals the prefix's width, so the typed text begins where the label
        // ends.
        QCOMPARE(edit->textMargins().left(), prefix->width());
        // The cursor rectangle after "2500" starts right of the prefix, so text and prefix never
        // overlap.
        QVERIFY(prefix->geometry().right() < edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().left());
        QVERIFY(prefix->geometry().left() > 0);
        // A second prefix replaces the first.
        QLabel *again = setFieldPrefix(edit, QStringLiteral("USD "));
        // After the second call only one QLabel child remains, so the first prefix was removed,
        // not hidden.
        QCOMPARE(edit->findChildren<QLabel *>().size(), 1);
        QCOMPARE(again->text(), QStringLiteral("USD "));
    }
};

QTEST_MAIN(FormChoicesTest)
#include "tst_form_choices.moc"
