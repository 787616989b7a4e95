// The wheel over the value controls of a page: while the member scrolls the
// page with the pointer passing over one, the page scrolls and the value stays;
// once the member has put the keyboard in it (Tab or a click), the wheel turns
// its value and the page stays. Turned through the window, as a mouse does.

#include "money/statements_screen.h"
#include "money/verified_statements.h"
#include "money/withdraw_screen.h"
#include "support/member_input.h"
#include "support/screen_fixture.h"
#include "ui/common/drop_down.h"
#include "ui/common/page_scroll.h"
#include "ui/common/wheel_rule.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

using namespace velmora;
using velmora::test::ScreenFixture;
using velmora::test::clickThrough;
using velmora::test::turnWheel;
using velmora::test::underPointer;

namespace {

QString monthList(int count)
{
    QStringList entries;
    for (int i = 0; i < count; ++i)
        entries << QStringLiteral(R"({"month":"m%1","label":"Month %1"})").arg(i);
    return QStringLiteral(R"({"success":true,"months":[%1]})").arg(entries.join(','));
}

QString monthReply(int i)
{
    QStringList rows;
    for (int r = 0; r < 30; ++r)
        rows << QStringLiteral(R"({"at":"2026-03-05T14:22:10","type_label":"Payment","description":"Row %1",)"
                               R"("reference":"R","fee":10,"amount":1000,"balance":1000})")
                    .arg(r);
    return QStringLiteral(R"({"success":true,"month":"m%1","label":"Month %1","business_name":"Duka",)"
                          R"("account_code":"582914","opening":1000,"closing":2000,"money_in":20000,)"
                          R"("money_out":7500,"rows":[%2]})")
        .arg(i)
        .arg(rows.join(','));
}

QString checkList(int count)
{
    QJsonArray checks;
    for (int i = 0; i < count; ++i) {
        const QString code = QStringLiteral("c") + QString::number(i);
        checks.append(QJsonObject{{"code", code},
                                  {"code_show", "VS-" + code},
                                  {"period", "Month 5 to Month 0"},
                                  {"note", ""},
                                  {"state", "valid"},
                                  {"link", "https://velmora.co.tz/v/VS-" + code}});
    }
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"success", true}, {"checks", checks}}).toJson());
}

const char *withdrawReply = R"({"success":true,
    "balance":{"available":50000,"current":60000,"on_hold":10000},
    "banks":[{"code":"NBC","name":"NBC Bank"},{"code":"EXIM","name":"Exim Bank"},{"code":"CRDB","name":"CRDB Bank"}],
    "bank_method":"bank_transfer","mobile_methods":[{"name":"M-Pesa"}],
    "minimum":1000,"maximum":50000,"fee":{"fixed":0,"percent":0},
    "auto":{"available":true,"text":"Off","schedule":"off"},
    "history":[{"id":"w1","amount":5000,"status":"done","created_at":"2026-03-01T10:00:00","to":"M-Pesa"},
               {"id":"w2","amount":6000,"status":"done","created_at":"2026-03-02T10:00:00","to":"M-Pesa"},
               {"id":"w3","amount":7000,"status":"done","created_at":"2026-03-03T10:00:00","to":"M-Pesa"},
               {"id":"w4","amount":8000,"status":"done","created_at":"2026-03-04T10:00:00","to":"M-Pesa"}]})";

// One value control of one of the app's pages: how to open the page and
// show the control, and the control's name.
struct PageControl {
    const char *name;
    std::function<QWidget *(ScreenFixture &)> open;
    const char *control;
};

const std::vector<PageControl> &pageControls()
{
    static const std::vector<PageControl> table{
        {"withdrawal bank",
         [](ScreenFixture &f) -> QWidget * {
             f.reply("GET", "withdraw", QString::fromUtf8(withdrawReply));
             auto *screen = f.open(new WithdrawScreen);
             ScreenFixture::child<QPushButton>(screen, "chip_bank")->click();
             return screen;
         },
         "bank"},
        {"statement month",
         [](ScreenFixture &f) -> QWidget * {
             f.reply("GET", "statements", monthList(4));
             for (int i = 0; i < 4; ++i)
                 f.reply("GET", "statements/month?month=m" + std::to_string(i), monthReply(i));
             auto *screen = f.open(new StatementsScreen);
             f.settle();
             return screen;
         },
         "month"},
        {"verified from",
         [](ScreenFixture &f) -> QWidget * {
             f.reply("GET", "statements", monthList(6));
             f.reply("GET", "statements/checks", checkList(12));
             auto *screen = f.open(new VerifiedStatementsScreen);
             f.settle();
             return screen;
         },
         "from_month"},
        {"verified to",
         [](ScreenFixture &f) -> QWidget * {
             f.reply("GET", "statements", monthList(6));
             f.reply("GET", "statements/checks", checkList(12));
             auto *screen = f.open(new VerifiedStatementsScreen);
             f.settle();
             return screen;
         },
         "to_month"},
    };
    return table;
}

// The page scroll area that holds `control`.
QScrollArea *pageAround(QWidget *control)
{
    for (QWidget *w = control->parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w); area && area->widget() && area->widget()->isAncestorOf(control))
            return area;
    return nullptr;
}

// `control` scrolled into the view of `area`, and under the pointer there.
bool inView(QScrollArea *area, QWidget *control)
{
    area->ensureWidgetVisible(control);
    return underPointer(control);
}

// What the window has under the middle of `control`.
QString describeHit(QWidget *control)
{
    QWidget *top = control->window();
    const QWidget *hit = top->childAt(control->mapTo(top, control->rect().center()));
    const QWidget *focus = QApplication::focusWidget();
    return QStringLiteral("%1 \"%2\", the focus in %3 \"%4\"")
        .arg(hit ? QString::fromLatin1(hit->metaObject()->className()) : QStringLiteral("nothing"),
             hit ? hit->objectName() : QString(),
             focus ? QString::fromLatin1(focus->metaObject()->className()) : QStringLiteral("nothing"),
             focus ? focus->objectName() : QString());
}

// Tab from the start of `page` until `control` has the keyboard.
bool tabInto(QWidget *page, QWidget *control)
{
    page->setFocus(Qt::OtherFocusReason);
    for (int i = 0; i < 80 && !control->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : page, Qt::Key_Tab);
    return control->hasFocus();
}

// The index one notch of the wheel gives a drop-down, a spin box, a date
// field or a slider: what the test reads of each kind.
int valueOf(QWidget *control)
{
    if (auto *box = qobject_cast<QComboBox *>(control))
        return box->currentIndex();
    if (auto *date = qobject_cast<QDateEdit *>(control))
        return int(date->date().toJulianDay());
    if (auto *spin = qobject_cast<QSpinBox *>(control))
        return spin->value();
    if (auto *slider = qobject_cast<QSlider *>(control))
        return slider->value();
    return -1;
}

} // namespace

class TestWheel : public QObject {
    Q_OBJECT

    ScreenFixture _f;

    // The wheel over `control`, first while the page scrolls past it, then
    // once the member has put the keyboard in it.
    void turnOver(QWidget *page, QWidget *control)
    {
        QScrollArea *area = pageAround(control);
        QVERIFY(area);
        QScrollBar *bar = area->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0); // the page is longer than the window
        QCOMPARE(control->focusPolicy(), Qt::StrongFocus);

        // Scrolling down the page, the pointer over the control on the way;
        // up again once the page is at its end.
        // Shown in the page as laid out: a page just changed (the bank's
        // fields shown by its chip) is laid out at the next turns, and until
        // then its controls may overlap, the wheel landing on a neighbour.
        QTRY_VERIFY(inView(area, control));
        const int notch = bar->value() < bar->maximum() ? 1 : -1;
        const int value = valueOf(control);
        const int scrolled = bar->value();
        turnWheel(control, notch);
        QCOMPARE(valueOf(control), value);
        QVERIFY(bar->value() != scrolled);
        QVERIFY(!control->hasFocus());

        // Chosen with Tab: the wheel turns the value, the page stays.
        QVERIFY(tabInto(page, control));
        QTRY_VERIFY(inView(area, control));
        QVERIFY(control->hasFocus());
        const int kept = bar->value();
        turnWheel(control, 1);
        QVERIFY2(valueOf(control) != value, qPrintable(QStringLiteral("the wheel went to %1")
                                                            .arg(describeHit(control))));
        QCOMPARE(bar->value(), kept);
    }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init() { _f.setUp(); }
    void cleanup() { _f.tearDown(); }

    void appPages_data()
    {
        QTest::addColumn<int>("row");
        for (size_t i = 0; i < pageControls().size(); ++i)
            QTest::newRow(pageControls()[i].name) << int(i);
    }
    void appPages()
    {
        QFETCH(int, row);
        const PageControl &item = pageControls()[size_t(row)];
        QWidget *page = item.open(_f);
        QVERIFY(page);
        auto *control = ScreenFixture::child<QComboBox>(page, item.control);
        QTRY_VERIFY(control->count() > 1);
        turnOver(page, control);
        _f.settle();
    }

    // Every kind of value control follows the one rule, wherever it is made.
    void kinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("drop-down") << QStringLiteral("combo");
        QTest::newRow("spin box") << QStringLiteral("spin");
        QTest::newRow("date field") << QStringLiteral("date");
        QTest::newRow("slider") << QStringLiteral("slider");
    }
    void kinds()
    {
        QFETCH(QString, kind);
        holdWheelForFocus(); // as the app does at its start
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        auto *area = newPageScroll(QStringLiteral("form"));
        layout->addWidget(area);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->addSpacing(500);
        QWidget *control = nullptr;
        if (kind == QLatin1String("combo")) {
            auto *box = new QComboBox(content);
            box->addItems({QStringLiteral("NBC Bank"), QStringLiteral("Exim Bank"), QStringLiteral("CRDB Bank")});
            control = box;
        } else if (kind == QLatin1String("spin")) {
            auto *spin = new QSpinBox(content);
            spin->setRange(0, 31);
            spin->setValue(5);
            control = spin;
        } else if (kind == QLatin1String("date")) {
            control = new QDateEdit(QDate(2026, 7, 15), content);
        } else {
            auto *slider = new QSlider(Qt::Horizontal, content);
            slider->setRange(0, 10);
            slider->setValue(5);
            control = slider;
        }
        column->addWidget(control);
        column->addSpacing(900);
        area->setWidget(content);
        _f.navigator()->push(page);
        QTRY_VERIFY(control->isVisible());
        turnOver(page, control);
    }
};

QTEST_MAIN(TestWheel)
#include "tst_wheel.moc"
