// A field of digits that shows its error has no value: from every form, sheet
// and dialog with one, "25.000" typed and then Enter or Save sends nothing,
// and the field keeps the focus with its error.

#include "billing/loyalty_screen.h"
#include "billing/new_invoice_screen.h"
#include "billing/new_parts_plan.h"
#include "billing/new_recurring_plan.h"
#include "billing/parts_screen.h"
#include "billing/record_money_sheet.h"
#include "getpaid/refund_request.h"
#include "getpaid/request_screen.h"
#include "money/withdraw_screen.h"
#include "selling/drives_screen.h"
#include "selling/links_screen.h"
#include "selling/product_screen.h"
#include "selling/shop_screen.h"
#include "selling/shop_settings.h"
#include "support/await.h"
#include "support/screen_fixture.h"
#include "ui/common/model_rows.h"
#include "ui/common/segmented.h"
#include "ui/common/sheet.h"
#include "ui/common/switch_button.h"
#include "ui/common/tile.h"
#include "ui/common/text_field.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <functional>

using namespace velmora;
using velmora::test::ScreenFixture;

namespace {

// Produces the compact JSON text used as canned server replies for _f.reply.
QString json(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The name may be the QLineEdit itself or a holder widget such as a text-field wrapper, in which
// case the first line edit under it is used.
QLineEdit *editOf(QWidget *within, const char *name)
{
    auto *holder = ScreenFixture::child<QWidget>(within, name);
    auto *line = qobject_cast<QLineEdit *>(holder);
    return line ? line : holder->findChild<QLineEdit *>();
}

// A press through the window system, after the button is scrolled into view.
void press(QWidget *button)
{
    // Every scroll area up the chain scrolls the button into view, so nested scroll areas each do
    // their part before the click is sent to the button.
    for (QWidget *up = button->parentWidget(); up; up = up->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(up))
            area->ensureWidgetVisible(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

} // namespace

// Types "25.000" into each form's digits field and checks that neither Return nor the save button
// sends a POST, while the field keeps the focus and its error.
class FieldsInErrorTest : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // Forms opened by a coroutine keep their task here so it lives past _open; cleanup drops it.
    QCoro::Task<> _asking;
    // The outer optional stays empty until the sheet gives an answer at all, while the inner one
    // is what the sheet yields, so a missing outer value means nothing was handed on.
    std::optional<std::optional<RecordedMoney>> _recorded;
    QCoro::Task<> _refunding;
    std::optional<std::optional<FormOutcome>> _refund;

    // The form open, its field of digits and the button that saves it.
    struct Form {
        QLineEdit *field = nullptr;
        QWidget *save = nullptr;
    };

    // Each branch queues its canned replies before opening the screen, which may fetch on opening,
    // and returns an empty Form when any wait fails.
    Form _open(const QString &form)
    {
        if (form == QLatin1String("pay-in-parts cash")) {
            const QJsonObject plan{{"id", 7},      {"item", "TV"},      {"name", "Juma"},   {"status", "active"},
                                   {"open", true}, {"total", 300000},   {"paid", 150000},   {"left", 150000},
                                   {"due_date", "2030-01-10"}};
            // The reply lists one open plan, so row 0 exists to click and open its sheet.
            _f.reply("GET", "parts?show=open&q=",
                     json({{"success", true}, {"can_manage", true}, {"plans", QJsonArray{plan}}}));
            auto *screen = _f.open(new PartsScreen);
            auto *cards = screen->findChild<ModelRows *>();
            QTest::mouseClick(cards, Qt::LeftButton, {}, cards->rowRect(0).center());
            QWidget *sheet = nullptr;
            // QTRY_VERIFY returns from the function it sits in when it fails, so it is wrapped in
            // a lambda; the null check after it makes _open return an empty Form instead.
            [&] { QTRY_VERIFY((sheet = _f.window()->findChild<QWidget *>(QStringLiteral("planSheet")))); }();
            if (!sheet)
                return {};
            // Recording cash opens a dialog holding the amount field and its save button.
            sheet->findChild<QPushButton *>(QStringLiteral("record_cash"))->click();
            [&] { QTRY_VERIFY(_f.dialog()); }();
            if (!_f.dialog())
                return {};
            return {editOf(_f.dialog(), "amount"), _f.dialog()->findChild<QPushButton *>(QStringLiteral("save"))};
        }
        if (form == QLatin1String("record money")) {
            // A previous answer is cleared, so only one from this sheet can count.
            _recorded.reset();
            _asking = test::keep(RecordMoneySheet::ask(_f.navigator()->top(), QStringLiteral("Record a payment"),
                                                       std::nullopt, false, std::nullopt),
                                 &_recorded);
            // The sheet is looked up right after the call, so ask must have shown it before its
            // first suspension.
            auto *sheet = _f.window()->findChild<RecordMoneySheet *>();
            if (!sheet)
                return {};
            (void)QTest::qWaitForWindowExposed(sheet->window());
            return {editOf(sheet, "amount"), sheet->findChild<QPushButton *>(QStringLiteral("save"))};
        }
        if (form == QLatin1String("loyalty discount")) {
            const QJsonObject points{{"type", "points"}, {"enabled", true}, {"percent", 2}};
            // The member lookup reply carries 1500 points, which fill the discount field after the
            // lookup.
            _f.reply("GET", "loyalty?sort=recent",
                     json({{"success", true}, {"settings", points}, {"members", QJsonArray()}}));
            _f.reply("GET", "loyalty/member?phone=0754318062",
                     json({{"success", true},
                           {"member", QJsonObject{{"name", "Juma"}, {"phone", "0754318062"}, {"points", 1500}}},
                           {"settings", points},
                           {"can_redeem", true}}));
            auto *screen = _f.open(new LoyaltyScreen);
            QTest::keyClicks(editOf(screen, "phone"), QStringLiteral("0754318062"));
            screen->findChild<QPushButton *>(QStringLiteral("lookup"))->click();
            QLineEdit *discount = editOf(screen, "discount");
            // The discount field has a value only once the lookup reply has arrived, so the test
            // waits for it.
            [&] { QTRY_COMPARE(discount->text(), QStringLiteral("1500")); }();
            return {discount, screen->findChild<QPushButton *>(QStringLiteral("redeem"))};
        }
        if (form.startsWith(QLatin1String("new invoice"))) {
            auto *screen = _f.open(new NewInvoiceScreen(1000));
            auto *save = screen->findChild<QPushButton *>(QStringLiteral("save_invoice"));
            // The three invoice forms differ by suffix: quantity, price, or the smallest part,
            // which needs part payments switched on so its field is shown.
            if (form.endsWith(QLatin1String("quantity")))
                return {editOf(screen, "qty"), save};
            if (form.endsWith(QLatin1String("price")))
                return {editOf(screen, "price"), save};
            screen->findChild<SwitchTile *>(QStringLiteral("part_payments"))->toggle()->click();
            return {editOf(screen, "min_part"), save};
        }
        if (form == QLatin1String("new pay-in-parts plan")) {
            auto *screen = _f.open(new NewPlanScreen);
            return {editOf(screen, "total"), screen->findChild<QPushButton *>(QStringLiteral("start_plan"))};
        }
        if (form.startsWith(QLatin1String("new recurring plan"))) {
            // A single frequency option is enough to open the recurring plan form.
            const QList<QJsonObject> often{QJsonObject{{"key", "month"}, {"label", "Every month"}}};
            auto *screen = _f.open(new NewRecurringPlanScreen(often, 1000));
            auto *save = screen->findChild<QPushButton *>(QStringLiteral("save_plan"));
            // A name ending in count picks the how_many field, any other the amount each time.
            return {editOf(screen, form.endsWith(QLatin1String("count")) ? "how_many" : "amount_each_time"), save};
        }
        if (form == QLatin1String("refund request")) {
            // The payment given has 90000 of its 100000 refundable, and the refund sheet opens
            // from it.
            _refunding = test::keep(requestRefund(_f.navigator()->top(),
                                           QJsonObject{{"id", "p1"},
                                                       {"amount", 100000},
                                                       {"customer_name", "Amina"},
                                                       {"refund", QJsonObject{{"refundable", 90000}}}}),
                                    &_refund);
            QWidget *sheet = nullptr;
            [&] { QTRY_VERIFY((sheet = _f.window()->findChild<QWidget *>(QStringLiteral("refundSheet")))); }();
            if (!sheet)
                return {};
            return {editOf(sheet, "amount"), sheet->findChild<QPushButton *>(QStringLiteral("send"))};
        }
        if (form == QLatin1String("withdrawal")) {
            // The reply sets a 50000 balance with limits from 1000 to 50000, so the screen shows
            // its amount field and submit button.
            _f.reply("GET", "withdraw", QStringLiteral(R"({"success":true,
                "balance":{"available":50000,"current":50000,"on_hold":0},
                "saved":{"type":"mobile","label":"M-Pesa · 0754 *** 387"},
                "banks":[],"mobile_methods":[{"name":"M-Pesa"}],"minimum":1000,"maximum":50000,
                "fee":{"fixed":0,"percent":0},"auto":{"available":false},"history":[]})"));
            auto *screen = _f.open(new WithdrawScreen);
            return {editOf(screen, "amount"), screen->findChild<QPushButton *>(QStringLiteral("submit"))};
        }
        if (form == QLatin1String("payment request")) {
            auto *screen = _f.open(new RequestScreen);
            return {editOf(screen, "requestAmount"), screen->findChild<QPushButton *>(QStringLiteral("requestContinue"))};
        }
        if (form.startsWith(QLatin1String("product"))) {
            auto *screen = _f.open(new ProductScreen);
            return {editOf(screen, form.endsWith(QLatin1String("stock")) ? "stock" : "price"),
                    screen->findChild<QPushButton *>(QStringLiteral("save"))};
        }
        if (form == QLatin1String("shop delivery fee")) {
            const QJsonObject settings{{"enabled", true}, {"delivery", true}, {"delivery_fee", 2000}};
            _f.reply("GET", "shop?show=paid",
                     json({{"success", true}, {"can_manage", true}, {"link", "https://velmora.co.tz/s/duka"},
                           {"settings", settings}, {"orders", QJsonArray()}}));
            auto *screen = _f.open(new ShopScreen);
            // The segmented bar's buttons are named by the tab's number, so this switches to the
            // settings tab.
            screen->findChild<SegmentedBar *>()->button(QString::number(ShopScreen::settings))->click();
            QWidget *card = nullptr;
            [&] { QTRY_VERIFY((card = screen->findChild<ShopSettings *>())); }();
            if (!card)
                return {};
            return {editOf(card, "fee"), card->findChild<QPushButton *>(QStringLiteral("save_settings"))};
        }
        // Both forms open a list screen and press its new button to show a sheet; drive picks the
        // replies, names and field for each.
        if (form == QLatin1String("new drive target") || form == QLatin1String("new payment link")) {
            const bool drive = form == QLatin1String("new drive target");
            if (drive) {
                _f.reply("GET", "michango?status=open", QStringLiteral(R"({"success":true,"can_manage":true})"));
                _f.open(new MichangoScreen);
            } else {
                _f.reply("GET", "links", QStringLiteral(R"({"success":true,"items":[],"can_create":true})"));
                _f.open(new LinksScreen);
            }
            press(_f.navigator()->top()->findChild<QPushButton *>(QLatin1String(drive ? "new_drive" : "new_link")));
            const QLatin1String name(drive ? "newDriveSheet" : "newLinkSheet");
            QWidget *sheet = nullptr;
            // Both waits sit in one lambda: the sheet must exist and then be visible.
            [&] {
                QTRY_VERIFY((sheet = _f.window()->findChild<QWidget *>(name)));
                QTRY_VERIFY(sheet->isVisible());
            }();
            if (!sheet)
                return {};
            return {editOf(sheet, drive ? "target" : "amount"),
                    sheet->findChild<QPushButton *>(QLatin1String(drive ? "save" : "make_link"))};
        }
        // A form name no branch knows gives an empty Form, failing the test's check.
        return {};
    }

    // Each recorded POST adds one, because the bool comparison converts to 0 or 1.
    int posts() const
    {
        int count = 0;
        for (const local::Request &each : _f.service.requests())
            count += each.method == "POST";
        return count;
    }

    // The field's error as it shows on the screen now: a line in the window,
    // shown and not scrolled out of the page's view.
    static QString errorOf(QLineEdit *field)
    {
        // The error label is looked for under the field's parent under the name fieldError; a
        // missing or hidden one gives an empty string.
        auto *line = field->parentWidget()->findChild<QLabel *>(QStringLiteral("fieldError"));
        if (!line || !line->isVisible())
            return QString();
        // For each scroll area up the chain, a label outside its viewport, compared in global
        // coordinates, counts as not shown.
        for (QWidget *up = line->parentWidget(); up; up = up->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(up)) {
                const QRect shown(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
                if (!shown.intersects(QRect(line->mapToGlobal(QPoint(0, 0)), line->size())))
                    return QString();
            }
        }
        return line->text();
    }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    // The answer kept from a previous test is cleared, and signing in gives the permissions every
    // form in the table needs.
    void init()
    {
        _recorded.reset();
        _f.setUp();
        _f.signIn({"parts.view", "parts.manage", "loyalty.view", "loyalty.redeem", "invoices.manage", "payouts.request",
                   "payments.request", "shop.manage"});
    }
    void cleanup()
    {
        // The tasks are dropped after teardown, so the next test starts with none pending.
        _f.tearDown();
        _asking = QCoro::Task<>();
        _refunding = QCoro::Task<>();
    }

    // Fourteen forms take whole shillings and three take whole counts, and each has the error text
    // it must show for "25.000".
    void aFieldInErrorSendsNothing_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("error");
        const QString shillings = QStringLiteral("Whole shillings in digits only, e.g. 25,000.");
        const QString whole = QStringLiteral("A whole number in digits only, e.g. 12.");
        for (const char *form : {"pay-in-parts cash", "record money", "loyalty discount", "new invoice price",
                                 "new invoice smallest part", "new pay-in-parts plan", "new recurring plan amount",
                                 "withdrawal", "refund request", "payment request", "product price",
                                 "shop delivery fee", "new drive target", "new payment link"})
            QTest::newRow(form) << form << shillings;
        for (const char *form : {"new invoice quantity", "new recurring plan count", "product stock"})
            QTest::newRow(form) << form << whole;
    }
    void aFieldInErrorSendsNothing()
    {
        QFETCH(QString, form);
        QFETCH(QString, error);
        const Form open = _open(form);
        QVERIFY(open.field && open.save);
        QLineEdit *field = open.field;
        // The click gives the field focus, and selecting all makes the typing replace any value
        // already there, such as the loyalty discount.
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        field->selectAll();
        // The dot makes the text not digits only, yet the field must keep it exactly as typed.
        QTest::keyClicks(field, QStringLiteral("25.000"));
        QCOMPARE(field->text(), QStringLiteral("25.000"));
        QTRY_VERIFY(field->hasFocus());
        // Return comes first and the button press after it, so both ways of sending are tried.
        QTest::keyClick(field, Qt::Key_Return);
        press(open.save);
        QTRY_VERIFY(field->hasFocus());
        // The error shows under the field once its button was pressed, and
        // stays: the focus put back in the field does not hide it.
        QTRY_COMPARE(errorOf(field), error);
        // One more round of events lets any late focus event run, and the error must still show
        // afterwards.
        QCoreApplication::processEvents();
        QCOMPARE(errorOf(field), error);
        // Settling lets any request that was going to go out reach the service before POSTs are
        // counted.
        _f.settle();
        QCOMPARE(posts(), 0);
        // The field's text must be neither cleared nor rewritten.
        QCOMPARE(field->text(), QStringLiteral("25.000"));
        // What the forms that send nothing themselves hand on: nothing either.
        if (form == QLatin1String("record money"))
            QVERIFY(!_recorded.has_value());
        if (form == QLatin1String("pay-in-parts cash"))
            QVERIFY(_f.dialog());
        if (form == QLatin1String("withdrawal"))
            QVERIFY(!_f.window()->findChild<QWidget *>(QStringLiteral("confirmWithdrawal")));
    }
};

QTEST_MAIN(FieldsInErrorTest)
#include "tst_fields_in_error.moc"
