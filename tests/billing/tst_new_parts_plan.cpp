/*
 * Tests the screen that starts a parts plan through a ScreenFixture, which scripts the service's
 * replies and records each request sent. Each test scripts the reply to the create POST before
 * opening the form. It then types into the six text fields by object name, presses the start
 * button and reads back the posted body, the toast shown or the page on top of the navigator. init
 * signs in with the parts.view permission before every test, and cleanup closes overlays before
 * tearing the fixture down, so no dialog or toast reaches the next test. The due-date tile and its
 * picker are checked against dates counted from the current clock.
 */
#include "billing/new_parts_plan.h"
#include "billing/parts_screen.h"
#include "support/screen_fixture.h"
#include "ui/common/floating_button.h"
#include "ui/common/overlays.h"
#include "ui/common/text_field.h"
#include "ui/common/tile.h"
#include "ui/common/toast.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// Route of the create request; scripted replies and sent-request lookups both use it, so the two
// must match.
const std::string create = "parts/create";

// Takes the current date-time, adds `days` and formats only the date as yyyy-MM-dd, the form the
// tile shows and the body sends; ahead(56) is the default due day.
QString ahead(int days)
{
    return QDateTime::currentDateTime().addDays(days).date().toString("yyyy-MM-dd");
}

} // namespace

class TestNewPartsPlan : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // A QPointer, so a test can see the form was deleted once it closed, as closedDuringTheRequest
    // checks with isNull.
    QPointer<NewPlanScreen> _form;

    // The fixture shows the screen and hands it back; each test that opens replaces the pointer.
    void open() { _form = _f.open(new NewPlanScreen); }
    // Looks up the TextField by object name and returns its inner line edit; a name the form does
    // not have gives a null TextField and crashes here.
    QLineEdit *field(const char *name) const { return _form->findChild<TextField *>(QLatin1String(name))->edit(); }
    QPushButton *save() const { return _form->findChild<QPushButton *>(QStringLiteral("start_plan")); }
    Tile *finishBy() const { return _form->findChild<Tile *>(QStringLiteral("finish_by")); }
    void type(const QStringList &texts)
    {
        // Texts go into the fields in this order, so a list of four leaves cash_now and
        // min_payment empty, as the first data row does; more than six texts would read past this
        // array.
        const char *const names[] = {"name", "phone", "item", "total", "cash_now", "min_payment"};
        for (int i = 0; i < texts.size(); ++i)
            QTest::keyClicks(field(names[i]), texts[i]);
    }
    // Body of the first create POST; at(0) throws when nothing was sent, so callers wait for the
    // count first.
    std::string sentBody() const { return _f.sent("POST", create).at(0).body; }

private slots:
    // The fixture's local service starts once for the whole case, and the case stops at once if it
    // cannot.
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        _f.signIn({QStringLiteral("parts.view")});
    }
    void cleanup()
    {
        closeOverlays(_f.window());
        _f.tearDown();
    }

    // Every field goes trimmed and otherwise as typed, in order, the amounts
    // as their digits; the day untouched is 56 days after the form opened.
    void theBodyIsSentAsTyped_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("body");
        // The tail shared by every expected body: the due date 56 days ahead and the closing
        // brace, so each row spells out only the typed fields.
        const QString due = QStringLiteral(R"("due_date":")") + ahead(56) + QStringLiteral(R"("})");
        QTest::newRow("optional fields empty")
            << QStringList{" Neema Mushi ", "0712 345 678 ", "TV", "650000"}
            << R"({"name":"Neema Mushi","phone":"0712 345 678","item":"TV","total":"650000","cash_now":"","min_payment":"",)" + due;
        // "1,200,000/=" keeps its digits as 1200000 and "10k" keeps 10, while " Friji " and "
        // 50000 " lose only their blanks.
        QTest::newRow("keys that are no digits in the amounts")
            << QStringList{"Juma", "+255 754", " Friji ", "1,200,000/=", " 50000 ", "10k"}
            << R"({"name":"Juma","phone":"+255 754","item":"Friji","total":"1200000","cash_now":"50000","min_payment":"10",)" + due;
    }
    void theBodyIsSentAsTyped()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, body);
        _f.reply("POST", create, QStringLiteral(R"({"success":true,"message":"Started."})"));
        open();
        // The tile shows the default day before anything is typed, in the same yyyy-MM-dd form the
        // body uses.
        QCOMPARE(finishBy()->subtitleLabel()->text(), ahead(56));
        type(typed);
        save()->click();
        // QTRY_COMPARE waits for the request to arrive and proves exactly one was sent before the
        // body is read.
        QTRY_COMPARE(int(_f.sent("POST", create).size()), 1);
        QCOMPARE(QString::fromStdString(sentBody()), body);
    }

    void thePickersDays()
    {
        _f.reply("POST", create, QStringLiteral(R"({"success":true,"message":"Started."})"));
        open();
        QTest::mouseClick(finishBy(), Qt::LeftButton);
        QTRY_VERIFY(_f.dialog());
        QVERIFY(QTest::qWaitForWindowExposed(_f.dialog()));
        // Cancelling the picker must leave the default day in place.
        QVERIFY(_f.clickInDialog(QStringLiteral("cancel")));
        QTRY_VERIFY(!_f.dialog());
        QCOMPARE(finishBy()->subtitleLabel()->text(), ahead(56));

        QTest::mouseClick(finishBy(), Qt::LeftButton);
        QTRY_VERIFY(_f.dialog());
        QVERIFY(QTest::qWaitForWindowExposed(_f.dialog()));
        auto *calendar = _f.dialog()->findChild<QCalendarWidget *>();
        const QDateTime now = QDateTime::currentDateTime();
        // The first day offered is tomorrow, counted here as 86400 seconds from now.
        QCOMPARE(calendar->minimumDate(), now.addSecs(86400).date());
        QCOMPARE(calendar->maximumDate(), now.addDays(720).date());
        QCOMPARE(calendar->selectedDate(), now.addDays(56).date());
        // 900 days lies beyond the 720 the calendar allows.
        calendar->setSelectedDate(now.addDays(900).date()); // past the last day: it stays on the last
        QVERIFY(_f.clickInDialog(QStringLiteral("ok")));
        // After OK the tile shows the 720th day, the value the calendar kept.
        QTRY_COMPARE(finishBy()->subtitleLabel()->text(), ahead(720));
        save()->click();
        QTRY_COMPARE(int(_f.sent("POST", create).size()), 1);
        // Only the due date matters here, so just the end of the body is checked.
        QVERIFY(QString::fromStdString(sentBody()).endsWith(QStringLiteral(R"("due_date":")") + ahead(720) + "\"}"));
    }

    // A reply without "message" closes the form all the same: the plans
    // show an empty toast and reload.
    void aReplyWithoutMessageClosesTheForm()
    {
        // The list is scripted so the plans screen can load before the form is pushed from it.
        _f.reply("GET", "parts?show=open&q=", QStringLiteral(R"({"success":true,"plans":[],"can_manage":true})"));
        _f.reply("POST", create, QStringLiteral(R"({"success":true})"));
        QPointer<PartsScreen> plans = _f.open(new PartsScreen);
        plans->findChild<FloatingButton *>()->click();
        QTRY_VERIFY(qobject_cast<NewPlanScreen *>(_f.navigator()->top()));
        // The QTRY above has already proved the top page is a NewPlanScreen, so the static_cast
        // sees that type.
        _form = static_cast<NewPlanScreen *>(_f.navigator()->top());
        save()->click();
        QTRY_COMPARE(_f.navigator()->top(), plans.data());
        // Two loads of the list: one when the screen opened and the reload after the save.
        QTRY_COMPARE(int(_f.sent("GET", "parts?show=open&q=").size()), 2);
        // The opener tells the outcome once the form has closed, a turn of the event loop later.
        QTRY_VERIFY(_f.shownToast());
        QCOMPARE(_f.shownToast()->message(), QString());
        QVERIFY(!_f.shownToast()->isError());
    }

    void aRefusalKeepsTheFields()
    {
        // A 422 refusal that arrives 150 ms late, so the button can be seen disabled while the
        // request is pending.
        _f.reply("POST", create, QStringLiteral(R"({"success":false,"message":"Enter the price in digits."})"), 422,
                 150ms);
        open();
        type({"Juma", "0754318062", "TV", "120"});
        save()->click();
        // Checked before the late reply lands.
        QVERIFY(!save()->isEnabled());
        QTRY_VERIFY(_f.shownToast());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("Enter the price in digits."));
        QVERIFY(_f.shownToast()->isError());
        QVERIFY(save()->isEnabled());
        // After the refusal the form stays on top with its fields as typed.
        QCOMPARE(_f.navigator()->top(), _form.data());
        QCOMPARE(field("name")->text(), QStringLiteral("Juma"));
        QCOMPARE(field("total")->text(), QStringLiteral("120"));
    }

    void closedDuringTheRequest()
    {
        // untilReleased holds the reply until release() is called, so the form can be closed while
        // its request is pending.
        _f.reply("POST", create, QStringLiteral(R"({"success":true,"message":"Started."})"),
                 200, ScreenFixture::untilReleased);
        open();
        save()->click();
        QTRY_COMPARE(int(_f.sent("POST", create).size()), 1);
        _f.closeTop();
        // Closing the page deleted the form, which the QPointer shows as null.
        QVERIFY(_form.isNull());
        _f.release();
        // The member still learns how it went, over the window.
        QTRY_VERIFY(_f.shownToast());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("Started."));
    }

    // After the switch the button, placeholder and tile title are read in the new language; the
    // tile's date text stays in yyyy-MM-dd.
    void languageSwitchedWhileShown()
    {
        open();
        _f.switchLanguage(QStringLiteral("sw"));
        QCOMPARE(save()->text(), QStringLiteral("Anza mpango na tuma link"));
        QCOMPARE(field("item")->placeholderText(), QStringLiteral("Mf. TV ya inchi 43, friji"));
        QCOMPARE(finishBy()->titleLabel()->text(), QStringLiteral("Mwisho wa kulipa"));
        QCOMPARE(finishBy()->subtitleLabel()->text(), ahead(56));
    }
};

QTEST_MAIN(TestNewPartsPlan)
#include "tst_new_parts_plan.moc"
