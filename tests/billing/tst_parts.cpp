/*
 * Tests the parts plans screen: figures and chips built from the list's counts, cards and their
 * progress, the plan sheet's buttons and actions, the cash, cancel and more-time dialogs, search
 * encoding, links, the new-plan button, failed loads and replies that arrive out of order. plan()
 * and list() build the service's JSON. Each test scripts GET replies for a list route and POST
 * replies for the action route, where init scripts "Done." for every test, then opens the screen
 * and works through cards, sheets and dialogs found by object name. Counting GETs of a route tells
 * whether the screen reloaded, and the POSTs show what each action sent. cleanup also drops the
 * fallback service that the sample-business test installs.
 */
#include "billing/list_checks.h"
#include "billing/new_parts_plan.h"
#include "billing/parts_rows.h"
#include "billing/parts_screen.h"
#include "sample_business.h"
#include "support/screen_fixture.h"
#include "ui/common/choice_chips.h"
#include "ui/common/dialogs.h"
#include "ui/common/fit_label.h"
#include "ui/common/floating_button.h"
#include "ui/common/info_line.h"
#include "ui/common/load_error.h"
#include "ui/common/load_view.h"
#include "ui/common/model_rows.h"
#include "ui/common/overlays.h"
#include "ui/common/sheet.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using namespace velmora::test;

namespace {

// Route of the first load: the open filter with an empty search.
const std::string openList = "parts?show=open&q=";
// Every sheet action posts to this route; the body names the action.
const std::string action = "parts/action";

// A plan as the service sends it, with `changes` over its fields and the keys of `without` left out.
QJsonObject plan(const QJsonObject &changes = {}, const QStringList &without = {})
{
    // The default is an open, active plan with 150000 of 300000 paid and a note left empty.
    QJsonObject out{{"id", 7},
                    {"item", "TV"},
                    {"name", "Juma Mwakyusa"},
                    {"phone", "0754 318 062"},
                    {"code", "LP-0007"},
                    {"status", "active"},
                    {"status_label", "Paying"},
                    {"open", true},
                    {"total", 300000},
                    {"paid", 150000},
                    {"left", 150000},
                    {"due_date", "2030-01-10"},
                    {"note", ""},
                    {"whatsapp", "255754318062"},
                    {"link", "https://velmora.co.tz/p/LP-0007"}};
    // insert replaces a key already there, so plan({{"paid", 0}}) changes only the paid amount.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        out.insert(it.key(), it.value());
    // Removal runs after the changes, so a key both changed and listed in `without` ends up
    // absent.
    for (const QString &key : without)
        out.remove(key);
    return out;
}

// `more` is copied and "success" and "plans" are written over it; the default grants can_manage,
// while an empty object hides the managers' controls.
QString list(const QList<QJsonObject> &plans, const QJsonObject &more = {{"can_manage", true}})
{
    QJsonArray items;
    for (const QJsonObject &each : plans)
        items.append(each);
    QJsonObject reply = more;
    reply.insert("success", true);
    reply.insert("plans", items);
    // Compact JSON, as one reply body.
    return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

// The success reply for actions: every action scripted with it shows the toast "Done.".
const QString done = QStringLiteral(R"({"success":true,"message":"Done."})");

// The current date moved by `fromToday` days, in yyyy-MM-dd; a negative count gives a past day.
QString day(int fromToday)
{
    return QDate::currentDate().addDays(fromToday).toString("yyyy-MM-dd");
}

} // namespace

class TestParts : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    QPointer<PartsScreen> _screen;

    // Lays the window out wide or narrow and signs in again with parts.view.
    void relayOut(bool wide) { test::relayOut(_f, wide, QStringLiteral("parts.view")); }
    void open() { _screen = _f.open(new PartsScreen); }
    // rows() is the screen's model of plans; cards() is the view that draws them, used for clicks
    // and row rectangles.
    PlanRows *rows() const { return _screen->findChild<PlanRows *>(); }
    ModelRows *cards() const { return _screen->findChild<ModelRows *>(); }
    ChoiceChips *chips() const { return _screen->findChild<ChoiceChips *>(); }
    QLineEdit *search() const { return _screen->findChild<QLineEdit *>(QStringLiteral("search")); }
    // The three figures in a fixed order: paying now, to hand over, still to come.
    QStringList figures() const
    {
        QStringList out;
        for (const char *name : {"paying_now", "to_hand_over", "still_to_come"})
            out << _screen->findChild<FitLabel *>(QLatin1String(name))->text();
        return out;
    }
    QStringList chipTexts() const
    {
        QStringList out;
        for (const QString &value : chips()->values())
            out << chips()->chip(value)->text();
        return out;
    }
    // Taps the card of `row` and waits for its sheet.
    QWidget *openSheet(int row = 0)
    {
        // Clicks the centre of the row's rectangle in the cards view.
        QTest::mouseClick(cards(), Qt::LeftButton, {}, cards()->rowRect(row).center());
        QWidget *sheet = nullptr;
        // The lambda is needed because QTRY_VERIFY returns from the function it is in on failure;
        // if it fails, sheet stays null and the test is already marked failed.
        [&] { QTRY_VERIFY((sheet = _f.window()->findChild<QWidget *>(QStringLiteral("planSheet")))); }();
        return sheet;
    }
    // Object names of the sheet's buttons in the order findChildren returns them, which the tests
    // compare as the buttons' order.
    static QStringList buttonsOf(QWidget *sheet)
    {
        QStringList out;
        for (QPushButton *button : sheet->findChildren<QPushButton *>())
            out << button->objectName();
        return out;
    }
    void press(QWidget *sheet, const char *name)
    {
        sheet->findChild<QPushButton *>(QLatin1String(name))->click();
        // Pressing a sheet button closes the sheet first; this waits until it is gone.
        QTRY_VERIFY(!_f.window()->findChild<QWidget *>(QStringLiteral("planSheet")));
    }
    // Waits until a dialog exists and is exposed; the lambda again holds the QTRY and QVERIFY
    // returns.
    QDialog *waitDialog()
    {
        [&] {
            QTRY_VERIFY(_f.dialog());
            QVERIFY(QTest::qWaitForWindowExposed(_f.dialog()));
        }();
        return _f.dialog();
    }
    std::vector<local::Request> posts() const { return _f.sent("POST", action); }
    // Counts the GETs of a route; a count above one means the screen reloaded.
    int loads(const std::string &target = openList) const { return int(_f.sent("GET", target).size()); }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        _f.signIn({QStringLiteral("parts.view")});
        // Each test starts with the "Done." reply scripted for actions.
        _f.reply("POST", action, done);
    }
    void cleanup()
    {
        closeOverlays(_f.window());
        _f.tearDown();
        // Drops any fallback, so later tests answer only from scripts.
        _f.service.setFallback(nullptr);
    }

    void theFiguresAndChips_data()
    {
        QTest::addColumn<QJsonObject>("more");
        QTest::addColumn<QStringList>("figures");
        QTest::addColumn<QStringList>("chips");
        // Without a counts object every chip shows 0, and the sum still to come shows as TSh 0.
        QTest::newRow("no counts") << QJsonObject{} << QStringList{"0", "0", "TSh 0"}
                                   << QStringList{"Paying 0", "Fully paid 0", "Past due 0", "Collected 0", "All 0"};
        // to_come 1250000.5 shows with thousands separators and two decimals.
        QTest::newRow("counts")
            << QJsonObject{{"counts", QJsonObject{{"open", 3}, {"ready", 1}, {"overdue", 2}, {"collected", 4},
                                                  {"all", 11}, {"to_come", 1250000.5}}}}
            << QStringList{"3", "1", "TSh 1,250,000.50"}
            << QStringList{"Paying 3", "Fully paid 1", "Past due 2", "Collected 4", "All 11"};
    }
    void theFiguresAndChips()
    {
        QFETCH(QJsonObject, more);
        QFETCH(QStringList, figures);
        QFETCH(QStringList, chips);
        _f.reply("GET", openList, list({}, more));
        open();
        QCOMPARE(this->figures(), figures);
        QCOMPARE(chipTexts(), chips);
        // The open chip is checked when the screen first shows.
        QVERIFY(this->chips()->chip("open")->isChecked());
        // An empty list shows the noPlans label.
        QVERIFY(_screen->findChild<QLabel *>(QStringLiteral("noPlans"))->isVisible());
        QVERIFY(!_screen->findChild<FloatingButton *>()->isVisible()); // no "can_manage"
    }

    void theProgress_data()
    {
        QTest::addColumn<QJsonObject>("plan");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QString>("paidOfTotal");
        QTest::addColumn<QString>("left");
        const QColor blue(StatusColors::progress), green(StatusColors::done);
        // With total and left both absent, the paid amount still shows, the total reads TSh 0 and
        // the fraction stays 0.
        QTest::newRow("no total, nothing left said")
            << plan({{"paid", 5000}}, {"total", "left"}) << 0.0 << blue << "TSh 5,000 / TSh 0" << "Left: TSh 0";
        // A total of 0 also leaves the fraction at 0.
        QTest::newRow("total 0") << plan({{"total", 0}, {"paid", 0}, {"left", 0}}) << 0.0 << blue << "TSh 0 / TSh 0"
                                 << "Left: TSh 0";
        // 150000 of 300000 paid gives a fraction of 0.5 and a blue fill.
        QTest::newRow("half paid") << plan() << 0.5 << blue << "TSh 150,000 / TSh 300,000" << "Left: TSh 150,000";
        // 320000 of 300000 would be above 1; the fraction stops at 1.0 and the fill turns green.
        QTest::newRow("overpaid") << plan({{"paid", 320000}, {"left", 0}}) << 1.0 << green
                                  << "TSh 320,000 / TSh 300,000" << "Left: TSh 0";
    }
    void theProgress()
    {
        QFETCH(QJsonObject, plan);
        QFETCH(double, fraction);
        QFETCH(QColor, fill);
        QFETCH(QString, paidOfTotal);
        QFETCH(QString, left);
        _f.reply("GET", openList, list({plan}));
        open();
        const PartProgress shown = rows()->progress(0);
        QCOMPARE(shown.fraction, fraction);
        QCOMPARE(shown.fill, fill);
        QCOMPARE(shown.paidOfTotal, paidOfTotal);
        QCOMPARE(shown.left, left);
        // The sheet shows the same.
        QCOMPARE(openSheet()->findChild<Progress *>()->shown().paidOfTotal, paidOfTotal);
    }

    void theCardsColour_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QColor>("colour");
        // completed takes the done colour, late the waiting colour, and collected, cancelled and
        // expired share the cancelled colour.
        QTest::newRow("completed") << "completed" << QColor(StatusColors::done);
        QTest::newRow("late") << "late" << QColor(StatusColors::waiting);
        QTest::newRow("collected") << "collected" << QColor(StatusColors::cancelled);
        QTest::newRow("cancelled") << "cancelled" << QColor(StatusColors::cancelled);
        QTest::newRow("expired") << "expired" << QColor(StatusColors::cancelled);
        // A status with no colour of its own falls back to the progress colour.
        QTest::newRow("another word") << "paused" << QColor(StatusColors::progress);
    }
    void theCardsColour()
    {
        QFETCH(QString, status);
        QFETCH(QColor, colour);
        _f.reply("GET", openList, list({plan({{"status", status}, {"status_label", "Label"}})}));
        open();
        const QModelIndex card = rows()->index(0);
        QCOMPARE(card.data().toString(), QStringLiteral("TV"));
        // The subtitle joins the name and phone with a middle dot.
        QCOMPARE(card.data(PlanRows::SubtitleRole).toString(), QStringLiteral("Juma Mwakyusa · 0754 318 062"));
        QCOMPARE(card.data(PlanRows::StatusLabelRole).toString(), QStringLiteral("Label"));
        QCOMPARE(card.data(PlanRows::StatusColorRole).value<QColor>(), colour);
    }

    void theSheetsButtons_data()
    {
        QTest::addColumn<bool>("manager");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("buttons");
        // The two link buttons show for every plan, managers or not.
        const QStringList links{"whatsapp", "customer_page"};
        const QStringList paying{"record_cash", "remind_sms", "more_time"};
        // A manager on an open plan gets the paying actions, the links and then cancel.
        QTest::newRow("manager, open, active") << true << true << "active" << paying + links + QStringList{"cancel_plan"};
        QTest::newRow("manager, open, late") << true << true << "late" << paying + links + QStringList{"cancel_plan"};
        QTest::newRow("manager, completed")
            << true << false << "completed" << QStringList{"mark_collected"} + links + QStringList{"cancel_plan"};
        // The open flag and the status count separately, so an open, completed plan gets both the
        // paying actions and mark_collected.
        QTest::newRow("manager, open and completed")
            << true << true << "completed" << paying + QStringList{"mark_collected"} + links + QStringList{"cancel_plan"};
        // Collected, cancelled and expired plans keep only the links, even for a manager.
        QTest::newRow("manager, collected") << true << false << "collected" << links;
        QTest::newRow("manager, cancelled") << true << false << "cancelled" << links;
        QTest::newRow("manager, expired") << true << false << "expired" << links;
        // Without can_manage only the links show, whatever the plan's state.
        QTest::newRow("member, open") << false << true << "active" << links;
        QTest::newRow("member, completed") << false << false << "completed" << links;
    }
    void theSheetsButtons()
    {
        QFETCH(bool, manager);
        QFETCH(bool, open);
        QFETCH(QString, status);
        QFETCH(QStringList, buttons);
        // The note "Black" makes the note line show; manager decides whether can_manage is in the
        // reply.
        _f.reply("GET", openList,
                 list({plan({{"open", open}, {"status", status}, {"note", "Black"}})},
                      manager ? QJsonObject{{"can_manage", true}} : QJsonObject{}));
        // this-> because the local bool named open hides the member function.
        this->open();
        QWidget *sheet = openSheet();
        QCOMPARE(buttonsOf(sheet), buttons);
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("item"))->text(), QStringLiteral("TV"));
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("who"))->text(),
                 QStringLiteral("Juma Mwakyusa · 0754 318 062 · LP-0007"));
        // Info lines that are empty are skipped, leaving the due date and the note.
        QStringList lines;
        for (InfoLine *line : sheet->findChildren<InfoLine *>())
            if (!line->isEmpty())
                lines << line->valueLabel()->text();
        QCOMPARE(lines, QStringList({"2030-01-10", "Black"}));
    }

    // Each action closes the sheet, posts the plan's "id" as the same JSON
    // value it came as, shows the reply's message and reloads.
    void theSheetsActions_data()
    {
        QTest::addColumn<QJsonObject>("plan");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("body");
        // A numeric id goes back as a number and a text id as a string.
        QTest::newRow("remind, a numeric id") << plan() << "remind_sms" << R"({"id":7,"action":"remind"})";
        QTest::newRow("collected, a text id")
            << plan({{"id", "7"}, {"status", "completed"}, {"open", false}}) << "mark_collected"
            << R"({"id":"7","action":"collected"})";
    }
    void theSheetsActions()
    {
        QFETCH(QJsonObject, plan);
        QFETCH(QString, button);
        QFETCH(QString, body);
        _f.reply("GET", openList, list({plan}));
        open();
        press(openSheet(), button.toLatin1());
        QTRY_COMPARE(int(posts().size()), 1);
        QCOMPARE(QString::fromStdString(posts().at(0).body), body);
        // Two loads: one at open and the reload after the action.
        QTRY_COMPARE(loads(), 2);
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("Done."));
        QVERIFY(!_f.shownToast()->isError());
    }

    // A plan's action shows at once that it is on its way. While it is, the
    // same action on the same plan (its cash recorded twice) is held in the
    // plan's sheet opened again, with a note that says why; another action
    // waits its turn, says so, and goes once the first has answered.
    void anActionWhileAnotherIsOnItsWay_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("toast"); // "" for the button held in the sheet
        QTest::addColumn<QString>("second"); // the second body sent; "" for none
        // Cash on the same plan while the first cash is on its way is held in the sheet, so only
        // one POST goes.
        QTest::newRow("the same plan's cash again") << 0 << "record_cash" << "" << "";
        QTest::newRow("another plan's cash") << 1 << "record_cash"
                                             << "This waits for the action before it to end, then it is sent."
                                             << R"({"id":8,"action":"cash","amount":"5000"})";
        QTest::newRow("the same plan's reminder") << 0 << "remind_sms"
                                                  << "This waits for the action before it to end, then it is sent."
                                                  << R"({"id":7,"action":"remind"})";
    }
    void anActionWhileAnotherIsOnItsWay()
    {
        QFETCH(int, row);
        QFETCH(QString, button);
        QFETCH(QString, toast);
        QFETCH(QString, second);
        // The first action's reply is held until release(); the second is ready at once.
        local::Reply slow = local::Reply::json(done.toStdString());
        slow.held = true;
        _f.replies("POST", action, {slow, local::Reply::json(done.toStdString())});
        // Two plans, ids 7 and 8, on rows 0 and 1.
        _f.reply("GET", openList, list({plan(), plan({{"id", 8}, {"item", "Fridge"}})}));
        open();
        // Records 5000 on a row through the sheet and its cash dialog, saving with Enter.
        const auto cash = [this](int row) {
            press(openSheet(row), "record_cash");
            QLineEdit *amount = waitDialog()->findChild<TextField *>(QStringLiteral("amount"))->edit();
            QTRY_VERIFY(amount->hasFocus());
            QTest::keyClicks(amount, QStringLiteral("5000"));
            QTest::keyClick(amount, Qt::Key_Return);
            QTRY_VERIFY(!_f.dialog());
        };
        cash(0);
        QTRY_COMPARE(int(posts().size()), 1);
        QVERIFY(_f.shownToast());
        // The on-its-way toast shows before the held reply comes back.
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("On its way to Velmora…"));
        if (toast.isEmpty()) {
            QWidget *sheet = openSheet(row);
            auto *held = sheet->findChild<QPushButton *>(button);
            // The held button is disabled, and the sheet carries several writeNote labels, of
            // which the visible one explains why.
            QVERIFY(!held->isEnabled());
            QLabel *note = nullptr;
            for (QLabel *each : sheet->findChildren<QLabel *>(QStringLiteral("writeNote")))
                if (each->isVisible())
                    note = each;
            QVERIFY(note);
            QCOMPARE(note->text(), QStringLiteral("On its way to Velmora…"));
            // Clicking the disabled button opens no dialog.
            QTest::mouseClick(held, Qt::LeftButton);
            QVERIFY(!_f.dialog());
            // Other actions of the same plan stay enabled.
            QVERIFY(sheet->findChild<QPushButton *>(QStringLiteral("remind_sms"))->isEnabled());
            QTest::keyClick(sheet, Qt::Key_Escape);
            QTRY_VERIFY(!_f.window()->findChild<QWidget *>(QStringLiteral("planSheet")));
        } else if (button == QLatin1String("record_cash")) {
            cash(row);
        } else {
            press(openSheet(row), button.toLatin1());
        }
        // A waiting action shows its own toast among those shown.
        if (!toast.isEmpty())
            QTRY_VERIFY2(_f.toasts().contains(toast), qPrintable(_f.toasts().join(QLatin1Char('|'))));
        // Lets the first reply arrive; the list reloads after it.
        _f.release();
        QTRY_VERIFY(loads() >= 2);
        // settle lets pending events run before the POSTs are counted.
        _f.settle();
        if (second.isEmpty())
            QCOMPARE(int(posts().size()), 1);
        else // it goes once the first one's check has let go, a few turns of the event loop later
            QTRY_COMPARE(int(posts().size()), 2);
        if (!second.isEmpty()) {
            QCOMPARE(QString::fromStdString(posts().back().body), second);
            QTRY_COMPARE(loads(), 3);
        }
        // Once it answered, the plan's cash can be recorded again.
        QTRY_VERIFY(openSheet(0)->findChild<QPushButton *>(QStringLiteral("record_cash"))->isEnabled());
    }

    void aRefusedActionToastsRedAndDoesNotReload()
    {
        _f.reply("GET", openList, list({plan()}));
        // A 422 refusal: its message shows as a red toast.
        _f.reply("POST", action, QStringLiteral(R"({"success":false,"message":"This plan takes no more payments."})"), 422);
        open();
        press(openSheet(), "remind_sms");
        QTRY_VERIFY(_f.toasts().contains(QStringLiteral("This plan takes no more payments.")));
        QVERIFY(_f.shownToast()->isError());
        _f.settle();
        // A refused action does not reload, so the list was loaded only once.
        QCOMPARE(loads(), 1);
    }

    void theCancelQuestion_data()
    {
        QTest::addColumn<QJsonObject>("plan");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("confirm");
        // With nothing paid, or with paid absent, the question is only "Cancel this plan?".
        QTest::newRow("nothing paid") << plan({{"paid", 0}}) << "Cancel this plan?" << true;
        QTest::newRow("paid absent, dismissed") << plan({}, {"paid"}) << "Cancel this plan?" << false;
        // With 2500 paid, the question adds the amount paid, formatted as money.
        QTest::newRow("something paid")
            << plan({{"paid", 2500}})
            << "Cancel this plan? The customer paid TSh 2,500: give it back as you agreed." << true;
    }
    void theCancelQuestion()
    {
        QFETCH(QJsonObject, plan);
        QFETCH(QString, question);
        QFETCH(bool, confirm);
        _f.reply("GET", openList, list({plan}));
        open();
        press(openSheet(), "cancel_plan");
        QDialog *dialog = waitDialog();
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("message"))->text(), question);
        QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("confirm"))->text(), QStringLiteral("Cancel plan"));
        QVERIFY(_f.clickInDialog(confirm ? QStringLiteral("confirm") : QStringLiteral("cancel")));
        // settle runs before and after the dialog closes, so a late POST would be counted.
        _f.settle();
        QTRY_VERIFY(!_f.dialog());
        _f.settle();
        // Only the confirmed cancel posts.
        QCOMPARE(int(posts().size()), confirm ? 1 : 0);
        if (confirm)
            QCOMPARE(posts().at(0).body, std::string(R"({"id":7,"action":"cancel"})"));
    }

    // The picker offers tomorrow to 720 days ahead and starts 14 days after
    // the due date, or after today when that is past or unreadable, within
    // what it offers.
    void moreTime_data()
    {
        QTest::addColumn<QString>("due");
        QTest::addColumn<int>("initial"); // days from today
        // A due date in the past starts the picker 14 days after today.
        QTest::newRow("past") << day(-3) << 14;
        QTest::newRow("unreadable") << "soon" << 14;
        QTest::newRow("absent") << "" << 14;
        // A due date 30 days ahead starts the picker 30 + 14 = 44 days ahead.
        QTest::newRow("future") << day(30) << 44;
        // 715 + 14 = 729 is past the last day offered, so the picker starts on day 720.
        QTest::newRow("far future: the last day") << day(715) << 720;
    }
    void moreTime()
    {
        QFETCH(QString, due);
        QFETCH(int, initial);
        _f.reply("GET", openList, list({plan({{"due_date", due}})}));
        open();
        press(openSheet(), "more_time");
        auto *calendar = waitDialog()->findChild<QCalendarWidget *>();
        const QDateTime now = QDateTime::currentDateTime();
        QCOMPARE(calendar->minimumDate(), now.addSecs(86400).date());
        QCOMPARE(calendar->maximumDate(), now.addDays(720).date());
        QCOMPARE(calendar->selectedDate(), now.addDays(initial).date());
        QVERIFY(_f.clickInDialog(QStringLiteral("ok")));
        QTRY_COMPARE(int(posts().size()), 1);
        // OK posts the plan's id, "extend" and the day the picker started on.
        QCOMPARE(QString::fromStdString(posts().at(0).body),
                 QStringLiteral(R"({"id":7,"action":"extend","due_date":"%1"})").arg(now.addDays(initial).date().toString("yyyy-MM-dd")));
    }

    void theCashDialog_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("how"); // "save", "cancel", "outside", "escape"
        QTest::addColumn<QString>("body"); // "" for nothing sent
        // Blanks, the comma and the letters o are dropped, leaving the digits 12500.
        QTest::newRow("typed: the digits") << " 12,5oo00 " << "save" << R"({"id":7,"action":"cash","amount":"12500"})";
        QTest::newRow("Enter saves") << "5000" << "enter" << R"({"id":7,"action":"cash","amount":"5000"})";
        // An empty or blank amount sends nothing.
        QTest::newRow("empty") << "" << "save" << "";
        QTest::newRow("blank") << "   " << "save" << "";
        // Cancel, a click outside and Escape all close the dialog without posting.
        QTest::newRow("cancelled") << "5000" << "cancel" << "";
        QTest::newRow("a click outside") << "5000" << "outside" << "";
        QTest::newRow("Escape") << "5000" << "escape" << "";
    }
    void theCashDialog()
    {
        QFETCH(QString, typed);
        QFETCH(QString, how);
        QFETCH(QString, body);
        _f.reply("GET", openList, list({plan()}));
        open();
        press(openSheet(), "record_cash");
        QDialog *dialog = waitDialog();
        // The dialog shows how much is left on the plan.
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("left"))->text(), QStringLiteral("Left: TSh 150,000"));
        QLineEdit *amount = dialog->findChild<TextField *>(QStringLiteral("amount"))->edit();
        // The amount field takes focus when the dialog opens.
        QTRY_VERIFY(amount->hasFocus());
        QTest::keyClicks(amount, typed);
        if (how == "save" || how == "cancel")
            QVERIFY(_f.clickInDialog(how));
        else if (how == "enter")
            QTest::keyClick(amount, Qt::Key_Return);
        else if (how == "escape")
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
        QTRY_VERIFY(!_f.dialog());
        if (body.isEmpty()) {
            // Waits 50 ms and settles, so a late POST would show up before the count.
            QTest::qWait(50);
            _f.settle();
            QCOMPARE(int(posts().size()), 0);
            return;
        }
        QTRY_COMPARE(int(posts().size()), 1);
        QCOMPARE(QString::fromStdString(posts().at(0).body), body);
    }

    // The search goes trimmed and encoded with every load, whatever started it.
    void theSearch_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("q");
        // An empty search asks for the same route as the first load.
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blanks at the ends") << "  Juma  " << "Juma";
        // & becomes %26 and the blank %20.
        QTest::newRow("an ampersand and a blank") << "a&b c" << "a%26b%20c";
        // = and # are encoded too, so the typed text cannot add a field or a fragment to the
        // route.
        QTest::newRow("a field of its own") << "x&show=all#y" << "x%26show%3Dall%23y";
    }
    void theSearch()
    {
        QFETCH(QString, typed);
        QFETCH(QString, q);
        _f.reply("GET", openList, list({plan()}));
        open();
        QTest::keyClicks(search(), typed);
        QTest::keyClick(search(), Qt::Key_Return);
        // With an empty search the route equals the first load's, so it counts 2 GETs; otherwise
        // the encoded route is new and counts 1.
        QTRY_COMPARE(int(_f.sent("GET", "parts?show=open&q=" + q.toStdString()).size()), q.isEmpty() ? 2 : 1);
        // Changing the chip loads again with the same search.
        QTest::mouseClick(chips()->chip("all"), Qt::LeftButton);
        QTRY_COMPARE(int(_f.sent("GET", "parts?show=all&q=" + q.toStdString()).size()), 1);
        QCOMPARE(_screen->filter(), QStringLiteral("all"));
        QVERIFY(chips()->chip("all")->isChecked());
    }

    // The number is one encoded path segment; the text an encoded component.
    void theWhatsAppLink_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("link");
        // The text part is the same for both rows; only the number part differs.
        const QString text = QStringLiteral("?text=TV%3A%20TSh%20150%2C000%20left.%20https%3A%2F%2Fvelmora.co.tz%2Fp%2FLP-0007");
        QTest::newRow("digits") << "255754318062" << "https://wa.me/255754318062" + text;
        // ?, # and / in the number are encoded, so the number stays one path segment.
        QTest::newRow("a query, a fragment and a path in the number")
            << "2557?text=x#/y" << "https://wa.me/2557%3Ftext%3Dx%23%2Fy" + text;
    }
    void theWhatsAppLink()
    {
        QFETCH(QString, number);
        QFETCH(QString, link);
        // With in-app opening available, the customer page opens in-app while the whatsapp link
        // opens externally.
        _f.platform->urls.inAppWorks = true;
        _f.reply("GET", openList, list({plan({{"whatsapp", number}})}));
        open();
        QWidget *sheet = openSheet();
        sheet->findChild<QPushButton *>(QStringLiteral("whatsapp"))->click();
        sheet->findChild<QPushButton *>(QStringLiteral("customer_page"))->click();
        // The URLs opened, in the order the buttons were clicked.
        QTRY_COMPARE(_f.platform->urls.opened,
                     QStringList({"external " + link, "inapp https://velmora.co.tz/p/LP-0007"}));
        QVERIFY(_f.window()->findChild<QWidget *>(QStringLiteral("planSheet"))); // still open
        // Links post nothing.
        QCOMPARE(int(posts().size()), 0);
    }

    void theNewPlanButton()
    {
        _f.reply("GET", openList, list({plan()}));
        _f.reply("POST", "parts/create", QStringLiteral(R"({"success":true,"message":"The plan started."})"));
        open();
        auto *button = _screen->findChild<FloatingButton *>();
        QVERIFY(button->isVisible());
        QCOMPARE(button->text(), QStringLiteral("New plan"));
        button->click();
        QTRY_VERIFY(qobject_cast<NewPlanScreen *>(_f.navigator()->top()));
        _f.closeTop(); // back: no toast, no reload
        QTRY_COMPARE(_f.navigator()->top(), _screen.data());
        _f.settle();
        // Only the first load; closing the new form sent no reload.
        QCOMPARE(loads(), 1);
        QVERIFY(!_f.shownToast());
    }

    // A new plan shows under a chip that holds it, saved or sent without an
    // answer: "open" and "all" stay, another chip gives way to "all".
    void aNewPlanShowsUnderItsChip_data()
    {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("after");
        // After a save from a chip that does not hold the new plan, the screen moves to "all".
        QTest::newRow("collected, saved") << "collected" << true << "all";
        QTest::newRow("overdue, no answer") << "overdue" << false << "all";
        // From "open" it stays on "open", even when the create gets no answer.
        QTest::newRow("open, no answer") << "open" << false << "open";
    }
    void aNewPlanShowsUnderItsChip()
    {
        QFETCH(QString, chip);
        QFETCH(bool, answered);
        QFETCH(QString, after);
        // The list route for a filter with an empty search.
        const auto target = [](const QString &show) { return "parts?show=" + show.toStdString() + "&q="; };
        _f.reply("GET", openList, list({plan()}));
        _f.reply("GET", target(chip), list({}));
        _f.reply("GET", target(QStringLiteral("all")), list({plan()}));
        // unanswered() never replies, which checks the case where the create gets no answer.
        _f.reply("POST", "parts/create",
                 answered ? local::Reply::json(R"({"success":true,"message":"The plan started."})")
                          : local::Reply::unanswered());
        open();
        if (chip != QLatin1String("open")) {
            QTest::mouseClick(_screen->findChild<ChoiceChips *>()->chip(chip), Qt::LeftButton);
            QTRY_COMPARE(int(_f.sent("GET", target(chip)).size()), 1);
        }
        // GETs of the chip expected afterwards, counted before the save, so a reload shows as a
        // higher count.
        const int before = int(_f.sent("GET", target(after)).size());
        _screen->findChild<FloatingButton *>()->click();
        QTRY_VERIFY(qobject_cast<NewPlanScreen *>(_f.navigator()->top()));
        // Starts the plan with an empty form; only the screen's reaction matters here.
        QTest::mouseClick(_f.navigator()->top()->findChild<QPushButton *>(QStringLiteral("start_plan")), Qt::LeftButton);
        QTRY_COMPARE(_f.navigator()->top(), _screen.data());
        QTRY_COMPARE(_screen->filter(), after);
        QVERIFY(_screen->findChild<ChoiceChips *>()->chip(after)->isChecked());
        QTRY_VERIFY(int(_f.sent("GET", target(after)).size()) > before);
    }

    void aFailedFirstLoadOffersARetry()
    {
        // The first load fails with a 500.
        _f.reply("GET", openList, serverDown, 500);
        open();
        checkLoadFailed(_screen);
        auto *body = _screen->findChild<LoadView *>();

        _f.reply("GET", openList, list({plan()}));
        // Retry loads again, now with one plan scripted.
        body->loadError()->retryButton()->click();
        QTRY_COMPARE(rows()->rowCount(), 1);
        QCOMPARE(body->phase(), LoadView::Phase::content);

        // Three failing reloads keep the rows already shown and the content phase.
        reloadFailing(_f, _screen, openList, 3);
        QCOMPARE(rows()->rowCount(), 1);
        QCOMPARE(body->phase(), LoadView::Phase::content);
    }

    // A slow reply of an earlier chip lands last and is dropped: the chip chosen last shows.
    void listLoadsShowTheNewest()
    {
        _f.reply("GET", openList, list({plan()}));
        // The ready chip's reply is held, so it arrives after the all chip's.
        _f.reply("GET", "parts?show=ready&q=", list({plan({{"item", "Slow"}})}), 200, ScreenFixture::untilReleased);
        _f.reply("GET", "parts?show=all&q=", list({plan({{"item", "Fast"}})}));
        open();
        QTest::mouseClick(chips()->chip("ready"), Qt::LeftButton);
        QTest::mouseClick(chips()->chip("all"), Qt::LeftButton);
        QTRY_COMPARE(rows()->index(0).data().toString(), QStringLiteral("Fast"));
        _f.release();
        // After the held reply lands and events settle, the last chip's list still shows.
        _f.settle();
        QCOMPARE(rows()->index(0).data().toString(), QStringLiteral("Fast"));
    }

    // Against the sample business: cash on a plan until it is paid in full,
    // then it is handed over.
    void aSamplePlanPaidInFullAndCollected()
    {
        _f.service.clearScripts();
        // With scripts cleared, every request is answered by the sample business.
        _f.service.setFallback(local::sampleBusiness(std::chrono::hours(24)));
        open();
        QTest::keyClicks(search(), QStringLiteral(" REDIO "));
        QTest::keyClick(search(), Qt::Key_Return);
        QTRY_COMPARE(rows()->rowCount(), 1);
        // The sample's id is a JSON number, so actions post it as one.
        QCOMPARE(rows()->plan(0).value("id").type(), QJsonValue::Double);
        // 95000 left, which 45000 + 50000 pays in full.
        QCOMPARE(rows()->progress(0).left, QStringLiteral("Left: TSh 95,000"));
        for (const char *amount : {"45000", "50000"}) {
            QWidget *sheet = openSheet();
            // The cash before is held until the plans show what Velmora has.
            QTRY_VERIFY(sheet->findChild<QPushButton *>(QStringLiteral("record_cash"))->isEnabled());
            press(sheet, "record_cash");
            QTest::keyClicks(waitDialog()->findChild<TextField *>(QStringLiteral("amount"))->edit(), QLatin1String(amount));
            QVERIFY(_f.clickInDialog(QStringLiteral("save")));
            // Its answer, after the note that it is on its way.
            QTRY_VERIFY(_f.shownToast() && _f.shownToast()->message() != QStringLiteral("On its way to Velmora…"));
            QTRY_VERIFY(!_f.dialog());
        }
        // The fully paid plan leaves the open list.
        QTRY_COMPARE(rows()->rowCount(), 0); // no longer paying
        // The last toast, the answer to the final cash, starts with "Paid in full".
        QVERIFY(_f.shownToast()->message().startsWith(QStringLiteral("Paid in full")));

        // The paid plan shows under ready with status completed.
        QTest::mouseClick(chips()->chip("ready"), Qt::LeftButton);
        QTRY_COMPARE(rows()->rowCount(), 1);
        QCOMPARE(rows()->plan(0).value("status").toString(), QStringLiteral("completed"));
        // Marking it collected moves it from ready to collected.
        press(openSheet(), "mark_collected");
        QTRY_COMPARE(rows()->rowCount(), 0);
        QTest::mouseClick(chips()->chip("collected"), Qt::LeftButton);
        QTRY_COMPARE(rows()->rowCount(), 1);
        QCOMPARE(rows()->index(0).data().toString(), QStringLiteral("Redio na spika"));
    }

    void closedDuringTheRequest()
    {
        // The first load arrives 150 ms late, so the screen can be closed while it is pending.
        _f.reply("GET", openList, list({plan()}), 200, 150ms);
        closeWhileLoading(_f, new PartsScreen, openList);
    }

    void languageSwitchedWhileShown_data()
    {
        // One row for the wide layout and one for the narrow.
        bothLayouts();
    }
    void languageSwitchedWhileShown()
    {
        QFETCH(bool, wide);
        relayOut(wide);
        // A count of 2 open plans goes into the open chip's text.
        _f.reply("GET", openList, list({plan()}, {{"can_manage", true}, {"counts", QJsonObject{{"open", 2}}}}));
        open();
        QWidget *sheet = openSheet();
        // Switched with the sheet open, so the sheet's texts follow the language too.
        _f.switchLanguage(QStringLiteral("sw"));
        QCOMPARE(chips()->chip("open")->text(), QStringLiteral("Wanalipa 2"));
        QCOMPARE(search()->placeholderText(), QStringLiteral("Tafuta jina, simu au bidhaa"));
        QCOMPARE(rows()->progress(0).left, QStringLiteral("Imebaki: TSh 150,000"));
        QCOMPARE(sheet->findChild<Progress *>()->shown().left, QStringLiteral("Imebaki: TSh 150,000"));
        QCOMPARE(sheet->findChild<QPushButton *>(QStringLiteral("record_cash"))->text(), QStringLiteral("Rekodi taslimu"));
        QCOMPARE(_screen->findChild<FloatingButton *>()->text(), QStringLiteral("Mpango mpya"));
    }
};

QTEST_MAIN(TestParts)
#include "tst_parts.moc"
