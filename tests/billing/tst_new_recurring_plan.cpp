/*
 * Tests the form that saves a recurring plan: the frequencies passed to its constructor become
 * chips, and the minimum amount becomes a line under the amount field. open builds the screen from
 * a list of frequency keys, each labelled "Every " plus its key. init scripts a successful create
 * reply for every test, and aRefusalThenASave and closedDuringTheRequest script their own over it.
 * Tests type into fields and tap chips, language segments and the date tile, then compare or parse
 * the single POST body, read the error label, or await the value the form closes with. Several
 * checks depend on the current date; the first date, for one, defaults to tomorrow.
 */
#include "billing/new_recurring_plan.h"
#include "support/screen_fixture.h"
#include "ui/common/choice_chips.h"
#include "ui/common/form_save.h"
#include "ui/common/overlays.h"
#include "ui/common/page_value.h"
#include "ui/common/switch_button.h"
#include "ui/common/text_field.h"
#include "ui/common/tile.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDialog>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// Route of the create request, shared by scripted replies and sent-request lookups.
const std::string create = "recurring/create";

// Builds the key/label objects the constructor takes, e.g. key "week" with label "Every week"; no
// keys gives an empty list and so a form with no chips.
QList<QJsonObject> frequencies(const QStringList &keys)
{
    QList<QJsonObject> out;
    for (const QString &key : keys)
        out.append(QJsonObject{{"key", key}, {"label", QStringLiteral("Every ") + key}});
    return out;
}

// The current date moved by `fromToday` days, in the yyyy-MM-dd form the body's start_on uses;
// day(1) is tomorrow.
QString day(int fromToday)
{
    return QDate::currentDate().addDays(fromToday).toString("yyyy-MM-dd");
}

} // namespace

class TestNewRecurringPlan : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // A QPointer, so tests can check that the form was deleted after it closed.
    QPointer<NewRecurringPlanScreen> _form;

    // By default three chips, month among them, and a minimum of 1000.
    void open(const QStringList &keys = {"week", "month", "quarter"}, double minimum = 1000)
    {
        _form = _f.open(new NewRecurringPlanScreen(frequencies(keys), minimum));
    }
    // Finds the TextField by object name through the fixture and returns its inner line edit.
    QLineEdit *field(const char *name) const { return ScreenFixture::child<TextField>(_form, name)->edit(); }
    // The first ChoiceChips found on the form; the tests treat it as the form's only chip row.
    ChoiceChips *chips() const { return _form->findChild<ChoiceChips *>(); }
    QPushButton *save() const { return ScreenFixture::child<QPushButton>(_form, "save_plan"); }
    QLabel *error() const { return ScreenFixture::child<QLabel>(_form, "error"); }
    Tile *firstDate() const { return ScreenFixture::child<Tile>(_form, "first_date"); }
    // The body of the one create sent.
    QJsonObject sent() const
    {
        const auto posted = _f.sent("POST", create);
        // Parses the body only when exactly one create went out; otherwise the object is empty, so
        // a value() lookup compares as undefined instead of throwing.
        return posted.size() == 1 ? QJsonDocument::fromJson(QByteArray::fromStdString(posted.front().body)).object()
                                  : QJsonObject();
    }
    // Clicks save and waits until exactly one create was sent; QTRY_COMPARE fails the test once
    // its timeout passes.
    void saveAndWait()
    {
        save()->click();
        QTRY_COMPARE(int(_f.sent("POST", create).size()), 1);
    }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        _f.signIn({QStringLiteral("recurring.view")});
        // Every test starts with this success scripted for the create route.
        _f.reply("POST", create, QStringLiteral(R"({"success":true,"message":"Plan saved."})"));
    }
    void cleanup()
    {
        closeOverlays(_f.window());
        _f.tearDown();
    }

    // Every field in its order, texts trimmed (the phone as typed), the
    // schedule and language chosen, "send_sms" an integer.
    void theBodyOfAFilledForm()
    {
        open();
        // The blanks around the name are typed so the body can show them trimmed.
        QTest::keyClicks(field("customer_name"), QStringLiteral("  Juma Ali "));
        // The phone's inner blanks and dash stay in the body; only its ends are trimmed.
        QTest::keyClicks(field("phone"), QStringLiteral(" +255 712-345 678 "));
        QTest::keyClicks(field("what_for"), QStringLiteral(" Ada ya shule, Kidato cha 2 "));
        QTest::keyClicks(field("amount_each_time"), QStringLiteral("150000"));
        QTest::keyClicks(field("how_many"), QStringLiteral("10"));
        QTest::mouseClick(chips()->chip(QStringLiteral("week")), Qt::LeftButton);
        // Picks the Swahili language segment, so "language" goes as "sw".
        ScreenFixture::child<QToolButton>(_form, "segment_sw")->click();
        saveAndWait();
        // Keys go in the form's order, start_on is tomorrow because the date tile was not touched,
        // and send_sms is 1 because the invite switch was left on.
        QCOMPARE(QString::fromStdString(_f.sent("POST", create).front().body),
                 QStringLiteral(R"({"customer_name":"Juma Ali","customer_phone":"+255 712-345 678",)"
                                R"("description":"Ada ya shule, Kidato cha 2","amount":"150000","frequency":"week",)"
                                R"("start_on":"%1","total_payments":"10","language":"sw","send_sms":1})")
                     .arg(day(1)));
    }

    // Nothing is checked before sending: an empty form goes as it is.
    void anEmptyFormIsSent()
    {
        open();
        // Turning the invite switch off makes send_sms 0 in the body.
        ScreenFixture::child<SwitchTile>(_form, "send_invite_sms")->toggle()->click();
        saveAndWait();
        // With nothing chosen, frequency is "month", language "en" and start_on tomorrow.
        QCOMPARE(QString::fromStdString(_f.sent("POST", create).front().body),
                 QStringLiteral(R"({"customer_name":"","customer_phone":"","description":"","amount":"",)"
                                R"("frequency":"month","start_on":"%1","total_payments":"","language":"en","send_sms":0})")
                     .arg(day(1)));
    }

    void theScheduleChips_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("tapped"); // "" for none
        QTest::addColumn<QString>("checked"); // the chip checked at first, "" for none
        QTest::addColumn<QString>("sent");
        // With no chips offered, and with no month among them, the body still sends "month".
        QTest::newRow("none offered") << QStringList{} << "" << "" << "month";
        QTest::newRow("no month among them") << QStringList{"week", "quarter"} << "" << "" << "month";
        // When month is offered it starts checked.
        QTest::newRow("month offered, untouched") << QStringList{"week", "month"} << "" << "month" << "month";
        QTest::newRow("another tapped") << QStringList{"week", "month"} << "week" << "month" << "week";
        // Tapping the chip already checked keeps it checked instead of turning it off.
        QTest::newRow("the chosen one tapped again") << QStringList{"week", "month"} << "month" << "month" << "month";
    }
    void theScheduleChips()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, tapped);
        QFETCH(QString, checked);
        QFETCH(QString, sent);
        open(keys);
        // The chips appear in the order of the keys passed in.
        QCOMPARE(chips()->values(), keys);
        for (const QString &key : keys) {
            QCOMPARE(chips()->chip(key)->text(), QStringLiteral("Every ") + key);
            // Only the chip named in "checked" is on; an empty "checked" means none is on.
            QCOMPARE(chips()->chip(key)->isChecked(), key == checked);
        }
        if (!tapped.isEmpty()) {
            QTest::mouseClick(chips()->chip(tapped), Qt::LeftButton);
            for (const QString &key : keys)
                QCOMPARE(chips()->chip(key)->isChecked(), key == tapped);
        }
        saveAndWait();
        // this-> is needed because the local QString named sent hides the member function.
        QCOMPARE(this->sent().value("frequency").toString(), sent);
    }

    void onlyDigitsInTheNumbers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("kept");
        // Typing drops each key that is not a digit, so "15a00x0" keeps 15000.
        QTest::newRow("amount typed") << "amount_each_time" << false << "15a00x0" << "15000";
        // A typed dot or comma stays in the field as typed.
        QTest::newRow("amount typed with cents, shown as typed") << "amount_each_time" << false << "1500.50" << "1500.50";
        QTest::newRow("count typed with a decimal comma, shown as typed") << "how_many" << false << "2,5" << "2,5";
        // A paste loses its currency text, thousands commas and a zero decimal part, so "TSh
        // 1,500.00" becomes 1500.
        QTest::newRow("amount pasted") << "amount_each_time" << true << "TSh 1,500.00" << "1500";
        // A paste with non-zero cents, like one with words, leaves the field empty.
        QTest::newRow("amount pasted with cents") << "amount_each_time" << true << "TSh 1,500.50" << "";
        QTest::newRow("count typed") << "how_many" << false << "1o2" << "12";
        QTest::newRow("count pasted") << "how_many" << true << "1,200" << "1200";
        QTest::newRow("count pasted with words") << "how_many" << true << "12 times" << "";
    }
    void onlyDigitsInTheNumbers()
    {
        QFETCH(QString, name);
        QFETCH(bool, pasted);
        QFETCH(QString, entered);
        QFETCH(QString, kept);
        open();
        // field() takes a char pointer, so the data-row name is turned into Latin-1 bytes first.
        QLineEdit *edit = field(name.toLatin1().constData());
        if (pasted) {
            // The paste goes through the system clipboard, with focus set first as a user's paste
            // would have it.
            QApplication::clipboard()->setText(entered);
            edit->setFocus();
            edit->paste();
        } else {
            QTest::keyClicks(edit, entered);
        }
        QCOMPARE(edit->text(), kept);
    }

    void theWhatForFieldStopsAt150()
    {
        open();
        QTest::keyClicks(field("what_for"), QString(160, QLatin1Char('x')));
        // 160 characters typed, only the first 150 kept.
        QCOMPARE(field("what_for")->text().size(), 150);
    }

    void theSmallestAmountUnderTheField_data()
    {
        QTest::addColumn<double>("minimum");
        QTest::addColumn<QString>("line");
        // A whole minimum shows with thousands separators and no decimals, while 2500.5 shows two
        // decimals as 2,500.50.
        QTest::newRow("1000") << 1000.0 << "Minimum: TSh 1,000";
        QTest::newRow("2500.5") << 2500.5 << "Minimum: TSh 2,500.50";
    }
    void theSmallestAmountUnderTheField()
    {
        QFETCH(double, minimum);
        QFETCH(QString, line);
        // No chips are needed here, only the minimum.
        open({}, minimum);
        QStringList texts;
        // Every label under the amount field is collected; QVERIFY2 prints them all when none
        // holds the line.
        for (QLabel *label : ScreenFixture::child<TextField>(_form, "amount_each_time")->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY2(texts.contains(line), qPrintable(texts.join(" | ")));
    }

    // Untouched, the first date is tomorrow; picked, the day itself; cancelled, no change.
    void theFirstDate()
    {
        open();
        const QDate tomorrow = QDate::currentDate().addDays(1);
        // The year is shown only when tomorrow falls in a different year, which happens when the
        // test runs on the last day of a year.
        const QString shown = tomorrow.year() == QDate::currentDate().year() ? tomorrow.toString("d MMM")
                                                                              : tomorrow.toString("d MMM yyyy");
        QCOMPARE(firstDate()->subtitleLabel()->text(), shown);
        // The form's own firstDate() must agree with what the tile shows.
        QCOMPARE(_form->firstDate(), tomorrow);

        QTest::mouseClick(firstDate(), Qt::LeftButton);
        QTRY_VERIFY(_f.dialog());
        QVERIFY(_f.clickInDialog(QStringLiteral("cancel")));
        QTRY_VERIFY(!_f.dialog());
        QCOMPARE(_form->firstDate(), tomorrow);

        QTest::mouseClick(firstDate(), Qt::LeftButton);
        QTRY_VERIFY(_f.dialog());
        auto *calendar = _f.dialog()->findChild<QCalendarWidget *>();
        const QDate today = QDate::currentDate();
        // Today may be chosen, and at most 365 days ahead.
        QCOMPARE(calendar->minimumDate(), today);
        QCOMPARE(calendar->maximumDate(), today.addDays(365));
        QCOMPARE(calendar->selectedDate(), tomorrow);
        calendar->setSelectedDate(today);
        QVERIFY(_f.clickInDialog(QStringLiteral("ok")));
        // A first date of today shows as "Today" instead of a day and month.
        QTRY_COMPARE(firstDate()->subtitleLabel()->text(), QStringLiteral("Today"));
        saveAndWait();
        // The chosen day, today, is sent as start_on.
        QCOMPARE(sent().value("start_on").toString(), day(0));
    }

    // A refusal shows in red above the button and keeps everything typed;
    // a success closes the form with the whole reply.
    void aRefusalThenASave()
    {
        // Two replies used in turn: the first create is refused with 422, the second succeeds with
        // an id.
        _f.replies("POST", create,
                   {local::Reply::json(R"({"success":false,"message":"The smallest amount is TSh 1,000."})", 422),
                    local::Reply::json(R"({"success":true,"message":"Plan saved.","id":"rp9"})")});
        // closed receives the value the form closes with and done turns true when the awaiting
        // coroutine ends; both are shared so the coroutine and the test read the same objects.
        const auto closed = std::make_shared<std::optional<QVariant>>();
        const auto done = std::make_shared<bool>(false);
        auto *form = new NewRecurringPlanScreen(frequencies({"month"}), 1000);
        _form = form;
        // The lambda captures nothing and takes everything as parameters, which are copied into
        // the coroutine frame; captures would live in the temporary lambda object, which ends with
        // this statement while the coroutine is still suspended.
        [](QWidget *context, QWidget *page, std::shared_ptr<std::optional<QVariant>> out,
           std::shared_ptr<bool> finished) -> QCoro::Task<> {
            *out = co_await pushForValue(context, page);
            *finished = true;
        }(_f.navigator()->top(), form, closed, done);
        // Waits until the pushed form has finished loading before typing into it.
        _f.waitLoaded(form);
        QTest::keyClicks(field("customer_name"), QStringLiteral("Amina"));
        QTest::keyClicks(field("amount_each_time"), QStringLiteral("500"));
        QVERIFY(!error()->isVisible());
        save()->click();
        // Saving disables the button until the reply comes back.
        QVERIFY(!save()->isEnabled());
        QTRY_VERIFY(error()->isVisible());
        QCOMPARE(error()->text(), QStringLiteral("The smallest amount is TSh 1,000."));
        // After the refusal the message shows in the error label, and the button works again with
        // the form still on top and its fields kept.
        QVERIFY(save()->isEnabled());
        QCOMPARE(_f.navigator()->top(), form);
        QCOMPARE(field("customer_name")->text(), QStringLiteral("Amina"));
        QCOMPARE(field("amount_each_time")->text(), QStringLiteral("500"));

        save()->click();
        QTRY_VERIFY(*done);
        // The successful save closed the form, and the form was deleted.
        QVERIFY(!_form);
        QVERIFY(closed->has_value());
        // The closing value carries a FormOutcome whose reply is the whole JSON the service sent.
        const std::optional<QJsonObject> saved = (*closed)->value<FormOutcome>().reply;
        QVERIFY(saved.has_value());
        QCOMPARE(*saved, QJsonObject({{"success", true}, {"message", "Plan saved."}, {"id", "rp9"}}));
    }

    void closedDuringTheRequest()
    {
        // Held until release(), so the form can be closed while the request is pending.
        _f.reply("POST", create, QStringLiteral(R"({"success":true,"message":"Plan saved."})"),
                 200, ScreenFixture::untilReleased);
        open();
        save()->click();
        QTRY_COMPARE(int(_f.sent("POST", create).size()), 1);
        _f.closeTop();
        QVERIFY(!_form);
        _f.release();
        // The member still learns how it went, over the window.
        QTRY_COMPARE(_f.toasts(), QStringList{"Plan saved."});
    }

    void languageSwitchedWhileShown()
    {
        open();
        _f.switchLanguage(QStringLiteral("sw"));
        // The field's label, read through the TextField's label(), follows the new language.
        QCOMPARE(ScreenFixture::child<TextField>(_form, "how_many")->label()->text(),
                 QStringLiteral("Idadi ya malipo (si lazima)"));
        QCOMPARE(save()->text(), QStringLiteral("Hifadhi mpango"));
        // The customer's language stays as it was when the form opened.
        QCOMPARE(_form->language(), QStringLiteral("en"));
        // The English segment stays checked, matching language().
        QVERIFY(ScreenFixture::child<QToolButton>(_form, "segment_en")->isChecked());
    }
};

QTEST_MAIN(TestNewRecurringPlan)
#include "tst_new_recurring_plan.moc"
