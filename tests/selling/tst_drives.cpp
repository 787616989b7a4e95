/*
 * Tests the drives list screen against replies scripted per method and path through ScreenFixture.
 * Each test scripts its GET and POST answers, opens a MichangoScreen, clicks or types into it,
 * then checks its widgets and the requests counted by sent(). Rows from each _data method reach
 * the test through QFETCH. init signs in with the view right before every test, and cleanup closes
 * overlays before tearing down, so scripts and windows do not carry over between tests. main sets
 * a clock zone ahead of UTC before QApplication starts, so the day sent on create is checked away
 * from UTC.
 */
#include "selling/drive_card.h"
#include "selling/drive_screen.h"
#include "selling/drives_screen.h"
#include "support/screen_fixture.h"
#include "ui/common/choice_chips.h"
#include "ui/common/overlays.h"
#include "ui/common/pill.h"
#include "ui/common/sheet.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/tile.h"
#include "ui/common/toast.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <chrono>
#include <ctime>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// Parses literal JSON; text that is not a JSON object gives an empty object, because
// QJsonDocument::object() returns one then.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Sample open drive: 500,000 raised of a 2,000,000 target is the quarter the card's bar shows, and
// pledge_left 20,000 ends the counts line.
const QJsonObject wedding = object(R"({"id":"d1","title":"Wedding","state_label":"Open","open":true,"raised":500000,)"
                                   R"("target":2000000,"pledges":3,"gifts":5,"pledge_left":20000})");

// Builds a list reply holding the items in order. can_manage defaults to true so the new-drive
// button shows. Compact output keeps the body on one line.
QString list(const QList<QJsonObject> &items, bool canManage = true)
{
    QJsonArray array;
    for (const QJsonObject &item : items)
        array.append(item);
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"success", true}, {"items", array}, {"can_manage", canManage}}).toJson(QJsonDocument::Compact));
}

// The next 5 March: a day and a month of one digit each, always within the picker's two years.
QDate fifthOfMarch()
{
    const QDate today = QDate::currentDate();
    const QDate thisYear(today.year(), 3, 5);
    // Strictly before: on 5 March itself this gives next year's date, which is still within the
    // 730 days the picker allows.
    return today < thisYear ? thisYear : QDate(today.year() + 1, 3, 5);
}

} // namespace

// One fixture serves every test; QPointer turns null once the navigator deletes the screen, which
// closedDuringTheRequest checks.
class TestDrives : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    QPointer<MichangoScreen> _screen;

    // Before anything is scripted: a fresh start clears the scripts.
    void wide()
    {
        _f.tearDown();
        _f.setUp(ScreenFixture::Layout::wide);
        _f.signIn({QStringLiteral("contributions.view")});
    }
    // The first list load goes out on opening, so its reply must be scripted before this is
    // called.
    void open() { _screen = _f.open(new MichangoScreen); }
    QList<DriveCard *> cards() const { return _screen->findChildren<DriveCard *>(); }
    // Counts GET requests sent for one status; "open" is the status the screen loads first.
    int loads(const char *status = "open") const
    {
        return int(_f.sent("GET", std::string("michango?status=") + status).size());
    }
    // A sheet that is finishing counts as gone, so waiting for !newSheet() ends when the close
    // starts, not when the widget is deleted.
    QWidget *newSheet() const
    {
        Sheet *sheet = _f.window()->findChild<Sheet *>();
        return sheet && !sheet->isFinished() ? sheet->findChild<QWidget *>(QStringLiteral("newDriveSheet")) : nullptr;
    }
    void startNew()
    {
        QTest::mouseClick(_screen->findChild<QPushButton *>(QStringLiteral("new_drive")), Qt::LeftButton);
        QTRY_VERIFY(newSheet());
    }
    Tile *lastDay() const { return newSheet()->findChild<Tile *>(QStringLiteral("last_day")); }
    QCalendarWidget *picker()
    {
        QTest::mouseClick(lastDay(), Qt::LeftButton);
        // QTRY_VERIFY returns from its function on failure, which a method returning a pointer
        // cannot do, so it runs inside a void lambda; a failed wait leaves the dialog null and
        // null is returned.
        [this] { QTRY_VERIFY(_f.dialog()); }();
        return _f.dialog() ? _f.dialog()->findChild<QCalendarWidget *>() : nullptr;
    }
    void pick(const QDate &day)
    {
        QCalendarWidget *calendar = picker();
        QVERIFY(calendar);
        calendar->setSelectedDate(day);
        // The choice only counts once "ok" is pressed; the wait keeps the next picker() from
        // finding the closing dialog.
        QVERIFY(_f.clickInDialog(QStringLiteral("ok")));
        QTRY_VERIFY(!_f.dialog());
    }

private slots:
    // The local service starts once for the whole run; each test only scripts its replies.
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        // Runs before every test function and before each data row, so each row starts signed in
        // with a fresh script.
        _f.setUp();
        _f.signIn({QStringLiteral("contributions.view")});
    }
    void cleanup()
    {
        // Overlays close first, so a picker or sheet left open by a failed check does not outlive
        // its window.
        closeOverlays(_f.window());
        _f.tearDown();
    }

    // Each row lays `changes` over the sample drive, a null value removing the key. "raised above
    // the target" gives 2,500,000 / 2,000,000 = 1.25, yet the bar expects 1.0. "nothing sent"
    // shows that absent figures count as zero and an absent "open" as closed.
    void theCard_data()
    {
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<QString>("raised");
        QTest::addColumn<double>("bar"); // -1: no bar
        QTest::addColumn<QString>("counts");
        QTest::addColumn<bool>("green");
        QTest::newRow("a quarter") << QJsonObject() << "TSh 500,000 / TSh 2,000,000" << 0.25
                                   << "3 pledges · 5 gifts · left TSh 20,000" << true;
        QTest::newRow("no target") << QJsonObject{{"target", 0}} << "TSh 500,000" << -1.0
                                   << "3 pledges · 5 gifts · left TSh 20,000" << true;
        QTest::newRow("raised above the target") << QJsonObject{{"raised", 2500000}}
                                                 << "TSh 2,500,000 / TSh 2,000,000" << 1.0
                                                 << "3 pledges · 5 gifts · left TSh 20,000" << true;
        QTest::newRow("nothing left on pledges, closed")
            << QJsonObject{{"pledge_left", 0}, {"open", false}, {"state_label", "Closed"}}
            << "TSh 500,000 / TSh 2,000,000" << 0.25 << "3 pledges · 5 gifts" << false;
        QTest::newRow("nothing sent") << QJsonObject{{"raised", QJsonValue()}, {"target", QJsonValue()},
                                                     {"pledges", QJsonValue()}, {"gifts", QJsonValue()},
                                                     {"pledge_left", QJsonValue()}, {"open", QJsonValue()}}
                                      << "TSh 0" << -1.0 << "0 pledges · 0 gifts" << false;
    }
    void theCard()
    {
        QFETCH(QJsonObject, changes);
        QFETCH(QString, raised);
        QFETCH(double, bar);
        QFETCH(QString, counts);
        QFETCH(bool, green);
        QJsonObject drive = wedding;
        for (auto it = changes.begin(); it != changes.end(); ++it)
            it.value().isNull() ? void(drive.remove(it.key())) : void(drive.insert(it.key(), it.value()));
        _f.reply("GET", "michango?status=open", list({drive}));
        open();
        QCOMPARE(cards().size(), 1);
        DriveCard *card = cards().at(0);
        QCOMPARE(card->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Wedding"));
        QCOMPARE(card->findChild<QLabel *>(QStringLiteral("raised"))->text(), raised);
        QCOMPARE(card->findChild<QLabel *>(QStringLiteral("counts"))->text(), counts);
        QWidget *share = card->findChild<QWidget *>(QStringLiteral("raisedBar"));
        // isVisible is only true on a shown window, which open() provides.
        QCOMPARE(share->isVisible(), bar >= 0);
        if (bar >= 0)
            QCOMPARE(share->property("share").toDouble(), bar);
        // The pill colour follows "open": done when open, cancelled otherwise.
        QCOMPARE(card->findChild<Pill *>()->color(), QColor(green ? StatusColors::done : StatusColors::cancelled));
    }

    void noDrives()
    {
        // The reply has no items and no can_manage, so the empty text shows and the new-drive
        // button stays hidden.
        _f.reply("GET", "michango?status=open", QStringLiteral(R"({"success":true})"));
        open();
        QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("noDrives"))->text(), QStringLiteral("No drives here."));
        QVERIFY(!_screen->findChild<QPushButton *>(QStringLiteral("new_drive"))->isVisible());
    }

    // Three columns from 1250 pixels inside the padding, two below.
    void theGrid_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("1249") << 1249 << 2;
        QTest::newRow("1250") << 1250 << 3;
    }
    // The widths sit on either side of the three-column edge, 1249 giving two columns and 1250
    // giving three.
    void theGrid()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        wide();
        // Four cards make sure a second row exists for both two and three columns.
        _f.reply("GET", "michango?status=open", list({wedding, wedding, wedding, wedding}));
        open();
        QWidget *grid = _screen->findChild<QWidget *>(QStringLiteral("driveGrid"));
        QVERIFY(grid);
        // The window's width that leaves the grid exactly `width`.
        for (int i = 0; i < 3 && grid->width() != width; ++i) {
            // The window grows or shrinks by the gap between the grid and the wanted width. qWait
            // lets the layout run before the next check. Up to three tries are made, since one
            // resize may not land exactly.
            _f.window()->resize(_f.window()->width() + width - grid->width(), 800);
            QTest::qWait(20);
        }
        QCOMPARE(grid->width(), width);
        // Columns are counted as distinct left edges of the cards.
        QSet<int> lefts;
        for (DriveCard *card : cards())
            lefts.insert(card->x());
        QCOMPARE(int(lefts.size()), columns);
        // For 1250 and 3 columns: (1250 - 24) / 3 = 408 after integer division. For 1249 and 2:
        // (1249 - 12) / 2 = 618. One pixel of slack covers rounding.
        const int cardWidth = (width - 12 * (columns - 1)) / columns;
        QVERIFY(qAbs(cards().at(0)->width() - cardWidth) <= 1);
        // The card at index `columns` opens the second row, one card height plus the 12-pixel gap
        // below the first.
        QCOMPARE(cards().at(columns)->y(), cards().at(0)->height() + 12);
    }

    // Choosing a chip, the chosen one included, loads at once; the drives stay meanwhile.
    void theChips()
    {
        _f.reply("GET", "michango?status=open", list({wedding}));
        // The closed reply waits for release(), so the old cards can be seen while it loads.
        _f.reply("GET", "michango?status=closed", list({}), 200, ScreenFixture::untilReleased);
        open();
        auto *chips = _screen->findChild<ChoiceChips *>();
        // Clicking the chip already chosen still sends a second open load.
        QTest::mouseClick(chips->chip(QStringLiteral("open")), Qt::LeftButton);
        QTRY_COMPARE(loads(), 2);
        QTest::mouseClick(chips->chip(QStringLiteral("closed")), Qt::LeftButton);
        QTRY_COMPARE(loads("closed"), 1);
        // While the closed load is pending, the previous card stays.
        QCOMPARE(cards().size(), 1);
        _f.release();
        QTRY_VERIFY(_screen->findChild<QLabel *>(QStringLiteral("noDrives")));
        QCOMPARE(_screen->status(), QStringLiteral("closed"));
        QVERIFY(chips->chip(QStringLiteral("closed"))->isChecked());
    }

    // The issue's case: a slow reply for the chip chosen before ("open") must
    // not replace the one chosen last ("closed"), in either order of arrival.
    void anOvertakenChipIsDropped_data()
    {
        QTest::addColumn<int>("openMs");
        QTest::addColumn<int>("closedMs");
        QTest::newRow("the earlier chip answers last") << 400 << 0;
        QTest::newRow("the earlier chip answers first") << 0 << 400;
    }

    void anOvertakenChipIsDropped()
    {
        QFETCH(int, openMs);
        QFETCH(int, closedMs);
        _f.reply("GET", "michango?status=open", list({wedding}));
        open();
        QCOMPARE(cards().size(), 1);
        // Each status is scripted again after the first load, with the data row's delay, so the
        // two answers arrive in either order.
        _f.reply("GET", "michango?status=open", list({wedding}), 200, std::chrono::milliseconds(openMs));
        _f.reply("GET", "michango?status=closed", list({}), 200, std::chrono::milliseconds(closedMs));
        auto *chips = _screen->findChild<ChoiceChips *>();
        QTest::mouseClick(chips->chip(QStringLiteral("open")), Qt::LeftButton);
        QTest::mouseClick(chips->chip(QStringLiteral("closed")), Qt::LeftButton);
        QTRY_COMPARE(loads("closed"), 1);
        // settle lets both delayed replies arrive before the screen is checked.
        _f.settle();
        QVERIFY(chips->chip(QStringLiteral("closed"))->isChecked());
        QVERIFY(cards().isEmpty());
        QVERIFY(_screen->findChild<QLabel *>(QStringLiteral("noDrives")));
    }

    void aDrivePageClosedLoadsTheList()
    {
        _f.reply("GET", "michango?status=open", list({wedding}));
        _f.reply("GET", "michango/view?id=d1", QStringLiteral(R"({"success":true,"drive":{"id":"d1","title":"Wedding"}})"));
        open();
        // Opening a drive does not reload the list; only closing its page does, taking the count
        // from 1 to 2.
        QTest::mouseClick(cards().at(0), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<DriveScreen *>(_f.navigator()->top()));
        QCOMPARE(static_cast<DriveScreen *>(_f.navigator()->top())->id(), QStringLiteral("d1"));
        QCOMPARE(loads(), 1);
        _f.closeTop();
        QTRY_COMPARE(loads(), 2);
    }

    // The fields in their order; a day is the calendar's day in any zone (the test runs at UTC+3).
    void theCreateBody_data()
    {
        QTest::addColumn<QString>("day"); // "none", "picked", "cleared"
        QTest::addColumn<QString>("endsOn");
        QTest::newRow("no last day") << "none" << "";
        QTest::newRow("picked") << "picked" << fifthOfMarch().toString("yyyy-MM-dd");
        QTest::newRow("picked, then cleared") << "cleared" << "";
    }
    void theCreateBody()
    {
        QFETCH(QString, day);
        QFETCH(QString, endsOn);
        // Guards the row's premise: the expected date has a one-digit day and month, which
        // "yyyy-MM-dd" must pad.
        QVERIFY(fifthOfMarch().toString("yyyy-MM-dd").endsWith("-03-05"));
        // An empty list with can_manage gives the new-drive button without any card.
        _f.reply("GET", "michango?status=open", QStringLiteral(R"({"success":true,"can_manage":true})"));
        _f.reply("POST", "michango/create", QStringLiteral(R"({"success":true,"id":"d9","message":"Started."})"));
        _f.reply("GET", "michango/view?id=d9", QStringLiteral(R"({"success":true,"drive":{"id":"d9","title":"Harusi"}})"));
        open();
        startNew();
        QWidget *sheet = newSheet();
        QCOMPARE(sheet->findChild<TextField *>(QStringLiteral("smallest_gift"))->edit()->placeholderText(),
                 QStringLiteral("1000"));
        // Blanks around the name are typed on purpose; the body expects "Harusi" trimmed.
        QTest::keyClicks(sheet->findChild<TextField *>(QStringLiteral("drive_name"))->edit(), QStringLiteral(" Harusi "));
        QTest::keyClicks(sheet->findChild<QPlainTextEdit *>(QStringLiteral("drive_story")), QStringLiteral("Tuchangie"));
        // Entered with separators; the body carries "2000000".
        sheet->findChild<TextField *>(QStringLiteral("target"))->edit()->insert(QStringLiteral("2,000,000"));
        QCOMPARE(lastDay()->subtitleLabel()->text(), QStringLiteral("None (until you close it)"));
        if (day != QLatin1String("none")) {
            pick(fifthOfMarch());
            QCOMPARE(lastDay()->subtitleLabel()->text(),
                     fifthOfMarch().toString(fifthOfMarch().year() == QDate::currentDate().year() ? "d MMM" : "d MMM yyyy"));
            // Opened again: on a month ahead, from today to two years on.
            QCalendarWidget *calendar = picker();
            // The picker does not reopen on the day picked: it starts 30 days ahead, with today as
            // the first choice.
            QCOMPARE(calendar->selectedDate(), QDate::currentDate().addDays(30));
            QCOMPARE(calendar->minimumDate(), QDate::currentDate());
            QCOMPARE(calendar->maximumDate(), QDate::currentDate().addDays(730));
            QVERIFY(_f.clickInDialog(QStringLiteral("cancel")));
            QTRY_VERIFY(!_f.dialog());
        }
        if (day == QLatin1String("cleared")) {
            // Clearing puts back the no-day text and an empty ends_on.
            QTest::mouseClick(sheet->findChild<QToolButton *>(QStringLiteral("clearDay")), Qt::LeftButton);
            QTRY_COMPARE(lastDay()->subtitleLabel()->text(), QStringLiteral("None (until you close it)"));
        }
        sheet->findChild<QPushButton *>(QStringLiteral("save"))->click();
        QTRY_COMPARE(int(_f.sent("POST", "michango/create").size()), 1);
        // Fields in this exact order. min_amount is left blank, show_names 1 and show_amounts 0
        // are the form's starting choices, and ends_on is empty unless a day is kept.
        const QString expected = QString::fromLatin1(
            "{\"title\":\"Harusi\",\"description\":\"Tuchangie\",\"target\":\"2000000\",\"min_amount\":\"\","
            "\"ends_on\":\"%1\",\"show_names\":1,\"show_amounts\":0,\"language\":\"en\"}");
        QCOMPARE(QString::fromStdString(_f.sent("POST", "michango/create").at(0).body), expected.arg(endsOn));
        // Its message, then its page.
        QTRY_VERIFY(qobject_cast<DriveScreen *>(_f.navigator()->top()));
        QCOMPARE(static_cast<DriveScreen *>(_f.navigator()->top())->id(), QStringLiteral("d9"));
        QCOMPARE(_f.toasts(), QStringList{"Started."});
    }

    // A create without an answer loads the list under a chip that holds
    // the new drive, which is open: from "Closed" the list goes to "Open".
    void aCreateWithoutAnAnswerShowsTheChipThatHoldsIt_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("after");
        QTest::newRow("closed") << "closed" << "open";
        QTest::newRow("all") << "all" << "all";
        QTest::newRow("open") << "open" << "open";
    }
    void aCreateWithoutAnAnswerShowsTheChipThatHoldsIt()
    {
        QFETCH(QString, shown);
        QFETCH(QString, after);
        const QJsonObject harusi = object(R"({"id":"d9","title":"Harusi","state_label":"Open","open":true})");
        _f.reply("GET", "michango?status=open", list({wedding}));
        // The chosen chip's list is empty, so any card seen later comes from the reload after the
        // create.
        _f.reply("GET", "michango?status=" + shown.toStdString(), list({}));
        open();
        QTest::mouseClick(_screen->findChild<ChoiceChips *>()->chip(shown), Qt::LeftButton);
        // Choosing "open" again is its second open load; any other chip is its first.
        QTRY_COMPARE(loads(shown.toUtf8().constData()), shown == QLatin1String("open") ? 2 : 1);
        _f.settle();
        // Loads of the expected chip so far, so the wait below sees the one the create starts.
        const int before = loads(after.toUtf8().constData());
        _f.reply("GET", "michango?status=" + after.toStdString(), list({wedding, harusi}));
        // The create never gets an answer, so the screen has to show the new drive by reloading.
        _f.reply("POST", "michango/create", local::Reply::unanswered());
        startNew();
        QTest::keyClicks(newSheet()->findChild<TextField *>(QStringLiteral("drive_name"))->edit(), QStringLiteral("Harusi"));
        QTest::mouseClick(newSheet()->findChild<QPushButton *>(QStringLiteral("save")), Qt::LeftButton);
        QTRY_VERIFY(loads(after.toUtf8().constData()) > before);
        QTRY_COMPARE(cards().size(), 2);
        QCOMPARE(_screen->status(), after);
        QVERIFY(_screen->findChild<ChoiceChips *>()->chip(after)->isChecked());
        _f.settle();
        // Settling does not produce a second create.
        QCOMPARE(int(_f.sent("POST", "michango/create").size()), 1);
    }

    void twoFastSavesSendOne()
    {
        _f.reply("GET", "michango?status=open", QStringLiteral(R"({"success":true,"can_manage":true})"));
        // A 422 after 150 ms keeps the first save in flight while the second click lands.
        _f.reply("POST", "michango/create", QStringLiteral(R"({"success":false,"message":"Enter a name."})"),
                 422, 150ms);
        open();
        startNew();
        auto *save = newSheet()->findChild<QPushButton *>(QStringLiteral("save"));
        save->click();
        save->click();
        // The button is disabled as soon as the first save goes out, which is why the second click
        // sends nothing.
        QVERIFY(!save->isEnabled());
        auto *error = newSheet()->findChild<QLabel *>(QStringLiteral("error"));
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("Enter a name."));
        QCOMPARE(int(_f.sent("POST", "michango/create").size()), 1);
        // The error reply enables the button again for another try.
        QVERIFY(save->isEnabled());
    }

    void closedDuringTheRequest()
    {
        _f.reply("GET", "michango?status=open", list({wedding}), 200, ScreenFixture::untilReleased);
        // Pushed directly instead of open(), because the load is held and nothing waits for it.
        _screen = new MichangoScreen;
        _f.navigator()->push(_screen);
        QTRY_COMPARE(loads(), 1);
        _f.closeTop();
        // Closing the top page deletes the screen while its load is still held.
        QVERIFY(_screen.isNull());
        _f.release();
        // The held reply is delivered to a deleted screen; the test checks only that the run goes
        // on.
        _f.settle();
    }

    void languageSwitchedWhileShown()
    {
        _f.reply("GET", "michango?status=open", list({wedding}));
        open();
        _f.switchLanguage(QStringLiteral("sw"));
        // The texts change with the language without another load.
        QCOMPARE(cards().at(0)->findChild<QLabel *>(QStringLiteral("counts"))->text(),
                 QStringLiteral("Ahadi 3 · Michango 5 · zimebaki TSh 20,000"));
        QCOMPARE(_screen->findChild<ChoiceChips *>()->chip(QStringLiteral("all"))->text(), QStringLiteral("Yote"));
    }
};

int main(int argc, char **argv)
{
    // East Africa Time, where a day picked at midnight is still the day before in UTC.
    qputenv("TZ", "EAT-3");
    // In POSIX TZ, "EAT-3" means three hours ahead of UTC; tzset applies it before QApplication so
    // every date call sees it.
    tzset();
    QApplication app(argc, argv);
    TestDrives test;
    // Runs the private slots in order, with init and cleanup around each.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_drives.moc"
