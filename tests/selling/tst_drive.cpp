/*
 * Exercises the drive screen through a test fixture that answers its network calls with canned
 * JSON, opens the screen in a window and records every request it sends. Each test sets the GET
 * reply for the drive, opens the screen, drives it by clicks and keys through the helper methods,
 * then checks what is shown and which POST bodies went out. The helpers find widgets by object
 * name, so those names are the contract between these tests and the screen. `init` signs in and
 * sets a default successful action reply before every test, and `cleanup` closes any overlay
 * before the fixture is torn down.
 */
#include "billing/record_money_sheet.h"
#include "core/writes.h"
#include "selling/drive_screen.h"
#include "support/screen_fixture.h"
#include "ui/common/choice_chips.h"
#include "ui/common/load_error.h"
#include "ui/common/load_view.h"
#include "ui/common/overlays.h"
#include "ui/common/sheet.h"
#include "ui/common/tap_frame.h"
#include "ui/common/text_field.h"
#include "ui/common/tile.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// Every drive in these tests has id d1 unless a test opens another, so this is the load path the
// screen requests by default.
const std::string view = "michango/view?id=d1";
const std::string action = "michango/action";

// Returns an empty object when the text is not a JSON object, so a typo in a literal shows up as
// missing fields rather than as an error.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// A pledge owing 500 of 1000, with its chat link.
const QJsonObject owing = object(R"({"id":7,"name":"Baraka","phone":"0786220194","amount":1000,"paid":500,)"
                                 R"("balance":500,"state":"part_paid","state_label":"Part paid",)"
                                 R"("whatsapp":"https://wa.me/255786220194?text=Hi","url":"https://pay.example/m/7"})");

// The open drive of a manager with `changes` (null removes a field).
QString reply(const QJsonObject &changes = {})
{
    // A manager's open drive with one pledge; the `changes` loop below overrides these fields per
    // test.
    QJsonObject drive = object(R"({"id":"d1","title":"Wedding","state_label":"Open","open":true,"status":"open",)"
                               R"("raised":500,"target":0,"pledges":1,"gifts":0,"url":"https://pay.example/m/d1",)"
                               R"("can_manage":true})");
    drive.insert("pledge_list", QJsonArray{owing});
    for (auto it = changes.begin(); it != changes.end(); ++it)
        it.value().isNull() ? void(drive.remove(it.key())) : void(drive.insert(it.key(), it.value()));
    // The drive is wrapped with `success: true`, the shape the screen reads; compact output keeps
    // the canned reply a single string.
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"success", true}, {"drive", drive}}).toJson(QJsonDocument::Compact));
}

// The default answer to every POST action; its message is what the success toast shows.
const QString done = QStringLiteral(R"({"success":true,"message":"Done."})");

// Turns a list of pledge objects into the array stored under `pledge_list`.
QJsonArray pledges(const QList<QJsonObject> &list)
{
    QJsonArray out;
    for (const QJsonObject &pledge : list)
        out.append(pledge);
    return out;
}

} // namespace

class TestDrive : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // Guarded, so it turns null once the screen is destroyed; closedDuringTheRequest relies on
    // this after closing the page.
    QPointer<DriveScreen> _screen;

    // The fixture shows the new screen in its window and hands back the pointer.
    void open(const QString &id = QStringLiteral("d1")) { _screen = _f.open(new DriveScreen(id)); }
    QPushButton *button(const char *name) const { return _screen->findChild<QPushButton *>(QLatin1String(name)); }
    QToolButton *menuButton() const { return _screen->findChild<QToolButton *>(QStringLiteral("driveMenu")); }
    // The entries of the app bar's menu; the menu is closed again.
    QStringList menu()
    {
        // The list is only looked up after this click, so a manager's screen is expected to create
        // it on demand.
        menuButton()->click();
        QPointer<QMenu> list = _screen->findChild<QMenu *>(QStringLiteral("driveMenuList"));
        if (!list)
            return {QStringLiteral("(no menu)")};
        QStringList entries;
        for (QAction *entry : list->actions())
            entries << entry->objectName();
        QTest::qWait(20); // it opens from the event loop
        list->close();
        // The guard becomes null only when the menu object is destroyed, so closing it is expected
        // to delete it as well as hide it.
        if (!QTest::qWaitFor([&list] { return list.isNull(); }, 1000))
            entries << QStringLiteral("(the menu stayed open)");
        return entries;
    }
    // Clicks the entry of the open menu, as a member does.
    void chooseInMenu(const char *entry)
    {
        menuButton()->click();
        // Clicks land at the centre of the matching action, as a member's tap would, instead of
        // triggering the action in code.
        auto *list = _screen->findChild<QMenu *>(QStringLiteral("driveMenuList"));
        QVERIFY(list);
        QTRY_VERIFY(list->isVisible());
        for (QAction *item : list->actions())
            if (item->objectName() == QLatin1String(entry))
                QTest::mouseClick(list, Qt::LeftButton, {}, list->actionGeometry(item).center());
        // The menu must be gone after the choice, or the next step would act on a stale list.
        QTRY_VERIFY(!_screen->findChild<QMenu *>(QStringLiteral("driveMenuList")));
    }
    QWidget *sheet(const char *name) const
    {
        // A sheet that reports itself finished counts as closed, so a lookup during its closing
        // returns null.
        Sheet *open = _f.window()->findChild<Sheet *>();
        return open && !open->isFinished() ? open->findChild<QWidget *>(QLatin1String(name)) : nullptr;
    }
    QStringList pledgeMenu(int row = 0)
    {
        // Rows are ordered as on screen, so `row` picks a pledge by its place in `pledge_list`.
        QTest::mouseClick(_screen->findChildren<TapFrame *>(QStringLiteral("pledgeRow")).at(row), Qt::LeftButton);
        // QTRY_VERIFY returns on failure, which a function returning a list cannot do, so it runs
        // inside a void lambda.
        [this] { QTRY_VERIFY(sheet("pledgeMenu")); }();
        QStringList entries;
        for (Tile *tile : sheet("pledgeMenu")->findChildren<Tile *>())
            entries << tile->objectName();
        return entries;
    }
    void choose(const char *entry)
    {
        // Waiting for the menu to close afterwards keeps the next step from finding the old sheet.
        QTest::mouseClick(sheet("pledgeMenu")->findChild<Tile *>(QLatin1String(entry)), Qt::LeftButton);
        QTRY_VERIFY(!sheet("pledgeMenu"));
    }
    void answer(const char *how)
    {
        // The click only counts once the dialog window is exposed, hence both waits before it.
        QTRY_VERIFY(_f.dialog());
        QVERIFY(QTest::qWaitForWindowExposed(_f.dialog()));
        QVERIFY(_f.clickInDialog(QLatin1String(how)));
        QTRY_VERIFY(!_f.dialog());
    }
    // The text of the confirmation dialog's message label, used to check the exact question asked.
    QString question() const { return _f.dialog()->findChild<QLabel *>(QStringLiteral("message"))->text(); }
    QStringList bodies() const
    {
        QStringList out;
        // Only POSTs to the action path are collected, in the order sent, so tests can compare
        // whole request sequences.
        for (const local::Request &request : _f.sent("POST", action))
            out << QString::fromStdString(request.body);
        return out;
    }

private slots:
    // The local service the fixture answers from must be running for every test.
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        // Each test signs in with only the `contributions.view` right; what a manager may do comes
        // from `can_manage` in the reply.
        _f.setUp();
        _f.signIn({QStringLiteral("contributions.view")});
        // The default answer; tests that need a held or failing action register another reply for
        // the same path.
        _f.reply("POST", action, done);
    }
    void cleanup()
    {
        // Sheets and dialogs left open by a failing test are closed here so they cannot leak into
        // the next one.
        closeOverlays(_f.window());
        _f.tearDown();
    }

    void theControls_data()
    {
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<QStringList>("shown"); // of add_pledge, record_gift, remind_all, the menu button
        QTest::addColumn<QStringList>("menu");
        QTest::addColumn<QStringList>("pledgeMenu");
        // The full pledge menu for a pledge owing 500 with a chat link.
        const QStringList all{"record_payment", "remind_sms", "remind_whatsapp", "share_their_link"};
        QTest::newRow("a manager, open") << QJsonObject() << QStringList{"add_pledge", "record_gift", "remind_all", "menu"}
                                         << QStringList{"close_drive"} << all;
        // Closing hides adding a pledge and reminding everyone, swaps close for reopen and drops
        // the SMS reminder from each pledge.
        QTest::newRow("a manager, closed")
            << QJsonObject{{"open", false}, {"status", "closed"}} << QStringList{"record_gift", "menu"}
            << QStringList{"reopen_drive"} << QStringList{"record_payment", "remind_whatsapp", "share_their_link"};
        // A status that is neither open nor closed keeps the buttons but leaves the page menu
        // empty.
        QTest::newRow("a manager, another status")
            << QJsonObject{{"status", "paused"}} << QStringList{"add_pledge", "record_gift", "remind_all", "menu"}
            << QStringList{} << all;
        // A non-manager gets no menu button, and each pledge offers only the chat reminder and the
        // sharing of its link.
        QTest::newRow("not a manager") << QJsonObject{{"can_manage", false}} << QStringList{} << QStringList{"(no menu)"}
                                       << QStringList{"remind_whatsapp", "share_their_link"};
    }
    void theControls()
    {
        QFETCH(QJsonObject, changes);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, menu);
        QFETCH(QStringList, pledgeMenu);
        // Registered before `open()` because the screen loads as soon as it is created.
        _f.reply("GET", view, reply(changes));
        open();
        QStringList visible;
        for (const char *name : {"add_pledge", "record_gift", "remind_all"})
            if (button(name)->isVisible())
                visible << QLatin1String(name);
        if (menuButton()->isVisible())
            visible << QStringLiteral("menu");
        QCOMPARE(visible, shown);
        // Sharing the drive's link stays visible in every row of the data.
        QVERIFY(button("share_link")->isVisible());
        // The page menu is only opened when its button shows, since `menu()` would click a hidden
        // button.
        if (menuButton()->isVisible())
            QCOMPARE(this->menu(), menu);
        QCOMPARE(this->pledgeMenu(), pledgeMenu);
    }

    // "remind_sms" and "record_payment" need a balance; "remove_pledge" no payment; WhatsApp a link.
    void thePledgeMenu_data()
    {
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("paid");
        // With nothing paid, removing the pledge is offered as well.
        QTest::newRow("paid 0") << QJsonObject{{"paid", 0}}
                                << QStringList{"record_payment", "remind_sms", "remind_whatsapp", "share_their_link",
                                               "remove_pledge"}
                                << "TSh 0";
        // An empty chat link hides the WhatsApp entry, and no balance hides payment and SMS; the
        // amount is shown with a thousands separator.
        QTest::newRow("all paid, no chat link")
            << QJsonObject{{"balance", 0}, {"paid", 1000}, {"whatsapp", ""}} << QStringList{"share_their_link"}
            << "TSh 1,000";
        // A null value removes the `whatsapp` field altogether, testing an absent field rather
        // than an empty one.
        QTest::newRow("no chat link field") << QJsonObject{{"whatsapp", QJsonValue()}}
                                            << QStringList{"record_payment", "remind_sms", "share_their_link"}
                                            << "TSh 500";
    }
    void thePledgeMenu()
    {
        QFETCH(QJsonObject, changes);
        QFETCH(QStringList, entries);
        QFETCH(QString, paid);
        QJsonObject pledge = owing;
        for (auto it = changes.begin(); it != changes.end(); ++it)
            it.value().isNull() ? void(pledge.remove(it.key())) : void(pledge.insert(it.key(), it.value()));
        // The default pledge list is replaced by the one altered pledge.
        _f.reply("GET", view, reply({{"pledge_list", pledges({pledge})}}));
        open();
        QCOMPARE(pledgeMenu(), entries);
        // The about line joins phone, pledged amount and paid amount; only the paid part changes
        // between rows.
        QCOMPARE(sheet("pledgeMenu")->findChild<QLabel *>(QStringLiteral("about"))->text(),
                 QStringLiteral("0786220194 · Pledged TSh 1,000 · Paid ") + paid);
    }

    // The count goes over every pledge that still owes, whatever its state.
    void remindAllCountsWhoOwes_data()
    {
        QTest::addColumn<QList<int>>("balances");
        // Every pledge is marked paid below, so the count can depend only on its balance.
        QTest::addColumn<int>("asked"); // 0: no button
        // Balances 0, 500 and 1000 give two people who still owe, and that number appears in the
        // question.
        QTest::newRow("0, 500 and 1000") << QList<int>{0, 500, 1000} << 2;
        QTest::newRow("none owes") << QList<int>{0, 0} << 0;
        QTest::newRow("no pledges") << QList<int>{} << 0;
    }
    void remindAllCountsWhoOwes()
    {
        QFETCH(QList<int>, balances);
        QFETCH(int, asked);
        QList<QJsonObject> list;
        for (int balance : balances) {
            QJsonObject pledge = owing;
            pledge.insert("balance", balance);
            pledge.insert("state", "paid");
            list << pledge;
        }
        _f.reply("GET", view, reply({{"pledge_list", pledges(list)}}));
        open();
        // Without anyone owing, the button is hidden and there is nothing more to check.
        QCOMPARE(button("remind_all")->isVisible(), asked > 0);
        if (!asked)
            return;
        button("remind_all")->click();
        QTRY_VERIFY(_f.dialog());
        QCOMPARE(question(), QStringLiteral("Send a reminder SMS to the %1 people who have not finished their pledge?").arg(asked));
        answer("confirm");
        QTRY_COMPARE(bodies(), QStringList{R"({"id":"d1","action":"remind_all"})"});
        // Two GETs mean the success was followed by one reload of the drive.
        QTRY_COMPARE(int(_f.sent("GET", view).size()), 2);
        QCOMPARE(_f.toasts(), QStringList{"Done."});
    }

    // A gift asks for the name and has no pledge; a payment starts at the balance and names the pledge.
    void recordingMoney_data()
    {
        QTest::addColumn<bool>("gift");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("amount"); // as the sheet starts
        QTest::addColumn<QString>("body");
        // A gift starts with an empty amount and carries the typed name instead of a pledge id.
        QTest::newRow("a gift") << true << "Record a gift" << ""
                                << R"({"id":"d1","action":"record","amount":"2000","method":"cash","note":"","name":"Zawadi"})";
        // The payment field starts at the balance "500", and typing "2000" appends to it, giving
        // "5002000" in the body with the pledge id 7.
        QTest::newRow("a payment") << false << "Record a payment: Baraka" << "500"
                                   << R"({"id":"d1","action":"record","amount":"5002000","method":"cash","note":"","pledge":7})";
    }
    void recordingMoney()
    {
        QFETCH(bool, gift);
        QFETCH(QString, title);
        QFETCH(QString, amount);
        QFETCH(QString, body);
        _f.reply("GET", view, reply());
        open();
        if (gift) {
            button("record_gift")->click();
        } else {
            pledgeMenu();
            choose("record_payment");
        }
        QTRY_VERIFY(_f.window()->findChild<RecordMoneySheet *>());
        auto *sheet = _f.window()->findChild<RecordMoneySheet *>();
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("title"))->text(), title);
        // Neither sheet shows an upper-limit label here.
        QVERIFY(!sheet->findChild<QLabel *>(QStringLiteral("upTo")));
        QLineEdit *typed = sheet->findChild<TextField *>(QStringLiteral("amount"))->edit();
        QCOMPARE(typed->text(), amount);
        // The name field exists only for a gift.
        QCOMPARE(sheet->findChild<TextField *>(QStringLiteral("name")) != nullptr, gift);
        QTest::keyClicks(typed, QStringLiteral("2000"));
        if (gift)
            QTest::keyClicks(sheet->findChild<TextField *>(QStringLiteral("name"))->edit(), QStringLiteral("Zawadi"));
        sheet->findChild<QPushButton *>(QStringLiteral("save"))->click();
        QTRY_COMPARE(bodies(), QStringList{body});
    }

    void aPledgeAddedAndRemoved()
    {
        QJsonObject unpaid = owing;
        // Nothing paid, so the pledge menu offers removal.
        unpaid.insert("paid", 0);
        _f.reply("GET", view, reply({{"pledge_list", pledges({unpaid})}}));
        open();
        button("add_pledge")->click();
        QTRY_VERIFY(sheet("pledgeSheet"));
        const auto type = [this](const char *name, const QString &text) {
            QTest::keyClicks(sheet("pledgeSheet")->findChild<TextField *>(QLatin1String(name))->edit(), text);
        };
        // The spaces round the name and after the phone are trimmed in the body, while the inner
        // spaces of the phone are kept.
        type("name", QStringLiteral(" Amina Said "));
        type("phone", QStringLiteral("0713 605 447 "));
        // The letter is dropped, so "50k000" goes out as "50000".
        type("pledged_amount", QStringLiteral("50k000"));
        sheet("pledgeSheet")->findChild<QPushButton *>(QStringLiteral("save"))->click();
        QTRY_COMPARE(int(bodies().size()), 1);
        QCOMPARE(bodies().at(0),
                 QStringLiteral(R"({"id":"d1","action":"pledge_add","name":"Amina Said","phone":"0713 605 447","amount":"50000"})"));

        // Lets the reload after the addition finish before the pledge row is clicked.
        _f.settle();
        pledgeMenu();
        choose("remove_pledge");
        QTRY_VERIFY(_f.dialog());
        QCOMPARE(question(), QStringLiteral("Remove this pledge?"));
        answer("confirm");
        QTRY_COMPARE(int(bodies().size()), 2);
        QCOMPARE(bodies().at(1), QStringLiteral(R"({"id":"d1","action":"pledge_remove","pledge":7})"));
    }

    // The SMS reminder at once; the chat link only through the allowed schemes; their link to share.
    void theOtherPledgeEntries()
    {
        // A pledge whose chat link uses a scheme the screen must not open.
        QJsonObject sly = owing;
        sly.insert("whatsapp", "javascript:alert(1)");
        _f.reply("GET", view, reply({{"pledge_list", pledges({owing, sly})}}));
        open();
        pledgeMenu();
        choose("remind_sms");
        QTRY_COMPARE(bodies(), QStringList{R"({"id":"d1","action":"remind","pledge":7})"});
        _f.settle();
        pledgeMenu();
        choose("remind_whatsapp");
        // The platform records opened links; the https chat link opens as an external URL.
        QTRY_COMPARE(_f.platform->urls.opened, QStringList{"external https://wa.me/255786220194?text=Hi"});
        pledgeMenu(1);
        choose("remind_whatsapp");
        _f.settle();
        // The second pledge's link was refused, so still only one URL has been opened.
        QCOMPARE(_f.platform->urls.opened.size(), 1);
        pledgeMenu();
        choose("share_their_link");
        // Sharing a pledge copies its name and its own payment link.
        QTRY_COMPARE(QApplication::clipboard()->text(), QStringLiteral("Baraka: https://pay.example/m/7"));
    }

    // Closing asks; reopening does not.
    void closeAndReopen()
    {
        _f.reply("GET", view, reply());
        open();
        chooseInMenu("close_drive");
        QTRY_VERIFY(_f.dialog());
        QCOMPARE(question(), QStringLiteral("Close this drive? Its page will thank everyone and take no more money."));
        // The reload after confirming must see a closed drive, so its reply is swapped before the
        // answer is given.
        _f.reply("GET", view, reply({{"open", false}, {"status", "closed"}}));
        answer("confirm");
        QTRY_COMPARE(bodies(), QStringList{R"({"id":"d1","action":"close"})"});
        // Reloaded after it: now closed.
        QTRY_VERIFY(!button("add_pledge")->isVisible());
        chooseInMenu("reopen_drive");
        QTRY_COMPARE(int(bodies().size()), 2);
        QCOMPARE(bodies().at(1), QStringLiteral(R"({"id":"d1","action":"reopen"})"));
        // Reopening posts straight away, with no confirmation dialog.
        QVERIFY(!_f.dialog());
    }

    void declinedOrClosedSendsNothing_data()
    {
        QTest::addColumn<QString>("way");
        // Six ways to back out: cancelling one of three confirmations, or escaping from either of
        // the two sheets or from the pledge menu.
        for (const char *way : {"close, cancelled", "remind_all, cancelled", "remove, cancelled", "record sheet closed",
                                "pledge sheet closed", "pledge menu closed"})
            QTest::newRow(way) << way;
    }
    void declinedOrClosedSendsNothing()
    {
        QFETCH(QString, way);
        QJsonObject unpaid = owing;
        unpaid.insert("paid", 0);
        _f.reply("GET", view, reply({{"pledge_list", pledges({unpaid})}}));
        open();
        const auto escape = [this] {
            // Escape goes to the sheet itself; it counts as gone once destroyed or finished.
            QTest::keyClick(_f.window()->findChild<Sheet *>(), Qt::Key_Escape);
            QTRY_VERIFY(!_f.window()->findChild<Sheet *>() || _f.window()->findChild<Sheet *>()->isFinished());
        };
        if (way.startsWith("close")) {
            chooseInMenu("close_drive");
            answer("cancel");
        } else if (way.startsWith("remind_all")) {
            button("remind_all")->click();
            answer("cancel");
        } else if (way.startsWith("remove")) {
            pledgeMenu();
            choose("remove_pledge");
            answer("cancel");
        } else if (way.startsWith("record")) {
            button("record_gift")->click();
            QTRY_VERIFY(_f.window()->findChild<RecordMoneySheet *>());
            escape();
        } else if (way.startsWith("pledge sheet")) {
            button("add_pledge")->click();
            QTRY_VERIFY(sheet("pledgeSheet"));
            escape();
        } else {
            pledgeMenu();
            escape();
        }
        // Settling, then a short wait, gives any late request the chance to show up before the
        // empty list is checked.
        _f.settle();
        QTest::qWait(30);
        QCOMPARE(bodies(), QStringList());
    }

    // Only the floating button, "record_gift" and "remind_all" wait; a pledge's
    // menu still opens meanwhile, its actions held and saying why: the same
    // reminder on its way is not sent again.
    void anActionHoldsOnlyItsThreeButtons()
    {
        _f.reply("GET", view, reply());
        // This action reply is held until `release()`, keeping the write in flight while the
        // screen is inspected.
        _f.reply("POST", action, done, 200, ScreenFixture::untilReleased);
        open();
        pledgeMenu();
        choose("remind_sms");
        QTRY_COMPARE(int(bodies().size()), 1);
        for (const char *name : {"add_pledge", "record_gift", "remind_all"})
            QVERIFY2(!button(name)->isEnabled(), name);
        // Sharing and copying the drive's link and the page menu stay usable while the write is
        // held.
        QVERIFY(button("share_link")->isEnabled());
        QVERIFY(_screen->findChild<QToolButton *>(QStringLiteral("copy_link"))->isEnabled());
        QVERIFY(menuButton()->isEnabled());
        pledgeMenu();
        auto *again = sheet("pledgeMenu")->findChild<Tile *>(QStringLiteral("remind_sms"));
        QVERIFY(!again->isEnabled());
        // The pledge menu tells why its entries are held, using the sending text.
        QCOMPARE(sheet("pledgeMenu")->findChild<QLabel *>(QStringLiteral("writeNote"))->text(),
                 uiText(QStringLiteral("write_sending")));
        // Clicking the disabled entry must not send the same reminder a second time.
        QTest::mouseClick(again, Qt::LeftButton);
        // Sharing a pledge's link does not depend on the write, so it stays enabled.
        QVERIFY(sheet("pledgeMenu")->findChild<Tile *>(QStringLiteral("share_their_link"))->isEnabled());
        QTest::keyClick(_f.window()->findChild<Sheet *>(), Qt::Key_Escape);
        QTRY_VERIFY(!sheet("pledgeMenu"));
        // Not settle(): it would wait for the reminder held on its way.
        QCoreApplication::processEvents();
        // Still only the first reminder.
        QCOMPARE(int(bodies().size()), 1);
        _f.release();
        // Once the answer arrives, the held buttons are enabled again.
        QTRY_VERIFY(button("record_gift")->isEnabled());
    }

    // Close, in the page's menu, asks nothing while another action on the
    // drive is on its way: the press says why and nothing is sent; a
    // sign-out meanwhile tells the answer of the one on its way to nobody.
    void closingWhileAnActionIsHeldAsksNothing()
    {
        _f.reply("GET", view, reply());
        _f.reply("POST", action, done, 200, ScreenFixture::untilReleased);
        open();
        pledgeMenu();
        choose("remind_sms");
        QTRY_COMPARE(int(bodies().size()), 1);
        // Close is chosen while the reminder is still held.
        chooseInMenu("close_drive");
        QCoreApplication::processEvents();
        // No confirmation appears for the held close.
        QVERIFY(!_f.dialog());
        QLabel *note = nullptr;
        // The reason may appear in a visible note label or as a toast; either passes.
        for (QLabel *each : _screen->findChildren<QLabel *>(QStringLiteral("writeNote")))
            if (each->isVisible())
                note = each;
        const QString why = uiText(QStringLiteral("write_held_sending"));
        QVERIFY2((note && note->text() == why) || _f.toasts().contains(why), qPrintable(_f.toasts().join('|')));
        QCOMPARE(int(bodies().size()), 1);
        // Signing out before the held answer arrives means its "Done." toast is shown to nobody.
        _f.state->signedOut();
        _f.release();
        _f.settle();
        QCOMPARE(int(bodies().size()), 1);
        QVERIFY(!_f.toasts().contains(QStringLiteral("Done.")));
    }

    // The page opened again while an action without an answer is being
    // checked, its own load failing too: it says the drive is being checked
    // over its load error, not only that Velmora could not be reached.
    void openedAgainDuringTheCheck()
    {
        // A short back-off keeps the fixture's retries and checks fast within the test.
        Writes::instance()->backOff = {30ms};
        _f.reply("GET", view, reply());
        // The action never gets an answer, so its outcome has to be checked.
        _f.reply("POST", action, local::Reply::unanswered());
        open();
        // The list of drives too: else the check may settle on it while no page shows.
        for (const std::string &load : {view, std::string("michango?status=all")})
            _f.reply("GET", load, local::Reply::unanswered());
        pledgeMenu();
        choose("remind_sms");
        // The key is passed as the fixture uses it; waiting for the checking phase puts the write
        // in its check before the page is closed.
        QTRY_COMPARE(Writes::instance()->phase(QStringLiteral("michango/action#* d1")), Writes::Phase::checking);
        _f.closeTop();
        // A fresh screen for the same drive, pushed straight onto the navigator while the check
        // runs.
        auto *again = new DriveScreen(QStringLiteral("d1"));
        _f.navigator()->push(again);
        auto *body = again->findChild<LoadView *>();
        // Its own load is unanswered too, so it ends in the error phase.
        QTRY_COMPARE(body->phase(), LoadView::Phase::error);
        QTRY_VERIFY(body->loadError()->noteLabel()->isVisibleTo(body));
        // The note over the load error says the drive is being checked.
        QCOMPARE(body->loadError()->noteLabel()->text(), uiText(QStringLiteral("view_checking")));
        // Reopening must not resend the unanswered action.
        QCOMPARE(int(bodies().size()), 1);
    }

    void aFailedActionKeepsTheDrive()
    {
        _f.reply("GET", view, reply());
        // A refusal with status 429 and a server message.
        _f.reply("POST", action, QStringLiteral(R"({"success":false,"message":"A reminder went today already."})"), 429);
        open();
        pledgeMenu();
        choose("remind_sms");
        QTRY_VERIFY(_f.shownToast());
        // The server's own message is shown as an error toast.
        QVERIFY(_f.shownToast()->isError());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("A reminder went today already."));
        // A failed action does not reload the drive, and the page stays on its content.
        QCOMPARE(int(_f.sent("GET", view).size()), 1);
        QTRY_VERIFY(button("record_gift")->isEnabled());
        QCOMPARE(_screen->findChild<LoadView *>()->phase(), LoadView::Phase::content);
    }

    void shareAndCopy()
    {
        // A non-manager can still share and copy the drive's link.
        _f.reply("GET", view, reply({{"can_manage", false}}));
        open();
        button("share_link")->click();
        // Share copies title and link; copy below copies the link alone and says so in a toast.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Wedding: https://pay.example/m/d1"));
        _screen->findChild<QToolButton *>(QStringLiteral("copy_link"))->click();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("https://pay.example/m/d1"));
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("Copied"));
    }

    // A reply without "drive" is a failed load: its sentence on a first load, the page kept after one.
    void aReplyWithoutADrive()
    {
        // The first load's reply has no drive object.
        _f.reply("GET", view, QStringLiteral(R"({"success":true})"));
        open();
        auto *body = _screen->findChild<LoadView *>();
        QCOMPARE(body->phase(), LoadView::Phase::error);
        // A first load without a drive shows this unreadable-answer message.
        QCOMPARE(body->loadError()->messageLabel()->text(), QStringLiteral("The server gave an answer that could not be read."));
        _f.reply("GET", view, reply());
        body->loadError()->retryButton()->click();
        QTRY_COMPARE(body->phase(), LoadView::Phase::content);
        // Here `drive` is a string, not an object, so this reload also counts as failed.
        _f.reply("GET", view, QStringLiteral(R"({"success":true,"drive":"d1"})"));
        QTest::keyClick(_screen, Qt::Key_F5);
        // Three GETs: the first load, the retry and this F5 reload.
        QTRY_COMPARE(int(_f.sent("GET", view).size()), 3);
        _f.settle();
        QCOMPARE(body->phase(), LoadView::Phase::content);
        // The page keeps the drive from the previous successful load.
        QCOMPARE(_screen->drive().value("title").toString(), QStringLiteral("Wedding"));
    }

    void theIdIsEncoded()
    {
        // The id "a&b=c" is percent-encoded, "&" as %26 and "=" as %3D, so it cannot add query
        // parameters.
        _f.reply("GET", "michango/view?id=a%26b%3Dc", reply());
        open(QStringLiteral("a&b=c"));
        QCOMPARE(int(_f.sent("GET", "michango/view?id=a%26b%3Dc").size()), 1);
        // The title from the loaded drive shows in the app bar.
        QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("appBarTitle"))->text(), QStringLiteral("Wedding"));
    }

    void closedDuringTheRequest()
    {
        _f.reply("GET", view, reply());
        _f.reply("POST", action, done, 200, ScreenFixture::untilReleased);
        open();
        pledgeMenu();
        choose("remind_sms");
        QTRY_COMPARE(int(bodies().size()), 1);
        // Closing the page destroys the screen while its write is still held.
        _f.closeTop();
        QVERIFY(_screen.isNull());
        _f.release();
        _f.settle();
        // Once the page is gone, the answer does not reload it, so only the first GET was made.
        QCOMPARE(int(_f.sent("GET", view).size()), 1);
        // The member still learns how it went, over the window.
        QTRY_VERIFY(_f.shownToast());
    }

    void languageSwitchedWhileShown()
    {
        _f.reply("GET", view, reply());
        open();
        // The language is switched while the page is shown, without reopening it.
        _f.switchLanguage(QStringLiteral("sw"));
        // Button text and the empty-gifts label are expected in Swahili straight away.
        QCOMPARE(button("record_gift")->text(), QStringLiteral("Rekodi mchango"));
        QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("noGifts"))->text(), QStringLiteral("Bado hakuna michango."));
    }
};

// Creates the application object that the widgets and clipboard need and runs each slot with its
// data rows.
QTEST_MAIN(TestDrive)
#include "tst_drive.moc"
