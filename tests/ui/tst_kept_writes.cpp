// Every write of the app, as a member who leaves its form while it is sent
// (Back, a click beside, Esc, ✕, another page) and whose write gets no
// answer, while the load that would show what Velmora has fails twice
// before it answers: the same press at each step sends nothing, the
// controls that would send it stay held until the outcome is known, the
// service gets one request and the member ends up looking at the record.

#include "account/complaint_screen.h"
#include "account/documents_screen.h"
#include "account/payment_settings_screen.h"
#include "account/reply_box.h"
#include "account/support_screen.h"
#include "account/team_screen.h"
#include "account/ticket_screen.h"
#include "account/upload_sheet.h"
#include "billing/customers_screen.h"
#include "billing/invoice_screen.h"
#include "billing/invoices_screen.h"
#include "billing/loyalty_screen.h"
#include "billing/new_invoice_screen.h"
#include "billing/record_money_sheet.h"
#include "billing/new_parts_plan.h"
#include "billing/new_recurring_plan.h"
#include "billing/parts_screen.h"
#include "billing/plan_screen.h"
#include "billing/recurring_screen.h"
#include "core/writes.h"
#include "getpaid/my_qr.h"
#include "getpaid/payments_screen.h"
#include "getpaid/refunds_screen.h"
#include "money/verified_statements.h"
#include "money/withdraw_screen.h"
#include "selling/drive_screen.h"
#include "selling/drives_screen.h"
#include "selling/event_screen.h"
#include "selling/links_screen.h"
#include "selling/product_screen.h"
#include "selling/shop_orders.h"
#include "selling/shop_screen.h"
#include "selling/shop_settings.h"
#include "getpaid/till_screen.h"
#include "shell/settings_screen.h"
#include "shell/two_step.h"
#include "support/screen_fixture.h"
#include "ui/common/choice_chips.h"
#include "ui/common/desk.h"
#include "ui/common/dialogs.h"
#include "ui/common/floating_button.h"
#include "ui/common/load_error.h"
#include "ui/common/model_rows.h"
#include "ui/common/pill.h"
#include "ui/common/segmented.h"
#include "ui/common/sheet.h"
#include "ui/common/switch_button.h"
#include "ui/common/text_field.h"
#include "ui/common/tile.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>
#include <optional>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// How the member leaves the form while its write is on its way (or stays,
// on a screen whose button sends it).
enum class Leave { back, beside, escape, cross, elsewhere, stay };

// One write of the app along a member's path: the screen it starts from
// (its loads scripted), the control that sends it (its form opened and
// filled, its questions answered; the control itself when it is held), how
// the member leaves, the write, the load that settles it, the load of the
// screen that shows the record with that reply, and a text of the record
// there (or of one that the write took away, which shows no more). The
// record shows on the screen the write starts from, or on `view`, where the
// member goes to see it.
struct KeptCase {
    std::function<QWidget *(ScreenFixture &)> open;
    std::function<QWidget *(ScreenFixture &, QWidget *screen)> reach;
    Leave leave = Leave::back;
    bool wide = false;
    std::string write;
    std::string check;
    std::string list;
    QString listed;
    QString record;
    QString gone;
    std::function<QWidget *(ScreenFixture &)> view;
    // What a member who stays does after pressing the held control (gives up the edit it opened).
    std::function<void(QWidget *control)> putBack;
    // A control painted on a card (an order's action) is no widget of its
    // own: `reach` yields the cards, `cardNote` what their note reads (empty
    // while free; nothing for a widget) and `pressCard` presses the action
    // there as a member's click lands (false for a widget).
    std::function<std::optional<QString>(QWidget *control)> cardNote;
    std::function<bool(QWidget *control)> pressCard;
    // Why no load of the writes checks it, when none does (nothing else
    // shows it, or its screen asks Velmora itself): the paths that wait for
    // a check do not run, and its lost answer leaves it free.
    QString unchecked;
    // Why only the screen that sent it holds it, when so (each makes one of
    // its own): the paths that press it again do not run.
    QString ownScreen;
    // The answers of the same path to the steps that lead to the write (a
    // two-step start), and what a done answer brings besides its message.
    QStringList stepsBefore;
    QString done;
};

QString ok(const QString &fields)
{
    return QStringLiteral(R"({"success":true,%1})").arg(fields);
}

template <typename T = QAbstractButton>
T *named(QWidget *parent, const char *name)
{
    return ScreenFixture::child<T>(parent, name);
}

// The dialog named `name` once it shows, or null.
QDialog *dialogNamed(ScreenFixture &f, const char *name)
{
    (void)QTest::qWaitFor(
        [&] { return f.dialog() && f.dialog()->objectName() == QLatin1String(name) && f.dialog()->isVisible(); }, 5000);
    QDialog *open = f.dialog();
    if (!open || open->objectName() != QLatin1String(name) || !QTest::qWaitForWindowExposed(open))
        return nullptr;
    return open;
}

// Clicks the painted action `name` of the first order card where it shows,
// scrolled into view, as a member does: through the window.
bool pressOrder(OrderList *cards, const QString &name)
{
    // A pending layout still has the list at the height of the cards before.
    if (!QTest::qWaitFor([cards] { return cards->height() > 0 && cards->height() == cards->heightForWidth(cards->width()); },
                         5000))
        return false;
    const QRect button = cards->buttonRect(0, name);
    if (button.isEmpty())
        return false;
    QScrollArea *scroll = nullptr;
    for (QWidget *up = cards->parentWidget(); up && !scroll; up = up->parentWidget())
        scroll = qobject_cast<QScrollArea *>(up);
    if (scroll) {
        const QPoint centre = cards->mapTo(scroll->widget(), button.center());
        scroll->ensureVisible(centre.x(), centre.y());
    }
    QWidget *top = cards->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, cards->mapTo(top, button.center()));
    return true;
}

Sheet *sheetOf(QWidget *widget)
{
    for (QWidget *up = widget; up; up = up->parentWidget())
        if (auto *sheet = qobject_cast<Sheet *>(up))
            return sheet;
    return nullptr;
}

// A list screen whose floating button opens a form page with `save`.
template <typename Screen, typename Form>
KeptCase pageForm(std::string list, QString empty, const char *save, std::string write, std::string check,
                  QString listed, QString record)
{
    KeptCase c;
    // Its first load is scripted once: the screen opened again loads what the service has then.
    c.open = [list, empty, first = std::make_shared<bool>(true)](ScreenFixture &f) -> QWidget * {
        if (std::exchange(*first, false))
            f.reply("GET", list, empty);
        return f.open(new Screen);
    };
    c.reach = [save](ScreenFixture &f, QWidget *screen) -> QWidget * {
        QTest::mouseClick(screen->findChild<FloatingButton *>(), Qt::LeftButton);
        Form *form = f.topPage<Form>();
        return form ? named(form, save) : nullptr;
    };
    c.write = std::move(write);
    c.check = std::move(check);
    c.list = std::move(list);
    c.listed = std::move(listed);
    c.record = std::move(record);
    return c;
}

// A list screen whose button `opener` (the floating one without) opens a sheet `sheet` with `save`.
template <typename Screen>
KeptCase sheetForm(std::string list, QString empty, const char *opener, const char *sheet, const char *save,
                   std::function<void(ScreenFixture &, QWidget *)> fill, std::string write, std::string check,
                   QString listed, QString record)
{
    KeptCase c;
    c.open = [list, empty](ScreenFixture &f) -> QWidget * {
        f.reply("GET", list, empty);
        return f.open(new Screen);
    };
    c.reach = [opener, sheet, save, fill](ScreenFixture &f, QWidget *screen) -> QWidget * {
        // A screen that has just loaded again builds its rows anew, and a
        // new row's button shows only once the event loop has run: the
        // member presses the one that shows.
        QPointer<QAbstractButton> open;
        (void)QTest::qWaitFor(
            [&] {
                if (!opener)
                    open = screen->findChild<FloatingButton *>();
                else
                    for (QAbstractButton *button : screen->findChildren<QAbstractButton *>(QLatin1String(opener)))
                        if (button->isVisible())
                            open = button;
                return open && open->isVisible();
            },
            5000);
        if (!open)
            return nullptr;
        QTest::mouseClick(open, Qt::LeftButton);
        QWidget *content = f.sheetContent(sheet);
        if (!content)
            return nullptr;
        if (fill)
            fill(f, content);
        return named(content, save);
    };
    c.write = std::move(write);
    c.check = std::move(check);
    c.list = std::move(list);
    c.listed = std::move(listed);
    c.record = std::move(record);
    return c;
}

// A write without an answer from the page or sheet that shows its record,
// whose list answers the check at once while the view's own load fails: the
// page opens (its first load `before`), `act` sends the write and yields the
// control that would send it again (`again` finds it anew, a sheet opened
// again), the view's load `load` then shows `record` in place of `old`.
struct ShownCase {
    std::function<QWidget *(ScreenFixture &)> open;
    std::function<QWidget *(ScreenFixture &, QWidget *screen)> act;
    std::function<QWidget *(ScreenFixture &, QWidget *screen)> again;
    std::string write;
    std::string check;
    QString listed;
    std::string load;
    QString after;
    QString record;
    QString old;
};

// A sheet opened again while its write is on its way: `open` shows the
// screen (its first load `before`), `send` sends the write from the sheet
// and leaves it, `reopen` opens it again and yields its Save; once the write
// is done the sheet's own load `load` fails twice, then answers `after`,
// which `fresh` tells from what the sheet showed before.
struct ReopenCase {
    std::function<QWidget *(ScreenFixture &)> open;
    std::function<void(ScreenFixture &, QWidget *screen)> send;
    std::function<QWidget *(ScreenFixture &, QWidget *screen)> reopen;
    std::function<bool(QWidget *sheet)> fresh;
    std::string write;
    std::string load;
    QString after;
    bool wide = false;
};

} // namespace

Q_DECLARE_METATYPE(KeptCase)
Q_DECLARE_METATYPE(ReopenCase)
Q_DECLARE_METATYPE(ShownCase)

class TestKeptWrites : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    QTemporaryDir _dir;
    QString _pdf;

    bool reads(const QString &key) const
    {
        const QString text = uiText(key);
        if (_f.toasts().contains(text))
            return true;
        for (QLabel *label : _f.window()->findChildren<QLabel *>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    }
    // Whether `text` shows on `screen`: a line, a pill or a row of a list.
    static bool shows(QWidget *screen, const QString &text)
    {
        if (!screen)
            return false;
        for (QLabel *label : screen->findChildren<QLabel *>())
            if (label->isVisible() && label->text().contains(text))
                return true;
        for (Pill *pill : screen->findChildren<Pill *>())
            if (pill->isVisible() && pill->label().contains(text))
                return true;
        // The rows of a list, whether a view or a painted card shows them.
        QList<const QAbstractItemModel *> models;
        for (QAbstractItemView *view : screen->findChildren<QAbstractItemView *>())
            models << view->model();
        for (const QAbstractItemModel *model : screen->findChildren<QAbstractItemModel *>())
            models << model;
        for (const QAbstractItemModel *model : std::as_const(models)) {
            for (int row = 0; model && row < model->rowCount(); ++row)
                for (int column = 0; column < model->columnCount(); ++column)
                    for (int role = Qt::UserRole; role <= Qt::UserRole + 16; ++role)
                        if (model->index(row, column).data(role == Qt::UserRole ? Qt::DisplayRole : role).toString().contains(text))
                            return true;
        }
        for (QWidget *widget : screen->findChildren<QWidget *>())
            if (widget->isVisible() && widget->accessibleName().contains(text))
                return true;
        return false;
    }
    // The press of a member: only on a button that shows and works.
    static void pressAgain(QWidget *button)
    {
        if (button && button->isVisible() && button->isEnabled())
            QTest::mouseClick(button, Qt::LeftButton);
    }
    // The member's press on the control that sends the write.
    static void press(const KeptCase &c, QWidget *control)
    {
        if (!c.pressCard || !c.pressCard(control))
            QTest::mouseClick(control, Qt::LeftButton);
    }
    // Whether the control is held, and what its note says.
    static std::pair<bool, QString> heldOf(const KeptCase &c, QWidget *control)
    {
        if (c.cardNote)
            if (const std::optional<QString> note = c.cardNote(control))
                return {!note->isEmpty(), *note};
        return {!control->isEnabled(), noteOf(control)};
    }
    // The same press on a held control: only where it shows and works.
    static void pressHeld(const KeptCase &c, QWidget *control)
    {
        if (!c.pressCard || !c.pressCard(control))
            pressAgain(control);
    }
    // The note beside a held button, when it shows.
    static QString noteOf(QWidget *button)
    {
        for (QWidget *up = button ? button->parentWidget() : nullptr; up; up = up->parentWidget())
            for (QLabel *note : up->findChildren<QLabel *>(QStringLiteral("writeNote")))
                if (note->isVisible())
                    return note->text();
        return {};
    }
    void leave(const KeptCase &c, QWidget *button)
    {
        const QPointer<Sheet> sheet = sheetOf(button);
        // A button on the screen itself (the withdrawal form's): nothing to leave.
        if (!sheet && c.leave != Leave::back && c.leave != Leave::elsewhere && c.leave != Leave::stay)
            return;
        switch (c.leave) {
        case Leave::back: {
            // A sheet whose control was held closes first (one that closed
            // with what was typed, as it sent it, is gone already).
            if (sheet && !sheet->isFinished()) {
                QTRY_VERIFY(!sheet->opening());
                QTest::keyClick(sheet, Qt::Key_Escape);
                QTRY_VERIFY(sheet->isFinished());
            }
            QWidget *page = _f.navigator()->top();
            QToolButton *back = nullptr;
            for (QToolButton *found : page->findChildren<QToolButton *>(QStringLiteral("back")))
                if (found->isVisible())
                    back = found;
            QVERIFY(back);
            QTest::mouseClick(back, Qt::LeftButton);
            QTRY_VERIFY(_f.navigator()->top() != page);
            return;
        }
        case Leave::beside:
            QVERIFY(sheet);
            QTRY_VERIFY(!sheet->opening());
            QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(4, 4));
            break;
        case Leave::escape:
            QVERIFY(sheet);
            QTRY_VERIFY(!sheet->opening());
            QTest::keyClick(sheet, Qt::Key_Escape);
            break;
        case Leave::cross:
            QVERIFY(sheet);
            QTRY_VERIFY(!sheet->opening());
            QTest::mouseClick(named(sheet, "sheetClose"), Qt::LeftButton);
            break;
        case Leave::elsewhere:
            _f.navigator()->replaceAll(new QWidget);
            return;
        case Leave::stay:
            if (c.putBack && button)
                c.putBack(button);
            // A sheet whose control was held: the member closes it.
            if (!sheet)
                return;
            QTRY_VERIFY(!sheet->opening());
            QTest::keyClick(sheet, Qt::Key_Escape);
            break;
        }
        QTRY_VERIFY(sheet->isFinished());
    }

    // The member leaves the screen the write started from as well: Back, or
    // another page where it has none, a sheet still open over it closed first.
    void leaveScreen(QWidget *screen)
    {
        const QList<Sheet *> sheets = _f.window()->findChildren<Sheet *>();
        for (auto it = sheets.crbegin(); it != sheets.crend(); ++it) {
            Sheet *sheet = *it;
            if (sheet->isFinished())
                continue;
            QTRY_VERIFY(!sheet->opening());
            QTest::keyClick(sheet, Qt::Key_Escape);
            QTRY_VERIFY(sheet->isFinished());
        }
        QToolButton *back = nullptr;
        for (QToolButton *found : screen->findChildren<QToolButton *>(QStringLiteral("back")))
            if (found->isVisible())
                back = found;
        if (back)
            QTest::mouseClick(back, Qt::LeftButton);
        else
            _f.navigator()->replaceAll(new QWidget);
        QTRY_VERIFY(!screen->isVisible());
    }

    // The same press again, from the form opened again (or the button that
    // stayed), or from the screen itself made again: it is held and says
    // why, and nothing is sent.
    void sameAgain(const KeptCase &c, QPointer<QWidget> &screen, const QStringList &notes, bool screenAgain)
    {
        if (screenAgain && screen && screen->isVisible() && c.leave != Leave::elsewhere) {
            leaveScreen(screen);
            if (QTest::currentTestFailed())
                return;
        }
        // A page left with Back goes a moment later: the member opens it again.
        if (!screen || !screen->isVisible() || c.leave == Leave::elsewhere) {
            screen = c.open(_f);
            QVERIFY(screen);
        }
        QPointer<QWidget> again = c.reach(_f, screen);
        QVERIFY(again);
        QVERIFY(heldOf(c, again).first);
        QTRY_VERIFY2(notes.contains(heldOf(c, again).second), qPrintable(heldOf(c, again).second));
        pressHeld(c, again);
        QCoreApplication::processEvents();
        QCOMPARE(int(_f.sent("POST", c.write).size()), 1);
        leave(c, again);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_f.startService());
        _pdf = _dir.filePath(QStringLiteral("Licence.pdf"));
        QFile pdf(_pdf);
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.4\n%%EOF\n");
    }
    // A reply still held (a row that failed) goes, so that the service is done.
    void cleanup()
    {
        _f.release();
        _f.tearDown();
    }

    void checkedOnlyOnceTheViewShowsIt_data()
    {
        QTest::addColumn<ShownCase>("write");

        // A payment recorded on the invoice's page, through its sheet.
        const auto invoiceWith = [](int paid, const char *state, const char *label) {
            return ok(QStringLiteral(R"("invoice":{"id":"i9","number":"INV-9","customer_name":"Asha Said",)"
                                     R"("total":40000,"paid":%1,"balance":%2,"state":"%3","state_label":"%4",)"
                                     R"("can_manage":true,"items":[],"payments":[]})")
                          .arg(paid)
                          .arg(40000 - paid)
                          .arg(QLatin1String(state), QLatin1String(label)));
        };
        ShownCase payment;
        payment.load = "invoices/view?id=i9";
        payment.open = [load = payment.load, before = invoiceWith(28000, "part_paid", "Part paid")](ScreenFixture &f) -> QWidget * {
            f.reply("GET", load, before);
            return f.open(new InvoiceScreen(QStringLiteral("i9")));
        };
        payment.act = [](ScreenFixture &f, QWidget *screen) -> QWidget * {
            auto *record = named(screen, "record_payment");
            QTest::mouseClick(record, Qt::LeftButton);
            QWidget *sheet = f.sheetContent("recordMoneySheet");
            if (!sheet)
                return nullptr;
            QTest::keyClicks(named<TextField>(sheet, "amount")->edit(), "3000");
            QTest::mouseClick(named(sheet, "save"), Qt::LeftButton);
            return record;
        };
        payment.write = "invoices/record";
        payment.check = "invoices?status=all";
        payment.listed = ok(QStringLiteral(R"("items":[],"can_manage":true)"));
        payment.after = invoiceWith(31000, "part_paid", "Part paid");
        payment.record = QStringLiteral("31,000");
        payment.old = QStringLiteral("28,000");
        QTest::newRow("payment on the invoice page") << payment;

        // A recurring plan paused on its page, behind its question.
        const auto planAs = [](const char *status, const char *label) {
            return ok(QStringLiteral(R"("plan":{"customer_name":"Juma Ali","description":"School fees",)"
                                     R"("amount":150000,"frequency_label":"Every month","url":"https://velmora.co.tz/r/p1",)"
                                     R"("status":"%1","status_label":"%2","can_manage":true})")
                          .arg(QLatin1String(status), QLatin1String(label)));
        };
        ShownCase pause;
        pause.load = "recurring/view?id=p1";
        pause.open = [load = pause.load, before = planAs("active", "Active")](ScreenFixture &f) -> QWidget * {
            f.reply("GET", load, before);
            return f.open(new PlanScreen(QStringLiteral("p1")));
        };
        pause.act = [](ScreenFixture &f, QWidget *screen) -> QWidget * {
            auto *button = named(screen, "pause");
            QTest::mouseClick(button, Qt::LeftButton);
            if (!dialogNamed(f, "confirmDialog") || !f.clickInDialog(QStringLiteral("confirm")))
                return nullptr;
            return button;
        };
        pause.write = "recurring/action";
        pause.check = "recurring?show=all";
        pause.listed = ok(QStringLiteral(R"("items":[],"can_manage":true)"));
        pause.after = planAs("paused", "Paused");
        pause.record = QStringLiteral("Paused");
        pause.old = QStringLiteral("Active");
        QTest::newRow("plan paused on its page") << pause;

        // Ticket sales turned off on the event's page.
        const auto eventAs = [](bool open, const char *state, const char *label) {
            return ok(QStringLiteral(R"("event":{"id":"ev1","title":"Usiku wa Taarab","state":"%1","state_label":"%2",)"
                                     R"("sales_open":%3,"sold":120,"capacity":200},"types":[],"orders":[],"can_manage":true)")
                          .arg(QLatin1String(state), QLatin1String(label), open ? QStringLiteral("true") : QStringLiteral("false")));
        };
        ShownCase sales;
        sales.load = "events/view?id=ev1&q=";
        sales.open = [load = sales.load, before = eventAs(true, "on_sale", "On sale")](ScreenFixture &f) -> QWidget * {
            f.reply("GET", load, before);
            return f.open(new EventScreen(QStringLiteral("ev1")));
        };
        sales.act = [](ScreenFixture &, QWidget *screen) -> QWidget * {
            auto *toggle = screen->findChild<SwitchTile *>()->toggle();
            QTest::mouseClick(toggle, Qt::LeftButton);
            return toggle;
        };
        sales.write = "events/sales";
        sales.check = "events";
        sales.listed = ok(QStringLiteral(R"("items":[])"));
        sales.after = eventAs(false, "closed", "Sales closed");
        sales.record = QStringLiteral("Sales closed");
        sales.old = QStringLiteral("On sale");
        QTest::newRow("ticket sales off on the event page") << sales;

        // A reward given from a member's card, looked up first.
        const auto cardWith = [](int stamps, bool ready) {
            return ok(QStringLiteral(R"("member":{"name":"Juma Mwakyusa","phone":"0754318062","progress":"%1 of 8 stamps",)"
                                     R"("stamps":%1,"ready":%2},"can_redeem":true,)"
                                     R"("settings":{"type":"stamps","enabled":true,"needed":8,"reward":"A free soda"})")
                          .arg(stamps)
                          .arg(ready ? QStringLiteral("true") : QStringLiteral("false")));
        };
        ShownCase reward;
        reward.load = "loyalty/member?phone=0754318062";
        reward.open = [load = reward.load, before = cardWith(8, true)](ScreenFixture &f) -> QWidget * {
            f.reply("GET", "loyalty?sort=recent",
                    ok(QStringLiteral(R"("settings":{"type":"stamps","enabled":true,"needed":8},"members":[])")));
            f.reply("GET", load, before);
            QWidget *screen = f.open(new LoyaltyScreen);
            named<TextField>(screen, "phone")->edit()->setText(QStringLiteral("0754318062"));
            QTest::mouseClick(named(screen, "lookup"), Qt::LeftButton);
            (void)QTest::qWaitFor([screen] { return named(screen, "redeem")->isVisible(); }, 5000);
            return screen;
        };
        reward.act = [](ScreenFixture &, QWidget *screen) -> QWidget * {
            auto *redeem = named(screen, "redeem");
            QTest::mouseClick(redeem, Qt::LeftButton);
            return redeem;
        };
        reward.write = "loyalty/redeem";
        reward.check = "loyalty?sort=points";
        reward.listed = ok(QStringLiteral(R"("settings":{"type":"stamps","enabled":true,"needed":8},"members":[])"));
        reward.after = cardWith(0, false);
        reward.record = QStringLiteral("0 of 8 stamps");
        reward.old = QStringLiteral("8 of 8 stamps");
        QTest::newRow("reward on the loyalty card") << reward;

        // A reply on the ticket's page: the list of tickets answering is not
        // the thread, which shows the reply only once its own load answers.
        const auto ticketAs = [](const char *status, const char *label, const char *messages) {
            return ok(QStringLiteral(R"("ticket":{"code":"TK-1","subject":"No money yet","status":"%1",)"
                                     R"("status_label":"%2","messages":[%3]})")
                          .arg(QLatin1String(status), QLatin1String(label), QLatin1String(messages)));
        };
        ShownCase reply;
        reply.load = "support/view?id=t1";
        reply.open = [load = reply.load, before = ticketAs("open", "Open", "")](ScreenFixture &f) -> QWidget * {
            f.reply("GET", load, before);
            auto *screen = new TicketScreen(QStringLiteral("t1"));
            f.navigator()->push(screen);
            f.waitLoaded(screen);
            return screen;
        };
        reply.act = [](ScreenFixture &, QWidget *screen) -> QWidget * {
            auto *box = screen->findChild<ReplyBox *>();
            QTest::keyClicks(box->edit(), "Still nothing");
            QTest::mouseClick(box->sendButton(), Qt::LeftButton);
            return box->sendButton();
        };
        reply.write = "support/action";
        reply.check = "support";
        reply.listed = ok(QStringLiteral(R"("items":[],"categories":[])"));
        reply.after = ticketAs("in_progress", "In progress", R"({"from":"merchant","text":"Still nothing"})");
        reply.record = QStringLiteral("Still nothing");
        reply.old = QStringLiteral("Open");
        QTest::newRow("reply on the ticket page") << reply;

        // An answer to a complaint, behind its question: the payer gets an
        // SMS for each one sent.
        const auto complaintAs = [](const char *label, const char *notes) {
            return ok(QStringLiteral(R"("complaint":{"code":"LL-1","reason":"No goods","status_label":"%1",)"
                                     R"("amount":5000,"can_answer":true,"open":true,"notes":[%2]})")
                          .arg(QLatin1String(label), QLatin1String(notes)));
        };
        ShownCase answer;
        answer.load = "complaints/view?id=c1";
        answer.open = [load = answer.load, before = complaintAs("Being checked", "")](ScreenFixture &f) -> QWidget * {
            f.reply("GET", load, before);
            auto *screen = new ComplaintScreen(QStringLiteral("c1"));
            f.navigator()->push(screen);
            f.waitLoaded(screen);
            return screen;
        };
        answer.act = [](ScreenFixture &f, QWidget *screen) -> QWidget * {
            auto *box = screen->findChild<ReplyBox *>();
            QTest::keyClicks(box->edit(), "Goods sent today");
            QTest::mouseClick(box->sendButton(), Qt::LeftButton);
            if (!dialogNamed(f, "confirmDialog") || !f.clickInDialog(QStringLiteral("confirm")))
                return nullptr;
            return box->sendButton();
        };
        answer.write = "complaints/reply";
        answer.check = "complaints";
        answer.listed = ok(QStringLiteral(R"("items":[],"held":0)"));
        answer.after = complaintAs("Answered", R"({"who":"business","who_label":"You","text":"Goods sent today"})");
        answer.record = QStringLiteral("Goods sent today");
        answer.old = QStringLiteral("Being checked");
        QTest::newRow("answer on the complaint page") << answer;

        // A refund asked from the payment's detail: the refunds answer the
        // check while the detail's own load fails.
        const auto paymentAs = [](int net, const char *refund) {
            return ok(QStringLiteral(R"("payment":{"id":"p1","status":"completed","customer_name":"Amina Juma",)"
                                     R"("amount":1000,"fee":20,"net_amount":%1%2})")
                          .arg(net)
                          .arg(QLatin1String(refund)));
        };
        const auto refundButton = [](ScreenFixture &, QWidget *detail) -> QWidget * {
            return detail ? detail->findChild<QPushButton *>(QStringLiteral("requestRefund")) : nullptr;
        };
        ShownCase refund;
        refund.load = "payments/view?id=p1";
        refund.open = [load = refund.load, before = paymentAs(980, R"(,"refund":{"refundable":1000})")](ScreenFixture &f) -> QWidget * {
            f.reply("GET", "payments?status=all&range=all&offset=0",
                    ok(QStringLiteral(R"("items":[{"id":"p1","status":"completed","amount":1000}])")));
            f.reply("GET", load, before);
            QWidget *payments = f.open(new PaymentsScreen);
            auto *view = payments->findChild<QAbstractItemView *>();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
            QWidget *detail = f.sheetContent("paymentSheet");
            if (detail)
                f.waitLoaded(detail);
            return detail;
        };
        refund.act = [](ScreenFixture &f, QWidget *detail) -> QWidget * {
            auto *ask = detail->findChild<QPushButton *>(QStringLiteral("requestRefund"));
            if (!ask)
                return nullptr;
            QTest::mouseClick(ask, Qt::LeftButton);
            QWidget *sheet = f.sheetContent("refundSheet");
            if (!sheet)
                return nullptr;
            QTest::keyClicks(named<QLineEdit>(sheet, "password"), "siri");
            QTest::mouseClick(named(sheet, "send"), Qt::LeftButton);
            return ask;
        };
        refund.again = refundButton;
        refund.write = "refunds/request";
        refund.check = "refunds";
        refund.listed = ok(QStringLiteral(R"("enabled":true,"items":[])"));
        refund.after = paymentAs(0, "");
        refund.record = QStringLiteral("TSh 0");
        refund.old = QStringLiteral("980");
        QTest::newRow("refund on the payment's detail") << refund;

        // A product deleted from the shop's products, behind its question.
        const auto shopWith = [](const char *products) {
            return ok(QStringLiteral(R"("can_manage":true,"link":"https://pay.velmora.co.tz/@mama/shop",)"
                                     R"("settings":{"enabled":true},"counts":{"paid":0,"all":0},"products":[%1],"orders":[])")
                          .arg(QLatin1String(products)));
        };
        ShownCase product;
        product.load = "shop?show=paid";
        const QString sukari = shopWith(R"({"id":"p1","name":"Sukari","price":3200})");
        product.open = [load = product.load, before = sukari](ScreenFixture &f) -> QWidget * {
            f.reply("GET", load, before);
            QWidget *shop = f.open(new ShopScreen);
            QTest::mouseClick(shop->findChild<SegmentedBar *>()->button(QStringLiteral("1")), Qt::LeftButton);
            return shop;
        };
        product.act = [](ScreenFixture &f, QWidget *screen) -> QWidget * {
            auto *remove = named<QToolButton>(screen, "delete");
            QTest::mouseClick(remove, Qt::LeftButton);
            if (!dialogNamed(f, "confirmDialog") || !f.clickInDialog(QStringLiteral("confirm")))
                return nullptr;
            return remove;
        };
        product.write = "shop/product_delete";
        product.check = "shop?show=all";
        product.listed = shopWith("");
        product.after = shopWith("");
        product.record = QStringLiteral("No products yet. Add your first one.");
        product.old = QStringLiteral("Sukari");
        QTest::newRow("product deleted from the shop") << product;
    }
    void checkedOnlyOnceTheViewShowsIt()
    {
        QFETCH(ShownCase, write);
        _f.setUp();
        _f.signIn({QStringLiteral("invoices.view"), QStringLiteral("recurring.view"), QStringLiteral("loyalty.view"),
                   QStringLiteral("events.view"), QStringLiteral("withdraw"), QStringLiteral("parts.view"),
                   QStringLiteral("payments.view"), QStringLiteral("refunds.view")},
                  QJsonObject{{"kyc_status", "approved"}});
        Writes::instance()->backOff = {30ms};
        _f.reply("POST", write.write, local::Reply::unanswered());
        // The list answers every check; the view's own load fails twice
        // (each tried twice), then holds its answer.
        _f.reply("GET", write.check, write.listed);
        QPointer<QWidget> screen = write.open(_f);
        QVERIFY(screen);
        _f.settle();
        QVERIFY2(shows(screen, write.old), qPrintable(write.old));
        local::Reply answer = local::Reply::json(write.after.toStdString());
        answer.held = true;
        _f.replies("GET", write.load,
                   {local::Reply::unanswered(), local::Reply::unanswered(), local::Reply::unanswered(),
                    local::Reply::unanswered(), answer, local::Reply::json(write.after.toStdString())});
        const std::size_t loaded = _f.sent("GET", write.load).size();

        QPointer<QWidget> control = write.act(_f, screen);
        QVERIFY(control);
        QTRY_COMPARE(int(_f.sent("POST", write.write).size()), 1);
        // The list answered, the view did not: never "checked", and a way to try again.
        QTRY_VERIFY(reads(QStringLiteral("outcome_unreachable")));
        QVERIFY(!_f.sent("GET", write.check).empty());
        QTRY_VERIFY(_f.sent("GET", write.load).size() >= loaded + 5);
        const auto held = [&] { return write.again ? write.again(_f, screen) : control.data(); };
        // What shows is not taken for what Velmora has: the old figures stay
        // (or go), never "checked", and nothing can send it again.
        QVERIFY(!reads(QStringLiteral("outcome_checked")));
        QVERIFY(!shows(screen, write.record));
        QPointer<QWidget> again = held();
        QVERIFY(again && !(again->isVisible() && again->isEnabled()));
        pressAgain(again);

        // The view answers: what Velmora has shows before the word "checked".
        _f.release();
        QTRY_VERIFY(reads(QStringLiteral("outcome_checked")));
        QVERIFY2(shows(screen, write.record), qPrintable(write.record));
        QVERIFY(!shows(screen, write.old));
        _f.settle();
        QCOMPARE(int(_f.sent("POST", write.write).size()), 1);
    }
    void aSheetOpenedAgainShowsWhatVelmoraHas_data()
    {
        QTest::addColumn<ReopenCase>("write");

        const auto scheduled = [](const char *schedule, const char *text) {
            return QStringLiteral(R"({"success":true,"saved":{"type":"bank","label":"CRDB Bank · ****4410"},)"
                                  R"("auto":{"available":true,"schedule":"%1","text":"%2","minimum":10000},)"
                                  R"("balance":{"available":50000},"banks":[],"bank_method":"bank_transfer",)"
                                  R"("mobile_methods":[{"name":"M-Pesa"}],"maximum":50000,"history":[]})")
                .arg(QLatin1String(schedule), QLatin1String(text));
        };
        ReopenCase automatic;
        automatic.open = [off = scheduled("off", "Off")](ScreenFixture &f) -> QWidget * {
            f.reply("GET", "withdraw", off);
            return f.open(new WithdrawScreen);
        };
        const auto autoSheet = [](ScreenFixture &f, QWidget *screen) -> QWidget * {
            QTest::mouseClick(named<QWidget>(screen, "autoPayouts"), Qt::LeftButton);
            return f.sheetContent("autoSheet");
        };
        automatic.send = [autoSheet](ScreenFixture &f, QWidget *screen) {
            QWidget *sheet = autoSheet(f, screen);
            QVERIFY(sheet);
            QTest::mouseClick(named(sheet, "chip_daily"), Qt::LeftButton);
            QTest::mouseClick(named(sheet, "save"), Qt::LeftButton);
        };
        automatic.reopen = [autoSheet](ScreenFixture &f, QWidget *screen) -> QWidget * {
            QWidget *sheet = autoSheet(f, screen);
            return sheet ? named(sheet, "save") : nullptr;
        };
        automatic.fresh = [](QWidget *sheet) { return named<ChoiceChips>(sheet, "schedule")->selected() == QLatin1String("daily"); };
        automatic.write = "payout/schedule";
        automatic.load = "withdraw";
        automatic.after = scheduled("daily", "Every day at 18:00");
        QTest::newRow("automatic payouts") << automatic;

        // Cash that pays a plan in full: the plan's sheet then offers its collection.
        const auto planList = [](int paid, bool open) {
            return ok(QStringLiteral(R"("plans":[{"id":9,"item":"TV","name":"Juma Mwakyusa","code":"LP-0009",)"
                                     R"("status":"%1","status_label":"%2","open":%3,"total":300000,)"
                                     R"("paid":%4,"left":%5}],"can_manage":true)")
                          .arg(open ? QStringLiteral("active") : QStringLiteral("completed"),
                               open ? QStringLiteral("Paying") : QStringLiteral("Paid in full"),
                               open ? QStringLiteral("true") : QStringLiteral("false"))
                          .arg(paid)
                          .arg(300000 - paid));
        };
        ReopenCase cash;
        cash.open = [before = planList(250000, true)](ScreenFixture &f) -> QWidget * {
            f.reply("GET", "parts?show=open&q=", before);
            return f.open(new PartsScreen);
        };
        const auto planSheet = [](ScreenFixture &f, QWidget *screen) -> QWidget * {
            auto *cards = screen->findChild<ModelRows *>();
            QTest::mouseClick(cards, Qt::LeftButton, {}, cards->rowRect(0).center());
            return f.sheetContent("planSheet");
        };
        cash.send = [planSheet](ScreenFixture &f, QWidget *screen) {
            QWidget *sheet = planSheet(f, screen);
            QVERIFY(sheet);
            QTest::mouseClick(named(sheet, "record_cash"), Qt::LeftButton);
            QDialog *dialog = dialogNamed(f, "cashDialog");
            QVERIFY(dialog);
            QTest::keyClicks(named<TextField>(dialog, "amount")->edit(), "50000");
            QTest::mouseClick(named(dialog, "save"), Qt::LeftButton);
            QTRY_VERIFY(!f.dialog());
        };
        cash.reopen = [planSheet](ScreenFixture &f, QWidget *screen) -> QWidget * {
            QWidget *sheet = planSheet(f, screen);
            return sheet ? named(sheet, "record_cash") : nullptr;
        };
        cash.fresh = [](QWidget *sheet) {
            auto *collected = sheet->findChild<QWidget *>(QStringLiteral("mark_collected"));
            return collected && !sheet->findChild<QWidget *>(QStringLiteral("record_cash"));
        };
        cash.write = "parts/action";
        cash.load = "parts?show=all&q=";
        cash.after = planList(300000, false);
        QTest::newRow("pay-in-parts plan, Record cash") << cash;

        // A customer marked inactive from the sheet, opened again while the
        // change is on its way: once done it offers what the service has.
        const auto customerAs = [](const char *status) {
            return ok(QStringLiteral(R"("items":[{"key":"k-1","name":"Asha Said","phone":"255754000387",)"
                                     R"("total_orders":2,"status":"%1"}],"total_revenue":30000,"can_manage":true)")
                          .arg(QLatin1String(status)));
        };
        ReopenCase customer;
        customer.open = [active = customerAs("active")](ScreenFixture &f) -> QWidget * {
            f.reply("GET", "customers", active);
            return f.open(new CustomersScreen);
        };
        const auto customerSheet = [](ScreenFixture &f, QWidget *screen) -> QWidget * {
            auto *rows = screen->findChild<ModelRows *>();
            QTest::mouseClick(rows, Qt::LeftButton, {}, rows->rowRect(0).center());
            return f.sheetContent("customerSheet");
        };
        customer.send = [customerSheet](ScreenFixture &f, QWidget *screen) {
            QWidget *sheet = customerSheet(f, screen);
            QVERIFY(sheet);
            QTest::mouseClick(named<QWidget>(sheet, "setStatus"), Qt::LeftButton);
        };
        customer.reopen = [customerSheet](ScreenFixture &f, QWidget *screen) -> QWidget * {
            QWidget *sheet = customerSheet(f, screen);
            return sheet ? named<QWidget>(sheet, "setStatus") : nullptr;
        };
        customer.fresh = [](QWidget *sheet) {
            auto *row = sheet->findChild<Tile *>(QStringLiteral("setStatus"));
            return row && row->isVisible() && row->titleLabel()->text() == uiText(QStringLiteral("mark_active"));
        };
        customer.write = "customers/status";
        customer.load = "customers";
        customer.after = customerAs("inactive");
        QTest::newRow("customer's status, its sheet opened again") << customer;
    }
    void aSheetOpenedAgainShowsWhatVelmoraHas()
    {
        QFETCH(ReopenCase, write);
        _f.setUp(write.wide ? ScreenFixture::Layout::wide : ScreenFixture::Layout::narrow);
        _f.signIn({QStringLiteral("withdraw"), QStringLiteral("parts.view"), QStringLiteral("payments.view"),
                   QStringLiteral("refunds.view")},
                  QJsonObject{{"kyc_status", "approved"}});
        Writes::instance()->backOff = {30ms};
        local::Reply done = local::Reply::json(R"({"success":true,"message":"Saved."})");
        done.held = true;
        _f.reply("POST", write.write, done);
        QPointer<QWidget> screen = write.open(_f);
        QVERIFY(screen);
        _f.settle();
        write.send(_f, screen);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(int(_f.sent("POST", write.write).size()), 1);
        Sheet *sheet = nullptr;
        for (Sheet *open : _f.window()->findChildren<Sheet *>())
            if (!open->isFinished())
                sheet = open;
        if (sheet) {
            QTRY_VERIFY(!sheet->opening());
            QTest::keyClick(sheet, Qt::Key_Escape);
            QTRY_VERIFY(sheet->isFinished());
        }

        // Opened again on the write: held, as it was before.
        QPointer<QWidget> save = write.reopen(_f, screen);
        QVERIFY(save);
        QWidget *content = save->parentWidget();
        while (content && !content->inherits("velmora::Sheet") && content->parentWidget() &&
               !content->parentWidget()->inherits("velmora::Sheet"))
            content = content->parentWidget();
        QPointer<QWidget> reopened = content;
        const QString name = save->objectName();
        QVERIFY(!save->isEnabled());
        QVERIFY(!write.fresh(reopened));

        // Done; the sheet's own load fails twice (each tried twice), then answers.
        const std::size_t loaded = _f.sent("GET", write.load).size();
        local::Reply answer = local::Reply::json(write.after.toStdString());
        answer.held = true;
        _f.replies("GET", write.load,
                   {local::Reply::unanswered(), local::Reply::unanswered(), local::Reply::unanswered(),
                    local::Reply::unanswered(), answer, local::Reply::json(write.after.toStdString())});
        _f.release();
        QTRY_VERIFY(_f.sent("GET", write.load).size() >= loaded + 5);
        // Done, and said so: only the sheet could not show it yet; never that
        // Velmora could not be reached to check whether it was.
        QTRY_VERIFY(reads(QStringLiteral("write_done_unshown")));
        QVERIFY(!reads(QStringLiteral("outcome_unreachable")));
        // Never free over what was there before.
        // By its name: a view that shows its record again may build it anew.
        const auto control = [&]() -> QWidget * {
            return reopened ? reopened->findChild<QWidget *>(name) : nullptr;
        };
        QWidget *held = control();
        QVERIFY(!held || !held->isEnabled() || write.fresh(reopened));
        _f.release();
        QTRY_VERIFY(reopened && write.fresh(reopened));
        _f.settle();
        QVERIFY(reopened);
        QCOMPARE(int(_f.sent("POST", write.write).size()), 1);
    }
    // A page opened again while its record's write is being checked, whose
    // own load fails: its load error says that the write is being checked,
    // and its actions are held.
    void aPageOpenedDuringItsCheckSaysSo()
    {
        _f.setUp();
        _f.signIn({QStringLiteral("recurring.view")});
        Writes::instance()->backOff = {30ms};
        const QString plan = ok(QStringLiteral(R"("plan":{"customer_name":"Juma Ali","description":"School fees",)"
                                               R"("amount":150000,"frequency_label":"Every month","url":"https://velmora.co.tz/r/p1",)"
                                               R"("status":"active","status_label":"Active","can_manage":true})"));
        _f.reply("GET", "recurring/view?id=p1", plan);
        _f.reply("POST", "recurring/action", local::Reply::unanswered());
        _f.reply("GET", "recurring?show=all", ok(QStringLiteral(R"("items":[],"can_manage":true)")));
        QWidget *screen = _f.open(new PlanScreen(QStringLiteral("p1")));
        _f.settle();
        _f.reply("GET", "recurring/view?id=p1", local::Reply::unanswered());
        QTest::mouseClick(named(screen, "pause"), Qt::LeftButton);
        QVERIFY(dialogNamed(_f, "confirmDialog") && _f.clickInDialog(QStringLiteral("confirm")));
        QTRY_COMPARE(Writes::instance()->phase(QStringLiteral("recurring/action#p1")), Writes::Phase::checking);

        QWidget *again = _f.open(new PlanScreen(QStringLiteral("p1")));
        auto *error = again->findChild<LoadError *>();
        QVERIFY(error);
        QTRY_VERIFY(error->isVisible());
        QLabel *note = error->noteLabel();
        QTRY_VERIFY(note->isVisible());
        QCOMPARE(note->text(), uiText(QStringLiteral("view_checking")));
        QCOMPARE(int(_f.sent("POST", "recurring/action").size()), 1);
    }
    // A write Velmora did whose page then cannot load says that it was
    // done and the page could not show it yet, with a way to load it again;
    // never that Velmora could not be reached to check whether it was done.
    void aDoneWriteWhosePageCannotLoadSaysSo()
    {
        _f.setUp();
        _f.signIn({QStringLiteral("recurring.view")});
        Writes::instance()->backOff = {30ms};
        const auto planAs = [](const char *status, const char *label) {
            return ok(QStringLiteral(R"("plan":{"customer_name":"Juma Ali","description":"School fees",)"
                                     R"("amount":150000,"frequency_label":"Every month","url":"https://velmora.co.tz/r/p1",)"
                                     R"("status":"%1","status_label":"%2","can_manage":true})")
                          .arg(QLatin1String(status), QLatin1String(label)));
        };
        _f.reply("GET", "recurring/view?id=p1", planAs("active", "Active"));
        _f.reply("POST", "recurring/action", ok(QStringLiteral(R"("message":"Paused.")")));
        QWidget *screen = _f.open(new PlanScreen(QStringLiteral("p1")));
        _f.settle();
        local::Reply answer = local::Reply::json(planAs("paused", "Paused").toStdString());
        answer.held = true;
        _f.replies("GET", "recurring/view?id=p1",
                   {local::Reply::unanswered(), local::Reply::unanswered(), local::Reply::unanswered(),
                    local::Reply::unanswered(), answer, local::Reply::json(planAs("paused", "Paused").toStdString())});
        const std::size_t loaded = _f.sent("GET", "recurring/view?id=p1").size();
        QPointer<QAbstractButton> pause = named(screen, "pause");
        QTest::mouseClick(pause, Qt::LeftButton);
        QVERIFY(dialogNamed(_f, "confirmDialog") && _f.clickInDialog(QStringLiteral("confirm")));
        QTRY_VERIFY(reads(QStringLiteral("write_done_unshown")));
        QVERIFY(!reads(QStringLiteral("outcome_unreachable")));
        QVERIFY(!pause->isEnabled());
        QTRY_VERIFY(_f.sent("GET", "recurring/view?id=p1").size() >= loaded + 5);
        _f.release();
        QTRY_VERIFY(shows(screen, QStringLiteral("Paused")));
        QTRY_COMPARE(Writes::instance()->phase(QStringLiteral("recurring/action#p1")), Writes::Phase::none);
        QCOMPARE(int(_f.sent("POST", "recurring/action").size()), 1);
    }
    // A late outcome that comes while a question covers the window is not
    // lost under it: it shows once the question has gone.
    void aLateOutcomeShowsOnceTheDialogCloses()
    {
        _f.setUp();
        _f.signIn({QStringLiteral("support")});
        local::Reply lost = local::Reply::unanswered();
        lost.held = true;
        _f.reply("POST", "support/action", lost);
        _f.reply("GET", "support", ok(QStringLiteral(R"("items":[],"categories":["Technical"])")));
        QWidget *screen = _f.open(new SupportScreen);
        QTest::mouseClick(screen->findChild<FloatingButton *>(), Qt::LeftButton);
        QWidget *sheet = _f.sheetContent("newTicketSheet");
        QVERIFY(sheet);
        QTest::keyClicks(named<TextField>(sheet, "subject")->edit(), "Help");
        named<QPlainTextEdit>(sheet, "description")->setPlainText("Paid at 10");
        QTest::mouseClick(named(sheet, "send"), Qt::LeftButton);
        QTRY_COMPARE(int(_f.sent("POST", "support/action").size()), 1);
        Sheet *open = sheetOf(sheet);
        QTRY_VERIFY(!open->opening());
        QTest::mouseClick(open, Qt::LeftButton, {}, QPoint(4, 4));
        QTRY_VERIFY(open->isFinished());
        // The check waits, so that the lost answer is the only news.
        local::Reply check = local::Reply::json(R"({"success":true,"items":[],"categories":["Technical"]})");
        check.held = true;
        _f.reply("GET", "support", check);

        QCoro::Task<bool> asked = confirmDialog(screen, QStringLiteral("Close the shop early?"), QStringLiteral("Yes"));
        QVERIFY(dialogNamed(_f, "confirmDialog"));
        _f.release();
        QTRY_COMPARE(Writes::instance()->phase(QStringLiteral("support/action#create")), Writes::Phase::checking);
        QCoreApplication::processEvents();
        QVERIFY(!_f.toasts().contains(uiText(QStringLiteral("outcome_unknown"))));
        QVERIFY(_f.clickInDialog(QStringLiteral("confirm")));
        QTRY_VERIFY(!_f.dialog());
        QTRY_VERIFY(_f.toasts().contains(uiText(QStringLiteral("outcome_unknown"))));
        _f.reply("GET", "support", ok(QStringLiteral(R"("items":[],"categories":["Technical"])")));
        _f.release();
        QTRY_VERIFY(_f.toasts().contains(uiText(QStringLiteral("outcome_checked"))));
    }
    void aWriteOutlivesItsForm_data()
    {
        QTest::addColumn<KeptCase>("write");
        const QString none = ok(QStringLiteral(R"("items":[],"can_manage":true)"));

        QTest::newRow("new invoice, Back") << pageForm<InvoicesScreen, NewInvoiceScreen>(
            "invoices?status=open", none, "save_invoice", "invoices/create", "invoices?status=all",
            ok(QStringLiteral(R"("items":[{"id":"9","number":"INV-9","customer_name":"Asha Said","total":15000,)"
                              R"("state":"sent","state_label":"Sent"}],"can_manage":true)")),
            QStringLiteral("Asha Said"));

        KeptCase parts = pageForm<PartsScreen, NewPlanScreen>(
            "parts?show=open&q=", none, "start_plan", "parts/create", "parts?show=all&q=",
            ok(QStringLiteral(R"("plans":[{"id":9,"item":"TV","name":"Juma Mwakyusa","code":"LP-0009",)"
                              R"("status":"active","status_label":"Paying","open":true,"total":300000,)"
                              R"("paid":50000,"left":250000}],"can_manage":true)")),
            QStringLiteral("Juma Mwakyusa"));
        parts.leave = Leave::elsewhere;
        QTest::newRow("pay-in-parts plan, another page") << parts;

        const QString plans = ok(QStringLiteral(
            R"("items":[],"can_manage":true,"minimum":2500,"frequencies":[{"key":"week","label":"Weekly"}])"));
        // A new plan waits for its customer: the list ends on the pending ones.
        KeptCase recurring = pageForm<RecurringScreen, NewRecurringPlanScreen>(
            "recurring?show=pending", plans, "save_plan", "recurring/create", "recurring?show=all",
            ok(QStringLiteral(R"("items":[{"id":"r9","name":"Baraka","customer_name":"Baraka","amount":20000,)"
                              R"("status":"pending","status_label":"Waiting"}],"can_manage":true,"minimum":2500,)"
                              R"("frequencies":[{"key":"week","label":"Weekly"}])")),
            QStringLiteral("Baraka"));
        recurring.open = [open = recurring.open, plans, first = std::make_shared<bool>(true)](ScreenFixture &f) {
            const bool again = !std::exchange(*first, false);
            f.reply("GET", "recurring?show=active", plans);
            QWidget *screen = open(f);
            // Made again, the screen shows the active plans: the member looks
            // among those that wait, where a new one shows.
            if (again && screen) {
                QTest::mouseClick(screen->findChild<ChoiceChips *>()->chip(QStringLiteral("pending")), Qt::LeftButton);
                f.waitLoaded(screen);
            }
            return screen;
        };
        recurring.wide = true;
        QTest::newRow("recurring plan, Back (wide)") << recurring;

        KeptCase ticket = sheetForm<SupportScreen>(
            "support", ok(QStringLiteral(R"("items":[],"categories":["Technical"])")), nullptr, "newTicketSheet",
            "send",
            [](ScreenFixture &, QWidget *sheet) {
                QTest::keyClicks(named<TextField>(sheet, "subject")->edit(), "Help");
                named<QPlainTextEdit>(sheet, "description")->setPlainText("Paid at 10");
            },
            "support/action", "support",
            ok(QStringLiteral(R"("items":[{"id":"t9","code":"TK-9","subject":"Help","status":"open",)"
                              R"("status_label":"Open"}],"categories":["Technical"])")),
            QStringLiteral("Help"));
        ticket.leave = Leave::beside;
        QTest::newRow("support ticket, a click beside") << ticket;

        const QString documents = ok(QStringLiteral(
            R"("items":[{"type":"licence","label":"Business licence","can_upload":true}],"kyc_status":"pending")"));
        KeptCase document = sheetForm<DocumentsScreen>(
            "documents", documents, "upload", "uploadSheet", "send",
            [pdf = _pdf](ScreenFixture &f, QWidget *sheet) {
                f.platform->files.answer = pdf;
                QTest::mouseClick(named(sheet, "pdf"), Qt::LeftButton);
                (void)QTest::qWaitFor([sheet] { return !static_cast<UploadSheet *>(sheet)->files().isEmpty(); }, 5000);
            },
            "documents/upload", "documents",
            ok(QStringLiteral(R"("items":[{"type":"licence","label":"Business licence","status":"pending",)"
                              R"("status_label":"Being checked","can_upload":true}],"kyc_status":"pending")")),
            QStringLiteral("Being checked"));
        document.leave = Leave::cross;
        document.wide = true;
        // While its upload is held the card's Upload is held too: the
        // control the member meets, opening no sheet.
        document.reach = [reach = document.reach](ScreenFixture &f, QWidget *screen) -> QWidget * {
            QPointer<QPushButton> upload;
            (void)QTest::qWaitFor(
                [&] {
                    for (QPushButton *button : screen->findChildren<QPushButton *>(QStringLiteral("upload")))
                        if (button->isVisible())
                            upload = button;
                    return bool(upload);
                },
                5000);
            if (upload && !upload->isEnabled())
                return upload;
            return reach(f, screen);
        };
        QTest::newRow("document upload, ✕ (wide)") << document;

        KeptCase drive = sheetForm<MichangoScreen>(
            "michango?status=open", none, "new_drive", "newDriveSheet", "save",
            [](ScreenFixture &, QWidget *sheet) {
                QTest::keyClicks(named<TextField>(sheet, "drive_name")->edit(), "Harusi");
            },
            "michango/create", "michango?status=all",
            ok(QStringLiteral(R"("items":[{"id":"d9","title":"Harusi","state_label":"Open","open":true,)"
                              R"("raised":0}],"can_manage":true)")),
            QStringLiteral("Harusi"));
        drive.leave = Leave::escape;
        QTest::newRow("new drive, Esc") << drive;

        KeptCase link = sheetForm<LinksScreen>(
            "links", ok(QStringLiteral(R"("items":[],"can_create":true,"can_delete":true)")), "new_link",
            "newLinkSheet", "make_link", {}, "links/create", "links",
            ok(QStringLiteral(R"("items":[{"id":"l9","description":"Sadaka","code":"SADAKA9",)"
                              R"("status":"active"}],"can_create":true,"can_delete":true)")),
            QStringLiteral("Sadaka"));
        link.leave = Leave::beside;
        QTest::newRow("payment link, a click beside") << link;

        const QString withdraw = QStringLiteral(
            R"({"success":true,"balance":{"available":432500,"current":432500,"on_hold":0},)"
            R"("saved":{"type":"mobile","label":"M-Pesa · 0754 *** 387"},"banks":[],"mobile_methods":[{"name":"M-Pesa"}],)"
            R"("minimum":1000,"maximum":432500,"fee":{"fixed":0,"percent":0},"history":[]})");
        KeptCase money;
        money.open = [withdraw](ScreenFixture &f) -> QWidget * {
            f.reply("GET", "withdraw", withdraw);
            return f.open(new WithdrawScreen);
        };
        money.reach = [](ScreenFixture &f, QWidget *screen) -> QWidget * {
            auto *submit = named<QPushButton>(screen, "submit");
            if (!submit->isEnabled())
                return submit;
            named<QLineEdit>(screen, "amount")->setText(QStringLiteral("9000"));
            QTest::mouseClick(submit, Qt::LeftButton);
            QWidget *confirm = f.sheetContent("confirmWithdrawal");
            if (!confirm)
                return nullptr;
            QTest::keyClicks(confirm->findChild<QLineEdit *>(), QStringLiteral("siri"));
            return named(confirm, "confirm");
        };
        money.leave = Leave::beside;
        money.write = "withdraw/request";
        money.check = "withdraw";
        money.list = "withdraw";
        money.listed = QStringLiteral(
            R"({"success":true,"balance":{"available":423500,"current":432500,"on_hold":9000},)"
            R"("saved":{"type":"mobile","label":"M-Pesa · 0754 *** 387"},"banks":[],"mobile_methods":[{"name":"M-Pesa"}],)"
            R"("minimum":1000,"maximum":423500,"fee":{"fixed":0,"percent":0},)"
            R"("history":[{"amount":9000,"status":"pending","method":"M-Pesa","created_at":"2026-03-05T10:00:00+03:00"}]})");
        money.record = QStringLiteral("423,500");
        QTest::newRow("withdrawal, a click beside its sheet") << money;

        // The same sent now to the saved account, a write of its own.
        const QString instantly = QStringLiteral(R"(,"instant":{"ready":true,"fee":1000,"max":0,"minimum":1000}})");
        KeptCase now = money;
        now.open = [withdraw = withdraw.chopped(1) + instantly](ScreenFixture &f) -> QWidget * {
            f.reply("GET", "withdraw", withdraw);
            return f.open(new WithdrawScreen);
        };
        now.reach = [](ScreenFixture &f, QWidget *screen) -> QWidget * {
            auto *submit = named<QPushButton>(screen, "submit");
            if (!submit->isEnabled())
                return submit;
            named<QLineEdit>(screen, "amount")->setText(QStringLiteral("9000"));
            QAbstractButton *toggle = named<SwitchTile>(screen, "sendNow")->toggle();
            if (!toggle->isChecked())
                QTest::mouseClick(toggle, Qt::LeftButton);
            QTest::mouseClick(submit, Qt::LeftButton);
            QWidget *confirm = f.sheetContent("confirmWithdrawal");
            if (!confirm)
                return nullptr;
            QTest::keyClicks(confirm->findChild<QLineEdit *>(), QStringLiteral("siri"));
            return named(confirm, "confirm");
        };
        now.leave = Leave::escape;
        now.write = "withdraw/instant";
        now.listed = money.listed.chopped(1) + instantly;
        QTest::newRow("withdrawal sent now, Esc") << now;

        KeptCase verified;
        const QString months = ok(QStringLiteral(R"("months":[{"month":"m1","label":"Month 1"}])"));
        verified.open = [months](ScreenFixture &f) -> QWidget * {
            f.reply("GET", "statements", months);
            f.reply("GET", "statements/checks", ok(QStringLiteral(R"("checks":[])")));
            return f.open(new VerifiedStatementsScreen);
        };
        verified.reach = [](ScreenFixture &, QWidget *screen) -> QWidget * {
            QTest::keyClicks(named<TextField>(screen, "note")->edit(), "CRDB loan");
            return named(screen, "make");
        };
        verified.leave = Leave::stay;
        verified.write = "statements/verify";
        verified.check = "statements/checks";
        verified.list = "statements/checks";
        verified.listed = ok(QStringLiteral(R"("checks":[{"code":"c9","code_show":"VS-C9","period":"Month 1",)"
                                            R"("note":"CRDB loan","state":"active"}])"));
        verified.record = QStringLiteral("VS-C9");
        QTest::newRow("verified statement, Make again") << verified;

        // A code stopped behind its question; the member stays, and the codes
        // loaded again show it stopped.
        const auto codeAs = [](const char *state) {
            return ok(QStringLiteral(R"("checks":[{"code":"c7","code_show":"VS-C7","period":"Month 1","state":"%1"}])")
                          .arg(QLatin1String(state)));
        };
        KeptCase stopped;
        stopped.open = [months, valid = codeAs("valid")](ScreenFixture &f) -> QWidget * {
            f.reply("GET", "statements", months);
            f.reply("GET", "statements/checks", valid);
            return f.open(new VerifiedStatementsScreen);
        };
        stopped.reach = [](ScreenFixture &f, QWidget *screen) -> QWidget * {
            // The page shows at once; its codes come with its load.
            QWidget *stop = nullptr;
            (void)QTest::qWaitFor([&] { return (stop = screen->findChild<QWidget *>(QStringLiteral("stop"))); }, 30000);
            if (!stop || !stop->isEnabled())
                return stop;
            QTest::mouseClick(stop, Qt::LeftButton);
            QDialog *confirm = dialogNamed(f, "confirmDialog");
            return confirm ? named(confirm, "confirm") : nullptr;
        };
        stopped.leave = Leave::stay;
        stopped.write = "statements/revoke";
        stopped.check = "statements/checks";
        stopped.list = "statements/checks";
        stopped.listed = codeAs("revoked");
        stopped.record = QStringLiteral("Stopped");
        QTest::newRow("verified code stopped, Stop again") << stopped;

        KeptCase reply;
        const std::string view = "support/view?id=t1";
        reply.open = [view, first = std::make_shared<bool>(true)](ScreenFixture &f) -> QWidget * {
            if (std::exchange(*first, false))
                f.reply("GET", view,
                        ok(QStringLiteral(R"("ticket":{"code":"TK-1","subject":"No money yet","status":"open",)"
                                          R"("status_label":"Open","messages":[]})")));
            auto *screen = new TicketScreen(QStringLiteral("t1"));
            f.navigator()->push(screen);
            f.waitLoaded(screen);
            return screen;
        };
        reply.reach = [](ScreenFixture &, QWidget *screen) -> QWidget * {
            auto *box = screen->findChild<ReplyBox *>();
            if (box->edit()->toPlainText().isEmpty())
                QTest::keyClicks(box->edit(), "Still nothing");
            return box->sendButton();
        };
        reply.leave = Leave::back;
        reply.write = "support/action";
        reply.check = "support";
        reply.list = view;
        reply.listed = ok(QStringLiteral(R"("ticket":{"code":"TK-1","subject":"No money yet","status":"open",)"
                                         R"("status_label":"Open","messages":[{"from":"merchant","text":"Still nothing"}]})"));
        reply.record = QStringLiteral("Still nothing");
        QTest::newRow("ticket reply, Back") << reply;

        // A removal behind its question and the password; the member stays
        // on the team, whose list loads what the service has.
        const QString rehema = QStringLiteral(R"({"id":301,"name":"Rehema Kweka","role":"cashier","role_label":"Cashier",)"
                                              R"("status":"active","status_label":"Active"})");
        const QString daudi = QStringLiteral(R"({"id":302,"name":"Daudi Mrema","role":"cashier","role_label":"Cashier",)"
                                             R"("status":"active","status_label":"Active"})");
        const auto members = [](const QStringList &items) {
            return ok(QStringLiteral(R"("items":[%1],"roles":[{"key":"cashier","label":"Cashier"}],"max":5)")
                          .arg(items.join(QLatin1Char(','))));
        };
        KeptCase team;
        // Made again while the removal is checked, the team shows both as before.
        team.open = [both = members({rehema, daudi})](ScreenFixture &f) -> QWidget * {
            f.reply("GET", "team", both);
            return f.open(new TeamScreen);
        };
        team.reach = [](ScreenFixture &f, QWidget *screen) -> QWidget * {
            Tile *row = nullptr;
            for (Tile *found : screen->findChildren<Tile *>(QStringLiteral("memberRow")))
                if (found->isVisible() && found->titleLabel()->text() == QLatin1String("Rehema Kweka"))
                    row = found;
            if (!row)
                return nullptr;
            QTest::mouseClick(row, Qt::LeftButton);
            QWidget *sheet = f.sheetContent("memberSheet");
            if (!sheet)
                return nullptr;
            auto *remove = named<QWidget>(sheet, "remove_member");
            if (!remove->isEnabled())
                return remove;
            QTest::mouseClick(remove, Qt::LeftButton);
            if (!dialogNamed(f, "confirmDialog") || !f.clickInDialog(QStringLiteral("confirm")))
                return nullptr;
            QDialog *password = dialogNamed(f, "passwordDialog");
            if (!password)
                return nullptr;
            QTest::keyClicks(named<TextField>(password, "password")->edit(), "pw");
            return named(password, "continue");
        };
        team.leave = Leave::stay;
        team.write = "team/action";
        team.check = "team";
        team.list = "team";
        team.listed = members({daudi});
        team.record = QStringLiteral("Daudi Mrema");
        team.gone = QStringLiteral("Rehema Kweka");
        QTest::newRow("team removal, its password") << team;

        KeptCase answer;
        const std::string complaint = "complaints/view?id=c1";
        const auto complaintWith = [](const QString &notes) {
            return ok(QStringLiteral(R"("complaint":{"code":"LL-1","reason":"No goods","status_label":"Being checked",)"
                                     R"("amount":5000,"can_answer":true,"open":true,"notes":[%1]})")
                          .arg(notes));
        };
        answer.open = [complaint, first = std::make_shared<bool>(true), none = complaintWith({})](ScreenFixture &f) -> QWidget * {
            if (std::exchange(*first, false))
                f.reply("GET", complaint, none);
            auto *screen = new ComplaintScreen(QStringLiteral("c1"));
            f.navigator()->push(screen);
            f.waitLoaded(screen);
            return screen;
        };
        answer.reach = [](ScreenFixture &f, QWidget *screen) -> QWidget * {
            auto *box = screen->findChild<ReplyBox *>();
            if (box->edit()->toPlainText().isEmpty())
                QTest::keyClicks(box->edit(), "Goods sent today");
            if (!box->sendButton()->isEnabled())
                return box->sendButton();
            QTest::mouseClick(box->sendButton(), Qt::LeftButton);
            QDialog *confirm = dialogNamed(f, "confirmDialog");
            return confirm ? named(confirm, "confirm") : nullptr;
        };
        answer.leave = Leave::back;
        answer.write = "complaints/reply";
        answer.check = "complaints";
        answer.list = complaint;
        answer.listed = complaintWith(
            QStringLiteral(R"({"who":"business","who_label":"You","text":"Goods sent today"})"));
        answer.record = QStringLiteral("Goods sent today");
        QTest::newRow("complaint answer, Back") << answer;

        // From a payment's detail, its refund sheet left with a click beside;
        // the refund shows among the refunds.
        KeptCase refund;
        const std::string payments = "payments?status=all&range=all&offset=0";
        refund.open = [payments](ScreenFixture &f) -> QWidget * {
            f.reply("GET", payments,
                    ok(QStringLiteral(R"("items":[{"id":"p1","status":"completed","status_label":"Paid",)"
                                      R"("customer_name":"Amina Juma","amount":1000}])")));
            f.reply("GET", "payments/view?id=p1",
                    ok(QStringLiteral(R"("payment":{"id":"p1","status":"completed","customer_name":"Amina Juma",)"
                                      R"("amount":1000,"refund":{"refundable":1000}})")));
            return f.open(new PaymentsScreen);
        };
        refund.reach = [](ScreenFixture &f, QWidget *screen) -> QWidget * {
            // The payment's detail, still open or opened again.
            QWidget *detail = nullptr;
            for (Sheet *open : f.window()->findChildren<Sheet *>())
                if (!open->isFinished())
                    if (QWidget *found = open->findChild<QWidget *>(QStringLiteral("paymentSheet")))
                        detail = found;
            if (!detail) {
                auto *view = screen->findChild<QAbstractItemView *>();
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                                  view->visualRect(view->model()->index(0, 0)).center());
                detail = f.sheetContent("paymentSheet");
            }
            if (!detail)
                return nullptr;
            // A detail opened anew loads the payment over the network while the
            // writes' checks keep the service busy: on a loaded machine that
            // takes longer than a bare wait of five seconds gave it.
            f.waitLoaded(detail);
            auto *ask = detail->findChild<QPushButton *>(QStringLiteral("requestRefund"));
            if (!ask || !ask->isEnabled())
                return ask;
            QTest::mouseClick(ask, Qt::LeftButton);
            QWidget *sheet = f.sheetContent("refundSheet");
            if (!sheet)
                return nullptr;
            QTest::keyClicks(named<QLineEdit>(sheet, "password"), "siri");
            return named(sheet, "send");
        };
        refund.leave = Leave::beside;
        refund.write = "refunds/request";
        refund.check = "refunds";
        refund.list = "refunds";
        refund.listed = QStringLiteral(R"({"success":true,"enabled":true,"items":[{"id":"rf-9","status":"pending",)"
                                       R"("status_label":"Pending","amount":1000,"customer_name":"Amina Juma",)"
                                       R"("created_at":"2026-03-05T10:00:00+03:00","payment_reference":"VM9",)"
                                       R"("payment_amount":1000,"reason":"Returned"}]})");
        refund.record = QStringLiteral("Amina Juma");
        refund.view = [](ScreenFixture &f) -> QWidget * { return f.open(new RefundsScreen); };
        QTest::newRow("refund request, a click beside") << refund;

        // Cash on a plan, from the plan's sheet and its amount; the member
        // goes Back, and the plans show what is still to come.
        const auto planList = [](int paid, int to_come) {
            return ok(QStringLiteral(R"("plans":[{"id":9,"item":"TV","name":"Juma Mwakyusa","code":"LP-0009",)"
                                     R"("status":"active","status_label":"Paying","open":true,"total":300000,)"
                                     R"("paid":%1,"left":%2}],"can_manage":true,"counts":{"open":1,"to_come":%2})")
                          .arg(paid)
                          .arg(to_come));
        };
        KeptCase cash;
        cash.open = [first = std::make_shared<bool>(true), before = planList(50000, 250000)](ScreenFixture &f) -> QWidget * {
            if (std::exchange(*first, false))
                f.reply("GET", "parts?show=open&q=", before);
            return f.open(new PartsScreen);
        };
        cash.reach = [](ScreenFixture &f, QWidget *screen) -> QWidget * {
            auto *cards = screen->findChild<ModelRows *>();
            QTest::mouseClick(cards, Qt::LeftButton, {}, cards->rowRect(0).center());
            QWidget *sheet = f.sheetContent("planSheet");
            if (!sheet)
                return nullptr;
            auto *record = named<QPushButton>(sheet, "record_cash");
            if (!record->isEnabled())
                return record;
            QTest::mouseClick(record, Qt::LeftButton);
            QDialog *dialog = dialogNamed(f, "cashDialog");
            if (!dialog)
                return nullptr;
            QTest::keyClicks(named<TextField>(dialog, "amount")->edit(), "50000");
            return named(dialog, "save");
        };
        cash.leave = Leave::back;
        cash.write = "parts/action";
        cash.check = "parts?show=all&q=";
        cash.list = "parts?show=open&q=";
        cash.listed = planList(100000, 200000);
        cash.record = QStringLiteral("200,000");
        QTest::newRow("cash on a plan, Back") << cash;

        // An invoice's action on its page, behind its question.
        const auto invoiceAs = [](const char *state, const char *label) {
            return ok(QStringLiteral(R"("invoice":{"id":"i9","number":"INV-9","customer_name":"Asha Said",)"
                                     R"("customer_phone":"255754000387","total":15000,"balance":15000,"state":"%1",)"
                                     R"("state_label":"%2","can_manage":true,"items":[],"payments":[]})")
                          .arg(QLatin1String(state), QLatin1String(label)));
        };
        KeptCase cancel;
        const std::string invoice = "invoices/view?id=i9";
        cancel.open = [invoice, first = std::make_shared<bool>(true), sent = invoiceAs("sent", "Sent")](ScreenFixture &f) -> QWidget * {
            if (std::exchange(*first, false))
                f.reply("GET", invoice, sent);
            return f.open(new InvoiceScreen(QStringLiteral("i9")));
        };
        cancel.reach = [](ScreenFixture &f, QWidget *screen) -> QWidget * {
            auto *button = named<QPushButton>(screen, "cancel_invoice");
            if (!button->isEnabled())
                return button;
            QTest::mouseClick(button, Qt::LeftButton);
            QDialog *confirm = dialogNamed(f, "confirmDialog");
            return confirm ? named(confirm, "confirm") : nullptr;
        };
        cancel.leave = Leave::back;
        cancel.write = "invoices/cancel";
        cancel.check = "invoices?status=all";
        cancel.list = invoice;
        cancel.listed = invoiceAs("cancelled", "Cancelled");
        cancel.record = QStringLiteral("Cancelled");
        QTest::newRow("invoice cancelled on its page, Back") << cancel;

        // A customer's status from the customer's sheet; the member stays on
        // the customers, which load what the service has.
        const auto customers = [](const char *status) {
            return ok(QStringLiteral(R"("items":[{"key":"k-1","name":"Asha Said","phone":"255754000387",)"
                                     R"("total_orders":2,"status":"%1"}],"total_revenue":30000,"can_manage":true)")
                          .arg(QLatin1String(status)));
        };
        KeptCase customer;
        customer.open = [first = std::make_shared<bool>(true), active = customers("active")](ScreenFixture &f) -> QWidget * {
            if (std::exchange(*first, false))
                f.reply("GET", "customers", active);
            return f.open(new CustomersScreen);
        };
        customer.reach = [](ScreenFixture &f, QWidget *screen) -> QWidget * {
            auto *rows = screen->findChild<ModelRows *>();
            QTest::mouseClick(rows, Qt::LeftButton, {}, rows->rowRect(0).center());
            QWidget *sheet = f.sheetContent("customerSheet");
            return sheet ? named<QWidget>(sheet, "setStatus") : nullptr;
        };
        customer.leave = Leave::stay;
        customer.write = "customers/status";
        customer.check = "customers";
        customer.list = "customers";
        customer.listed = customers("inactive");
        customer.record = QStringLiteral("Inactive");
        QTest::newRow("customer's status, from its sheet") << customer;

        // A new product from the shop's products; the member goes Back.
        const auto shopWith = [](const QString &products) {
            return ok(QStringLiteral(R"("can_manage":true,"link":"https://pay.velmora.co.tz/@mama/shop",)"
                                     R"("settings":{"enabled":true},"counts":{"paid":0,"all":0},"products":[%1],"orders":[])")
                          .arg(products));
        };
        KeptCase product;
        product.open = [first = std::make_shared<bool>(true), none = shopWith({})](ScreenFixture &f) -> QWidget * {
            if (std::exchange(*first, false))
                f.reply("GET", "shop?show=paid", none);
            QWidget *shop = f.open(new ShopScreen);
            QTest::mouseClick(shop->findChild<SegmentedBar *>()->button(QStringLiteral("1")), Qt::LeftButton);
            return shop;
        };
        product.reach = [](ScreenFixture &f, QWidget *screen) -> QWidget * {
            QTest::mouseClick(named(screen, "add_product"), Qt::LeftButton);
            auto *editor = f.topPage<ProductScreen>();
            if (!editor)
                return nullptr;
            QTest::keyClicks(named<TextField>(editor, "name")->edit(), "Sukari");
            QTest::keyClicks(named<TextField>(editor, "price")->edit(), "3200");
            return named(editor, "save");
        };
        product.leave = Leave::back;
        product.write = "shop/product";
        product.check = "shop?show=all";
        product.list = "shop?show=paid";
        product.listed = shopWith(QStringLiteral(R"({"id":"p9","name":"Sukari","price":3200,"status":"active"})"));
        product.record = QStringLiteral("Sukari");
        QTest::newRow("new product, Back") << product;

        // A product's price changed in its editor, opened from its row; the
        // member goes Back, and the row is held with its note meanwhile.
        KeptCase edited = product;
        edited.open = [first = std::make_shared<bool>(true),
                       one = shopWith(QStringLiteral(R"({"id":"p1","name":"Sukari","price":3200})"))](ScreenFixture &f) -> QWidget * {
            if (std::exchange(*first, false))
                f.reply("GET", "shop?show=paid", one);
            QWidget *shop = f.open(new ShopScreen);
            QTest::mouseClick(shop->findChild<SegmentedBar *>()->button(QStringLiteral("1")), Qt::LeftButton);
            return shop;
        };
        edited.reach = [](ScreenFixture &f, QWidget *screen) -> QWidget * {
            QWidget *row = nullptr;
            (void)QTest::qWaitFor(
                [&] { return (row = screen->findChild<QWidget *>(QStringLiteral("productRow"))) && row->isVisible(); }, 5000);
            if (!row || !row->isEnabled())
                return row;
            QTest::mouseClick(row, Qt::LeftButton);
            auto *editor = f.topPage<ProductScreen>();
            if (!editor)
                return nullptr;
            QLineEdit *price = named<TextField>(editor, "price")->edit();
            price->selectAll();
            QTest::keyClicks(price, "3500");
            return named(editor, "save");
        };
        edited.listed = shopWith(QStringLiteral(R"({"id":"p1","name":"Sukari","price":3500,"status":"active"})"));
        edited.record = QStringLiteral("3,500");
        edited.gone = QStringLiteral("3,200");
        QTest::newRow("product's price changed, Back") << edited;

        // The payout account changed in its sheet on the withdrawal screen, left with Esc.
        const auto payoutAs = [](const char *saved) {
            return QStringLiteral(R"({"success":true,"saved":%1,"balance":{"available":50000},)"
                                  R"("banks":[{"code":"CRDB","name":"CRDB Bank"}],"bank_method":"bank_transfer",)"
                                  R"("mobile_methods":[{"name":"M-Pesa"}],"maximum":50000,"history":[]})")
                .arg(QLatin1String(saved));
        };
        KeptCase payout;
        payout.open = [first = std::make_shared<bool>(true),
                       bank = payoutAs(R"({"type":"bank","label":"CRDB Bank · ****4410"})")](ScreenFixture &f) -> QWidget * {
            if (std::exchange(*first, false))
                f.reply("GET", "withdraw", bank);
            return f.open(new WithdrawScreen);
        };
        payout.reach = [](ScreenFixture &f, QWidget *screen) -> QWidget * {
            auto *card = named<QLabel>(screen, "payoutLabel")->parentWidget();
            QTest::mouseClick(named(card, "change"), Qt::LeftButton);
            QWidget *sheet = f.sheetContent("payoutSheet");
            if (!sheet)
                return nullptr;
            auto *save = named(sheet, "save");
            if (!save->isEnabled())
                return save;
            QTest::keyClicks(named<QWidget>(sheet, "phone")->findChild<QLineEdit *>(), "0713 605 447");
            QTest::keyClicks(named<QWidget>(sheet, "password")->findChild<QLineEdit *>(), "siri");
            return save;
        };
        payout.leave = Leave::escape;
        payout.write = "payout/account";
        payout.check = "withdraw";
        payout.list = "withdraw";
        payout.listed = payoutAs(R"({"type":"mobile","label":"M-Pesa · 0713 *** 447"})");
        payout.record = QStringLiteral("0713 *** 447");
        QTest::newRow("payout account, Esc") << payout;

        // Automatic payouts from their tile on the withdrawal screen, the sheet left with a click beside.
        const auto scheduled = [](const char *autoPayouts) {
            return QStringLiteral(R"({"success":true,"saved":{"type":"bank","label":"CRDB Bank · ****4410"},)"
                                  R"("auto":%1,"balance":{"available":50000},"banks":[],"bank_method":"bank_transfer",)"
                                  R"("mobile_methods":[{"name":"M-Pesa"}],"maximum":50000,"history":[]})")
                .arg(QLatin1String(autoPayouts));
        };
        KeptCase automatic;
        automatic.open = [first = std::make_shared<bool>(true),
                          off = scheduled(R"({"available":true,"schedule":"off","text":"Off","minimum":10000})")](ScreenFixture &f) -> QWidget * {
            if (std::exchange(*first, false))
                f.reply("GET", "withdraw", off);
            return f.open(new WithdrawScreen);
        };
        automatic.reach = [](ScreenFixture &f, QWidget *screen) -> QWidget * {
            QTest::mouseClick(named<QWidget>(screen, "autoPayouts"), Qt::LeftButton);
            QWidget *sheet = f.sheetContent("autoSheet");
            if (!sheet)
                return nullptr;
            auto *save = named(sheet, "save");
            if (save->isEnabled())
                QTest::mouseClick(named(sheet, "chip_daily"), Qt::LeftButton);
            return save;
        };
        automatic.leave = Leave::beside;
        automatic.write = "payout/schedule";
        automatic.check = "withdraw";
        automatic.list = "withdraw";
        automatic.listed = scheduled(R"({"available":true,"schedule":"daily","text":"Every day at 18:00","minimum":10000})");
        automatic.record = QStringLiteral("Every day at 18:00");
        QTest::newRow("automatic payouts, a click beside") << automatic;

        // The shop opened from its settings; the member goes to another page.
        const auto shopOpen = [](bool open) {
            return ok(QStringLiteral(R"("can_manage":true,"link":"https://pay.velmora.co.tz/@mama/shop",)"
                                     R"("settings":{"enabled":%1},"counts":{"paid":0,"all":0},"products":[],"orders":[])")
                          .arg(open ? QStringLiteral("true") : QStringLiteral("false")));
        };
        KeptCase settings;
        settings.open = [first = std::make_shared<bool>(true), closed = shopOpen(false)](ScreenFixture &f) -> QWidget * {
            if (std::exchange(*first, false))
                f.reply("GET", "shop?show=paid", closed);
            QWidget *shop = f.open(new ShopScreen);
            QTest::mouseClick(shop->findChild<SegmentedBar *>()->button(QString::number(ShopScreen::settings)),
                              Qt::LeftButton);
            return shop;
        };
        settings.reach = [](ScreenFixture &, QWidget *screen) -> QWidget * {
            ShopSettings *card = nullptr;
            (void)QTest::qWaitFor([&] { return (card = screen->findChild<ShopSettings *>()) && card->isVisible(); }, 5000);
            if (!card)
                return nullptr;
            auto *save = named(card, "save_settings");
            auto *open = named<SwitchTile>(card, "shop_open")->toggle();
            if (save->isEnabled() && !open->isChecked())
                QTest::mouseClick(open, Qt::LeftButton);
            return save;
        };
        settings.leave = Leave::elsewhere;
        settings.write = "shop/settings";
        settings.check = "shop?show=all";
        settings.list = "shop?show=paid";
        settings.listed = shopOpen(true);
        settings.record = QStringLiteral("Open");
        settings.gone = QStringLiteral("Closed");
        // The shop's head, on its first segment, says whether it is open.
        settings.view = [](ScreenFixture &f) -> QWidget * { return f.open(new ShopScreen); };
        QTest::newRow("shop settings, another page") << settings;

        // A product deleted from its row behind its question; the member
        // stays on the shop, whose products load what the service has: the
        // delete did not get there, the product is still sold (its row held
        // until then, also on the shop made again).
        KeptCase deleted;
        const QString sold = shopWith(QStringLiteral(R"({"id":"p1","name":"Sukari","price":3200})"));
        deleted.open = [first = std::make_shared<bool>(true), one = sold](ScreenFixture &f) -> QWidget * {
            if (std::exchange(*first, false))
                f.reply("GET", "shop?show=paid", one);
            QWidget *shop = f.open(new ShopScreen);
            QTest::mouseClick(shop->findChild<SegmentedBar *>()->button(QStringLiteral("1")), Qt::LeftButton);
            return shop;
        };
        deleted.reach = [](ScreenFixture &f, QWidget *screen) -> QWidget * {
            QToolButton *remove = nullptr;
            (void)QTest::qWaitFor([&] { return (remove = screen->findChild<QToolButton *>(QStringLiteral("delete"))) && remove->isVisible(); }, 5000);
            if (!remove || !remove->isEnabled())
                return remove;
            QTest::mouseClick(remove, Qt::LeftButton);
            QDialog *confirm = dialogNamed(f, "confirmDialog");
            return confirm ? named(confirm, "confirm") : nullptr;
        };
        deleted.leave = Leave::stay;
        deleted.write = "shop/product_delete";
        deleted.check = "shop?show=all";
        deleted.list = "shop?show=paid";
        deleted.listed = shopWith(QStringLiteral(R"({"id":"p1","name":"Sukari","price":3200,"stock":4})"));
        deleted.record = QStringLiteral("4 in stock");
        deleted.gone = QStringLiteral("No stock limit");
        QTest::newRow("product deleted, the shop stays") << deleted;

        // An order's action from its card: the cards are painted, so they
        // are the control and their note is the order's. Mark delivered asks
        // nothing, Cancel asks first; the shop loads what Velmora has.
        const auto shopOrder = [](const char *status, const char *label) {
            return ok(QStringLiteral(R"("can_manage":true,"link":"https://pay.velmora.co.tz/@mama/shop",)"
                                     R"("settings":{"enabled":true},"counts":{"paid":1,"all":1},"products":[],)"
                                     R"("orders":[{"id":4101,"code":"SH-1042","status":"%1","status_label":"%2",)"
                                     R"("total":14900,"item_count":2,"items":[{"name":"Sukari","qty":2,"price":3200}],)"
                                     R"("delivery":"delivery","address":"Mbezi Beach","customer_name":"Amina Said",)"
                                     R"("customer_phone":"0713 605 447"}])")
                          .arg(QLatin1String(status), QLatin1String(label)));
        };
        const auto orderCase = [shopOrder](const char *action, bool asks, const char *status, const char *label) {
            KeptCase c;
            c.open = [first = std::make_shared<bool>(true), paid = shopOrder("paid", "Paid")](ScreenFixture &f) -> QWidget * {
                if (std::exchange(*first, false))
                    f.reply("GET", "shop?show=paid", paid);
                return f.open(new ShopScreen);
            };
            c.reach = [action, asks](ScreenFixture &f, QWidget *screen) -> QWidget * {
                OrderList *cards = nullptr;
                (void)QTest::qWaitFor(
                    [&] {
                        cards = screen->findChild<OrderList *>();
                        return cards && cards->isVisible() && cards->orders()->rowCount() > 0;
                    },
                    5000);
                // A held order asks nothing: the cards are what is pressed again.
                if (!cards || !asks || !cards->orders()->face(0).note.isEmpty())
                    return cards;
                if (!pressOrder(cards, QLatin1String(action)))
                    return nullptr;
                QDialog *confirm = dialogNamed(f, "confirmDialog");
                return confirm ? named(confirm, "confirm") : nullptr;
            };
            c.cardNote = [](QWidget *control) -> std::optional<QString> {
                auto *cards = qobject_cast<OrderList *>(control);
                if (!cards)
                    return std::nullopt;
                return cards->orders()->rowCount() > 0 ? cards->orders()->face(0).note : QString();
            };
            c.pressCard = [action](QWidget *control) {
                auto *cards = qobject_cast<OrderList *>(control);
                return cards && pressOrder(cards, QLatin1String(action));
            };
            c.write = "shop/order";
            c.check = "shop?show=all";
            c.list = "shop?show=paid";
            c.listed = shopOrder(status, label);
            c.record = QLatin1String(label);
            c.gone = QStringLiteral("Mark delivered");
            return c;
        };
        KeptCase delivered = orderCase("fulfil", false, "fulfilled", "Delivered");
        delivered.leave = Leave::stay;
        QTest::newRow("order marked delivered, the shop stays") << delivered;
        KeptCase cancelled = orderCase("cancel", true, "cancelled", "Cancelled");
        cancelled.leave = Leave::elsewhere;
        QTest::newRow("order cancelled, another page") << cancelled;

        // A payment link deleted from its sheet behind its question: the
        // sheet, open or opened again, stays held until the links show what
        // the service has (here the link still, with its payments since).
        const auto linksWith = [](const char *items) {
            return ok(QStringLiteral(R"("items":[%1],"can_create":true,"can_delete":true)").arg(QLatin1String(items)));
        };
        KeptCase unlinked;
        const QString fees = linksWith("{\"id\":7,\"description\":\"School fees\",\"type\":\"custom\",\"active\":true,"
                                       "\"url\":\"https://pay.velmora.co.tz/l/7\"}");
        unlinked.open = [first = std::make_shared<bool>(true), one = fees](ScreenFixture &f) -> QWidget * {
            if (std::exchange(*first, false))
                f.reply("GET", "links", one);
            return f.open(new LinksScreen);
        };
        unlinked.reach = [](ScreenFixture &f, QWidget *screen) -> QWidget * {
            // The sheet still open over the links, else the link's card opens it.
            QWidget *sheet = nullptr;
            for (Sheet *open : f.window()->findChildren<Sheet *>())
                if (!open->isFinished() && open->findChild<QWidget *>(QStringLiteral("linkSheet")))
                    sheet = open->findChild<QWidget *>(QStringLiteral("linkSheet"));
            if (!sheet) {
                QWidget *card = nullptr;
                (void)QTest::qWaitFor([&] {
                    for (QWidget *found : screen->findChildren<QWidget *>(QStringLiteral("card")))
                        if (found->property("linkCard").toBool() && found->isVisible())
                            card = found;
                    return card != nullptr;
                }, 5000);
                if (!card)
                    return nullptr;
                QTest::mouseClick(card, Qt::LeftButton);
                sheet = f.sheetContent("linkSheet");
            }
            auto *remove = sheet ? named(sheet, "delete_link") : nullptr;
            if (!remove || !remove->isEnabled())
                return remove;
            QTest::mouseClick(remove, Qt::LeftButton);
            QDialog *confirm = dialogNamed(f, "confirmDialog");
            return confirm ? named(confirm, "confirm") : nullptr;
        };
        unlinked.leave = Leave::stay;
        unlinked.write = "links/delete";
        unlinked.check = "links";
        unlinked.list = "links";
        unlinked.listed = linksWith("{\"id\":7,\"description\":\"School fees\",\"type\":\"custom\",\"active\":true,"
                                    "\"payments\":3,\"url\":\"https://pay.velmora.co.tz/l/7\"}");
        unlinked.record = QStringLiteral("3 payments");
        unlinked.gone = QStringLiteral("0 payments");
        QTest::newRow("link deleted, from its sheet") << unlinked;

        // A new name for the QR's address; the member stays on the page.
        const auto address = [](const char *handle) {
            const QString url = QStringLiteral("https://velmora.co.tz/@") + QLatin1String(handle);
            return QStringLiteral(R"({"success":true,"business_name":"Duka la Mama Neema","url":"%1",)"
                                  R"("handle":"%2","can_edit":true})")
                .arg(url, QLatin1String(handle));
        };
        KeptCase qr;
        qr.open = [first = std::make_shared<bool>(true), mama = address("mama")](ScreenFixture &f) -> QWidget * {
            if (std::exchange(*first, false))
                f.reply("GET", "qr", mama);
            return f.open(new MyQr);
        };
        qr.reach = [](ScreenFixture &, QWidget *screen) -> QWidget * {
            auto *save = named(screen, "saveHandle");
            if (!save->isVisible())
                QTest::mouseClick(named(screen, "changeName"), Qt::LeftButton);
            if (!save->isVisible() || !save->isEnabled())
                return save;
            QLineEdit *field = nullptr;
            for (QLineEdit *edit : screen->findChildren<QLineEdit *>())
                if (edit->isVisible())
                    field = edit;
            if (!field)
                return nullptr;
            field->selectAll();
            QTest::keyClicks(field, "neema");
            return save;
        };
        qr.leave = Leave::stay;
        qr.putBack = [](QWidget *save) {
            auto *cancel = named(save->parentWidget(), "cancelHandle");
            if (cancel->isVisible())
                QTest::mouseClick(cancel, Qt::LeftButton);
        };
        qr.write = "qr/save";
        qr.check = "qr";
        qr.list = "qr";
        qr.listed = address("neema");
        qr.record = QStringLiteral("@neema");
        QTest::newRow("the QR's address, Save again") << qr;

        // A reward at the counter, from the card looked up; the member stays,
        // and the card loaded again shows it given.
        const auto loyaltyCard = [](int stamps, const char *progress) {
            return ok(QStringLiteral(R"("member":{"name":"Juma Mwakyusa","phone":"0754318062","stamps":%1,)"
                                     R"("ready":%2,"progress":"%3"},"settings":{"type":"stamps","needed":8},)"
                                     R"("can_redeem":true)")
                          .arg(stamps)
                          .arg(stamps >= 8 ? QStringLiteral("true") : QStringLiteral("false"), QLatin1String(progress)));
        };
        KeptCase reward;
        const std::string lookup = "loyalty/member?phone=0754318062";
        reward.open = [lookup, first = std::make_shared<bool>(true), ready = loyaltyCard(8, "8 of 8 stamps")](ScreenFixture &f) -> QWidget * {
            if (std::exchange(*first, false)) {
                f.reply("GET", "loyalty?sort=recent",
                        ok(QStringLiteral(R"("settings":{"type":"stamps","enabled":true,"needed":8},"members":[])")));
                f.reply("GET", lookup, ready);
            }
            return f.open(new LoyaltyScreen);
        };
        reward.reach = [](ScreenFixture &, QWidget *screen) -> QWidget * {
            auto *redeem = named<QPushButton>(screen, "redeem");
            if (!redeem->isVisible()) {
                named<TextField>(screen, "phone")->edit()->setText(QStringLiteral("0754318062"));
                QTest::mouseClick(named(screen, "lookup"), Qt::LeftButton);
                (void)QTest::qWaitFor([redeem] { return redeem->isVisible(); }, 5000);
            }
            return redeem;
        };
        reward.leave = Leave::stay;
        reward.write = "loyalty/redeem";
        reward.check = "loyalty?sort=points";
        reward.list = lookup;
        reward.listed = loyaltyCard(0, "0 of 8 stamps");
        reward.record = QStringLiteral("0 of 8 stamps");
        reward.gone = QStringLiteral("8 of 8 stamps");
        // The card looked up again at the counter: the one on screen loaded
        // again as the write ended, when this service still had the stamps
        // from before.
        reward.view = [open = reward.open, reach = reward.reach](ScreenFixture &f) -> QWidget * {
            QWidget *screen = open(f);
            reach(f, screen);
            return screen;
        };
        QTest::newRow("loyalty reward, Redeem again") << reward;

        // A drive's gift and a new pledge, each from its sheet, which closes
        // with what was typed as the write leaves: the same drive's actions
        // stay held, and the drive opened again shows it.
        const auto driveWith = [](const QString &pledges, const QString &gifts) {
            return ok(QStringLiteral(R"("drive":{"id":"d9","title":"Harusi","state_label":"Open","open":true,)"
                                     R"("status":"open","raised":0,"can_manage":true,"pledge_list":[%1],)"
                                     R"("gifts_list":[%2]})")
                          .arg(pledges, gifts));
        };
        const auto driveCase = [driveWith](const char *opener, const char *sheetName,
                                           std::function<void(QWidget *)> fill) {
            KeptCase c;
            const std::string page = "michango/view?id=d9";
            c.open = [page, first = std::make_shared<bool>(true), none = driveWith({}, {})](ScreenFixture &f) -> QWidget * {
                if (std::exchange(*first, false))
                    f.reply("GET", page, none);
                auto *screen = new DriveScreen(QStringLiteral("d9"));
                f.navigator()->push(screen);
                f.waitLoaded(screen);
                return screen;
            };
            c.reach = [opener, sheetName, fill](ScreenFixture &f, QWidget *screen) -> QWidget * {
                auto *open = named<QWidget>(screen, opener);
                if (!open->isEnabled())
                    return open;
                QTest::mouseClick(open, Qt::LeftButton);
                QWidget *sheet = f.sheetContent(sheetName);
                if (!sheet)
                    return nullptr;
                fill(sheet);
                return named(sheet, "save");
            };
            c.write = "michango/action";
            c.check = "michango?status=all";
            c.list = page;
            return c;
        };
        KeptCase gift = driveCase("record_gift", "recordMoneySheet", [](QWidget *sheet) {
            QTest::keyClicks(named<TextField>(sheet, "name")->edit(), "Mzee Juma");
            QTest::keyClicks(named<TextField>(sheet, "amount")->edit(), "6000");
        });
        gift.leave = Leave::back;
        gift.listed = driveWith({}, QStringLiteral(R"({"name":"Mzee Juma","amount":6000,"method":"Cash",)"
                                                   R"("state_label":"Recorded","at":"2026-03-05T10:00:00+03:00"})"));
        gift.record = QStringLiteral("Mzee Juma");
        QTest::newRow("drive gift, Back") << gift;
        KeptCase pledge = driveCase("add_pledge", "pledgeSheet", [](QWidget *sheet) {
            QTest::keyClicks(named<TextField>(sheet, "name")->edit(), "Bi Rehema");
            QTest::keyClicks(named<TextField>(sheet, "phone")->edit(), "0786220194");
            QTest::keyClicks(named<TextField>(sheet, "pledged_amount")->edit(), "50000");
        });
        pledge.leave = Leave::elsewhere;
        pledge.listed = driveWith(QStringLiteral(R"({"id":7,"name":"Bi Rehema","phone":"0786220194","amount":50000,)"
                                                 R"("paid":0,"balance":50000,"state":"pledged","state_label":"Pledged"})"),
                                  {});
        pledge.record = QStringLiteral("Bi Rehema");
        QTest::newRow("drive pledge, another page") << pledge;

        // A reminder by SMS from a pledge's menu, which closes as it sends:
        // the menu opened again is held with its note; the member goes Back.
        const auto pledged = [](const char *state, const char *label) {
            return QStringLiteral(R"({"id":7,"name":"Bi Rehema","phone":"0786220194","amount":50000,"paid":0,)"
                                  R"("balance":50000,"state":"%1","state_label":"%2"})")
                .arg(QLatin1String(state), QLatin1String(label));
        };
        KeptCase reminded = driveCase("add_pledge", "pledgeSheet", {});
        reminded.open = [first = std::make_shared<bool>(true),
                         one = driveWith(pledged("pledged", "Pledged"), {})](ScreenFixture &f) -> QWidget * {
            if (std::exchange(*first, false))
                f.reply("GET", "michango/view?id=d9", one);
            auto *screen = new DriveScreen(QStringLiteral("d9"));
            f.navigator()->push(screen);
            f.waitLoaded(screen);
            return screen;
        };
        reminded.reach = [](ScreenFixture &f, QWidget *screen) -> QWidget * {
            QWidget *row = nullptr;
            (void)QTest::qWaitFor(
                [&] { return (row = screen->findChild<QWidget *>(QStringLiteral("pledgeRow"))) && row->isVisible(); }, 5000);
            if (!row)
                return nullptr;
            QTest::mouseClick(row, Qt::LeftButton);
            QWidget *menu = f.sheetContent("pledgeMenu");
            return menu ? menu->findChild<Tile *>(QStringLiteral("remind_sms")) : nullptr;
        };
        reminded.leave = Leave::back;
        reminded.listed = driveWith(pledged("reminded", "Reminded today"), {});
        reminded.record = QStringLiteral("Reminded today");
        reminded.gone = QStringLiteral("Pledged");
        QTest::newRow("pledge reminded from its menu, Back") << reminded;

        // An event's ticket sales opened from its switch; the member stays,
        // and the event loaded again says that they are open.
        const auto eventAs = [](bool open) {
            return ok(QStringLiteral(R"("event":{"id":"e9","title":"Usiku wa Taarab","state":"%1","state_label":"%2",)"
                                     R"("sales_open":%3},"types":[],"orders":[],"can_manage":true)")
                          .arg(open ? QStringLiteral("on_sale") : QStringLiteral("paused"),
                               open ? QStringLiteral("On sale") : QStringLiteral("Sales paused"),
                               open ? QStringLiteral("true") : QStringLiteral("false")));
        };
        KeptCase sales;
        const std::string event = "events/view?id=e9&q=";
        sales.open = [event, first = std::make_shared<bool>(true), paused = eventAs(false)](ScreenFixture &f) -> QWidget * {
            if (std::exchange(*first, false))
                f.reply("GET", event, paused);
            auto *screen = new EventScreen(QStringLiteral("e9"));
            f.navigator()->push(screen);
            f.waitLoaded(screen);
            return screen;
        };
        sales.reach = [](ScreenFixture &, QWidget *screen) -> QWidget * {
            return screen->findChild<SwitchTile *>()->toggle();
        };
        sales.leave = Leave::stay;
        sales.write = "events/sales";
        sales.check = "events";
        sales.list = event;
        sales.listed = eventAs(true);
        sales.record = QStringLiteral("On sale");
        sales.gone = QStringLiteral("Sales paused");
        // The event opened again: the page on screen loaded again as the
        // write ended, when this service still had the sales paused.
        sales.view = sales.open;
        QTest::newRow("event's ticket sales, the switch again") << sales;

        // An invoice sent to its customer, and money recorded on it, from its
        // page: the member goes Back, and the invoice opened again shows it.
        const auto invoiceCase = [invoiceAs](const char *action, std::string write, const char *after,
                                             const char *label, std::function<QWidget *(ScreenFixture &)> answer) {
            KeptCase c;
            const std::string page = "invoices/view?id=i9";
            c.open = [page, first = std::make_shared<bool>(true), sent = invoiceAs("sent", "Sent")](ScreenFixture &f) -> QWidget * {
                if (std::exchange(*first, false))
                    f.reply("GET", page, sent);
                return f.open(new InvoiceScreen(QStringLiteral("i9")));
            };
            c.reach = [action, answer](ScreenFixture &f, QWidget *screen) -> QWidget * {
                auto *button = named<QPushButton>(screen, action);
                if (!button->isEnabled())
                    return button;
                QTest::mouseClick(button, Qt::LeftButton);
                return answer(f);
            };
            c.leave = Leave::back;
            c.write = std::move(write);
            c.check = "invoices?status=all";
            c.list = page;
            c.listed = invoiceAs(after, label);
            c.record = QLatin1String(label);
            return c;
        };
        QTest::newRow("invoice sent on its page, Back")
            << invoiceCase("send", "invoices/send", "viewed", "Viewed", [](ScreenFixture &f) -> QWidget * {
                   QDialog *confirm = dialogNamed(f, "confirmDialog");
                   return confirm ? named(confirm, "confirm") : nullptr;
               });
        // The amount as the sheet proposes it: what is left to pay.
        QTest::newRow("money recorded on an invoice, Back")
            << invoiceCase("record_payment", "invoices/record", "paid", "Paid", [](ScreenFixture &f) -> QWidget * {
                   QWidget *sheet = f.sheetContent("recordMoneySheet");
                   return sheet ? named(sheet, "save") : nullptr;
               });

        // Two-step sign-in turned off from its sheet, left with Esc; the
        // status page says that it is off.
        const auto twoStep = [](bool on) {
            return on ? ok(QStringLiteral(R"("active":true,"method":"sms","target":"+255 754 *** 387","backup_left":4,)"
                                          R"("feature_on":true)"))
                      : ok(QStringLiteral(R"("active":false,"feature_on":true,"has_phone":true,"has_email":true)"));
        };
        KeptCase off;
        off.open = [first = std::make_shared<bool>(true), on = twoStep(true)](ScreenFixture &f) -> QWidget * {
            if (std::exchange(*first, false))
                f.reply("GET", "twofactor", on);
            auto *screen = new TwoStepScreen;
            f.navigator()->push(screen);
            f.waitLoaded(screen);
            return screen;
        };
        off.reach = [](ScreenFixture &f, QWidget *screen) -> QWidget * {
            auto *turnOff = named<QPushButton>(screen, "turnOff");
            if (!turnOff->isEnabled())
                return turnOff;
            QTest::mouseClick(turnOff, Qt::LeftButton);
            QWidget *sheet = f.sheetContent("twoStepOff");
            if (!sheet)
                return nullptr;
            QTest::keyClicks(named<TextField>(sheet, "password")->edit(), "siri");
            QTest::keyClicks(named<TextField>(sheet, "code")->edit(), "123456");
            return named(sheet, "off");
        };
        off.leave = Leave::escape;
        off.write = "twofactor/action";
        off.check = "twofactor";
        off.list = "twofactor";
        off.listed = twoStep(false);
        off.record = QStringLiteral("Two-step sign-in is off");
        off.gone = QStringLiteral("Two-step sign-in is on");
        QTest::newRow("two-step sign-in off, Esc") << off;

        // New backup codes behind the password; the member stays on the
        // status page, whose count of codes left shows what Velmora has.
        KeptCase codes;
        codes.open = [first = std::make_shared<bool>(true), on = twoStep(true)](ScreenFixture &f) -> QWidget * {
            if (std::exchange(*first, false))
                f.reply("GET", "twofactor", on);
            auto *screen = new TwoStepScreen;
            f.navigator()->push(screen);
            f.waitLoaded(screen);
            return screen;
        };
        codes.reach = [](ScreenFixture &f, QWidget *screen) -> QWidget * {
            auto *make = named<QPushButton>(screen, "newBackupCodes");
            if (!make->isEnabled())
                return make;
            QTest::mouseClick(make, Qt::LeftButton);
            QDialog *password = dialogNamed(f, "passwordDialog");
            if (!password)
                return nullptr;
            QTest::keyClicks(named<TextField>(password, "password")->edit(), "siri");
            return named(password, "continue");
        };
        codes.leave = Leave::stay;
        codes.write = "twofactor/action";
        codes.check = "twofactor";
        codes.list = "twofactor";
        codes.listed = ok(QStringLiteral(R"("active":true,"method":"sms","target":"+255 754 *** 387","backup_left":10,)"
                                         R"("feature_on":true)"));
        codes.record = QStringLiteral("10 backup codes left");
        codes.gone = QStringLiteral("4 backup codes left");
        QTest::newRow("new backup codes, Continue again") << codes;

        // Two-step sign-in turned on from its setup page: its start
        // answered, the code's answer brings the new backup codes.
        KeptCase on;
        on.open = [off = twoStep(false)](ScreenFixture &f) -> QWidget * {
            f.reply("GET", "twofactor", off);
            auto *screen = new TwoStepScreen;
            f.navigator()->push(screen);
            f.waitLoaded(screen);
            return screen;
        };
        on.reach = [](ScreenFixture &f, QWidget *screen) -> QWidget * {
            QTest::mouseClick(named(screen, "turnOn"), Qt::LeftButton);
            QWidget *setup = nullptr;
            (void)QTest::qWaitFor(
                [&] { return (setup = f.navigator()->top()) && setup->objectName() == QLatin1String("twoStepSetup"); }, 5000);
            if (!setup || setup->objectName() != QLatin1String("twoStepSetup"))
                return nullptr;
            QTest::keyClicks(named<TextField>(setup, "password")->edit(), "siri");
            QTest::mouseClick(named(setup, "main"), Qt::LeftButton);
            if (!QTest::qWaitFor([setup] { return setup->findChild<QWidget *>(QStringLiteral("secondStage")); }, 5000))
                return nullptr;
            QTest::keyClicks(named<TextField>(setup, "code")->edit(), "123456");
            return named(setup, "main");
        };
        on.leave = Leave::stay;
        on.write = "twofactor/action";
        on.check = "twofactor";
        on.list = "twofactor";
        on.stepsBefore = {ok(QStringLiteral(R"("method":"sms","message":"Sent")"))};
        on.done = QStringLiteral(R"("backup_codes":["1111-2222","3333-4444"])");
        on.ownScreen = QStringLiteral("Each setup page starts a turn-on of its own, and loads two-step sign-in again itself.");
        QTest::newRow("two-step sign-in on, its code") << on;

        // A recurring plan paused on its page, behind its question, left with Back.
        const auto planAs = [](const char *status, const char *label) {
            return ok(QStringLiteral(R"("plan":{"customer_name":"Juma Ali","description":"School fees",)"
                                     R"("amount":150000,"frequency_label":"Every month","url":"https://velmora.co.tz/r/p1",)"
                                     R"("status":"%1","status_label":"%2","can_manage":true})")
                          .arg(QLatin1String(status), QLatin1String(label)));
        };
        // Its other actions the same way: Resume asks nothing, Stop asks first.
        const auto planCase = [planAs](const char *action, bool asks, const char *before, const char *beforeLabel,
                                       const char *after, const char *afterLabel) {
            KeptCase c;
            const std::string plan = "recurring/view?id=p1";
            c.open = [plan, first = std::make_shared<bool>(true), was = planAs(before, beforeLabel)](ScreenFixture &f) -> QWidget * {
                if (std::exchange(*first, false))
                    f.reply("GET", plan, was);
                return f.open(new PlanScreen(QStringLiteral("p1")));
            };
            c.reach = [action, asks](ScreenFixture &f, QWidget *screen) -> QWidget * {
                auto *button = named<QPushButton>(screen, action);
                if (!asks || !button->isEnabled())
                    return button;
                QTest::mouseClick(button, Qt::LeftButton);
                QDialog *confirm = dialogNamed(f, "confirmDialog");
                return confirm ? named(confirm, "confirm") : nullptr;
            };
            c.leave = Leave::back;
            c.write = "recurring/action";
            c.check = "recurring?show=all";
            c.list = plan;
            c.listed = planAs(after, afterLabel);
            c.record = QLatin1String(afterLabel);
            return c;
        };
        QTest::newRow("plan paused on its page, Back") << planCase("pause", true, "active", "Active", "paused", "Paused");
        QTest::newRow("plan resumed on its page, Back") << planCase("resume", false, "paused", "Paused", "active", "Active");
        KeptCase stop = planCase("stop", true, "active", "Active", "stopped", "Stopped");
        stop.leave = Leave::elsewhere;
        QTest::newRow("plan stopped on its page, another page") << stop;

        // The payment methods saved on the payment settings, the member
        // staying there: the page shows what Velmora has.
        const auto paySettings = [](bool mobile, const char *fee) {
            return QStringLiteral(R"({"success":true,"accept_mobile_money":%1,"accept_payment_links":true,)"
                                  R"("fee":{"bearer":"merchant","text":"%2"},"notifications":{}})")
                .arg(mobile ? QStringLiteral("true") : QStringLiteral("false"), QLatin1String(fee));
        };
        KeptCase methods;
        methods.open = [first = std::make_shared<bool>(true), before = paySettings(false, "2.5%")](ScreenFixture &f) -> QWidget * {
            if (std::exchange(*first, false))
                f.reply("GET", "paysettings", before);
            return f.open(new PaymentSettingsScreen);
        };
        methods.reach = [](ScreenFixture &, QWidget *screen) -> QWidget * {
            auto *save = named<QPushButton>(screen, "save_methods");
            if (save->isEnabled())
                QTest::mouseClick(named<SwitchTile>(screen, "mobileMoney")->toggle(), Qt::LeftButton);
            return save;
        };
        methods.leave = Leave::stay;
        methods.write = "paysettings/save";
        methods.check = "paysettings";
        methods.list = "paysettings";
        methods.listed = paySettings(true, "3%");
        methods.record = QStringLiteral("3%");
        methods.gone = QStringLiteral("2.5%");
        QTest::newRow("payment methods saved, Save again") << methods;

        // Who pays the fee, saved in its own part of the same page.
        KeptCase fee = methods;
        fee.open = [first = std::make_shared<bool>(true), before = paySettings(false, "2.5%")](ScreenFixture &f) -> QWidget * {
            if (std::exchange(*first, false))
                f.reply("GET", "paysettings", before);
            return f.open(new PaymentSettingsScreen);
        };
        fee.reach = [](ScreenFixture &, QWidget *screen) -> QWidget * {
            auto *save = named<QPushButton>(screen, "save_fee");
            if (save->isEnabled())
                QTest::mouseClick(named(screen, "radio_customer"), Qt::LeftButton);
            return save;
        };
        fee.listed = QStringLiteral(R"({"success":true,"accept_mobile_money":false,"accept_payment_links":true,)"
                                    R"("fee":{"bearer":"customer","text":"Your customers pay 2.5%"},"notifications":{}})");
        fee.record = QStringLiteral("Your customers pay 2.5%");
        fee.gone = {};
        QTest::newRow("fee payer saved, Save again") << fee;

        // A ticket closed on its page behind its question; the member goes
        // Back, and the ticket opened again says that it is closed.
        const auto ticketAs = [](const char *status, const char *label) {
            return ok(QStringLiteral(R"("ticket":{"code":"TK-1","subject":"No money yet","status":"%1",)"
                                     R"("status_label":"%2","messages":[]})")
                          .arg(QLatin1String(status), QLatin1String(label)));
        };
        KeptCase closed;
        closed.open = [view, first = std::make_shared<bool>(true), open = ticketAs("open", "Open")](ScreenFixture &f) -> QWidget * {
            if (std::exchange(*first, false))
                f.reply("GET", view, open);
            auto *screen = new TicketScreen(QStringLiteral("t1"));
            f.navigator()->push(screen);
            f.waitLoaded(screen);
            return screen;
        };
        closed.reach = [](ScreenFixture &f, QWidget *screen) -> QWidget * {
            auto *close = named<QPushButton>(screen, "close_ticket");
            if (!close->isEnabled())
                return close;
            QTest::mouseClick(close, Qt::LeftButton);
            QDialog *confirm = dialogNamed(f, "confirmDialog");
            return confirm ? named(confirm, "confirm") : nullptr;
        };
        closed.leave = Leave::back;
        closed.write = "support/action";
        closed.check = "support";
        closed.list = view;
        closed.listed = ticketAs("closed", "Closed");
        closed.record = QStringLiteral("Closed");
        QTest::newRow("ticket closed, Back") << closed;

        // A new password from its sheet on the settings, left with Esc.
        KeptCase password;
        password.open = [](ScreenFixture &f) -> QWidget * { return f.open(new SettingsScreen); };
        password.reach = [](ScreenFixture &f, QWidget *screen) -> QWidget * {
            QTest::mouseClick(named<QWidget>(screen, "change_password"), Qt::LeftButton);
            QWidget *sheet = f.sheetContent("passwordSheet");
            if (!sheet)
                return nullptr;
            QTest::keyClicks(named<QLineEdit>(sheet, "current_password"), "siri");
            QTest::keyClicks(named<QLineEdit>(sheet, "new_password"), "siri mpya 2");
            QTest::keyClicks(named<QLineEdit>(sheet, "confirm_password"), "siri mpya 2");
            return named(sheet, "save");
        };
        password.leave = Leave::escape;
        password.write = "settings/password";
        password.unchecked = QStringLiteral("A password shows on no page: a lost answer says that it may have changed.");
        QTest::newRow("password changed, Esc") << password;

        // A sale made at the till: each till makes a sale of its own, and
        // the sale's own poll asks Velmora what became of it.
        KeptCase sale;
        sale.open = [](ScreenFixture &f) -> QWidget * { return f.open(new TillScreen); };
        sale.reach = [](ScreenFixture &, QWidget *screen) -> QWidget * {
            for (const char *key : {"key_1", "key_5", "key_0", "key_0"})
                QTest::mouseClick(named(screen, key), Qt::LeftButton);
            return named(screen, "tillCharge");
        };
        sale.leave = Leave::stay;
        sale.write = "request/create";
        sale.check = "request/status?id=7";
        sale.list = "request/status?id=7";
        sale.ownScreen = QStringLiteral("Each till makes a sale of its own, which its own poll checks.");
        QTest::newRow("sale made at the till") << sale;
    }
    void aWriteOutlivesItsForm()
    {
        QFETCH(KeptCase, write);
        outlives(write, false, false);
    }
    // The same writes, the member leaving the screen each started from too
    // and making it again while the write is on its way and while it is
    // checked: a screen is made while its write is held.
    void aScreenMadeAgainWhileItsWriteIsHeld_data() { aWriteOutlivesItsForm_data(); }
    void aScreenMadeAgainWhileItsWriteIsHeld()
    {
        QFETCH(KeptCase, write);
        outlives(write, false, true);
    }
    // The same when a gateway in front of Velmora answers with its page (a
    // proxy's 504 after Velmora took the write), to the write and to the
    // loads that check it: that is no answer either.
    void aGatewaysPageIsNoAnswer_data() { aWriteOutlivesItsForm_data(); }
    void aGatewaysPageIsNoAnswer()
    {
        QFETCH(KeptCase, write);
        outlives(write, true, false);
    }
    // Signed out while the write is on its way, and another member signed
    // in before its lost answer comes: nothing of it is told to her, and it
    // is not checked under her session.
    void aSignOutEndsItsWrite_data() { aWriteOutlivesItsForm_data(); }
    void aSignOutEndsItsWrite()
    {
        QFETCH(KeptCase, write);
        signedOutMeanwhile(write, false);
    }
    // The same when Velmora did it and its answer comes once the next
    // member has signed in: its message, its reload and its sheet's close
    // reach nobody, and nothing is loaded for her.
    void aDoneAnswerAfterTheNextSignInIsToldToNobody_data() { aWriteOutlivesItsForm_data(); }
    void aDoneAnswerAfterTheNextSignInIsToldToNobody()
    {
        QFETCH(KeptCase, write);
        signedOutMeanwhile(write, true);
    }
    // The same writes without an answer, the member on the page that shows
    // the record (opened again when left), whose own load fails while the
    // list that checks the write answers: the list is not the page, so the
    // write is not said to be checked and stays held, a press saying why,
    // until the page's own load answers with what Velmora has.
    void aListsAnswerIsNotThePages_data() { aWriteOutlivesItsForm_data(); }
    void aListsAnswerIsNotThePages()
    {
        QFETCH(KeptCase, write);
        if (!write.ownScreen.isEmpty())
            QSKIP(qPrintable(write.ownScreen));
        if (!write.unchecked.isEmpty())
            QSKIP(qPrintable(write.unchecked));
        if (write.check == write.list)
            QSKIP("The page's own load is the list that checks the write.");
        begin(write);
        local::Reply lost = local::Reply::unanswered();
        lost.held = true;
        _f.reply("POST", write.write, lost);
        _f.reply("GET", write.check, write.listed);
        QPointer<QWidget> screen = write.open(_f);
        QVERIFY(screen);
        _f.settle();
        QPointer<QWidget> button = write.reach(_f, screen);
        QVERIFY(button);
        press(write, button);
        QTRY_COMPARE(int(_f.sent("POST", write.write).size()), 1);
        leave(write, button);
        if (QTest::currentTestFailed())
            return;
        // Back on the page while it is on its way: it shows what it had.
        if (write.leave == Leave::elsewhere || !screen || !screen->isVisible())
            screen = write.open(_f);
        QVERIFY(screen);

        // The answer is lost; the page's own load now fails (a gateway's
        // page, each tried twice), then waits for the test.
        local::Reply page = local::Reply::json(
            "<html><head><title>504 Gateway Time-out</title></head><body><h1>504 Gateway Time-out</h1></body></html>",
            504);
        page.contentType = "text/html";
        local::Reply answer = local::Reply::json(write.listed.toStdString());
        answer.held = true;
        const std::size_t loaded = _f.sent("GET", write.list).size();
        _f.replies("GET", write.list, {page, page, page, page, answer, local::Reply::json(write.listed.toStdString())});
        _f.release();
        QTRY_VERIFY(reads(QStringLiteral("outcome_unreachable")));
        QTRY_VERIFY(_f.sent("GET", write.list).size() >= loaded + 5);
        QVERIFY(!reads(QStringLiteral("outcome_checked")));
        // Held, saying why; the press sends nothing.
        QPointer<QWidget> again = write.reach(_f, screen);
        QVERIFY(again);
        QVERIFY(heldOf(write, again).first);
        const QStringList why{uiText(QStringLiteral("outcome_unreachable")), uiText(QStringLiteral("write_checking"))};
        QTRY_VERIFY2(why.contains(heldOf(write, again).second), qPrintable(heldOf(write, again).second));
        pressHeld(write, again);
        QCoreApplication::processEvents();
        QCOMPARE(int(_f.sent("POST", write.write).size()), 1);
        if (write.putBack)
            write.putBack(again);
        backTo(screen);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!reads(QStringLiteral("outcome_checked")));

        // The page answers: what Velmora has shows, and only then is it checked.
        _f.release();
        QTRY_VERIFY(reads(QStringLiteral("outcome_checked")));
        if (write.view)
            screen = write.view(_f);
        QTRY_VERIFY2(shows(screen, write.record), qPrintable(write.record));
        if (!write.gone.isEmpty())
            QTRY_VERIFY2(!shows(screen, write.gone), qPrintable(write.gone));
        _f.settle();
        QCOMPARE(int(_f.sent("POST", write.write).size()), 1);
    }

private:
    // The member goes back to `screen`: the sheets over it closed, the pages
    // over it left with Back.
    void backTo(QWidget *screen)
    {
        const QList<Sheet *> sheets = _f.window()->findChildren<Sheet *>();
        for (auto it = sheets.crbegin(); it != sheets.crend(); ++it) {
            Sheet *sheet = *it;
            if (sheet->isFinished())
                continue;
            QTRY_VERIFY(!sheet->opening());
            QTest::keyClick(sheet, Qt::Key_Escape);
            QTRY_VERIFY(sheet->isFinished());
        }
        while (screen && _f.navigator()->top() != screen) {
            QWidget *page = _f.navigator()->top();
            QToolButton *back = nullptr;
            for (QToolButton *found : page->findChildren<QToolButton *>(QStringLiteral("back")))
                if (found->isVisible())
                    back = found;
            QVERIFY(back);
            QTest::mouseClick(back, Qt::LeftButton);
            QTRY_VERIFY(_f.navigator()->top() != page);
        }
        QVERIFY(screen);
    }

    void signedOutMeanwhile(const KeptCase &write, bool done)
    {
        begin(write);
        const QString message = QStringLiteral("Done for Asha.");
        const QString brings = write.done.isEmpty() ? QString() : QLatin1Char(',') + write.done;
        local::Reply held = done ? local::Reply::json(ok(QStringLiteral(R"("message":"%1"%2)").arg(message, brings)).toStdString())
                                 : local::Reply::unanswered();
        held.held = true;
        std::vector<local::Reply> posts;
        for (const QString &step : write.stepsBefore)
            posts.push_back(local::Reply::json(step.toStdString()));
        posts.push_back(held);
        _f.replies("POST", write.write, posts);
        QPointer<QWidget> screen = write.open(_f);
        QVERIFY(screen);
        _f.settle();
        QPointer<QWidget> button = write.reach(_f, screen);
        QVERIFY(button);
        press(write, button);
        const int posted = 1 + int(write.stepsBefore.size());
        QTRY_COMPARE(int(_f.sent("POST", write.write).size()), posted);
        const std::size_t checks = _f.sent("GET", write.check).size();
        const std::size_t lists = _f.sent("GET", write.list).size();
        _f.state->signedOut();
        _f.state->signedInAs(QJsonObject{{"first_name", "Juma"}, {"role", "owner"}});
        _f.release();
        _f.settle();
        for (const char *told : {"outcome_unknown", "outcome_unreachable", "outcome_checked", "saved", "write_done_unshown"})
            QVERIFY2(!_f.toasts().contains(uiText(QLatin1String(told))), told);
        QVERIFY(!_f.toasts().contains(message));
        // Nor does anything it brings show over her window.
        QVERIFY(!_f.dialog());
        QCOMPARE(_f.sent("GET", write.check).size(), checks);
        QCOMPARE(_f.sent("GET", write.list).size(), lists);
        QCOMPARE(int(_f.sent("POST", write.write).size()), posted);
    }

    void begin(const KeptCase &write)
    {
        _f.setUp(write.wide ? ScreenFixture::Layout::wide : ScreenFixture::Layout::narrow);
        _f.signIn({QStringLiteral("invoices.view"), QStringLiteral("parts.view"), QStringLiteral("recurring.view"),
                   QStringLiteral("links.view"), QStringLiteral("contributions.view"), QStringLiteral("support"),
                   QStringLiteral("reports"), QStringLiteral("documents"), QStringLiteral("withdraw"),
                   QStringLiteral("team"), QStringLiteral("refunds.view"), QStringLiteral("payments.view"),
                   QStringLiteral("customers.view"), QStringLiteral("payments.request")},
                  QJsonObject{{"kyc_status", "approved"}});
        Writes::instance()->backOff = {30ms};
    }
    // A row of the kept writes, without an answer or with a gateway's page;
    // the form, sheet or button reached again on the screen the member
    // stayed on, or on that screen made again.
    void outlives(const KeptCase &write, bool gateway, bool screenAgain)
    {
        if (!write.ownScreen.isEmpty())
            QSKIP(qPrintable(write.ownScreen));
        begin(write);
        // The write is taken and never answered; the load that settles it
        // fails twice (each tried twice; the screen's own load of it, when
        // it has one, takes its share), then waits for the test.
        local::Reply page = local::Reply::json(
            "<html><head><title>504 Gateway Time-out</title></head><body><h1>504 Gateway Time-out</h1></body></html>",
            504);
        page.contentType = "text/html";
        const local::Reply none = gateway ? page : local::Reply::unanswered();
        local::Reply held = none;
        held.held = true;
        _f.reply("POST", write.write, held);
        const int failures = write.check == write.list && !write.view ? 6 : 4;
        local::Reply answer = local::Reply::json(write.listed.toStdString());
        answer.held = true;
        std::vector<local::Reply> checks(failures, none);
        checks.push_back(answer);
        checks.push_back(local::Reply::json(write.listed.toStdString()));

        QPointer<QWidget> screen = write.open(_f);
        QVERIFY(screen);
        _f.settle();
        QPointer<QWidget> button = write.reach(_f, screen);
        QVERIFY(button);
        press(write, button);
        QTRY_COMPARE(int(_f.sent("POST", write.write).size()), 1);
        leave(write, button);
        if (QTest::currentTestFailed())
            return;

        // On its way.
        sameAgain(write, screen, {uiText(QStringLiteral("write_sending"))}, screenAgain);
        if (QTest::currentTestFailed())
            return;
        if (!write.unchecked.isEmpty()) {
            // Nothing can check it: once its answer is lost it is free, and
            // never said to be checked.
            _f.release();
            if (!screen || !screen->isVisible())
                screen = write.open(_f);
            QPointer<QWidget> free = write.reach(_f, screen);
            QVERIFY(free);
            QTRY_VERIFY(free->isEnabled());
            leave(write, free);
            _f.settle();
            QVERIFY(!reads(QStringLiteral("outcome_checked")));
            QCOMPARE(int(_f.sent("POST", write.write).size()), 1);
            return;
        }

        // No answer; the load that would show what Velmora has fails.
        // The screen's own loads so far are not among the failing ones.
        const std::size_t loaded = _f.sent("GET", write.check).size();
        _f.replies("GET", write.check, checks);
        _f.release();
        QTRY_VERIFY(reads(QStringLiteral("outcome_unreachable")));
        // A screen made again loads what it shows once the failing loads are
        // spent: the one that will settle the write is held meanwhile.
        if (screenAgain) {
            QTRY_VERIFY(_f.sent("GET", write.check).size() > loaded + std::size_t(failures));
            // Made after the write ended, it shows what Velmora has done.
            if (write.list != write.check)
                _f.reply("GET", write.list, write.listed);
        }
        const QPointer<QWidget> first = screen;
        sameAgain(write, screen, {uiText(QStringLiteral("outcome_unreachable")), uiText(QStringLiteral("write_checking"))},
                  screenAgain);
        // A screen opened again meanwhile sent its own load of what the check loads.
        const bool openedAgain = screen != first;
        if (QTest::currentTestFailed())
            return;

        // It answers at last: what Velmora has shows where the member is,
        // on the screen still open or on the one opened again.
        if (write.list != write.check)
            _f.reply("GET", write.list, write.listed);
        QTRY_VERIFY(_f.sent("GET", write.check).size() > loaded + std::size_t(failures));
        // What a screen made again scripted for itself goes: its reload shows what Velmora has.
        if (write.list == write.check)
            _f.reply("GET", write.list, write.listed);
        // Each try sends the check's load once: once its answer goes, the
        // try that settles the write sends it no more (a view whose load it
        // is says so, and is that load). Told apart only where that answer
        // went to the try that settles it: no screen of the row sent the
        // same load meanwhile and no try failed after it.
        const std::size_t answering = _f.sent("GET", write.check).size();
        std::optional<std::size_t> settled;
        bool failedAfter = false;
        const QMetaObject::Connection settling =
            connect(Writes::instance(), &Writes::checked, this, [&](const QString &, bool reached) {
                if (!reached)
                    failedAfter = true;
                else if (!settled)
                    settled = _f.sent("GET", write.check).size();
            });
        _f.release();
        QTRY_VERIFY(reads(QStringLiteral("outcome_checked")));
        disconnect(settling);
        if (settled && !failedAfter && !openedAgain && !screenAgain)
            QCOMPARE(*settled, answering);
        if (write.view)
            screen = write.view(_f);
        else if (write.leave == Leave::elsewhere || !screen || !screen->isVisible())
            screen = write.open(_f);
        QTRY_VERIFY2(shows(screen, write.record), qPrintable(write.record));
        if (!write.gone.isEmpty())
            QTRY_VERIFY2(!shows(screen, write.gone), qPrintable(write.gone));
        _f.settle();
        QCOMPARE(int(_f.sent("POST", write.write).size()), 1);
    }
};

QTEST_MAIN(TestKeptWrites)
#include "tst_kept_writes.moc"
