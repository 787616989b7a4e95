// One action at a time, and no press lost: an action the member confirms
// while another of the same screen is on its way waits for that one's
// answer, then is sent; a control that would start one while it runs is
// off. Each row is a real member's two actions on a slow service.

#include "account/team_screen.h"
#include "billing/customers_screen.h"
#include "billing/parts_screen.h"
#include "selling/links_screen.h"
#include "support/screen_fixture.h"
#include "ui/common/floating_button.h"
#include "ui/common/model_rows.h"
#include "ui/common/row_card.h"
#include "ui/common/sheet.h"
#include "ui/common/tap_frame.h"
#include "ui/common/text_field.h"
#include "ui/common/tile.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"

#include <QDialog>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace velmora;
using velmora::test::ScreenFixture;

namespace {

// The success reply given to action posts. Its message is the toast text that
// aConfirmedActionWaitsForAnotherOnesCheck waits for.
const QString done = QStringLiteral(R"({"success":true,"message":"Done."})");

// A team list with two active members, ids 301 and 302, in that row order. Removing rows 0 and 1
// therefore posts these ids.
const char *const team =
    R"({"success":true,"max":5,"roles":[{"key":"cashier","label":"Cashier","text":"Takes payments"}],"items":[)"
    R"({"id":301,"name":"Rehema Kweka","role":"cashier","role_label":"Cashier","phone":"255713480265",)"
    R"("email":"rehema@example.com","status":"active","status_label":"Active"},)"
    R"({"id":302,"name":"Daudi Mrema","role":"cashier","role_label":"Cashier","phone":"255745118203",)"
    R"("email":"daudi@example.com","status":"active","status_label":"Active"}]})";

// Two open plans, ids 7 and 8, in row order. Recording cash on rows 0 and 1 posts these ids.
const char *const plans =
    R"({"success":true,"can_manage":true,"plans":[)"
    R"({"id":7,"item":"TV","name":"Juma","phone":"0754 318 062","code":"LP-0007","status":"active",)"
    R"("status_label":"Paying","open":true,"total":300000,"paid":150000,"left":150000,"due_date":"2030-01-10"},)"
    R"({"id":8,"item":"Fridge","name":"Amina","phone":"0713 605 447","code":"LP-0008","status":"active",)"
    R"("status_label":"Paying","open":true,"total":200000,"paid":50000,"left":150000,"due_date":"2030-01-10"}]})";

// Two customers whose keys, in row order, are the ones the status bodies expect for rows 0 and 1.
const char *const customers =
    R"({"success":true,"can_manage":true,"total_revenue":0,"items":[)"
    R"({"key":"k-juma","name":"Juma","phone":"0712 345 678"},{"key":"k-amina","name":"Amina","phone":"0713 605 447"}]})";

// One link with can_delete set, so its sheet offers a delete control.
const char *const links =
    R"({"success":true,"can_create":true,"can_delete":true,"items":[{"id":7,"description":"School fees",)"
    R"("type":"fixed","amount":5000,"currency":"TZS","payments":1,"active":true,"url":"https://pay.example/l/7"}]})";

// What the member does on a screen, through its controls.
class Member {
public:
    explicit Member(ScreenFixture &f) : _f(f) {}

    void click(QWidget *target) { QTest::mouseClick(target, Qt::LeftButton); }
    // Rows of ModelRows are reached by position: the click lands at the centre of rowRect(row).
    void clickRow(ModelRows *rows, int row)
    {
        QTest::mouseClick(rows, Qt::LeftButton, {}, rows->rowRect(row).center());
    }
    // Waits for a widget with that object name anywhere in the window. The check sits in a lambda
    // because QTRY_VERIFY returns from the enclosing function on failure, and that function must
    // return void. After a failed wait, null comes back.
    QWidget *sheet(const char *name)
    {
        QWidget *found = nullptr;
        [&] { QTRY_VERIFY((found = _f.window()->findChild<QWidget *>(QLatin1String(name)))); }();
        return found;
    }
    // Waits until no Sheet remains in the window, so the next step does not act while a sheet is
    // still closing.
    void sheetGone()
    {
        QTRY_VERIFY(!_f.window()->findChild<Sheet *>());
    }
    // Waits for the fixture's dialog, with the given object name unless name is null, and for it
    // to be exposed on screen. After a failed wait the returned dialog may be null.
    QDialog *dialog(const char *name)
    {
        [&] {
            QTRY_VERIFY(_f.dialog() && (!name || _f.dialog()->objectName() == QLatin1String(name)));
            QVERIFY(QTest::qWaitForWindowExposed(_f.dialog()));
        }();
        return _f.dialog();
    }
    void confirm() { QVERIFY(dialog("confirmDialog") && _f.clickInDialog(QStringLiteral("confirm"))); }
    // Types pw into the password dialog and continues. The expected removal bodies carry this
    // password.
    void password()
    {
        QDialog *asked = dialog("passwordDialog");
        QVERIFY(asked);
        QTest::keyClicks(ScreenFixture::child<TextField>(asked, "password")->edit(), QStringLiteral("pw"));
        QVERIFY(_f.clickInDialog(QStringLiteral("continue")));
    }

private:
    ScreenFixture &_f;
};

// Two actions on one screen: the first is sent and held, the second is
// started by the member while it waits; `then` does what the second still
// asks once the first has answered (its password).
struct Case {
    // Sets the load reply for one screen and opens it. The widget it returns is handed to the
    // three steps.
    std::function<QWidget *(ScreenFixture &)> open;
    // The POST path that both actions go to, and whose first reply is held.
    std::string target;
    std::function<void(QWidget *, Member &)> first;
    std::function<void(QWidget *, Member &)> second;
    // Runs after the first reply is released: whatever the second action still asks for, such as
    // its password, or nothing.
    std::function<void(QWidget *, Member &)> then;
};

} // namespace

class TestOneAction : public QObject {
    Q_OBJECT

    ScreenFixture _f;

    // The team screen's member rows in order, taken from the first RowCard found and treated as
    // Tiles.
    static QList<Tile *> teamRows(QWidget *screen)
    {
        QList<Tile *> out;
        for (QWidget *row : screen->findChild<RowCard *>()->rows())
            out << static_cast<Tile *>(row);
        return out;
    }
    // Opens a member's sheet from its tile, taps remove, waits for the sheet to close, and then
    // confirms. Any password prompt is left to the caller.
    static void removeMember(QWidget *screen, Member &m, int row)
    {
        m.click(teamRows(screen).at(row));
        m.click(ScreenFixture::child<Tile>(m.sheet("memberSheet"), "remove_member"));
        m.sheetGone();
        m.confirm();
    }
    // Opens a plan's sheet and chooses record cash. Once the sheet is gone, it types the amount
    // into the dialog and submits with Return rather than a button.
    static void cash(QWidget *screen, Member &m, int row, const char *amount)
    {
        m.clickRow(screen->findChild<ModelRows *>(), row);
        ScreenFixture::child<QPushButton>(m.sheet("planSheet"), "record_cash")->click();
        m.sheetGone();
        QDialog *dialog = m.dialog(nullptr);
        QVERIFY(dialog);
        QTest::keyClicks(ScreenFixture::child<TextField>(dialog, "amount")->edit(), QLatin1String(amount));
        QTest::keyClick(ScreenFixture::child<TextField>(dialog, "amount")->edit(), Qt::Key_Return);
    }
    // Opens a customer's sheet and taps its status control. No confirmation or dialog follows.
    static void customerStatus(QWidget *screen, Member &m, int row)
    {
        m.clickRow(screen->findChild<ModelRows *>(), row);
        m.click(ScreenFixture::child<Tile>(m.sheet("customerSheet"), "setStatus"));
        m.sheetGone();
    }

    // Filled by the _data function and indexed by its which column, since each data row passes
    // only an index.
    QList<Case> _cases;

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        _f.signIn({QStringLiteral("team"), QStringLiteral("parts.view"), QStringLiteral("customers.view"),
                   QStringLiteral("links.view")});
    }
    void cleanup() { _f.tearDown(); }

    // Each row gives an index into _cases and, in send order, a fragment that each POST body must
    // contain.
    void aConfirmedActionWaitsItsTurn_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QStringList>("bodies"); // what each post holds, in order
        // Each opener registers the GET reply its screen loads before it opens the screen.
        const auto teamScreen = [](ScreenFixture &f) -> QWidget * {
            f.reply("GET", "team", QString::fromLatin1(team));
            return f.open(new TeamScreen);
        };
        const auto partsScreen = [](ScreenFixture &f) -> QWidget * {
            f.reply("GET", "parts?show=open&q=", QString::fromLatin1(plans));
            return f.open(new PartsScreen);
        };
        const auto customersScreen = [](ScreenFixture &f) -> QWidget * {
            f.reply("GET", "customers", QString::fromLatin1(customers));
            return f.open(new CustomersScreen);
        };
        const auto none = [](QWidget *, Member &) {};
        const auto password = [](QWidget *, Member &m) { m.password(); };
        // In rows 0 and 1 the first removal answers its password at once. The second step gets its
        // password in then, after the release.
        _cases = {
            {teamScreen, "team/action",
             [](QWidget *s, Member &m) {
                 removeMember(s, m, 0);
                 m.password();
             },
             [](QWidget *s, Member &m) { removeMember(s, m, 1); }, password},
            {teamScreen, "team/action",
             [](QWidget *s, Member &m) {
                 removeMember(s, m, 0);
                 m.password();
             },
             [](QWidget *s, Member &m) {
                 m.click(s->findChild<FloatingButton *>());
                 QWidget *sheet = m.sheet("inviteSheet");
                 QTest::keyClicks(ScreenFixture::child<TextField>(sheet, "first_name")->edit(), QStringLiteral("Neema"));
                 QTest::keyClicks(ScreenFixture::child<TextField>(sheet, "email")->edit(), QStringLiteral("neema@example.com"));
                 ScreenFixture::child<QPushButton>(sheet, "send_invite")->click();
                 m.sheetGone();
             },
             password},
            {partsScreen, "parts/action", [](QWidget *s, Member &m) { cash(s, m, 0, "5000"); },
             [](QWidget *s, Member &m) { cash(s, m, 1, "7000"); }, none},
            {customersScreen, "customers/status", [](QWidget *s, Member &m) { customerStatus(s, m, 0); },
             [](QWidget *s, Member &m) { customerStatus(s, m, 1); }, none},
        };
        QTest::newRow("team: a removal while another member's runs")
            << 0 << QStringList{R"("action":"remove","member_id":301,"password":"pw")",
                                R"("action":"remove","member_id":302,"password":"pw")"};
        // Here the removal is matched without its password part. The invitation carries an empty
        // last name, since only a first name is typed.
        QTest::newRow("team: an invitation while a removal runs")
            << 1 << QStringList{R"("action":"remove","member_id":301)",
                                R"("action":"invite","first_name":"Neema","last_name":"","email":"neema@example.com")"};
        QTest::newRow("pay in parts: cash on a second plan while the first plan's runs")
            << 2 << QStringList{R"("id":7,"action":"cash","amount":"5000")", R"("id":8,"action":"cash","amount":"7000")"};
        QTest::newRow("customers: a status change while another's runs")
            << 3 << QStringList{R"("key":"k-juma","status":"inactive")", R"("key":"k-amina","status":"inactive")"};
    }
    // The first POST reply is held and the second answered at once. The first action runs until
    // one post is out, then the second is started. After one event pass there must still be
    // exactly one post. Releasing the hold lets then finish the second, which must send exactly
    // one more. Each body must contain its fragment in order, and the toast shown must not be an
    // error.
    void aConfirmedActionWaitsItsTurn()
    {
        QFETCH(int, which);
        QFETCH(QStringList, bodies);
        const Case &row = _cases.at(which);
        // A held reply waits for release, so the first action is still on its way while the second
        // is started.
        local::Reply held = local::Reply::json(done.toStdString());
        held.held = true;
        _f.replies("POST", row.target, {held, local::Reply::json(done.toStdString())});
        QWidget *screen = row.open(_f);
        Member member(_f);
        // Bodies of all POSTs to the target so far, in send order.
        const auto posts = [&] {
            QStringList out;
            for (const local::Request &request : _f.sent("POST", row.target))
                out << QString::fromStdString(request.body);
            return out;
        };

        row.first(screen, member);
        QTRY_COMPARE(posts().size(), 1);
        row.second(screen, member);
        // Nothing more goes while the first is on its way, and nothing is dropped.
        QCoreApplication::processEvents();
        QCOMPARE(posts().size(), 1);
        _f.release();
        row.then(screen, member);
        QTRY_COMPARE(posts().size(), 2);
        _f.settle();
        for (qsizetype i = 0; i < bodies.size(); ++i)
            QVERIFY2(posts().at(i).contains(bodies.at(i)), qPrintable(posts().at(i)));
        QVERIFY(_f.shownToast() && !_f.shownToast()->isError());
    }

    // A change confirmed while another of the same screen is being checked
    // (its answer was lost) waits for that check, says so, and then goes once
    // and is told; confirmed twice meanwhile, the second says it is on its
    // way already and nothing more is sent.
    void aConfirmedActionWaitsForAnotherOnesCheck_data()
    {
        QTest::addColumn<bool>("onTeam"); // else the pay-in-parts plans
        QTest::addColumn<bool>("twice");
        QTest::newRow("team: a removal during another member's check") << true << false;
        QTest::newRow("team: the same removal confirmed twice meanwhile") << true << true;
        QTest::newRow("pay in parts: cash on a second plan during the first one's check") << false << false;
        QTest::newRow("pay in parts: the same cash confirmed twice meanwhile") << false << true;
    }
    // The first action's POST gets no answer, so the screen checks its outcome with a reload. That
    // reload is held, so the second action is confirmed during the check. On team the list replies
    // go answered, held, answered: the screen's own load, then the check, then the reload after
    // the check. On plans the check reads show=all, while the screen itself loads show=open.
    void aConfirmedActionWaitsForAnotherOnesCheck()
    {
        QFETCH(bool, onTeam);
        QFETCH(bool, twice);
        const std::string target = onTeam ? "team/action" : "parts/action";
        // The load that checks the first: held, so that the second is confirmed during the check.
        const std::string check = onTeam ? "team" : "parts?show=all&q=";
        local::Reply checking = local::Reply::json(onTeam ? team : plans);
        checking.held = true;
        const local::Reply answered = local::Reply::json(onTeam ? team : plans);
        _f.replies("GET", check, onTeam ? std::vector<local::Reply>{answered, checking, answered}
                                       : std::vector<local::Reply>{checking, answered});
        if (!onTeam)
            _f.reply("GET", "parts?show=open&q=", QString::fromLatin1(plans));
        // The unanswered first post is what starts the check; the second post gets the success
        // reply.
        _f.replies("POST", target, {local::Reply::unanswered(), local::Reply::json(done.toStdString())});
        QWidget *screen = nullptr;
        if (onTeam)
            screen = _f.open(new TeamScreen);
        else
            screen = _f.open(new PartsScreen);
        Member member(_f);
        const auto posts = [&] {
            QStringList out;
            for (const local::Request &request : _f.sent("POST", target))
                out << QString::fromStdString(request.body);
            return out;
        };
        const auto act = [&](int row) {
            if (onTeam) {
                removeMember(screen, member, row);
                member.password();
            } else {
                cash(screen, member, row, "7000");
            }
        };
        // Number of GETs on the check path that marks the check as begun. On team the screen's own
        // load uses the same path, giving 2. On plans the load uses show=open, giving 1.
        const std::size_t checks = onTeam ? 2 : 1;

        act(0);
        QTRY_COMPARE(_f.sent("GET", check).size(), checks);
        act(1);
        QTRY_VERIFY2(_f.toasts().contains(uiText(QStringLiteral("turn_waits"))), qPrintable(_f.toasts().join('|')));
        if (twice) {
            // Confirming the same waiting action again must only say that it is on its way.
            act(1);
            QTRY_VERIFY2(_f.toasts().contains(uiText(QStringLiteral("turn_on_its_way"))),
                         qPrintable(_f.toasts().join('|')));
        }
        QCoreApplication::processEvents();
        QCOMPARE(posts().size(), 1);
        _f.release();
        QTRY_COMPARE(posts().size(), 2);
        QTRY_VERIFY2(_f.toasts().contains(QStringLiteral("Done.")), qPrintable(_f.toasts().join('|')));
        _f.settle();
        // Still two posts after settling: the repeated confirmation sent nothing, and the first
        // post was not sent again.
        QCOMPARE(posts().size(), 2);
        QVERIFY2(posts().back().contains(onTeam ? R"("action":"remove","member_id":302,"password":"pw")"
                                              : R"("id":8,"action":"cash","amount":"7000")"),
                 qPrintable(posts().back()));
    }

    // An action started by a press holds from its question to its answer;
    // meanwhile the controls that would start another are off, and come
    // back with the answer. (An order's own actions are held together, the
    // shop's other rows not: the shop's own test has that.)
    void theOtherControlsAreOffMeanwhile_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("off"); // the control that is off while the action runs
        QTest::newRow("links: the link sheet's delete while the link is deleted") << "links" << "delete_link";
    }
    // Deleting the link from its sheet gets a held 422 failure. While the reply is held, the
    // sheet's delete button is disabled. After release the button is enabled again, the failure
    // message is shown, and no second POST is sent.
    void theOtherControlsAreOffMeanwhile()
    {
        QFETCH(QString, screen);
        QFETCH(QString, off);
        Member member(_f);
        QWidget *page = nullptr;
        std::string target;
        QWidget *control = nullptr;
        local::Reply held = local::Reply::json(R"({"success":false,"message":"Not now."})", 422);
        held.held = true;
        {
            target = "links/delete";
            _f.replies("POST", target, {held});
            _f.reply("GET", "links", QString::fromLatin1(links));
            page = _f.open(new LinksScreen);
            // Opens the sheet of the first card whose linkCard property is true.
            for (TapFrame *card : page->findChildren<TapFrame *>())
                if (card->property("linkCard").toBool()) {
                    QTest::mouseClick(card, Qt::LeftButton);
                    break;
                }
            // The control is found by the object name given in the off column.
            control = member.sheet("linkSheet")->findChild<QPushButton *>(off);
            QVERIFY(control);
            member.click(control);
            member.confirm();
        }
        QVERIFY(control);
        QTRY_COMPARE(_f.sent("POST", target).size(), std::size_t(1));
        // Checked only after the post is out, while its reply is still held.
        QVERIFY(!control->isEnabled());
        _f.release();
        _f.settle();
        QTRY_VERIFY(control->isEnabled());
        QCOMPARE(_f.sent("POST", target).size(), std::size_t(1));
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("Not now."));
    }
};

QTEST_MAIN(TestOneAction)
#include "tst_one_action.moc"
