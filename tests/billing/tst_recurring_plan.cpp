/*
 * Drives the recurring-plan detail screen through a fixture that answers its HTTP requests with
 * canned JSON, then checks the widgets the screen builds from each reply. Helpers at the top build
 * plan replies by splicing extra fields into a fixed base object, so each data row states only
 * what differs. init() resets the fixture and signs in before each test, and each test then opens
 * a fresh screen; cleanup() closes overlays before teardown. Action tests count GET loads and POST
 * actions on two fixed targets to show when the screen reloads and when it sends nothing at all.
 */
#include "billing/plan_screen.h"
#include "support/screen_fixture.h"
#include "ui/common/glyph_view.h"
#include "ui/common/info_line.h"
#include "ui/common/load_error.h"
#include "ui/common/load_view.h"
#include "ui/common/overlays.h"
#include "ui/common/pill.h"
#include "ui/common/theme.h"
#include "ui/common/tile.h"
#include "ui/common/toast.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// This target carries the default id "p1", so loads() counts only the requests for that plan;
// tests using another id count their own target instead.
const std::string view = "recurring/view?id=p1";
const std::string action = "recurring/action";

// The base fields are always present; fields, when non-empty, is appended after one added comma,
// so it must be a comma-separated list of JSON members with no leading comma. For example
// "\"a\":1" gives ...,"url":"...","a":1}}, while an empty argument adds no comma and the JSON
// stays valid.
QString planReply(const QString &fields)
{
    // The address in a plain literal: moc reads the "//" of a raw one as a comment.
    return QStringLiteral(R"({"success":true,"plan":{"customer_name":"Juma Ali","description":"School fees",)"
                          R"("amount":150000,"frequency_label":"Every month","url":"%1"%2%3}})")
        .arg(QStringLiteral("https://velmora.co.tz/rp/p1"), fields.isEmpty() ? QString() : QStringLiteral(","), fields);
}

// The label is always "Label " plus the status, which theButtonsByStatus compares with the pill.
// more defaults to can_manage true; an empty more drops that member entirely rather than sending
// it as false.
QString withStatus(const QString &status, const QString &more = QStringLiteral(R"("can_manage":true)"))
{
    return planReply(QStringLiteral(R"("status":"%1","status_label":"Label %1")").arg(status) +
                     (more.isEmpty() ? QString() : QStringLiteral(",") + more));
}

} // namespace

// Each private slot is one Qt Test case, and a slot ending in _data supplies the rows for the slot
// of the same name.
class TestRecurringPlan : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // Held as a QPointer so it reads null once the screen is destroyed, which
    // closedDuringTheRequest relies on after closing the top screen.
    QPointer<PlanScreen> _screen;

    // The reply is registered before the screen is created so that its first load finds it.
    void open(const QString &reply, const QString &id = QStringLiteral("p1"))
    {
        _f.reply("GET", "recurring/view?id=" + id.toStdString(), reply);
        _screen = _f.open(new PlanScreen(id));
    }
    QPushButton *button(const char *name) const { return ScreenFixture::child<QPushButton>(_screen, name); }
    // The fixed order invite, pause, resume, stop sets the order of the result, so expected lists
    // in the data rows must follow it.
    QStringList shownActions() const
    {
        QStringList out;
        if (!ScreenFixture::child<QWidget>(_screen, "actions")->isVisible())
            return out;
        for (const char *name : {"invite", "pause", "resume", "stop"})
            if (button(name)->isVisible())
                out << button(name)->text();
        return out;
    }
    InfoLine *line(const char *name) const { return _screen->findChild<InfoLine *>(QLatin1String(name)); }
    // A missing line and a line reporting isEmpty both give an empty string, which is why the data
    // rows use "" for a hidden line.
    QString value(const char *name) const
    {
        InfoLine *found = line(name);
        return found && !found->isEmpty() ? found->valueLabel()->text() : QString();
    }
    int loads() const { return int(_f.sent("GET", view).size()); }
    int posts() const { return int(_f.sent("POST", action).size()); }
    // Looks only at enabled state, not visibility, so a false result means all four action buttons
    // are disabled, hidden ones included.
    bool anyEnabled() const
    {
        for (const char *name : {"invite", "pause", "resume", "stop"})
            if (button(name)->isEnabled())
                return true;
        return false;
    }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        // Only the view permission is granted; whether actions may be managed comes from
        // can_manage in each reply.
        _f.signIn({QStringLiteral("recurring.view")});
    }
    void cleanup()
    {
        // Overlays are closed before teardown so a dialog or toast left open does not outlive the
        // screen of the test that raised it.
        closeOverlays(_f.window());
        _f.tearDown();
    }

    // What each status offers a member who may manage the plan, and nothing to one who may not.
    void theButtonsByStatus_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("more");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QColor>("pill");
        const QString manage = QStringLiteral(R"("can_manage":true)");
        const QColor amber(StatusColors::waiting);
        QTest::newRow("pending") << "pending" << manage << QStringList{"Send invite", "Stop"} << amber;
        QTest::newRow("active") << "active" << manage << QStringList{"Pause", "Stop"} << QColor(StatusColors::done);
        QTest::newRow("paused") << "paused" << manage << QStringList{"Resume", "Stop"} << amber;
        QTest::newRow("ended") << "ended" << manage << QStringList{} << QColor(StatusColors::cancelled);
        // An unknown status gets no buttons and the cancelled colour.
        QTest::newRow("a status of its own") << "disputed" << manage << QStringList{} << QColor(StatusColors::cancelled);
        QTest::newRow("active, can_manage false") << "active" << R"("can_manage":false)" << QStringList{}
                                                  << QColor(StatusColors::done);
        // With the can_manage member absent the screen offers nothing, the same as with false.
        QTest::newRow("pending, no can_manage") << "pending" << "" << QStringList{} << amber;
    }
    void theButtonsByStatus()
    {
        QFETCH(QString, status);
        QFETCH(QString, more);
        QFETCH(QStringList, buttons);
        QFETCH(QColor, pill);
        open(withStatus(status, more));
        QCOMPARE(shownActions(), buttons);
        auto *shown = _screen->findChild<Pill *>();
        QCOMPARE(shown->label(), QStringLiteral("Label ") + status);
        QCOMPARE(shown->color(), pill);
        // The pending box is visible for the pending status only.
        QCOMPARE(ScreenFixture::child<QWidget>(_screen, "pendingBox")->isVisible(), status == QLatin1String("pending"));
        QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("appBarTitle"))->text(), QStringLiteral("Juma Ali"));
    }

    void theNumberOfPayments_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        // null and absent both read "Until stopped", while 0 is shown as 0 rather than taken as
        // absent, and 12.0 is shown as 12.
        QTest::newRow("null") << R"("total_payments":null)" << "Until stopped";
        QTest::newRow("absent") << "" << "Until stopped";
        QTest::newRow("0") << R"("total_payments":0)" << "0";
        QTest::newRow("12") << R"("total_payments":12.0)" << "12";
    }
    void theNumberOfPayments()
    {
        QFETCH(QString, field);
        QFETCH(QString, shown);
        open(planReply(field));
        QCOMPARE(value("how_many"), shown);
    }

    // Empty or absent values hide their lines; the missed line needs a missed payment.
    void theSummaryLines_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QStringList>("values"); // phone, first date, next date, paid, missed
        // The paid and missed lines join the count and the formatted amount, e.g. 2 and 300000
        // give "2 · TSh 300,000".
        QTest::newRow("all there")
            << R"("customer_phone":"0712 345 678","start_on":"1 Mar 2026","next_due_on":"1 May 2026",)"
               R"("paid_count":2,"paid_amount":300000,"missed_count":1,"missed_amount":150000)"
            << QStringList{"0712 345 678", "1 Mar 2026", "1 May 2026", "2 · TSh 300,000", "1 · TSh 150,000"};
        // Empty strings hide their lines as absent ones do, and a missed_count of 0 hides the
        // missed line, but the paid line stays at "0 · TSh 0".
        QTest::newRow("empty texts, none missed")
            << R"("customer_phone":"","start_on":"","next_due_on":"","paid_count":0,"paid_amount":0,"missed_count":0)"
            << QStringList{"", "", "", "0 · TSh 0", ""};
        QTest::newRow("all absent") << "" << QStringList{"", "", "", "0 · TSh 0", ""};
    }
    void theSummaryLines()
    {
        QFETCH(QString, fields);
        QFETCH(QStringList, values);
        open(planReply(fields));
        QCOMPARE((QStringList{value("phone"), value("first_date"), value("next_date"), value("paid"), value("missed")}),
                 values);
        QCOMPARE(ScreenFixture::child<QLabel>(_screen, "amount")->text(), QStringLiteral("TSh 150,000"));
        QCOMPARE(ScreenFixture::child<QLabel>(_screen, "frequency")->text(), QStringLiteral("Every month"));
    }

    void thePaymentDates_data()
    {
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("paid") << R"("status":"paid")" << "check_circle" << QColor(StatusColors::done) << "Paid";
        QTest::newRow("missed") << R"("status":"missed")" << "cancel" << QColor(StatusColors::failed) << "Missed";
        QTest::newRow("open") << R"("status":"open")" << "schedule" << QColor(StatusColors::waiting) << "Coming";
        // A status the screen does not know keeps the schedule icon and waiting colour, and its
        // subtitle is the text due_late built from the status, not a translated word.
        QTest::newRow("a word the table lacks") << R"("status":"late")" << "schedule" << QColor(StatusColors::waiting)
                                                << "due_late";
        // waiting replaces the subtitle but keeps the icon and colour of the paid status.
        QTest::newRow("waiting for the PIN") << R"("status":"paid","waiting":true)" << "check_circle"
                                             << QColor(StatusColors::done) << "Waiting for the PIN";
    }
    void thePaymentDates()
    {
        QFETCH(QString, due);
        QFETCH(QString, icon);
        QFETCH(QColor, colour);
        QFETCH(QString, subtitle);
        open(planReply(QStringLiteral(R"("dues":[{"due_on":"1 Apr 2026","amount":150000,%1}])").arg(due)));
        // The empty-list label must not exist at all, not merely be hidden.
        QVERIFY(!_screen->findChild<QLabel *>(QStringLiteral("noDates")));
        auto *row = ScreenFixture::child<Tile>(_screen, "due");
        QCOMPARE(row->titleLabel()->text(), QStringLiteral("1 Apr 2026"));
        QCOMPARE(row->subtitleLabel()->text(), subtitle);
        // The leading widget of a date tile is taken to be a GlyphView; the static_cast does not
        // check this.
        auto *mark = static_cast<GlyphView *>(row->leading());
        QCOMPARE(mark->name(), icon);
        QCOMPARE(mark->color(), colour);
        QCOMPARE(static_cast<QLabel *>(row->trailing())->text(), QStringLiteral("TSh 150,000"));
    }

    void noDatesYet()
    {
        open(planReply(R"("dues":[])"));
        QCOMPARE(ScreenFixture::child<QLabel>(_screen, "noDates")->text(), QStringLiteral("No dates yet."));
        QVERIFY(!_screen->findChild<Tile *>(QStringLiteral("due")));
    }

    void sharingAndTheWhatsAppInvitation_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("invite");
        // Written as an escaped ordinary literal for the same reason given in planReply.
        QTest::newRow("a link") << "\"whatsapp\":\"https://wa.me/255712345678?text=Karibu\"" << true;
        QTest::newRow("empty") << R"("whatsapp":"")" << false;
        QTest::newRow("absent") << "" << false;
    }
    void sharingAndTheWhatsAppInvitation()
    {
        QFETCH(QString, field);
        QFETCH(bool, invite);
        open(planReply(field));
        QCOMPARE(button("invite_whatsapp")->isVisible(), invite);
        if (invite) {
            QCOMPARE(button("invite_whatsapp")->text(), QStringLiteral("Invite on WhatsApp"));
            button("invite_whatsapp")->click();
            // The fixture records opened addresses with an "external " prefix.
            QTRY_COMPARE(_f.platform->urls.opened, QStringList{"external https://wa.me/255712345678?text=Karibu"});
        }
        // Sharing copies the customer name, a colon and the address; the copy button copies the
        // bare address and shows a toast.
        button("share_link")->click();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Juma Ali: https://velmora.co.tz/rp/p1"));
        ScreenFixture::child<QToolButton>(_screen, "copy_link")->click();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("https://velmora.co.tz/rp/p1"));
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("Copied"));
    }

    // "resume" is sent at once; the others ask, and nothing goes when the question is declined.
    void theConfirmations_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("question"); // "" for none
        QTest::addColumn<bool>("confirm");
        QTest::newRow("resume: no question") << "paused" << "resume" << "" << false;
        QTest::newRow("invite declined") << "pending" << "invite" << "Send the invitation SMS to the customer?" << false;
        QTest::newRow("invite confirmed") << "pending" << "invite" << "Send the invitation SMS to the customer?" << true;
        QTest::newRow("pause declined") << "active" << "pause"
                                        << "Pause this plan? No payment requests until you resume it." << false;
        QTest::newRow("stop declined") << "active" << "stop" << "Stop this plan for good? It cannot be started again."
                                       << false;
        QTest::newRow("stop confirmed") << "paused" << "stop" << "Stop this plan for good? It cannot be started again."
                                        << true;
    }
    void theConfirmations()
    {
        QFETCH(QString, status);
        QFETCH(QString, action);
        QFETCH(QString, question);
        QFETCH(bool, confirm);
        // ::action names the file-level target, because the QFETCH variable action hides it inside
        // this function.
        _f.reply("POST", ::action, QStringLiteral(R"({"success":true,"message":"Done."})"));
        open(withStatus(status));
        // The button is looked up by the action column, so each value there must equal a button
        // object name.
        button(action.toLatin1().constData())->click();
        if (!question.isEmpty()) {
            QTRY_VERIFY(_f.dialog());
            QVERIFY(QTest::qWaitForWindowExposed(_f.dialog()));
            QStringList texts;
            for (QLabel *label : _f.dialog()->findChildren<QLabel *>())
                texts << label->text();
            QVERIFY2(texts.contains(question), qPrintable(texts.join(" | ")));
            auto *yes = _f.dialog()->findChild<QPushButton *>(QStringLiteral("confirm"));
            // The confirm button repeats the pressed button's text, and only stop marks it as
            // dangerous.
            QCOMPARE(yes->text(), button(action.toLatin1().constData())->text());
            QCOMPARE(yes->property("danger").toBool(), action == QLatin1String("stop"));
            QVERIFY(_f.clickInDialog(confirm ? QStringLiteral("confirm") : QStringLiteral("cancel")));
            QTRY_VERIFY(!_f.dialog());
        }
        // Sent when there is no question or it was confirmed; for "invite declined" the question
        // is non-empty and confirm is false, so 0 posts and 1 load are expected.
        const bool sent = question.isEmpty() || confirm;
        if (sent) {
            QTRY_COMPARE(posts(), 1);
            QCOMPARE(QString::fromStdString(_f.sent("POST", ::action).front().body),
                     QStringLiteral(R"({"id":"p1","action":"%1"})").arg(action));
            // A successful action triggers a second GET of the plan.
            QTRY_COMPARE(loads(), 2);
            QCOMPARE(_f.shownToast()->message(), QStringLiteral("Done."));
        }
        // Settling and waiting give any late request the chance to arrive before the final counts
        // are taken.
        _f.settle();
        QTest::qWait(50);
        QCOMPARE(posts(), sent ? 1 : 0);
        QCOMPARE(loads(), sent ? 2 : 1);
    }

    // One action at a time: disabled from the press until the reload has come back.
    void theButtonsWaitForTheReload()
    {
        // The first load answers paused; the reload answers active after 400 ms, long enough to
        // see the toast while the buttons are still disabled.
        _f.replies("GET", view, {local::Reply::json(withStatus("paused").toStdString()),
                                 local::Reply{200, withStatus("active").toStdString(), "application/json", {}, 400ms}});
        _f.reply("POST", action, QStringLiteral(R"({"success":true,"message":"The plan runs again."})"));
        _screen = _f.open(new PlanScreen(QStringLiteral("p1")));
        button("resume")->click();
        QVERIFY(!anyEnabled());
        QTRY_COMPARE(loads(), 2);
        QTRY_COMPARE(_f.toasts(), QStringList{"The plan runs again."});
        // The toast has arrived but the slow reload has not, so the buttons must still be disabled
        // here.
        QVERIFY(!anyEnabled());
        QTRY_VERIFY(anyEnabled());
        // The reload's active status now offers Pause and Stop.
        QCOMPARE(shownActions(), QStringList({"Pause", "Stop"}));
    }

    void aRefusalReenablesWithoutAReload()
    {
        // A 422 refusal arrives after 150 ms, so the disabled state can be checked first.
        _f.reply("POST", action, QStringLiteral(R"({"success":false,"message":"This plan cannot do that now."})"), 422,
                 150ms);
        open(withStatus("paused"));
        button("resume")->click();
        QVERIFY(!anyEnabled());
        QTRY_VERIFY(_f.shownToast());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("This plan cannot do that now."));
        QVERIFY(_f.shownToast()->isError());
        // The buttons come back as soon as the refusal is shown, and the loads count stays at 1
        // because no reload follows.
        QVERIFY(anyEnabled());
        _f.settle();
        QCOMPARE(loads(), 1);
    }

    // The id is one query value: "&" or "#" in it add no field and cut nothing.
    void theIdGoesEncoded_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<std::string>("target");
        QTest::newRow("plain") << "rp123" << std::string("recurring/view?id=rp123");
        // Percent-encoding turns & into %26 and # into %23, while the POST body carries the raw id
        // inside JSON.
        QTest::newRow("& and #") << "a&b#c" << std::string("recurring/view?id=a%26b%23c");
    }
    void theIdGoesEncoded()
    {
        QFETCH(QString, id);
        QFETCH(std::string, target);
        _f.reply("GET", target, withStatus("paused"));
        _f.reply("POST", action, QStringLiteral(R"({"success":true})"));
        _screen = _f.open(new PlanScreen(id));
        QCOMPARE(int(_f.sent("GET", target).size()), 1);
        // A paused status proves the screen read the reply registered at the encoded target.
        QCOMPARE(_screen->plan()->value("status").toString(), QStringLiteral("paused"));
        button("resume")->click();
        QTRY_COMPARE(posts(), 1);
        QCOMPARE(QJsonDocument::fromJson(QByteArray::fromStdString(_f.sent("POST", action).front().body))
                     .object()
                     .value("id")
                     .toString(),
                 id);
    }

    void aFailedFirstLoadOffersARetry()
    {
        // A first load with success false puts the view into its error phase and shows the reply's
        // message.
        open(QStringLiteral(R"({"success":false,"message":"No such plan"})"));
        auto *body = _screen->findChild<LoadView *>();
        QCOMPARE(body->phase(), LoadView::Phase::error);
        QCOMPARE(body->loadError()->messageLabel()->text(), QStringLiteral("No such plan"));
        // A new reply is registered before the retry, so the retried load receives an active plan.
        _f.reply("GET", view, withStatus("active"));
        body->loadError()->retryButton()->click();
        QTRY_COMPARE(body->phase(), LoadView::Phase::content);
        QCOMPARE(shownActions(), QStringList({"Pause", "Stop"}));
    }

    void closedDuringTheRequest()
    {
        _f.reply("GET", view, withStatus("active"));
        // untilReleased holds this reply back until release() is called.
        _f.reply("POST", action, QStringLiteral(R"({"success":true,"message":"Paused"})"),
                 200, ScreenFixture::untilReleased);
        _screen = _f.open(new PlanScreen(QStringLiteral("p1")));
        button("pause")->click();
        QTRY_VERIFY(_f.dialog());
        QVERIFY(QTest::qWaitForWindowExposed(_f.dialog()));
        QVERIFY(_f.clickInDialog(QStringLiteral("confirm")));
        QTRY_COMPARE(posts(), 1);
        // The screen is closed while the POST is still pending; after release, no reload GET
        // follows and loads stays at 1.
        _f.closeTop();
        QVERIFY(!_screen);
        _f.release();
        _f.settle();
        QTest::qWait(50);
        QCOMPARE(loads(), 1);
    }

    void languageSwitchedWhileShown()
    {
        // A null total_payments gives the "until stopped" text, and with no dues member the
        // empty-dates label is present to be checked.
        open(withStatus("pending", R"("can_manage":true,"total_payments":null)"));
        _f.switchLanguage(QStringLiteral("sw"));
        // The open screen updates its texts after the switch without being reopened.
        QCOMPARE(value("how_many"), QStringLiteral("Hadi isimamishwe"));
        QCOMPARE(button("stop")->text(), QStringLiteral("Acha kabisa"));
        QCOMPARE(ScreenFixture::child<QLabel>(_screen, "noDates")->text(), QStringLiteral("Bado hakuna tarehe."));
    }
};

// QTEST_MAIN supplies main() with an application object, and the moc include is needed because a
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestRecurringPlan)
#include "tst_recurring_plan.moc"
