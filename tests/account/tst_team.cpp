/*
 * Tests the team screen: the owner card, the member list (Tile rows in a RowCard on narrow
 * layouts, a DeskTable on wide ones), the member sheet and its actions, the invite sheet, actions
 * queued behind one in flight, and what a session end does to a queued change. Replies are
 * scripted for GET "team" and POST "team/action"; `init` makes every action answer with `done`
 * unless a test registers others. `answerPrompts` handles the confirm, role and password dialogs
 * in turn and writes one journal line each, which the tests compare. Replies held with `held` or
 * `untilReleased` stand for requests in flight until `_f.release()`.
 */
#include "account/team_screen.h"
#include "shell/sign_in_screen.h"
#include "core/tabs.h"
#include "sample_business.h"
#include "support/await.h"
#include "support/layout_faults.h"
#include "support/screen_fixture.h"
#include "support/write_pass.h"
#include "ui/common/desk.h"
#include "ui/common/desk_table.h"
#include "ui/common/elided_label.h"
#include "ui/common/floating_button.h"
#include "ui/common/glyph_view.h"
#include "ui/common/load_error.h"
#include "ui/common/load_view.h"
#include "ui/common/pill.h"
#include "ui/common/row_card.h"
#include "ui/common/sheet.h"
#include "ui/common/tap_frame.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/tile.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWindow>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// Default action reply; its message is the toast expected after a successful action.
const QString done = QStringLiteral(R"({"success":true,"message":"Done."})");

// The three members differ on purpose. The first has a numeric id, two-step sign-in and is active.
// The second has a string id, is invited and must change the password. The third has an empty name
// and phone and is suspended, with the label "Paused". Ids go into request bodies as given: 301
// stays a number, "m2" a string.
const char *const rehema = R"({"id":301,"name":"Rehema Kweka","role":"manager","role_label":"Manager",)"
                           R"("phone":"255713480265","email":"rehema@example.com","two_factor":true,)"
                           R"("status":"active","status_label":"Active"})";
const char *const daudi = R"({"id":"m2","name":"daudi Mrema","role":"cashier","role_label":"Cashier",)"
                          R"("phone":"255745118203","email":"daudi@example.com","status":"invited",)"
                          R"("status_label":"Invited","must_change_password":true})";
const char *const joyce = R"({"id":303,"name":"","role":"accountant","role_label":"Accountant","phone":"",)"
                          R"("email":"joyce@example.com","status":"suspended","status_label":"Paused",)"
                          R"("must_change_password":true})";
// Three roles with key, label and description; their keys name the role options as "role_<key>".
const char *const roles = R"([{"key":"manager","label":"Manager","text":"Runs the shop"},)"
                          R"({"key":"cashier","label":"Cashier","text":"Takes payments"},)"
                          R"({"key":"accountant","label":"Accountant","text":"Sees the books"}])";

// A team reply of these members (JSON objects), the roles and `more` fields.
QString team(const QStringList &members = {rehema, daudi, joyce}, const QString &more = QStringLiteral(R"(,"max":5)"),
             const QString &roleList = QString::fromLatin1(roles))
{
    return QStringLiteral(R"({"success":true,"items":[%1],"roles":%2%3})")
        .arg(members.join(QLatin1Char(',')), roleList, more);
}

} // namespace

class TestTeam : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    QPointer<TeamScreen> _screen;

    void open() { _screen = _f.open(new TeamScreen); }
    // Counts GET "team" requests; each successful action is expected to add one.
    int loads() const { return int(_f.sent("GET", "team").size()); }
    std::vector<local::Request> actions() const { return _f.sent("POST", "team/action"); }
    // The last action body, or an empty string when none was sent, which the tests compare with an
    // expected empty body.
    QString lastBody() const { return actions().empty() ? QString() : QString::fromStdString(actions().back().body); }
    FloatingButton *inviteButton() const { return _screen->findChild<FloatingButton *>(); }
    QList<Tile *> rows() const
    {
        QList<Tile *> out;
        for (QWidget *row : _screen->findChild<RowCard *>()->rows())
            out << static_cast<Tile *>(row);
        return out;
    }
    // Both sheets are searched from the whole window and are null once closed.
    QWidget *memberSheet() const { return _f.window()->findChild<QWidget *>(QStringLiteral("memberSheet")); }
    QWidget *inviteSheet() const { return _f.window()->findChild<QWidget *>(QStringLiteral("inviteSheet")); }
    void openMember(int row)
    {
        QTest::mouseClick(rows().at(row), Qt::LeftButton);
        QTRY_VERIFY(memberSheet());
    }
    // An entry closes the member sheet before any prompt opens, so the test waits for that first.
    void choose(const char *entry)
    {
        QTest::mouseClick(ScreenFixture::child<Tile>(memberSheet(), entry), Qt::LeftButton);
        QTRY_VERIFY(!memberSheet());
    }
    static void clickIn(QDialog *dialog, QWidget *target)
    {
        // The click is sent to the dialog's own window at the target's centre, mapped into dialog
        // coordinates.
        QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {}, target->mapTo(dialog, target->rect().center()));
    }
    // Answers the prompts as they come ("confirm", "cancel", "role:<key>",
    // "password:<typed>", "password cancelled") and notes each one.
    void answerPrompts(const QStringList &answers, QStringList *journal)
    {
        for (const QString &answer : answers) {
            // Each answer waits for the next dialog to appear; a prompt that never comes fails
            // here.
            QTRY_VERIFY(_f.dialog());
            // A QPointer, because answering may delete the dialog before the closing check.
            const QPointer<QDialog> dialog = _f.dialog();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            if (dialog->objectName() == QLatin1String("confirmDialog")) {
                auto *confirm = ScreenFixture::child<QPushButton>(dialog, "confirm");
                *journal << QStringLiteral("confirm: ") + ScreenFixture::child<QLabel>(dialog, "message")->text() +
                                QStringLiteral(" / ") + confirm->text() +
                                (confirm->property("danger").toBool() ? QStringLiteral(" (red)") : QString());
                QVERIFY(_f.clickInDialog(answer));
            } else if (dialog->objectName() == QLatin1String("passwordDialog")) {
                *journal << QStringLiteral("password: ") + ScreenFixture::child<QLabel>(dialog, "dialogTitle")->text();
                // The text after "password:" is typed as is, spaces included and possibly empty,
                // and then continued; any other answer cancels. "password: secret " types " secret
                // ".
                if (answer.startsWith(QLatin1String("password:"))) {
                    QTest::keyClicks(ScreenFixture::child<TextField>(dialog, "password")->edit(),
                                     answer.mid(int(qstrlen("password:"))));
                    QVERIFY(_f.clickInDialog(QStringLiteral("continue")));
                } else {
                    QVERIFY(_f.clickInDialog(QStringLiteral("cancel")));
                }
            } else {
                QCOMPARE(dialog->objectName(), QStringLiteral("roleDialog"));
                QStringList options;
                // Options are listed in order; an ExtraBold label marks the current role with "*".
                for (TapFrame *option : dialog->findChildren<TapFrame *>()) {
                    auto *label = option->findChild<QLabel *>(QStringLiteral("label"));
                    options << label->text() + (label->font().weight() == QFont::ExtraBold ? QStringLiteral("*") : QString());
                }
                *journal << QStringLiteral("roles: ") + options.join(QStringLiteral(", "));
                // `mid(5)` drops "role:", so "role:cashier" clicks the option named
                // "role_cashier".
                clickIn(dialog, ScreenFixture::child<TapFrame>(dialog, qPrintable(QStringLiteral("role_") + answer.mid(5))));
            }
            // The next answer waits until this dialog is gone or hidden, so it cannot act on a
            // dialog that is still closing.
            QTRY_VERIFY(dialog.isNull() || !dialog->isVisible());
        }
    }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        // The first and last names are padded with spaces; the owner card is expected to show them
        // trimmed and joined by one space.
        _f.signIn({QStringLiteral("team")}, {{"first_name", " Neema"}, {"last_name", "Mushi "}});
        _f.reply("POST", "team/action", done);
    }
    void cleanup()
    {
        _f.tearDown();
        _f.service.setFallback(nullptr);
    }

    // The whole part of "max" (10 without one) is named and caps the invitations.
    void theLimit_data()
    {
        QTest::addColumn<QString>("more");
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QString>("help");
        QTest::addColumn<bool>("invite");
        const QStringList three{rehema, daudi, joyce};
        const QStringList five{rehema, daudi, joyce, rehema, daudi};
        // Only the whole part of "max" counts: 5.9 reads as 5. The floating invite button hides
        // once the members reach that number, with 5 of 5, and shows with 3 of 5. The help text is
        // followed by a colon.
        QTest::newRow("no max") << "" << three << "Add up to 10 people" << true;
        QTest::newRow("5 with 5 members") << R"(,"max":5)" << five << "Add up to 5 people" << false;
        QTest::newRow("5.9 with 5 members") << R"(,"max":5.9)" << five << "Add up to 5 people" << false;
        QTest::newRow("5.9 with 3 members") << R"(,"max":5.9)" << three << "Add up to 5 people" << true;
    }
    void theLimit()
    {
        QFETCH(QString, more);
        QFETCH(QStringList, members);
        QFETCH(QString, help);
        QFETCH(bool, invite);
        _f.reply("GET", "team", team(members, more));
        open();
        QVERIFY(ScreenFixture::child<QLabel>(_screen, "help")->text().startsWith(help + QLatin1Char(':')));
        QCOMPARE(inviteButton()->isVisible(), invite);
    }

    void theOwnerCardAndTheRows()
    {
        _f.reply("GET", "team", team());
        open();
        // The owner card shows the signed-in names and the role "Owner"; the owner is not one of
        // the rows.
        QCOMPARE(ScreenFixture::child<QLabel>(_screen, "ownerName")->text(), QStringLiteral("Neema Mushi"));
        QCOMPARE(ScreenFixture::child<QLabel>(_screen, "ownerRole")->text(), QStringLiteral("Owner"));
        QStringList got;
        // The leading initial is upper-cased, so a lower-case name still shows a capital. An empty
        // name gives "?" with an empty title. " · 2-step" is added only for the member with
        // two-step sign-in. Each pill uses "status_label".
        for (Tile *row : rows())
            got << QStringLiteral("%1|%2|%3|%4")
                       .arg(row->leading()->accessibleName(), row->titleLabel()->text(), row->subtitleLabel()->text(),
                            row->findChild<Pill *>()->label());
        QCOMPARE(got, QStringList({"R|Rehema Kweka|Manager · 2-step|Active", "D|daudi Mrema|Cashier|Invited",
                                   "?||Accountant|Paused"}));
        // Active maps to done, invited to waiting and suspended to cancelled.
        QCOMPARE(rows().at(0)->findChild<Pill *>()->color(), QColor(StatusColors::done));
        QCOMPARE(rows().at(1)->findChild<Pill *>()->color(), QColor(StatusColors::waiting));
        QCOMPARE(rows().at(2)->findChild<Pill *>()->color(), QColor(StatusColors::cancelled));
    }

    void theTableInTheShell()
    {
        // The wide layout needs a fresh fixture, so the narrow one set up in `init` is torn down
        // and replaced, and sign-in is repeated.
        _f.tearDown();
        _f.setUp(ScreenFixture::Layout::wide);
        _f.signIn({QStringLiteral("team")});
        _f.reply("GET", "team", team({rehema, daudi}));
        open();
        auto *table = _screen->findChild<DeskTable *>();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 2);
        QStringList headers;
        // The table has six columns, with upper-case header labels.
        for (int column = 0; column < 6; ++column)
            headers << table->headerSlot(column)->findChild<QLabel *>()->text();
        QCOMPARE(headers, QStringList({"NAME", "ROLE", "PHONE", "EMAIL", "2-STEP", "STATUS"}));
        // Cell text sits in ElidedLabel children; names may wrap to two lines.
        const auto text = [table](int row, int column) { return table->slot(row, column)->findChild<ElidedLabel *>(); };
        QCOMPARE(text(0, 0)->text(), QStringLiteral("Rehema Kweka"));
        QCOMPARE(text(0, 0)->maxLines(), 2);
        QCOMPARE(text(1, 3)->text(), QStringLiteral("daudi@example.com"));
        // The two-step column shows the "verified_user" glyph when two-step sign-in is on and "-"
        // otherwise.
        QCOMPARE(table->slot(0, 4)->findChild<GlyphView *>()->name(), QStringLiteral("verified_user"));
        QCOMPARE(text(1, 4)->text(), QStringLiteral("-"));
        QCOMPARE(table->slot(1, 5)->findChild<Pill *>()->label(), QStringLiteral("Invited"));

        // Clicking a row band opens the same member sheet the narrow list opens.
        QTest::mouseClick(table->band(1), Qt::LeftButton);
        QTRY_VERIFY(memberSheet());
        QCOMPARE(ScreenFixture::child<QLabel>(memberSheet(), "name")->text(), QStringLiteral("daudi Mrema"));
    }

    // Built in a laptop's window and narrowed under the member, the page
    // lists the members in the narrow card; widened again, in the table.
    void theListFollowsTheLayoutSwitch()
    {
        _f.reply("GET", "team", team());
        // Resizing and rebuilding the tabs lets the Desk layout take over; `Desk::wide` and
        // `Desk::navigator()` are static and are polled until the wide layout exists.
        _f.window()->resize(1366, 768);
        _f.root->replaceAll(newTabs(*_f.state));
        QTRY_VERIFY(Desk::wide && Desk::navigator());
        _screen = new TeamScreen;
        Desk::navigator()->push(_screen);
        _f.waitLoaded(_screen);
        const auto shows = [](QWidget *face) { return face && face->isVisible(); };
        QTRY_VERIFY(shows(_screen->findChild<DeskTable *>()));
        // Narrow first, then wide again. Each turn expects the same screen to survive with only
        // one list face present, and no layout faults.
        for (const bool wide : {false, true}) {
            _f.window()->resize(wide ? 1366 : 900, wide ? 768 : 720);
            QTRY_COMPARE(Desk::wide, wide);
            QVERIFY(_screen);
            if (wide) {
                QTRY_VERIFY(shows(_screen->findChild<DeskTable *>()));
                QTRY_VERIFY(!_screen->findChild<RowCard *>());
            } else {
                QTRY_VERIFY(shows(_screen->findChild<RowCard *>()));
                QTRY_VERIFY(!_screen->findChild<DeskTable *>());
                QCOMPARE(rows().size(), 3);
            }
            QStringList faults;
            // The bar lays its back button out once the page has moved.
            QTRY_VERIFY2((faults = test::layoutFaults(_screen)).isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        }
    }

    void anEmptyTeam_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::newRow("card") << false;
        QTest::newRow("table") << true;
    }
    void anEmptyTeam()
    {
        QFETCH(bool, wide);
        // The table case rebuilds the fixture in the wide layout; the card case keeps the one from
        // `init`.
        if (wide) {
            _f.tearDown();
            _f.setUp(ScreenFixture::Layout::wide);
        }
        // An empty last name gives an owner name of the first name alone.
        _f.signIn({QStringLiteral("team")}, {{"first_name", "Neema"}, {"last_name", ""}});
        _f.reply("GET", "team", QStringLiteral(R"({"success":true})"));
        open();
        QLabel *empty = wide ? _screen->findChild<DeskTable *>()->emptyLabel() : _screen->findChild<RowCard *>()->emptyLabel();
        // The list is made afresh with each answer; it shows once the event loop has turned.
        QTRY_VERIFY(empty->isVisible());
        QCOMPARE(empty->text(), QStringLiteral("No one added yet."));
        QCOMPARE(ScreenFixture::child<QLabel>(_screen, "ownerName")->text(), QStringLiteral("Neema"));
        // With no members and no max the invite button shows.
        QVERIFY(inviteButton()->isVisible());
    }

    void theMemberSheet_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("entries");
        // The role line joins the role and status labels. The contact line joins phone and e-mail,
        // or shows the e-mail alone when the phone is empty. A suspended member is offered only
        // reactivate and remove, even though they must change the password. Otherwise the entries
        // are change role, then send a new password only when one must be changed, then pause and
        // remove.
        QTest::newRow("active") << 0 << QStringList{"Manager · Active", "255713480265 · rehema@example.com"}
                                << QStringList{"change_role", "pause_member", "remove_member"};
        QTest::newRow("must change the password")
            << 1 << QStringList{"Cashier · Invited", "255745118203 · daudi@example.com"}
            << QStringList{"change_role", "send_new_password", "pause_member", "remove_member"};
        QTest::newRow("suspended") << 2 << QStringList{"Accountant · Paused", "joyce@example.com"}
                                   << QStringList{"reactivate", "remove_member"};
    }
    void theMemberSheet()
    {
        QFETCH(int, row);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, entries);
        _f.reply("GET", "team", team());
        open();
        openMember(row);
        QCOMPARE((QStringList{ScreenFixture::child<QLabel>(memberSheet(), "roleLine")->text(),
                              ScreenFixture::child<QLabel>(memberSheet(), "contactLine")->text()}),
                 lines);
        QStringList got;
        // Entries are compared in the order `findChildren` returns the sheet's Tiles.
        for (Tile *tile : memberSheet()->findChildren<Tile *>())
            got << tile->objectName();
        QCOMPARE(got, entries);
    }

    // An 80-character e-mail and a long unbroken name wrap inside the side
    // panel of a laptop's window: nothing is cut or lies past its edge.
    void aLongEmailStaysInTheMemberSheet()
    {
        _f.tearDown();
        _f.setUp(ScreenFixture::Layout::wide);
        _f.signIn({QStringLiteral("team")});
        _f.window()->resize(1366, 768);
        // 68 letters plus the 12 characters of the domain make the 80-character address.
        const QString email = QString(68, QLatin1Char('w')) + QStringLiteral("@example.com");
        const QString name = QString(120, QLatin1Char('M'));
        _f.reply("GET", "team",
                 team({QString::fromLatin1(rehema)
                           .replace(QStringLiteral("rehema@example.com"), email)
                           .replace(QStringLiteral("Rehema Kweka"), name)}));
        open();
        QTest::mouseClick(_screen->findChild<DeskTable *>()->band(0), Qt::LeftButton);
        QTRY_VERIFY(memberSheet());
        auto *sheet = _f.window()->findChild<Sheet *>();
        // The panel is at rest when its right edge meets the sheet's: x equals the sheet width
        // minus the panel width.
        QTRY_COMPARE(sheet->panel()->pos().x(), sheet->width() - sheet->panel()->width()); // at rest
        QVERIFY(ScreenFixture::child<QLabel>(memberSheet(), "contactLine")->text().contains(email));
        QCOMPARE(test::layoutFaults(sheet->panel()), QStringList());
        QVERIFY(memberSheet()->width() <= sheet->panel()->width());
    }

    // Each action passes its question first and the password second; the
    // body ends with the password exactly as typed.
    void theActions_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("journal");
        QTest::addColumn<QString>("body");
        const QString password = QStringLiteral("password: Confirm it is you");
        // Changing the role lists the roles with the current one starred and then asks for the
        // password, sent with its spaces kept.
        QTest::newRow("change role") << 0 << "change_role" << QStringList{"role:cashier", "password: secret "}
                                     << QStringList{"roles: Manager*, Cashier, Accountant", password}
                                     << R"({"action":"role","member_id":301,"role":"cashier","password":" secret "})";
        // Sending a new password asks nothing.
        QTest::newRow("send a new password") << 1 << "send_new_password" << QStringList{} << QStringList{}
                                             << R"({"action":"resend","member_id":"m2"})";
        // Pausing asks only a confirmation, whose button is not red.
        QTest::newRow("pause") << 0 << "pause_member" << QStringList{"confirm"}
                               << QStringList{"confirm: Pause this person? They cannot sign in until you reactivate them. / Pause"}
                               << R"({"action":"suspend","member_id":301})";
        // Reactivating asks only the password; an empty one is still sent, as "".
        QTest::newRow("reactivate, empty password") << 2 << "reactivate" << QStringList{"password:"} << QStringList{password}
                                                    << R"({"action":"reactivate","member_id":303,"password":""})";
        // Removing asks a red confirmation and then the password.
        QTest::newRow("remove") << 1 << "remove_member" << QStringList{"confirm", "password:pw"}
                                << QStringList{"confirm: Remove this person from the team? They can no longer sign in. / Remove (red)",
                                               password}
                                << R"({"action":"remove","member_id":"m2","password":"pw"})";
        // A cancelled password, a declined removal, or choosing the role already held sends
        // nothing, so the expected body is empty. Choosing the current role also asks for no
        // password.
        QTest::newRow("remove, then the password cancelled")
            << 0 << "remove_member" << QStringList{"confirm", "password cancelled"}
            << QStringList{"confirm: Remove this person from the team? They can no longer sign in. / Remove (red)", password}
            << "";
        QTest::newRow("remove declined") << 0 << "remove_member" << QStringList{"cancel"}
                                         << QStringList{"confirm: Remove this person from the team? They can no longer sign in. / Remove (red)"}
                                         << "";
        QTest::newRow("the current role chosen") << 0 << "change_role" << QStringList{"role:manager"}
                                                 << QStringList{"roles: Manager*, Cashier, Accountant"} << "";
    }
    void theActions()
    {
        QFETCH(int, row);
        QFETCH(QString, entry);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, journal);
        QFETCH(QString, body);
        _f.reply("GET", "team", team());
        open();
        openMember(row);
        choose(qPrintable(entry));
        QStringList prompts;
        answerPrompts(answers, &prompts);
        // A failed QVERIFY inside the helper returns only from the helper, so the slot stops here
        // itself.
        if (QTest::currentTestFailed())
            return;
        _f.settle();
        // A short wait lets a stray extra dialog open before the check that none is left.
        QTest::qWait(30);
        QVERIFY(!_f.dialog());
        QCOMPARE(prompts, journal);
        QCOMPARE(lastBody(), body);
        // A success is said and the team loaded again; nothing sent, nothing said.
        if (body.isEmpty()) {
            QVERIFY(!_f.shownToast());
            QCOMPARE(loads(), 1);
            return;
        }
        QTRY_VERIFY(_f.shownToast());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("Done."));
        QTRY_COMPARE(loads(), 2);
    }

    // A change confirmed while another runs: its password is asked at once,
    // so no prompt opens over the answer before it; it says that it waits,
    // and goes once that answered, also when the member has left the page
    // meanwhile, its answer then said over the window.
    void aConfirmedChangeWaitsItsTurn_data()
    {
        QTest::addColumn<bool>("leave");
        QTest::newRow("the page stays") << false;
        QTest::newRow("the page is left") << true;
    }
    void aConfirmedChangeWaitsItsTurn()
    {
        QFETCH(bool, leave);
        // The first action reply is held until release; the second answers at once. `replies`
        // answers successive requests in this order.
        local::Reply slow = local::Reply::json(done.toStdString());
        slow.held = true;
        _f.replies("POST", "team/action",
                   {slow, local::Reply::json(R"({"success":true,"message":"Removed."})")});
        _f.reply("GET", "team", team());
        _screen = new TeamScreen;
        _f.navigator()->push(_screen);
        _f.waitLoaded(_screen);
        openMember(1);
        choose("send_new_password");
        QTRY_COMPARE(int(actions().size()), 1);
        openMember(0);
        choose("remove_member");
        QStringList prompts;
        // The removal's password is asked right away, although the first action has not answered.
        answerPrompts({QStringLiteral("confirm"), QStringLiteral("password:pw")}, &prompts);
        QCOMPARE(prompts.size(), 2);
        QTRY_VERIFY(_f.shownToast());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("This waits for the action before it to end, then it is sent."));
        // The removal is queued, not sent: the toast says it waits and only the first request has
        // gone out.
        QCOMPARE(int(actions().size()), 1);
        if (leave) {
            _f.closeTop();
            QVERIFY(_screen.isNull());
        }
        _f.release();
        QTRY_COMPARE(int(actions().size()), 2);
        QCOMPARE(lastBody(), QStringLiteral(R"({"action":"remove","member_id":301,"password":"pw"})"));
        // After release the queued removal goes out with its password and its answer becomes the
        // toast, also when the screen was closed first.
        QTRY_COMPARE(_f.toasts(), QStringList{QStringLiteral("Removed.")});
        QVERIFY(!_f.dialog());
        _f.settle();
        // If the page stays, each of the two answered actions reloads the team, giving 3 loads; a
        // closed page reloads nothing.
        QCOMPARE(loads(), leave ? 1 : 3);
    }

    // A change confirmed while another runs belongs to the session it was
    // confirmed in: a sign-out (the member's own, one the service forced, or
    // one followed by another member's sign-in) gives it up before it left,
    // its password with it, and the sign-in screen says so once, with the
    // one on its way, whose answer is told to nobody.
    void aWaitingChangeEndsWithTheSession_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("the member signs out") << "logout";
        QTest::newRow("the service signs her out") << "signed out";
        QTest::newRow("another member signs in") << "another";
    }
    void aWaitingChangeEndsWithTheSession()
    {
        QFETCH(QString, end);
        local::Reply slow = local::Reply::json(R"({"success":true,"message":"Sent."})");
        slow.held = true;
        _f.replies("POST", "team/action", {slow, local::Reply::json(R"({"success":true,"message":"Removed."})")});
        _f.reply("POST", "app/logout", R"({"success":true})");
        _f.reply("GET", "app/hello", R"({"success":true,"token":"fresh","app":{}})");
        _f.reply("GET", "team", team());
        open();
        openMember(1);
        choose("send_new_password");
        QTRY_COMPARE(int(actions().size()), 1);
        openMember(0);
        choose("remove_member");
        QStringList prompts;
        answerPrompts({QStringLiteral("confirm"), QStringLiteral("password:owner-pw")}, &prompts);
        QTRY_COMPARE(_f.toasts().size(), 1); // it waits
        if (end == QLatin1String("logout")) {
            std::optional<bool> loggedOut;
            // `test::keep` runs the coroutine and stores its result in `loggedOut`, which the test
            // polls until logout has finished.
            test::keep([](AppState *state) -> QCoro::Task<bool> {
                co_await state->logout();
                co_return true;
            }(_f.state.get()), &loggedOut);
            QTRY_VERIFY(loggedOut);
        } else {
            // A sign-out forced by the service; in the "another" case a different member signs in
            // right after.
            _f.state->signedOut();
            if (end == QLatin1String("another"))
                _f.state->signedInAs(QJsonObject{{"first_name", "Juma"}, {"role", "owner"}});
        }
        const auto signInSays = [] {
            // A fresh sign-in screen each call, so the message comes from state the screens share,
            // not from one screen.
            const std::unique_ptr<SignInScreen> screen(new SignInScreen);
            return ScreenFixture::child<QLabel>(screen.get(), "signInError")->text();
        };
        // Told once, to the member who signed out (the new password on its
        // way may have been sent, the removal was not): not to the one who
        // signed in next.
        const QString told = uiText(QStringLiteral("signed_out_change")) + QStringLiteral("\n\n") +
                             uiText(QStringLiteral("signed_out_not_sent"));
        // The second call must read empty: the message is given once. After another member's
        // sign-in even the first call is empty.
        QCOMPARE(signInSays(), end == QLatin1String("another") ? QString() : told);
        QCOMPARE(signInSays(), QString());
        _f.release();
        _f.settle();
        QTest::qWait(50);
        // After release still only one request was sent, none with the owner's password, and
        // neither answer nor the "not sent" notice reaches a toast.
        QCOMPARE(int(actions().size()), 1);
        QVERIFY(!lastBody().contains(QLatin1String("owner-pw")));
        for (const QString &told : {QStringLiteral("Sent."), QStringLiteral("Removed."), uiText(QStringLiteral("turn_not_sent"))})
            QVERIFY2(!_f.toasts().contains(told), qPrintable(told));
    }

    // The answer of a change that comes while the password of one confirmed
    // after it is being asked is not lost under that prompt: it is said once
    // the prompt has closed.
    void anAnswerUnderAPromptIsToldAfterIt()
    {
        // Both action replies are held, so each answers only when released.
        local::Reply first = local::Reply::json(R"({"success":true,"message":"New password sent."})");
        first.held = true;
        local::Reply second = local::Reply::json(R"({"success":true,"message":"Removed."})");
        second.held = true;
        _f.replies("POST", "team/action", {first, second});
        _f.reply("GET", "team", team());
        open();
        openMember(1);
        choose("send_new_password");
        QTRY_COMPARE(int(actions().size()), 1);
        openMember(0);
        choose("remove_member");
        QStringList prompts;
        answerPrompts({QStringLiteral("confirm")}, &prompts);
        QTRY_VERIFY(_f.dialog() && _f.dialog()->objectName() == QLatin1String("passwordDialog"));
        // The first action answers while the removal's password dialog is open.
        _f.release(); // the first answers while the password is asked
        // Its reload happens at once, but its toast is kept back while the prompt is open.
        QTRY_VERIFY(loads() >= 2);
        QVERIFY(!_f.toasts().contains(QStringLiteral("New password sent.")));
        answerPrompts({QStringLiteral("password:pw")}, &prompts);
        // Once the password is given the held message shows, and the queued removal is sent.
        QTRY_COMPARE(_f.toasts(), QStringList{QStringLiteral("New password sent.")});
        QTRY_COMPARE(int(actions().size()), 2);
        _f.release();
        QTRY_COMPARE(_f.toasts(), QStringList{QStringLiteral("Removed.")});
    }

    void aRefusalIsRedAndReloadsNothing()
    {
        _f.reply("GET", "team", team());
        // A 422 refusal is shown as an error toast with the service's message, and the team is not
        // reloaded.
        _f.reply("POST", "team/action", QStringLiteral(R"({"success":false,"message":"Wrong password."})"), 422);
        open();
        openMember(2);
        choose("reactivate");
        QStringList prompts;
        answerPrompts({QStringLiteral("password:nope")}, &prompts);
        QTRY_VERIFY(_f.shownToast());
        QVERIFY(_f.shownToast()->isError());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("Wrong password."));
        _f.settle();
        QCOMPARE(loads(), 1);
    }

    void theInviteSheet_data()
    {
        QTest::addColumn<QString>("roleList");
        QTest::addColumn<QString>("pick"); // a role to choose, or none
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QString>("body");
        // Cashier is preselected when the roles offer it. Without a cashier role no option is
        // checked, yet the body still sends "cashier". Picking accountant checks only that option.
        // Empty fields are sent as empty strings, and the password is asked after the sheet
        // closes.
        QTest::newRow("empty fields") << QString::fromLatin1(roles) << "" << "cashier"
                                      << R"({"action":"invite","first_name":"","last_name":"","email":"","phone":"",)"
                                         R"("role":"cashier","password":"pw"})";
        QTest::newRow("no cashier among the roles") << R"([{"key":"manager","label":"Manager","text":"Runs it"}])" << ""
                                                    << "" << R"({"action":"invite","first_name":"","last_name":"","email":"",)"
                                                             R"("phone":"","role":"cashier","password":"pw"})";
        QTest::newRow("another role chosen") << QString::fromLatin1(roles) << "accountant" << "accountant"
                                             << R"({"action":"invite","first_name":"","last_name":"","email":"","phone":"",)"
                                                R"("role":"accountant","password":"pw"})";
    }
    void theInviteSheet()
    {
        QFETCH(QString, roleList);
        QFETCH(QString, pick);
        QFETCH(QString, checked);
        QFETCH(QString, body);
        _f.reply("GET", "team", team({rehema}, QString(), roleList));
        open();
        inviteButton()->click();
        QTRY_VERIFY(inviteSheet());
        QCOMPARE(ScreenFixture::child<TextField>(inviteSheet(), "phone")->edit()->placeholderText(),
                 QStringLiteral("0712 345 678"));
        if (!pick.isEmpty())
            QTest::mouseClick(ScreenFixture::child<TapFrame>(inviteSheet(), qPrintable(QStringLiteral("role_") + pick)),
                              Qt::LeftButton);
        QStringList shownChecked;
        for (TapFrame *option : inviteSheet()->findChildren<TapFrame *>())
            if (option->findChild<QRadioButton *>()->isChecked())
                shownChecked << option->objectName().mid(5);
        QCOMPARE(shownChecked.join(QLatin1Char(',')), checked);
        ScreenFixture::child<QPushButton>(inviteSheet(), "send_invite")->click();
        QTRY_VERIFY(!inviteSheet());
        QStringList prompts;
        answerPrompts({QStringLiteral("password:pw")}, &prompts);
        QTRY_VERIFY(!actions().empty());
        QCOMPARE(lastBody(), body);
    }

    void anInvitationIsTrimmedAndADismissedSheetSendsNothing()
    {
        _f.reply("GET", "team", team({rehema}));
        open();
        inviteButton()->click();
        QTRY_VERIFY(inviteSheet());
        const std::pair<const char *, const char *> typed[] = {
            {"first_name", " Asha "}, {"last_name", "Juma"}, {"email", " asha@example.com"}, {"phone", "0712 345 678 "}};
        // Each field is padded; the body is expected with every value trimmed.
        for (const auto &[name, text] : typed)
            QTest::keyClicks(ScreenFixture::child<TextField>(inviteSheet(), name)->edit(), QString::fromLatin1(text));
        ScreenFixture::child<QPushButton>(inviteSheet(), "send_invite")->click();
        QStringList prompts;
        answerPrompts({QStringLiteral("password:pw")}, &prompts);
        QTRY_VERIFY(!actions().empty());
        QCOMPARE(lastBody(), QStringLiteral(R"({"action":"invite","first_name":"Asha","last_name":"Juma",)"
                                            R"("email":"asha@example.com","phone":"0712 345 678","role":"cashier",)"
                                            R"("password":"pw"})"));

        // The button is hidden while the sheet is up and is awaited before the second opening.
        QTRY_VERIFY(inviteButton()->isVisible());
        inviteButton()->click();
        QTRY_VERIFY(inviteSheet());
        // Escape dismisses the sheet: no password prompt follows and no second request is sent.
        QTest::keyClick(_f.window()->findChild<Sheet *>(), Qt::Key_Escape);
        QTRY_VERIFY(!inviteSheet());
        _f.settle();
        QTest::qWait(30);
        QVERIFY(!_f.dialog());
        QCOMPARE(int(actions().size()), 1);
    }

    // An invitation is known by the number invited, or by the e-mail when
    // no number was typed: one confirmed while another is on its way goes
    // after it unless it invites the same person again.
    void aSecondInvitationWhileOneIsOnItsWay_data()
    {
        QTest::addColumn<QString>("firstEmail");
        QTest::addColumn<QString>("firstPhone");
        QTest::addColumn<QString>("secondEmail");
        QTest::addColumn<QString>("secondPhone");
        QTest::addColumn<QString>("told");
        QTest::addColumn<int>("sent");
        const QString waits = QStringLiteral("This waits for the action before it to end, then it is sent.");
        const QString held = QStringLiteral("Not sent again: it is on its way to Velmora already. Wait for its answer.");
        // A second invitation for another person waits for the first. One that repeats the first's
        // number, even though the first also had an e-mail, is refused as already on its way, as
        // is a repeated e-mail when no number was typed. `sent` counts the requests that go out
        // after release.
        QTest::newRow("two people by e-mail alone") << "asha@example.com" << "" << "baraka@example.com" << "" << waits << 2;
        QTest::newRow("two numbers") << "" << "0712 345 678" << "" << "0713 111 222" << waits << 2;
        QTest::newRow("the same number again") << "asha@example.com" << "0712 345 678" << "" << "0712 345 678" << held << 1;
        QTest::newRow("the same e-mail again") << "asha@example.com" << "" << "asha@example.com" << "" << held << 1;
    }
    void aSecondInvitationWhileOneIsOnItsWay()
    {
        QFETCH(QString, firstEmail);
        QFETCH(QString, firstPhone);
        QFETCH(QString, secondEmail);
        QFETCH(QString, secondPhone);
        QFETCH(QString, told);
        QFETCH(int, sent);
        local::Reply slow = local::Reply::json(done.toStdString());
        slow.held = true;
        _f.replies("POST", "team/action", {slow, local::Reply::json(R"({"success":true,"message":"Invited."})")});
        _f.reply("GET", "team", team({rehema}));
        open();
        // Fills only first name, e-mail and phone, sends, and answers the password prompt.
        const auto invite = [this](const QString &email, const QString &phone) {
            QTRY_VERIFY(inviteButton()->isVisible());
            inviteButton()->click();
            QTRY_VERIFY(inviteSheet());
            QTest::keyClicks(ScreenFixture::child<TextField>(inviteSheet(), "first_name")->edit(), QStringLiteral("Asha"));
            QTest::keyClicks(ScreenFixture::child<TextField>(inviteSheet(), "email")->edit(), email);
            QTest::keyClicks(ScreenFixture::child<TextField>(inviteSheet(), "phone")->edit(), phone);
            ScreenFixture::child<QPushButton>(inviteSheet(), "send_invite")->click();
            QStringList prompts;
            answerPrompts({QStringLiteral("password:pw")}, &prompts);
        };
        invite(firstEmail, firstPhone);
        QTRY_COMPARE(int(actions().size()), 1);
        invite(secondEmail, secondPhone);
        QTRY_VERIFY(_f.toasts().contains(told));
        _f.release();
        QTRY_COMPARE(int(actions().size()), sent);
        _f.settle();
        QCOMPARE(int(actions().size()), sent);
        if (sent == 2) {
            const QString body = lastBody();
            // The second body is recognised by its number, or by its e-mail when no number was
            // typed.
            QVERIFY2(body.contains(secondPhone.isEmpty() ? secondEmail : secondPhone), qPrintable(body));
        }
    }

    // The sample checks the owner's password and takes no sixth member.
    void aSampleTeamToItsLimit()
    {
        // Only the sample business answers, so its own password check and member cap decide the
        // results.
        _f.service.clearScripts();
        _f.service.setFallback(local::sampleBusiness(std::chrono::hours(24)));
        open();
        const int before = int(rows().size());
        const auto invite = [this](const QString &name, const QString &password) {
            inviteButton()->click();
            QTRY_VERIFY(inviteSheet());
            QTest::keyClicks(ScreenFixture::child<TextField>(inviteSheet(), "first_name")->edit(), name);
            QTest::keyClicks(ScreenFixture::child<TextField>(inviteSheet(), "phone")->edit(), QStringLiteral("0712345678"));
            ScreenFixture::child<QPushButton>(inviteSheet(), "send_invite")->click();
            QStringList prompts;
            answerPrompts({QStringLiteral("password:") + password}, &prompts);
        };
        // A wrong password gives an error toast and adds no row.
        invite(QStringLiteral("Asha"), QStringLiteral("wrong"));
        QTRY_VERIFY(_f.shownToast() && _f.shownToast()->isError());
        QCOMPARE(int(rows().size()), before);
        // Invitations are repeated until there are five rows. The button then hides, and the
        // newest member shows as waiting.
        for (int n = before; n < 5; ++n) {
            invite(QStringLiteral("Asha %1").arg(n), QStringLiteral("neema2024"));
            QTRY_COMPARE(int(rows().size()), n + 1);
        }
        QVERIFY(!inviteButton()->isVisible());
        QCOMPARE(rows().last()->findChild<Pill *>()->color(), QColor(StatusColors::waiting));

        // A sixth invitation is posted straight through the API, past the hidden button, to show
        // that the sample refuses it with its own message.
        const ApiResult sixth = test::await(_f.state->api.post(test::TestPass(),
            QStringLiteral("team/action"), JsonBody{{QStringLiteral("action"), QStringLiteral("invite")},
                                                    {QStringLiteral("first_name"), QStringLiteral("Six")},
                                                    {QStringLiteral("phone"), QStringLiteral("0712345678")},
                                                    {QStringLiteral("role"), QStringLiteral("cashier")},
                                                    {QStringLiteral("password"), QStringLiteral("neema2024")}}));
        QVERIFY(!sixth.ok());
        QCOMPARE(sixth.error().message, QStringLiteral("The team is full: 5 people at most."));
    }

    void aFailedFirstLoadOffersARetry()
    {
        // A 403 first load shows the error with its message and hides the invite button until a
        // retry succeeds.
        _f.reply("GET", "team", QStringLiteral(R"({"success":false,"message":"Not allowed"})"), 403);
        open();
        auto *body = _screen->findChild<LoadView *>();
        QCOMPARE(body->phase(), LoadView::Phase::error);
        QCOMPARE(body->loadError()->messageLabel()->text(), QStringLiteral("Not allowed"));
        QVERIFY(!inviteButton()->isVisible());
        _f.reply("GET", "team", team());
        body->loadError()->retryButton()->click();
        QTRY_COMPARE(body->phase(), LoadView::Phase::content);
        QCOMPARE(rows().size(), 3);
    }

    void closedDuringTheRequest_data()
    {
        QTest::addColumn<bool>("action");
        QTest::newRow("its load") << false;
        QTest::newRow("an action") << true;
    }
    void closedDuringTheRequest()
    {
        QFETCH(bool, action);
        // Either the load or the action is held until release, and the screen is closed before it
        // answers.
        _f.reply("GET", "team", team(), 200, action ? 0ms : ScreenFixture::untilReleased);
        _f.reply("POST", "team/action", done, 200, ScreenFixture::untilReleased);
        _screen = new TeamScreen;
        _f.navigator()->push(_screen);
        if (action) {
            _f.waitLoaded(_screen);
            openMember(1);
            choose("send_new_password");
            QTRY_COMPARE(int(actions().size()), 1);
        } else {
            QTRY_COMPARE(loads(), 1);
        }
        _f.closeTop();
        QVERIFY(_screen.isNull());
        _f.release();
        _f.settle();
        QTest::qWait(50);
        // The team is never loaded again after the screen is gone.
        QCOMPARE(loads(), 1);
        // An action's answer is still said, over the window; a load's is dropped.
        if (action)
            QTRY_COMPARE(_f.toasts(), QStringList{QStringLiteral("Done.")});
        else
            QVERIFY(!_f.shownToast());
    }

    void languageSwitchedWhileShown()
    {
        _f.reply("GET", "team", team());
        open();
        // The language switch retranslates the help, the owner's role, the two-step mark and the
        // invite button in place. The role label "Manager" comes from the service and stays as it
        // was sent.
        _f.switchLanguage(QStringLiteral("sw"));
        QVERIFY(ScreenFixture::child<QLabel>(_screen, "help")->text().startsWith(QStringLiteral("Ongeza hadi watu 5:")));
        QCOMPARE(ScreenFixture::child<QLabel>(_screen, "ownerRole")->text(), QStringLiteral("Mmiliki"));
        QCOMPARE(rows().at(0)->subtitleLabel()->text(), QStringLiteral("Manager · Hatua 2"));
        QCOMPARE(inviteButton()->text(), QStringLiteral("Alika"));
    }
};

QTEST_MAIN(TestTeam)
#include "tst_team.moc"
