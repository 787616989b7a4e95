// The pieces forms are built from: the labelled text field, the spinner of a
// busy button and the wrapping rows of the flow layout.

#include "core/translations.h"
#include "support/screen_fixture.h"
#include "ui/common/flow_layout.h"
#include "ui/common/spinner.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/wait.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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
