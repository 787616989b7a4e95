/*
 * Tests the recurring-plans list screen against replies the fixture serves per method and request
 * target. It covers the figures and missed line, the New plan button, the status pills, rows in
 * the card and table layouts, the six filter chips, opening a plan, the new-plan form, load
 * failures, language switching and a full run against the sample business. Each test registers its
 * replies with _f.reply before open() pushes a RecurringScreen, then counts requests with loads()
 * to see whether the screen reloaded. Replies can be delayed or held until _f.release(), which is
 * how tests put requests in flight and order their answers.
 */
#include "billing/list_checks.h"
#include "billing/new_recurring_plan.h"
#include "billing/plan_screen.h"
#include "billing/recurring_rows.h"
#include "billing/recurring_screen.h"
#include "sample_business.h"
#include "support/screen_fixture.h"
#include "ui/common/choice_chips.h"
#include "ui/common/desk_model_table.h"
#include "ui/common/floating_button.h"
#include "ui/common/load_error.h"
#include "ui/common/load_view.h"
#include "ui/common/model_rows.h"
#include "ui/common/overlays.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using namespace velmora::test;

namespace {

// Target of the first load, since the screen starts on the active filter.
const std::string activeList = "recurring?show=active";

// Builds one plan as JSON text. The comma before the extra fields is added only when more is
// non-empty, so plan(id, name, status, "") gives a plan without next_due_on. status_label is
// "Label " plus the status, so the pill tests can predict its text.
QString plan(const QString &id, const QString &customer, const QString &status = QStringLiteral("active"),
             const QString &more = QStringLiteral(R"("next_due_on":"1 May 2026")"))
{
    return QStringLiteral(R"({"id":"%1","customer_name":"%2","description":"School fees","amount":150000,)"
                          R"("frequency_label":"Every month","status":"%3","status_label":"Label %3"%4%5})")
        .arg(id, customer, status, more.isEmpty() ? QString() : QStringLiteral(","), more);
}

} // namespace

class TestRecurring : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // A QPointer, so it turns null if the screen is deleted rather than dangling.
    QPointer<RecurringScreen> _screen;

    void relayOut(bool wide) { test::relayOut(_f, wide, QStringLiteral("recurring.view")); }
    void open() { _screen = _f.open(new RecurringScreen); }

    RecurringRows *rows() const { return _screen->findChild<RecurringRows *>(); }
    // Reads the customer column of every row, the usual way tests check which reply is on screen.
    QStringList customers() const { return columnTexts(rows(), RecurringRows::customer); }
    ModelRows *bands() const { return _screen->findChild<ModelRows *>(); }
    // Reads the "value" label inside the named figure widget, such as active_plans.
    QString figure(const char *name) const
    {
        return ScreenFixture::child<QLabel>(ScreenFixture::child<QWidget>(_screen, name), "value")->text();
    }
    QLabel *missed() const { return ScreenFixture::child<QLabel>(_screen, "missed"); }
    ChoiceChips *chips() const { return _screen->findChild<ChoiceChips *>(); }
    QPushButton *newButton() const { return _screen->findChild<FloatingButton *>(); }
    // Counts GET requests sent to the target, the active list by default; a rise in the count is
    // how tests see a reload.
    int loads(const std::string &target = activeList) const { return int(_f.sent("GET", target).size()); }
    // Clicks the centre of the row's rectangle in the visible bands.
    void tapRow(int row) { QTest::mouseClick(bands(), Qt::LeftButton, {}, bands()->rowRect(row).center()); }
    void confirm() { test::confirm(_f); }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        _f.signIn({QStringLiteral("recurring.view")});
    }
    void cleanup()
    {
        closeOverlays(_f.window());
        _f.tearDown();
        // The fallback is cleared after tearDown so the sample business one test installs does not
        // carry over to the next.
        _f.service.setFallback(nullptr);
    }

    void theFigures_data()
    {
        QTest::addColumn<QString>("more");
        QTest::addColumn<QStringList>("figures");
        QTest::addColumn<QString>("missedLine"); // "" for none
        // Without a stats object the figures read zero and no missed line shows; 3.0 shows as 3,
        // and 300000.5 as TSh 300,000.50, with decimals only when there is a fraction.
        QTest::newRow("no stats") << "" << QStringList{"0", "TSh 0", "TSh 0"} << "";
        QTest::newRow("none missed")
            << R"("stats":{"active":3.0,"expected":450000,"received":300000.5,"missed_count":0,"missed_amount":0})"
            << QStringList{"3", "TSh 450,000", "TSh 300,000.50"} << "";
        QTest::newRow("two missed")
            << R"("stats":{"active":2,"expected":80000,"received":0,"missed_count":2,"missed_amount":160000})"
            << QStringList{"2", "TSh 80,000", "TSh 0"} << "2 payments missed (TSh 160,000).";
    }
    void theFigures()
    {
        QFETCH(QString, more);
        QFETCH(QStringList, figures);
        QFETCH(QString, missedLine);
        // The data row's extra JSON goes into the list reply beside its empty plan list.
        _f.reply("GET", activeList, listReply({}, more));
        open();
        QCOMPARE((QStringList{figure("active_plans"), figure("expected_month"), figure("received_month")}), figures);
        QCOMPARE(missed()->isVisible(), !missedLine.isEmpty());
        if (!missedLine.isEmpty())
            QCOMPARE(missed()->text(), missedLine);
    }

    void theNewPlanButton_data()
    {
        // canManageCases supplies the more and shown columns this test fetches.
        canManageCases();
    }
    void theNewPlanButton()
    {
        QFETCH(QString, more);
        QFETCH(bool, shown);
        // The reply is delayed 150 ms so the button can be checked while the first load is still
        // out.
        _f.reply("GET", activeList, listReply({}, more), 200, 150ms);
        _screen = new RecurringScreen;
        _f.navigator()->push(_screen);
        QTRY_COMPARE(loads(), 1);
        QVERIFY(!newButton()->isVisible()); // nothing before the first reply
        _f.waitLoaded(_screen);
        QCOMPARE(newButton()->isVisible(), shown);
        if (shown)
            QCOMPARE(newButton()->text(), QStringLiteral("New plan"));
    }

    void theStatusColours_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("active") << "active" << QColor(StatusColors::done);
        QTest::newRow("pending") << "pending" << QColor(StatusColors::waiting);
        QTest::newRow("paused") << "paused" << QColor(StatusColors::waiting);
        QTest::newRow("ended") << "ended" << QColor(StatusColors::cancelled);
        // A status the screen does not know falls back to the same colour as ended.
        QTest::newRow("a status of its own") << "frozen" << QColor(StatusColors::cancelled);
    }
    void theStatusColours()
    {
        QFETCH(QString, status);
        QFETCH(QColor, colour);
        _f.reply("GET", activeList, listReply({plan("p1", "Juma", status)}));
        open();
        checkPill(rows(), RecurringRows::status, QStringLiteral("Label ") + status, colour);
    }

    void theRowsInBothLayouts_data()
    {
        bothLayouts("narrow card", "desktop table");
    }
    void theRowsInBothLayouts()
    {
        QFETCH(bool, wide);
        relayOut(wide);
        _f.reply("GET", activeList, listReply({}));
        open();
        auto *table = _screen->findChild<DeskModelTable *>();
        // Only the wide layout builds a DeskModelTable; the narrow one shows cards.
        QCOMPARE(table != nullptr, wide);
        // The empty-list label has a different object name in each layout, but the same text.
        auto *empty = _screen->findChild<QLabel *>(wide ? QStringLiteral("deskTableEmpty") : QStringLiteral("noPlans"));
        QVERIFY(empty && empty->isVisible());
        QCOMPARE(empty->text(), QStringLiteral("No plans here."));

        // Amina's plan gets no extra fields, so it has no next date and its cell shows "-".
        _f.reply("GET", activeList, listReply({plan("p1", "Juma"), plan("p2", "Amina", "pending", "")}));
        // F5 reloads the list in place, which is how the second reply reaches the screen.
        QTest::keyClick(_screen, Qt::Key_F5);
        QTRY_COMPARE(customers(), QStringList({"Juma", "Amina"}));
        QTRY_VERIFY(bands()->isVisible());
        QVERIFY(!empty->isVisible());
        const auto cell = [this](int row, int column, int role = Qt::DisplayRole) {
            return rows()->index(row, column).data(role).toString();
        };
        QCOMPARE(cell(0, RecurringRows::nextDate), QStringLiteral("1 May 2026"));
        QCOMPARE(cell(1, RecurringRows::nextDate), QStringLiteral("-"));
        QCOMPARE(cell(0, RecurringRows::amount), QStringLiteral("TSh 150,000"));
        // The subtitle joins the description, the amount and the frequency label into one line.
        QCOMPARE(cell(0, RecurringRows::description, RecurringRows::SubtitleRole),
                 QStringLiteral("School fees · TSh 150,000 Every month"));
        if (wide) {
            QCOMPARE(headerTexts(table),
                     QStringList({"CUSTOMER", "DESCRIPTION", "AMOUNT", "HOW OFTEN", "NEXT DATE", "STATUS"}));
        }
    }

    // Six chips in their order; a tap, also on the chosen chip, loads that
    // filter, the old rows shown until its reply; an overtaken reply is dropped.
    void theFilterChips()
    {
        _f.reply("GET", activeList, listReply({plan("p1", "Juma")}));
        const std::string paused = "recurring?show=paused";
        // The paused reply is held until _f.release(), so the paused load stays in flight.
        _f.reply("GET", paused, listReply({plan("p2", "Rehema", "paused")}), 200, ScreenFixture::untilReleased);
        _f.reply("GET", "recurring?show=ended", listReply({plan("p3", "Hassan", "ended")}));
        open();
        const QStringList words{"active", "pending", "missed", "paused", "ended", "all"};
        QStringList labels;
        for (const QString &word : words)
            labels << chips()->chip(word)->text();
        QCOMPARE(labels, QStringList({"Active", "Waiting", "Missed", "Paused", "Ended", "All"}));
        QVERIFY(chips()->chip(QStringLiteral("active"))->isChecked());

        // Tapping the chip that is already chosen still loads again, so the count goes from 1 to
        // 2.
        QTest::mouseClick(chips()->chip(QStringLiteral("active")), Qt::LeftButton);
        QTRY_COMPARE(loads(), 2);

        QTest::mouseClick(chips()->chip(QStringLiteral("paused")), Qt::LeftButton);
        QCOMPARE(_screen->filter(), QStringLiteral("paused"));
        QTRY_COMPARE(loads(paused), 1);
        // While the paused reply is held, the active rows stay on screen.
        QCOMPARE(customers(), QStringList{"Juma"});
        _f.release();
        QTRY_COMPARE(customers(), QStringList{"Rehema"});

        // Paused is tapped again and ended right after; paused's held request is overtaken by
        // ended's, which answers at once.
        QTest::mouseClick(chips()->chip(QStringLiteral("paused")), Qt::LeftButton);
        QTest::mouseClick(chips()->chip(QStringLiteral("ended")), Qt::LeftButton);
        QTRY_COMPARE(customers(), QStringList{"Hassan"});
        _f.release();
        _f.settle();
        QCOMPARE(customers(), QStringList{"Hassan"}); // the slower, earlier reply came last, dropped
    }

    // A plan opens with its id as one query value; closing its page, for
    // whatever reason, loads the list again.
    void aPlanPagesClosingReloads_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<std::string>("target");
        QTest::newRow("plain id") << "p2" << std::string("recurring/view?id=p2");
        // The & is encoded as %26, so the whole id stays one query value and is not read as a
        // second parameter.
        QTest::newRow("a&b") << "a&b" << std::string("recurring/view?id=a%26b");
    }
    void aPlanPagesClosingReloads()
    {
        QFETCH(QString, id);
        QFETCH(std::string, target);
        _f.reply("GET", activeList, listReply({plan("p1", "Juma"), plan(id, "Amina")}));
        _f.reply("GET", target, QStringLiteral(R"({"success":true,"plan":{"customer_name":"Amina"}})"));
        open();
        tapRow(1);
        QTRY_VERIFY(qobject_cast<PlanScreen *>(_f.navigator()->top()));
        QCOMPARE(static_cast<PlanScreen *>(_f.navigator()->top())->id(), id);
        QTRY_COMPARE(int(_f.sent("GET", target).size()), 1);
        // Opening the plan page does not reload the list; only closing it does.
        QCOMPARE(loads(), 1);
        _f.closeTop();
        QTRY_COMPARE(loads(), 2);
    }

    void theFormsClosing_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("back: no toast, no reload") << false;
        QTest::newRow("saved: its message, the pending plans") << true;
    }
    void theFormsClosing()
    {
        QFETCH(bool, save);
        _f.reply("GET", activeList,
                 listReply({plan("p1", "Juma")}, QStringLiteral(R"("can_manage":true,"minimum":2500,)"
                                                           R"("frequencies":[{"key":"week","label":"Weekly"},7])")));
        _f.reply("GET", "recurring?show=pending", listReply({plan("p9", "Neema", "pending")}));
        _f.reply("POST", "recurring/create", QStringLiteral(R"({"success":true,"message":"Plan saved."})"));
        open();
        newButton()->click();
        QTRY_VERIFY(qobject_cast<NewRecurringPlanScreen *>(_f.navigator()->top()));
        QWidget *form = _f.navigator()->top();
        QCOMPARE(form->findChild<ChoiceChips *>()->values(), QStringList{"week"});
        QStringList helper;
        for (QLabel *label : form->findChild<TextField *>(QStringLiteral("amount_each_time"))->findChildren<QLabel *>())
            helper << label->text();
        QVERIFY(helper.contains(QStringLiteral("Minimum: TSh 2,500")));
        if (save) {
            form->findChild<QPushButton *>(QStringLiteral("save_plan"))->click();
            QTRY_COMPARE(_f.navigator()->top(), _screen.data());
        } else {
            _f.closeTop();
        }
        // The pending list is loaded only after a save, never after Back.
        QTRY_COMPARE(loads("recurring?show=pending"), save ? 1 : 0);
        _f.settle();
        // A short wait lets any stray reload arrive before the counts are compared.
        QTest::qWait(50);
        // A save loads the list shown as the create's view, then the pending plans.
        QCOMPARE(loads(), save ? 2 : 1);
        QCOMPARE(_screen->filter(), save ? QStringLiteral("pending") : QStringLiteral("active"));
        QCOMPARE(chips()->chip(QStringLiteral("pending"))->isChecked(), save);
        QCOMPARE(customers(), save ? QStringList{"Neema"} : QStringList{"Juma"});
        Toast *shown = _f.shownToast();
        QCOMPARE(shown != nullptr, save);
        if (shown)
            QCOMPARE(shown->message(), QStringLiteral("Plan saved."));
    }

    // The member goes Back while the new plan is on its way: once its answer
    // says it was made, or once a save without an answer was checked, the
    // pending plans show with it; a refusal leaves the list where it was.
    void leftWhileSaving_data()
    {
        QTest::addColumn<bool>("made");
        QTest::addColumn<bool>("answered");
        QTest::newRow("saved") << true << true;
        QTest::newRow("no answer, then checked") << true << false;
        QTest::newRow("refused") << false << true;
    }
    void leftWhileSaving()
    {
        QFETCH(bool, made);
        QFETCH(bool, answered);
        _f.reply("GET", activeList,
                 listReply({plan("p1", "Juma")},
                           QStringLiteral(R"("can_manage":true,"frequencies":[{"key":"month","label":"Monthly"}])")));
        _f.reply("GET", "recurring?show=pending", listReply({plan("p9", "Neema", "pending")}));
        // The load that checks a plan made without an answer.
        _f.reply("GET", "recurring?show=all", listReply({plan("p1", "Juma"), plan("p9", "Neema", "pending")}));
        // Three outcomes for the create: no answer at all, success with a message, or a 422
        // refusal with "Not now.".
        local::Reply save = !answered ? local::Reply::unanswered()
                            : made    ? local::Reply::json(R"({"success":true,"message":"Plan saved."})")
                                      : local::Reply::json(R"({"success":false,"message":"Not now."})", 422);
        // Held, so the answer cannot come before the form is left with Back.
        save.held = true;
        _f.reply("POST", "recurring/create", save);
        open();
        newButton()->click();
        QTRY_VERIFY(qobject_cast<NewRecurringPlanScreen *>(_f.navigator()->top()));
        QWidget *form = _f.navigator()->top();
        QTest::keyClicks(form->findChild<TextField *>(QStringLiteral("customer_name"))->edit(), QStringLiteral("Neema"));
        QTest::keyClicks(form->findChild<TextField *>(QStringLiteral("phone"))->edit(), QStringLiteral("0712345678"));
        QTest::keyClicks(form->findChild<TextField *>(QStringLiteral("amount_each_time"))->edit(), QStringLiteral("5000"));
        QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("save_plan")), Qt::LeftButton);
        QTRY_COMPARE(_f.sent("POST", "recurring/create").size(), std::size_t(1));
        auto *back = form->findChild<QToolButton *>(QStringLiteral("back"));
        QVERIFY(back && back->isVisible());
        // A QPointer on the form shows whether it was deleted.
        const QPointer<QWidget> left(form);
        QTest::mouseClick(back, Qt::LeftButton);
        QTRY_COMPARE(_f.navigator()->top(), _screen.data());
        QTRY_VERIFY(!left); // the form is gone before the answer comes
        // Before the answer the list stays on active.
        QCOMPARE(_screen->filter(), QStringLiteral("active"));
        _f.release();
        // Both the answered save and the unanswered one end on pending; the unanswered case relies
        // on the check load of show=all registered above.
        if (made) {
            QTRY_COMPARE(_screen->filter(), QStringLiteral("pending"));
            QTRY_COMPARE(customers(), QStringList{"Neema"});
            QVERIFY(chips()->chip(QStringLiteral("pending"))->isChecked());
        } else {
            // A refusal is reported as a toast with the service's message, and the filter and rows
            // stay as they were.
            QTRY_VERIFY(_f.toasts().contains(QStringLiteral("Not now.")));
            _f.settle();
            QCOMPARE(_screen->filter(), QStringLiteral("active"));
            QCOMPARE(customers(), QStringList{"Juma"});
        }
        _f.settle();
        // The create is sent once only, even after leaving the form and the check that follows.
        QCOMPARE(_f.sent("POST", "recurring/create").size(), std::size_t(1));
        QCOMPARE(loads("recurring?show=pending") > 0, made);
        if (made && answered)
            QVERIFY(_f.toasts().contains(QStringLiteral("Plan saved.")));
    }

    // The filter word goes through the same encoding; the fixed words are sent as they are.
    void theFilterWordsAsSent()
    {
        _f.reply("GET", activeList, listReply({}));
        open();
        // Each chip's request goes to exactly show= plus its word, so every target registered here
        // is hit once.
        for (const char *word : {"pending", "missed", "paused", "ended", "all"}) {
            const std::string target = std::string("recurring?show=") + word;
            _f.reply("GET", target, listReply({}));
            QTest::mouseClick(chips()->chip(QLatin1String(word)), Qt::LeftButton);
            QTRY_COMPARE(loads(target), 1);
        }
    }

    void aFailedFirstLoadOffersARetry()
    {
        // The first load fails with a 500, which leaves the screen on its failure view.
        _f.reply("GET", activeList, serverDown, 500);
        open();
        checkLoadFailed(_screen);
        auto *body = _screen->findChild<LoadView *>();
        // The New plan button stays hidden while no list has loaded.
        QVERIFY(!newButton()->isVisible());
        _f.reply("GET", activeList, listReply({plan("p1", "Juma")}));
        // Retry sends the load again and takes the newly registered reply.
        body->loadError()->retryButton()->click();
        QTRY_COMPARE(customers(), QStringList{"Juma"});
        // A failed reload keeps the rows, without a word.
        reloadFailing(_f, _screen, activeList, 3);
        QCOMPARE(customers(), QStringList{"Juma"});
        QCOMPARE(body->phase(), LoadView::Phase::content);
        QVERIFY(!_f.shownToast());
    }

    // A chip whose load fails shows its failure and Try again in place of
    // the rows of the chip before, under the chips.
    void aChipsFailedLoadTakesTheRowsPlace()
    {
        _f.reply("GET", activeList, listReply({plan("p1", "Juma")}));
        const std::string paused = "recurring?show=paused";
        _f.reply("GET", paused, serverDown, 500);
        open();
        QTRY_COMPARE(customers(), QStringList{"Juma"});
        QTest::mouseClick(chips()->chip(QStringLiteral("paused")), Qt::LeftButton);
        // A chip's failure shows in its own chipError view, not the whole-screen failure view.
        auto *error = ScreenFixture::child<LoadError>(_screen, "chipError");
        QTRY_VERIFY(error->isVisible());
        // The previous chip's rows are cleared rather than shown under the error.
        QVERIFY(customers().isEmpty());
        QVERIFY(!bands()->isVisible());
        // The chips stay visible so another filter can still be picked.
        QVERIFY(chips()->isVisible());
        QVERIFY(!error->messageLabel()->text().isEmpty());
        _f.reply("GET", paused, listReply({plan("p2", "Rehema", "paused")}));
        error->retryButton()->click();
        QTRY_COMPARE(customers(), QStringList{"Rehema"});
        QVERIFY(!error->isVisible());
        QVERIFY(bands()->isVisible());
    }

    // Against the sample business: a new plan is set up and waits; an active
    // plan is paused and resumed, the list following each closing of its page.
    void aSamplePlanCreatedPausedAndResumed()
    {
        _f.service.setFallback(local::sampleBusiness(std::chrono::hours(24)));
        open();
        const QStringList running = customers();
        // At least two active plans are needed so that pausing the first still leaves rows to
        // compare at the end.
        QVERIFY(running.size() >= 2);

        newButton()->click();
        QTRY_VERIFY(qobject_cast<NewRecurringPlanScreen *>(_f.navigator()->top()));
        QWidget *form = _f.navigator()->top();
        const auto typeInto = [form](const char *name, const QString &text) {
            QTest::keyClicks(form->findChild<TextField *>(QLatin1String(name))->edit(), text);
        };
        typeInto("customer_name", QStringLiteral("Neema Test"));
        typeInto("phone", QStringLiteral("0712 345 678"));
        typeInto("what_for", QStringLiteral("Maji ya kunywa"));
        // 500 is below the sample business's minimum, so the save is refused with the error label
        // and the form stays open.
        typeInto("amount_each_time", QStringLiteral("500"));
        auto *save = form->findChild<QPushButton *>(QStringLiteral("save_plan"));
        save->click();
        auto *error = form->findChild<QLabel *>(QStringLiteral("error"));
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("The smallest amount is TSh 1,000."));
        // keyClicks appends, so typing 0 makes the amount 5000, which passes.
        typeInto("amount_each_time", QStringLiteral("0"));
        save->click();
        QTRY_COMPARE(_f.navigator()->top(), _screen.data());
        QTRY_VERIFY(customers().contains(QStringLiteral("Neema Test")));
        // After a successful save the list switches to pending, where the new plan waits.
        QCOMPARE(_screen->filter(), QStringLiteral("pending"));
        QVERIFY(_f.shownToast()->message().contains(QStringLiteral("got an SMS")));

        QTest::mouseClick(chips()->chip(QStringLiteral("active")), Qt::LeftButton);
        QTRY_COMPARE(customers(), running);
        tapRow(0);
        QTRY_VERIFY(qobject_cast<PlanScreen *>(_f.navigator()->top()));
        auto *page = static_cast<PlanScreen *>(_f.navigator()->top());
        _f.waitLoaded(page);
        const auto status = [page] { return page->plan()->value(QStringLiteral("status")).toString(); };
        const auto button = [page](const char *name) { return page->findChild<QPushButton *>(QLatin1String(name)); };
        QCOMPARE(status(), QStringLiteral("active"));
        button("pause")->click();
        // Pausing asks for confirmation first.
        confirm();
        QTRY_COMPARE(status(), QStringLiteral("paused"));
        // The test waits until resume is both visible and enabled before clicking it.
        QTRY_VERIFY(button("resume")->isVisible() && button("resume")->isEnabled());
        button("resume")->click();
        QTRY_COMPARE(status(), QStringLiteral("active"));
        QTRY_VERIFY(button("pause")->isVisible() && button("pause")->isEnabled());

        button("pause")->click();
        confirm();
        QTRY_COMPARE(status(), QStringLiteral("paused"));
        _f.closeTop();
        // The plan at row 0 is left paused, so the active list reloaded on close drops it:
        // running.mid(1).
        QTRY_COMPARE(customers(), running.mid(1)); // the active list no longer has it
    }

    void closedDuringTheRequest()
    {
        // Delayed 150 ms so closeWhileLoading can close the screen while its request is still out.
        _f.reply("GET", activeList, listReply({plan("p1", "Juma")}), 200, 150ms);
        closeWhileLoading(_f, new RecurringScreen, activeList);
    }

    void languageSwitchedWhileShown_data()
    {
        bothLayouts();
    }
    void languageSwitchedWhileShown()
    {
        QFETCH(bool, wide);
        relayOut(wide);
        _f.reply("GET", activeList,
                 listReply({}, QStringLiteral(R"("can_manage":true,"stats":{"missed_count":2,"missed_amount":160000})")));
        open();
        _f.switchLanguage(QStringLiteral("sw"));
        QCOMPARE(chips()->chip(QStringLiteral("all"))->text(), QStringLiteral("Zote"));
        auto *empty = _screen->findChild<QLabel *>(wide ? QStringLiteral("deskTableEmpty") : QStringLiteral("noPlans"));
        QCOMPARE(empty->text(), QStringLiteral("Hakuna mipango hapa."));
        // The Swahili missed line keeps the count and the grouped amount.
        QCOMPARE(missed()->text(), QStringLiteral("Malipo 2 yamekosekana (TSh 160,000)."));
        QCOMPARE(newButton()->text(), QStringLiteral("Mpango mpya"));
    }
};

QTEST_MAIN(TestRecurring)
#include "tst_recurring.moc"
