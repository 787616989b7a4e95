// Password sign-in and the two-step code against the local service.

#include "core/translations.h"
#include "core/writes.h"
#include "shell/sign_in_screen.h"
#include "support/await.h"
#include "support/member_input.h"
#include "support/screen_fixture.h"
#include "ui/common/language_switch.h"
#include "ui/common/sheet.h"
#include "ui/common/toast.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

// Registers std::string with Qt's meta-type system so that closedDuringTheRequest_data can use the
// endpoint strings below directly as a data column.
Q_DECLARE_METATYPE(std::string)

namespace {

// The three endpoints that the fixture's reply(), replies() and sent() are keyed on. Each test
// registers its answer before the screen sends, and counts what went afterwards.
const std::string login = "auth/login";
const std::string verify = "auth/verify_2fa";
const std::string resend = "auth/resend_2fa";
// A JSON member entry without braces, spliced into replies as "{\"success\":true," + member + "}"
// so that an acceptance carries a user to sign in.
const QString member = QStringLiteral(R"("user":{"first_name":"Neema","last_name":"Mushi"})");

// The English text of a translation key. Tests compare against the translation table rather than
// hard-coded wording, so a rewording of the text does not break them.
QString en(const char *key)
{
    return velmora::tr(QStringLiteral("en"), QLatin1String(key));
}

// A gateway's page in place of the service's answer.
local::Reply gatewayPage()
{
    // Built as a JSON reply and then relabelled as text/html with status 504, so the client gets a
    // page that is not the service's JSON, as a proxy would send.
    local::Reply page = local::Reply::json("<html><body>504 Gateway Time-out</body></html>", 504);
    page.contentType = "text/html";
    return page;
}

// An answer of app/me: "in" (the member), "nobody", or "page" (none of its own).
local::Reply whoIsHere(const QString &answer)
{
    // Any answer other than "page" or "in" gives success without a user, meaning "nobody". That
    // includes the empty string that one tryAgainAsksBeforeTheCodeGoesAgain row passes.
    if (answer == QLatin1String("page"))
        return gatewayPage();
    if (answer == QLatin1String("in"))
        return local::Reply::json("{\"success\":true," + member.toStdString() + "}");
    return local::Reply::json(R"({"success":true})");
}

} // namespace

// Each test opens a fresh SignInScreen on the fixture. init() and cleanup() set the fixture up and
// tear it down around every test, so replies and state do not carry over between them.
class TestSignIn : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // A QPointer, so that once the fixture closes the screen (closedDuringTheRequest) it reads as
    // null instead of dangling.
    QPointer<SignInScreen> _screen;

    // The fixture shows the screen and takes it in, and _screen keeps track of it.
    void open() { _screen = _f.open(new SignInScreen); }
    // The lookups go by object name on every call rather than being cached, so they always reach
    // the widget the screen holds at that moment.
    QLineEdit *field(const char *name) const { return _screen->findChild<QLineEdit *>(QLatin1String(name)); }
    QPushButton *button(const char *name) const { return _screen->findChild<QPushButton *>(QLatin1String(name)); }
    QLabel *label(const char *name) const { return _screen->findChild<QLabel *>(QLatin1String(name)); }
    // isVisibleTo(_screen) judges visibility relative to the screen itself, not to whether its
    // window is on view. A null widget counts as not shown.
    bool shown(QWidget *widget) const { return widget && widget->isVisibleTo(_screen); }
    // A hidden error label yields an empty string whatever text it still holds, so comparing with
    // "" means that no error is shown.
    QString errorText() const { return shown(label("signInError")) ? label("signInError")->text() : QString(); }
    // The code step is recognised only by its code field being shown.
    bool codeStep() const { return shown(field("code")); }
    QTimer *ticker() const { return _screen->findChild<QTimer *>(QStringLiteral("resendTicker")); }
    // One second of the countdown, on the test's own clock.
    void tick() const { QMetaObject::invokeMethod(ticker(), "timeout"); }

    // Types the two fields and presses "Sign in".
    void signIn(const QString &identifier = QStringLiteral("neema@example.com"),
                const QString &password = QStringLiteral("siri"))
    {
        // Setting the text directly and calling click() skips the keyboard. The tests that care
        // about keys use keyClick or clickThrough instead.
        field("identifier")->setText(identifier);
        field("password")->setText(password);
        button("signIn")->click();
    }
    // Signs in into the code step that `refusal` asks for.
    void intoTheCodeStep(const QString &refusal)
    {
        // The refusal must be registered before the sign-in that it answers. Status 401 matches
        // how the service asks for the second step.
        _f.reply("POST", login, refusal, 401);
        open();
        signIn();
        QTRY_VERIFY(codeStep());
    }
    QString body(const std::string &target, int index = 0) const
    {
        // The raw body of the index-th POST to `target`, counting from 0, as the fake service
        // received it.
        return QString::fromStdString(_f.sent("POST", target).at(index).body);
    }

private slots:
    // The local service starts once for the whole run, and each test then gets a fresh fixture
    // state.
    void initTestCase() { QVERIFY(_f.startService()); }
    void init() { _f.setUp(); }
    void cleanup() { _f.tearDown(); }

    // The identifier goes without the blanks around it, the password exactly
    // as typed; the reply's member is signed in.
    void signingInSendsTheFields()
    {
        // The acceptance carries the member, so the sign-in completes and fills the state's user.
        _f.reply("POST", login, "{\"success\":true," + member + "}");
        open();
        QCOMPARE(label("signInTitle")->text(), en("sign_in_title"));
        // The identifier takes the keys typed first.
        QCOMPARE(_screen->window()->focusWidget(), field("identifier"));
        // A tab and spaces around the identifier, and blanks inside and around the password, show
        // which of the two fields gets trimmed.
        signIn(QStringLiteral("  neema@example.com \t"), QStringLiteral("  siri ya  "));
        // The sign-in runs asynchronously, so this waits for the user to appear rather than
        // checking at once.
        QTRY_VERIFY(_f.state->user.has_value());
        // Exact body: the identifier has lost its surrounding blanks, while the password keeps all
        // four of its spaces.
        QCOMPARE(body(login), QStringLiteral(R"({"identifier":"neema@example.com","password":"  siri ya  "})"));
        QCOMPARE(_f.state->userText(QStringLiteral("first_name")), QStringLiteral("Neema"));
        // A completed sign-in lands on the home tab.
        QCOMPARE(_f.state->tab, QStringLiteral("home"));
    }

    // Each step puts the keyboard in its first field to fill, pressed as a
    // member does: after a refusal, a missing field, Back, a refused code and
    // a new code; Return then acts in that step.
    void eachStepTakesTheKeyboard_data()
    {
        // "after" names the event, and "focused" is the object name of the field that must then
        // own the keyboard.
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("focused");
        QTest::newRow("refused sign-in") << "refused" << "password";
        QTest::newRow("no identifier") << "empty" << "identifier";
        QTest::newRow("back from the code") << "back" << "password";
        QTest::newRow("refused code") << "code refused" << "code";
        QTest::newRow("new code") << "new code" << "code";
    }
    void eachStepTakesTheKeyboard()
    {
        QFETCH(QString, after);
        QFETCH(QString, focused);
        // A refusal with two_factor true is the service's request for a code, as theLoginAnswer
        // also shows.
        const QString twoStep = QStringLiteral(R"({"success":false,"message":"Code sent","two_factor":true})");
        if (after == QLatin1String("refused") || after == QLatin1String("empty")) {
            // In the "empty" case the screen refuses before sending (see bothFieldsAreNeeded), so
            // this reply is only used by the "refused" case.
            _f.reply("POST", login, R"({"success":false,"message":"Nenosiri si sahihi"})", 401);
            open();
            field("identifier")->setText(after == QLatin1String("empty") ? QString() : QStringLiteral("neema@example.com"));
            field("password")->setText(QStringLiteral("siri"));
            velmora::test::clickThrough(button("signIn"));
        } else {
            intoTheCodeStep(twoStep);
            if (after == QLatin1String("back")) {
                velmora::test::clickThrough(button("back"));
            } else if (after == QLatin1String("code refused")) {
                // Status 422 for a wrong code keeps the code step, so the focus must return to the
                // code field.
                _f.reply("POST", verify, R"({"success":false,"message":"Wrong code"})", 422);
                field("code")->setText(QStringLiteral("123456"));
                velmora::test::clickThrough(button("confirm"));
            } else {
                // A successful resend with a 30-second gap, after which the code field should hold
                // the focus again.
                _f.reply("POST", resend, R"({"success":true,"message":"Sent again","gap":30})");
                velmora::test::clickThrough(button("resend"));
            }
        }
        // Lets the replies finish before waiting on the focus, which moves only after the answer
        // is handled.
        _f.settle();
        // The field helper takes a C string, hence the Latin-1 conversion of the fetched column.
        QTRY_COMPARE(_screen->window()->focusWidget(), field(focused.toLatin1().constData()));
        QVERIFY(field(focused.toLatin1().constData())->isVisible());
        // After Back, Return in the password field sends the sign-in again. That makes two logins
        // in all, the first coming from intoTheCodeStep.
        if (after == QLatin1String("back")) {
            // Return there signs in again.
            QTest::keyClick(field("password"), Qt::Key_Return);
            QTRY_COMPARE(int(_f.sent("POST", login).size()), 2);
            _f.settle();
        }
    }

    // "sent" says whether the request goes at all. The identifier is trimmed before the check and
    // the password is not, so "   " counts as no identifier but as a password.
    void bothFieldsAreNeeded_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("sent");
        QTest::newRow("nothing") << "" << "" << false;
        QTest::newRow("no identifier") << "" << "siri" << false;
        QTest::newRow("identifier of blanks") << "   " << "siri" << false;
        QTest::newRow("no password") << "neema@example.com" << "" << false;
        // A password of three blanks is sent as it is, and the 401 reply's message is what shows.
        QTest::newRow("password of blanks") << "neema@example.com" << "   " << true;
    }
    void bothFieldsAreNeeded()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, password);
        QFETCH(bool, sent);
        // This refusal is only heard in the one row that actually sends; the others show the
        // screen's own fill_both text.
        _f.reply("POST", login, R"({"success":false,"message":"Nenosiri si sahihi"})", 401);
        open();
        signIn(identifier, password);
        _f.settle();
        // Either exactly one request or none, as the row says.
        QCOMPARE(int(_f.sent("POST", login).size()), sent ? 1 : 0);
        QTRY_COMPARE(errorText(), sent ? QStringLiteral("Nenosiri si sahihi") : en("fill_both"));
        // The fields keep what was typed.
        QCOMPARE(field("identifier")->text(), identifier);
        QCOMPARE(field("password")->text(), password);
        QVERIFY(!codeStep());
    }

    // What each answer of "auth/login" leads to.
    void theLoginAnswer_data()
    {
        // The expected outcome of each reply: the error box, the code step's subtitle, and whether
        // a resend button is offered.
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");    // the error box; "" for none
        QTest::addColumn<QString>("subtitle"); // of the code step; "" when it is not shown
        QTest::addColumn<bool>("resend");      // the resend button shows
        // A plain refusal shows the service's own message in the error box and stays on the first
        // step.
        QTest::newRow("refused") << R"({"success":false,"message":"Nenosiri si sahihi"})" << 401
                                 << "Nenosiri si sahihi" << "" << false;
        // Without a method, the subtitle is the service's message and a code can be sent again.
        QTest::newRow("two-step without a method")
            << R"({"success":false,"message":"We sent a code to n•••@example.com","two_factor":true})" << 401 << ""
            << "We sent a code to n•••@example.com" << true;
        QTest::newRow("two-step by sms") << R"({"success":false,"message":"Code sent","two_factor":true,"method":"sms"})"
                                         << 401 << "" << "Code sent" << true;
        // For the app method the subtitle is the screen's own code_app text instead of the
        // message, and there is nothing to resend.
        QTest::newRow("two-step by app") << R"({"success":false,"message":"Code?","two_factor":true,"method":"app"})"
                                         << 401 << "" << en("code_app") << false;
        // two_factor must be exactly true: 1 is read as a plain refusal, so "No" shows as an
        // error.
        QTest::newRow("two_factor not true") << R"({"success":false,"message":"No","two_factor":1})" << 401 << "No"
                                             << "" << false;
        // An acceptance without its member, or a reply that is not the
        // service's JSON, is no answer: aLostAnswerAsksWhoIsHere.
    }
    // Every row ends without a signed-in user. The rows then split on whether the code step shows.
    void theLoginAnswer()
    {
        QFETCH(QString, reply);
        QFETCH(int, status);
        QFETCH(QString, error);
        QFETCH(QString, subtitle);
        QFETCH(bool, resend);
        _f.reply("POST", login, reply, status);
        open();
        signIn();
        _f.settle();
        // The sign-in button is disabled while the request runs, so waiting for it to be enabled
        // waits for the answer to be handled.
        QTRY_VERIFY(button("signIn")->isEnabled());
        QCOMPARE(errorText(), error);
        QCOMPARE(codeStep(), !subtitle.isEmpty());
        QVERIFY(!_f.state->user);
        // Without a code step, the title stays that of the sign-in and the typed password is kept
        // for another try.
        if (!codeStep()) {
            QCOMPARE(label("signInTitle")->text(), en("sign_in_title"));
            QCOMPARE(field("password")->text(), QStringLiteral("siri"));
            return;
        }
        QCOMPARE(label("signInTitle")->text(), en("code_title"));
        QCOMPARE(label("signInSubtitle")->text(), subtitle);
        QCOMPARE(shown(button("resend")), resend);
        // In the rows that reach the code step, only the app method hides the resend button, so
        // "no resend" stands for the app method here.
        const bool app = !resend;
        // The code field asks for digits only for the app method, and leaves the hint off for
        // codes that are sent.
        QCOMPARE(bool(field("code")->inputMethodHints() & Qt::ImhPreferNumbers), app);
        if (resend) {
            // With no gap in the reply, the resend button is usable at once and shows its plain
            // label.
            QVERIFY(button("resend")->isEnabled());
            QCOMPARE(button("resend")->text(), en("resend_code"));
        }
        // The code field takes the keyboard as soon as the step appears.
        QVERIFY(field("code")->hasFocus());
    }

    // A sign-in or code check without an answer (no connection, a gateway's
    // page, an acceptance without its member): the app asks what this device
    // is before it says anything, and while it cannot find out it says that
    // it is checking and asks again after the writes' back-off. Signed in
    // goes on; not signed in keeps the step for another try, its field with
    // the keyboard, never saying that the code expired; nothing is sent again.
    void aLostAnswerAsksWhoIsHere_data()
    {
        // codeCheck picks which request loses its answer. "me" lists app/me's answers in the order
        // they are asked, one per check.
        QTest::addColumn<bool>("codeCheck");  // else the sign-in itself
        QTest::addColumn<QString>("lost");    // "drop", "page" (a gateway's) or "no user"
        QTest::addColumn<QStringList>("me");  // the answers of app/me in turn: "in", "nobody", "page"
        QTest::newRow("sign-in, signed in") << false << "drop" << QStringList{"in"};
        QTest::newRow("sign-in, nobody") << false << "drop" << QStringList{"nobody"};
        // Two gateway pages and then "in": app/me is asked three times, spaced by the back-off,
        // before the member is found signed in.
        QTest::newRow("sign-in, a gateway's page, signed in late") << false << "page"
                                                                  << QStringList{"page", "page", "in"};
        QTest::newRow("sign-in accepted without a user, nobody") << false << "no user" << QStringList{"nobody"};
        QTest::newRow("code, signed in") << true << "drop" << QStringList{"in"};
        QTest::newRow("code, a gateway's page, nobody") << true << "page" << QStringList{"nobody"};
        QTest::newRow("code, nobody, found late") << true << "drop" << QStringList{"page", "nobody"};
        // The code check is accepted without a user, and app/me then reports the member as signed
        // in.
        QTest::newRow("code accepted without a user, signed in") << true << "no user" << QStringList{"in"};
    }
    // Each row checks the same things: app/me is asked once per answer listed, the lost request
    // never goes again, and the screen says "checking" while it asks.
    void aLostAnswerAsksWhoIsHere()
    {
        QFETCH(bool, codeCheck);
        QFETCH(QString, lost);
        QFETCH(QStringList, me);
        // A 20 ms back-off, so that app/me's retries after a gateway page follow quickly within
        // the test.
        Writes::instance()->backOff = {20ms};
        // Three ways to lose an answer: a gateway page, an acceptance without a user, or a
        // connection that drops.
        const local::Reply noAnswer = lost == QLatin1String("page")      ? gatewayPage()
                                      : lost == QLatin1String("no user") ? local::Reply::json(R"({"success":true})")
                                                                         : local::Reply::drop();
        std::vector<local::Reply> answers;
        for (const QString &answer : me)
            answers.push_back(whoIsHere(answer));
        // The first is held: what the screen says while it asks.
        answers.front().held = true;
        _f.replies("GET", "app/me", answers);
        const std::string target = codeCheck ? verify : login;
        if (codeCheck) {
            // Return in the code field sends the code check, as the confirm button would.
            intoTheCodeStep(R"({"success":false,"message":"Sent","two_factor":true})");
            _f.reply("POST", verify, noAnswer);
            field("code")->setText(QStringLiteral("482913"));
            QTest::keyClick(field("code"), Qt::Key_Return);
        } else {
            _f.reply("POST", login, noAnswer);
            open();
            signIn();
        }
        QPushButton *main = button(codeCheck ? "confirm" : "signIn");
        // Waiting for the first app/me confirms that the lost answer leads to a question before
        // anything is shown.
        QTRY_COMPARE(int(_f.sent("GET", "app/me").size()), 1);
        QTRY_COMPARE(errorText(), en("sign_in_checking"));
        // The main button stays disabled while the question runs, so the lost request cannot be
        // sent again.
        QVERIFY(!main->isEnabled());
        _f.release();
        // The last listed answer decides the end. The earlier ones are gateway pages, which only
        // lead to asking again.
        if (me.last() == QLatin1String("in")) {
            QTRY_VERIFY(_f.state->user.has_value());
            QCOMPARE(_f.state->userText(QStringLiteral("first_name")), QStringLiteral("Neema"));
        } else {
            QTRY_COMPARE(errorText(), en("sign_in_answer_lost"));
            QVERIFY(!_f.state->user);
            // Nobody signed in: the screen stays on the step that lost its answer, the code step
            // only for a code check.
            QCOMPARE(codeStep(), codeCheck);
            QTRY_VERIFY(main->isEnabled());
            // The button returns to its normal label, not to a "try again" one, because the
            // question did get an answer.
            QCOMPARE(main->text(), en(codeCheck ? "confirm" : "sign_in"));
            // What she types next goes into the step's field.
            QTRY_COMPARE(_screen->window()->focusWidget(), field(codeCheck ? "code" : "password"));
        }
        _f.settle();
        // For example {"page","page","in"} gives three asks. More would mean it kept asking after
        // it had its answer.
        QCOMPARE(int(_f.sent("GET", "app/me").size()), int(me.size()));
        QCOMPARE(int(_f.sent("POST", target).size()), 1);
    }

    // The code check and app/me both unanswered, as when the line is down:
    // "Try again" (the button or Enter) asks app/me again and never sends the
    // used code. A refusal of a code sent after app/me answered is read only
    // once app/me has been asked again: "expired" for a code that signed her
    // in is never said.
    void tryAgainAsksBeforeTheCodeGoesAgain_data()
    {
        // "again" is app/me's answer to the member's Try again. "afterIt" answers the check made
        // after the resent code is refused; it is only asked in the rows whose "again" is
        // "nobody".
        QTest::addColumn<QString>("again");   // app/me at Try again
        QTest::addColumn<QString>("afterIt"); // app/me after the refusal of the code sent again; "" for none
        QTest::newRow("signed in after all") << "in" << "";
        QTest::newRow("nobody; the code again, expired, but signed in") << "nobody" << "in";
        QTest::newRow("nobody; the code again, expired") << "nobody" << "nobody";
    }
    // Both the code check and the first app/me fail. Only the member's Try again asks app/me
    // again, and the code goes a second time only after that question answers "nobody".
    void tryAgainAsksBeforeTheCodeGoesAgain()
    {
        QFETCH(QString, again);
        QFETCH(QString, afterIt);
        // An hour's back-off means no automatic retry happens during the test; every further ask
        // comes from the member.
        Writes::instance()->backOff = {std::chrono::hours(1)}; // no try but hers
        intoTheCodeStep(R"({"success":false,"message":"Sent","two_factor":true})");
        // app/me's answers in turn: a gateway page for the check after the drop, the held answer
        // to Try again, and the answer after the second code's refusal.
        local::Reply asked = whoIsHere(again);
        asked.held = true;
        _f.replies("GET", "app/me", {gatewayPage(), asked, whoIsHere(afterIt)});
        // The verify answers in turn: the first check drops, and a second one is refused as
        // expired.
        _f.replies("POST", verify,
                   {local::Reply::drop(),
                    local::Reply::json(R"({"success":false,"message":"Sign in again","expired":true})", 401)});
        field("code")->setText(QStringLiteral("482913"));
        velmora::test::clickThrough(button("confirm"));
        // With the check unanswered and no retry due for an hour, the screen says that it could
        // not check, turns confirm into "Try again" and disables resend.
        QTRY_COMPARE(errorText(), en("sign_in_not_checked"));
        QVERIFY(button("confirm")->isEnabled());
        QCOMPARE(button("confirm")->text(), en("try_again"));
        QVERIFY(!button("resend")->isEnabled());
        QTRY_COMPARE(_screen->window()->focusWidget(), field("code"));

        // Return acts as Try again: it asks app/me a second time and does not send the code.
        QTest::keyClick(field("code"), Qt::Key_Return);
        QTRY_COMPARE(int(_f.sent("GET", "app/me").size()), 2);
        QTRY_COMPARE(errorText(), en("sign_in_checking"));
        QVERIFY(!button("confirm")->isEnabled());
        // A click while the button spins is ignored, which the single verify counts below confirm.
        velmora::test::clickThrough(button("confirm")); // spinning: nothing goes
        _f.release();
        // The member was signed in after all: the used code was never sent again, so verify went
        // only once.
        if (again == QLatin1String("in")) {
            QTRY_VERIFY(_f.state->user.has_value());
            QCOMPARE(int(_f.sent("POST", verify).size()), 1);
            return;
        }
        // "Nobody" is a real answer, so the screen says the answer was lost and gives confirm its
        // normal label back.
        QTRY_COMPARE(errorText(), en("sign_in_answer_lost"));
        QCOMPARE(button("confirm")->text(), en("confirm"));
        QCOMPARE(int(_f.sent("POST", verify).size()), 1);

        // Now the code may go again; its refusal waits for app/me.
        velmora::test::clickThrough(button("confirm"));
        // The second code goes, is refused as expired, and that refusal brings the third app/me
        // before anything is shown.
        QTRY_COMPARE(int(_f.sent("GET", "app/me").size()), 3);
        QCOMPARE(int(_f.sent("POST", verify).size()), 2);
        // The third app/me finds the member signed in, so the expired message from the refusal is
        // never shown.
        if (afterIt == QLatin1String("in")) {
            QTRY_VERIFY(_f.state->user.has_value());
            QVERIFY(errorText() != QStringLiteral("Sign in again"));
            return;
        }
        // Nobody is signed in, so the refusal is read: the service's message shows and the screen
        // goes back to the password with the keyboard there.
        QTRY_COMPARE(errorText(), QStringLiteral("Sign in again"));
        QVERIFY(!codeStep());
        QVERIFY(!_f.state->user);
        QTRY_COMPARE(_screen->window()->focusWidget(), field("password"));
    }

    // What a sign-out cut short, on its way or being checked, is told once
    // to the member who signed out, on the signed-out frame: the password
    // first. The member who signs in next hears nothing of it.
    void aSignOutTellsWhatItCutShort_data()
    {
        // Each write's key is its path, optionally followed by "#" and a suffix that tells writes
        // to one path apart. A leading "?" drops the answer, so that write ends up being checked.
        QTest::addColumn<QStringList>("writes"); // their keys; "?" before one whose answer was lost
        QTest::addColumn<bool>("forced");        // the service ended the sign-in, else her own sign-out
        QTest::addColumn<QStringList>("told");
        // The told column lists translation keys in the order their paragraphs must appear.
        QTest::newRow("a password change on its way") << QStringList{"settings/password"} << false
                                                      << QStringList{"signed_out_password"};
        QTest::newRow("a withdrawal on its way, forced") << QStringList{"withdraw/request"} << true
                                                         << QStringList{"signed_out_withdrawal"};
        QTest::newRow("a withdrawal being checked") << QStringList{"?withdraw/instant"} << false
                                                    << QStringList{"signed_out_withdrawal"};
        // The refund went first, yet the password paragraph comes first.
        QTest::newRow("a refund, then the password, forced")
            << QStringList{"refunds/request#p7", "settings/password"} << true
            << QStringList{"signed_out_password", "signed_out_refund"};
        // Two withdrawals, one in flight and one being checked, give a single withdrawal
        // paragraph. The team change is told as a general change.
        QTest::newRow("two withdrawals and a team change")
            << QStringList{"withdraw/request", "?withdraw/instant", "team/action#remove 301"} << false
            << QStringList{"signed_out_withdrawal", "signed_out_change"};
        QTest::newRow("nothing on its way") << QStringList{} << false << QStringList{};
    }
    // Writes are started and left unanswered, the member then signs out, and the next sign-in
    // screen must report what was cut short exactly once.
    void aSignOutTellsWhatItCutShort()
    {
        QFETCH(QStringList, writes);
        QFETCH(bool, forced);
        QFETCH(QStringList, told);
        _f.signIn({QStringLiteral("withdraw")});
        Writes *kept = Writes::instance();
        // An hour's back-off keeps a lost write in its checking phase instead of retrying during
        // the test.
        kept->backOff = {std::chrono::hours(1)};
        _f.reply("GET", "withdraw", gatewayPage()); // a lost answer's check cannot reach Velmora
        _f.reply("POST", "app/logout", R"({"success":true})");
        _f.reply("GET", "app/hello", R"({"success":true,"token":"fresh","app":{}})");
        // One slot per write. The outer optional fills when the write's task ends, and the inner
        // one holds its result, which must stay empty for writes cut short.
        std::vector<std::optional<std::optional<ApiResult>>> answers(std::size_t(writes.size()));
        for (int i = 0; i < writes.size(); ++i) {
            const bool lost = writes[i].startsWith(QLatin1Char('?'));
            const QString key = writes[i].mid(lost ? 1 : 0);
            // The path is the part of the key before "#". For "team/action#remove 301" the request
            // goes to team/action.
            const std::string path = key.section(QLatin1Char('#'), 0, 0).toStdString();
            // Writes that are still on their way are held until release(). Lost ones are dropped
            // at once, so their check starts.
            local::Reply reply = lost ? local::Reply::drop() : local::Reply::json(R"({"success":true})");
            reply.held = !lost;
            _f.reply("POST", path, reply);
            test::keep(kept->post(key, QString::fromStdString(path), JsonBody{}), &answers[std::size_t(i)]);
            // Each write must reach the service before the next one starts and before the
            // sign-out, or it would not count as on its way.
            QTRY_VERIFY(!_f.sent("POST", path).empty());
            if (lost)
                QTRY_COMPARE(kept->phase(key), Writes::Phase::checking);
        }

        // Forced stands for the service ending the sign-in, and the state is told directly.
        // Otherwise the member's own logout runs as a coroutine, and the test waits until it
        // completes.
        if (forced) {
            _f.state->signedOut();
        } else {
            std::optional<bool> out;
            test::keep([](AppState *state) -> QCoro::Task<bool> {
                co_await state->logout();
                co_return true;
            }(_f.state.get()), &out);
            QTRY_VERIFY(out);
        }
        // The expected error text is the English paragraphs joined by a blank line, in the told
        // order.
        QStringList paragraphs;
        for (const QString &key : told)
            paragraphs << en(key.toLatin1().constData());
        // The screen opened after the sign-out must already show what was cut short.
        open();
        QCOMPARE(errorText(), paragraphs.join(QStringLiteral("\n\n")));

        // Another member signs in here; the answers of the first one's
        // writes come now and are told to nobody.
        _f.reply("POST", login, R"({"success":true,"user":{"first_name":"Juma"}})");
        // Another member signs in with the same password, accepted by the reply registered just
        // above.
        signIn(QStringLiteral("juma@example.com"));
        QTRY_VERIFY(_f.state->user.has_value());
        // The first member's held writes are answered only now, after the new sign-in.
        _f.release();
        _f.settle();
        // Each held write ends without a result, and no toast tells the new member about it.
        for (int i = 0; i < writes.size(); ++i)
            if (!writes[i].startsWith(QLatin1Char('?')))
                QTRY_VERIFY(answers[std::size_t(i)].has_value() && !answers[std::size_t(i)]->has_value());
        QVERIFY(_f.toasts().isEmpty());
        // After one more sign-out, a screen built outside the fixture (owned by the unique_ptr and
        // deleted at the end) shows nothing: the account was told only once.
        _f.state->signedOut();
        _screen = new SignInScreen;
        const std::unique_ptr<SignInScreen> next(_screen.data());
        QCOMPARE(errorText(), QString());
    }
    // A gap of 30 counts down once a second and then enables the button.
    void theResendCountdown()
    {
        // A gap of 30.9 shows as 30: the fraction is dropped.
        intoTheCodeStep(R"({"success":false,"message":"Sent","two_factor":true,"gap":30.9})");
        QCOMPARE(button("resend")->text(), QStringLiteral("Send again in 30 s"));
        QVERIFY(!button("resend")->isEnabled());
        QCOMPARE(ticker()->interval(), 1000);
        QVERIFY(ticker()->isActive());
        // tick() fires the ticker's timeout directly, so the countdown is driven without any real
        // waiting.
        tick();
        QCOMPARE(button("resend")->text(), QStringLiteral("Send again in 29 s"));
        tick();
        QCOMPARE(button("resend")->text(), QStringLiteral("Send again in 28 s"));
        // After two ticks, 27 more take 30 down to 1, and the last tick below reaches zero.
        for (int i = 0; i < 27; ++i)
            tick();
        QCOMPARE(button("resend")->text(), QStringLiteral("Send again in 1 s"));
        QVERIFY(!button("resend")->isEnabled());
        // At zero the label returns to the plain resend text, the button is enabled and the ticker
        // stops.
        tick();
        QCOMPARE(button("resend")->text(), en("resend_code"));
        QVERIFY(button("resend")->isEnabled());
        QVERIFY(!ticker()->isActive());
    }

    void askingForANewCode_data()
    {
        // resendText is the resend button's label afterwards; the button must be enabled exactly
        // when that is the plain label.
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("resendText");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("stillCodeStep");
        // With no gap in a successful resend the countdown starts at 60 seconds, and the reply's
        // message becomes the subtitle.
        QTest::newRow("sent, without a gap") << R"({"success":true,"message":"New code sent"})" << 200
                                             << "Send again in 60 s" << "New code sent" << "" << true;
        // No message in the reply, so the subtitle stays "Sent" from the sign-in's answer.
        QTest::newRow("sent, with a gap") << R"({"success":true,"gap":15})" << 200 << "Send again in 15 s" << "Sent"
                                          << "" << true;
        // A refusal without a gap leaves the button usable and shows the service's message as an
        // error.
        QTest::newRow("refused, without a gap") << R"({"success":false,"message":"Slow down"})" << 429
                                                << en("resend_code") << "Sent" << "Slow down" << true;
        QTest::newRow("refused, with a gap") << R"({"success":false,"message":"Wait","gap":20})" << 429
                                             << "Send again in 20 s" << "Sent" << "Wait" << true;
        // Expired leaves the code step for the first one; the resend label and subtitle are not
        // checked there.
        QTest::newRow("expired") << R"({"success":false,"message":"Expired, sign in again","expired":true})" << 401
                                 << "" << "" << "Expired, sign in again" << false;
    }
    void askingForANewCode()
    {
        QFETCH(QString, reply);
        QFETCH(int, status);
        QFETCH(QString, resendText);
        QFETCH(QString, subtitle);
        QFETCH(QString, error);
        QFETCH(bool, stillCodeStep);
        intoTheCodeStep(R"({"success":false,"message":"Sent","two_factor":true})");
        _f.reply("POST", resend, reply, status);
        button("resend")->click();
        _f.settle();
        QTRY_COMPARE(int(_f.sent("POST", resend).size()), 1);
        // The resend carries an empty JSON object as its body.
        QCOMPARE(body(resend), QStringLiteral("{}"));
        QTRY_COMPARE(errorText(), error);
        QCOMPARE(codeStep(), stillCodeStep);
        // After expiry the first step shows again, with the identifier still filled in.
        if (!stillCodeStep) {
            QCOMPARE(field("identifier")->text(), QStringLiteral("neema@example.com"));
            return;
        }
        QCOMPARE(label("signInSubtitle")->text(), subtitle);
        QCOMPARE(button("resend")->text(), resendText);
        QCOMPARE(button("resend")->isEnabled(), resendText == en("resend_code"));
    }

    void checkingTheCode_data()
    {
        // "typed" either goes in as keystrokes or, after "paste:", through the clipboard. "sent"
        // is the code expected in the request.
        QTest::addColumn<QString>("typed"); // "paste:" and the text for a paste
        QTest::addColumn<QString>("sent");  // "" for nothing sent
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("stillCodeStep");
        const QString accepted = "{\"success\":true," + member + "}";
        // Blanks around a code are trimmed before sending.
        QTest::newRow("accepted") << " 123456 " << "123456" << accepted << "" << true;
        // A space inside a code, as in 482 913, is removed whether the code is pasted or typed.
        QTest::newRow("an e-mailed code pasted in threes") << "paste:482 913" << "482913" << accepted << "" << true;
        QTest::newRow("a code typed in threes") << "482 913" << "482913" << accepted << "" << true;
        // A backup code keeps its letters and dash.
        QTest::newRow("a backup code") << "ab12-cd34" << "ab12-cd34" << accepted << "" << true;
        // Of 13 typed characters only the first 12 go.
        QTest::newRow("13 characters") << "1234567890123" << "123456789012" << accepted << "" << true;
        // A code of blanks sends nothing and shows no error.
        QTest::newRow("empty") << "   " << "" << accepted << "" << true;
        QTest::newRow("wrong") << "111111" << "111111" << R"({"success":false,"message":"Wrong code"})"
                               << "Wrong code" << true;
        QTest::newRow("expired") << "111111" << "111111"
                                 << R"({"success":false,"message":"Sign in again","expired":true})" << "Sign in again"
                                 << false;
    }
    // Each row types or pastes the code, presses Return and checks what went and what the screen
    // says.
    void checkingTheCode()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QFETCH(QString, reply);
        QFETCH(QString, error);
        QFETCH(bool, stillCodeStep);
        intoTheCodeStep(R"({"success":false,"message":"Sent","two_factor":true})");
        // Only a reply containing "true," is answered with 200. The accepted one
        // ({"success":true,...) is; the expired one ends in "expired":true} and so gets 401 like
        // the wrong one.
        _f.reply("POST", verify, reply, reply.contains("true,") ? 200 : 401);
        if (typed.startsWith(QLatin1String("paste:"))) {
            // The text after the six characters of "paste:" goes to the clipboard and is pasted
            // with Ctrl+V.
            QGuiApplication::clipboard()->setText(typed.mid(6));
            QTest::keyClick(field("code"), Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(field("code"), typed);
        }
        QTest::keyClick(field("code"), Qt::Key_Return);
        _f.settle();
        if (sent.isEmpty()) {
            QVERIFY(_f.sent("POST", verify).empty());
            QCOMPARE(errorText(), QString());
            return;
        }
        // The code goes as the request's only field.
        QCOMPARE(body(verify), QStringLiteral(R"({"code":"%1"})").arg(sent));
        if (error.isEmpty()) {
            QTRY_VERIFY(_f.state->user.has_value());
            return;
        }
        QTRY_COMPARE(errorText(), error);
        QCOMPARE(codeStep(), stillCodeStep);
        QVERIFY(!_f.state->user);
        // An expired code sends the member back to the password step, with the typed password
        // kept.
        if (!stillCodeStep)
            QCOMPARE(field("password")->text(), QStringLiteral("siri"));
    }

    // "Back" keeps the fields; the next two-step answer clears the code and
    // restarts the countdown from its own gap.
    void backDuringTheCountdown()
    {
        // A 30-second gap, one tick (down to 29) and a partly typed code before Back.
        intoTheCodeStep(R"({"success":false,"message":"Sent","two_factor":true,"gap":30})");
        tick();
        field("code")->setText(QStringLiteral("12"));
        button("back")->click();
        QVERIFY(!codeStep());
        QCOMPARE(field("identifier")->text(), QStringLiteral("neema@example.com"));
        QCOMPARE(field("password")->text(), QStringLiteral("siri"));
        // The countdown keeps running behind the first step.
        QVERIFY(ticker()->isActive());

        // The next two-step answer brings its own 10-second gap, which replaces what was left of
        // the old countdown.
        _f.reply("POST", login, R"({"success":false,"message":"Sent again","two_factor":true,"gap":10})", 401);
        button("signIn")->click();
        QTRY_VERIFY(codeStep());
        // The code step opens empty rather than with the "12" typed before Back.
        QCOMPARE(field("code")->text(), QString());
        QCOMPARE(button("resend")->text(), QStringLiteral("Send again in 10 s"));
        QCOMPARE(label("signInSubtitle")->text(), QStringLiteral("Sent again"));
    }

    // Enter obeys the busy flag as the buttons do: a second Enter while the
    // first request runs sends nothing.
    void aDoubleEnterSendsOnce_data()
    {
        QTest::addColumn<bool>("code");
        QTest::newRow("password field") << false;
        QTest::newRow("code field") << true;
    }
    // The same double press is tried in the password field and in the code field.
    void aDoubleEnterSendsOnce()
    {
        QFETCH(bool, code);
        const QString refused = R"({"success":false,"message":"No"})";
        if (code)
            intoTheCodeStep(R"({"success":false,"message":"Sent","two_factor":true})");
        else
            open();
        const std::string target = code ? verify : login;
        // The refusal comes only after 200 ms, so the second Return and the click land while the
        // first request is still running.
        _f.reply("POST", target, refused, 401, 200ms);
        QLineEdit *edit = field(code ? "code" : "password");
        // Only the password path needs an identifier; the code path has already signed in once.
        if (!code)
            field("identifier")->setText(QStringLiteral("neema@example.com"));
        // The same text serves as the password or as the code.
        edit->setText(QStringLiteral("123456"));
        QTest::keyClick(edit, Qt::Key_Return);
        QPushButton *main = button(code ? "confirm" : "signIn");
        // Right after the first Return the main button is disabled and shows its spinner instead
        // of its label.
        QVERIFY(!main->isEnabled());
        QVERIFY(main->property("spinning").toBool()); // the spinner stands in for its text
        QTest::keyClick(edit, Qt::Key_Return);
        main->click();
        QTRY_COMPARE(errorText(), QStringLiteral("No"));
        _f.settle();
        // Exactly one request went, for three presses.
        QCOMPARE(int(_f.sent("POST", target).size()), 1);
        QVERIFY(main->isEnabled());
        // Once the answer is in, the button is usable again and shows its label.
        QCOMPARE(main->text(), en(code ? "confirm" : "sign_in"));
    }

    // A reply that comes after the screen closed changes nothing.
    void closedDuringTheRequest_data()
    {
        // Each row is the endpoint whose reply arrives after the screen has closed.
        QTest::addColumn<std::string>("target");
        QTest::newRow("sign-in") << login;
        QTest::newRow("code") << verify;
        QTest::newRow("new code") << resend;
    }
    // A reply is held until the screen is closed, then released. Afterwards neither the user nor
    // the state's change counter may move.
    void closedDuringTheRequest()
    {
        QFETCH(std::string, target);
        // A success that carries a message and the member, so it would change the state if it were
        // still handled.
        const QString accepted = "{\"success\":true,\"message\":\"Sent\"," + member + "}";
        if (target == login) {
            open();
            // untilReleased holds the reply until release() is called below.
            _f.reply("POST", login, accepted, 200, ScreenFixture::untilReleased);
            signIn();
        } else {
            intoTheCodeStep(R"({"success":false,"message":"Sent","two_factor":true})");
            _f.reply("POST", target, accepted, 200, ScreenFixture::untilReleased);
            field("code")->setText(QStringLiteral("123456"));
            // The code request uses confirm, the new-code request uses resend.
            button(target == verify ? "confirm" : "resend")->click();
        }
        QTRY_COMPARE(int(_f.sent("POST", target).size()), 1);
        // A snapshot of the state's change counter, to prove that the late reply changed nothing.
        const int changes = _f.state->version;
        // Closing the screen deletes it, which nulls the QPointer.
        _f.closeTop();
        QVERIFY(_screen.isNull());
        _f.release();
        _f.settle();
        // A short extra wait gives a late reply time to arrive.
        QTest::qWait(50);
        QVERIFY(!_f.state->user);
        QCOMPARE(_f.state->version, changes);
    }

    // The switch retranslates the error already shown as well as the labels. The switch itself
    // names the other language.
    void languageSwitchedWhileShown()
    {
        open();
        // Pressing sign-in with both fields empty puts fill_both in the error box before the
        // switch.
        signIn(QString(), QString());
        auto *language = _screen->findChild<LanguageSwitch *>();
        QCOMPARE(language->text(), QStringLiteral("Kiswahili"));
        _f.switchLanguage(QStringLiteral("sw"));
        const auto sw = [](const char *key) { return velmora::tr(QStringLiteral("sw"), QLatin1String(key)); };
        QCOMPARE(label("signInTitle")->text(), sw("sign_in_title"));
        QCOMPARE(errorText(), sw("fill_both"));
        QCOMPARE(button("signIn")->text(), sw("sign_in"));
        QCOMPARE(language->text(), QStringLiteral("English"));
    }

    // The Google block shows only with a client id in the app information,
    // also when that arrives after the screen.
    void googleOnlyWithAClientId_data()
    {
        // Only a non-empty google_client_id shows the button; a missing key or an empty value does
        // not.
        QTest::addColumn<QJsonObject>("app");
        QTest::addColumn<bool>("shown");
        QTest::newRow("absent") << QJsonObject{{"min_build", 5}} << false;
        QTest::newRow("empty") << QJsonObject{{"google_client_id", ""}} << false;
        QTest::newRow("given") << QJsonObject{{"google_client_id", "12-abc.apps.example"}} << true;
    }
    void googleOnlyWithAClientId()
    {
        QFETCH(QJsonObject, app);
        QFETCH(bool, shown);
        // The button starts hidden, before any app information arrives.
        open();
        QVERIFY(!this->shown(button("googleButton")));
        _f.state->appInfo = app;
        // Setting appInfo alone is not enough: the screen updates only when the state announces a
        // change.
        _f.state->dataChanged(); // any news of the state
        QCOMPARE(this->shown(button("googleButton")), shown);
    }

    // Each trigger of the eye action flips the password field between hidden and plain text,
    // starting hidden.
    void thePasswordShowsOnlyWhenAsked()
    {
        open();
        auto *eye = _screen->findChild<QAction *>(QStringLiteral("togglePassword"));
        QCOMPARE(field("password")->echoMode(), QLineEdit::Password);
        eye->trigger();
        QCOMPARE(field("password")->echoMode(), QLineEdit::Normal);
        eye->trigger();
        QCOMPARE(field("password")->echoMode(), QLineEdit::Password);
    }

    // The links open the site's pages in the member's language; the
    // open-account sheet is a side panel in the wide layout.
    void thePagesOfTheSite_data()
    {
        // "opens" controls whether the platform's external opening succeeds. The forgot-password
        // rows use the button; the others choose a row of the open-account sheet.
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QString>("row"); // "" for the password reset
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("opens"); // false: nothing opens it, after a while
        QTest::newRow("forgot password") << false << "" << "forgot-password?lang=en" << true;
        QTest::newRow("business, narrow") << false << "openBusiness" << "register?lang=en" << true;
        QTest::newRow("personal, wide") << true << "openPersonal" << "personal/register?lang=en" << true;
        QTest::newRow("forgot password, no browser") << false << "" << "forgot-password?lang=en" << false;
        QTest::newRow("personal, wide, no browser") << true << "openPersonal" << "personal/register?lang=en"
                                                    << false;
    }
    // The link goes to the platform's external URL opener. When opening fails, an error toast
    // appears only after the attempt has finished.
    void thePagesOfTheSite()
    {
        QFETCH(bool, wide);
        QFETCH(QString, row);
        QFETCH(QString, page);
        QFETCH(bool, opens);
        // The fixture is rebuilt in the wide layout, so the open-account sheet is a side panel.
        if (wide) {
            _f.tearDown();
            _f.setUp(ScreenFixture::Layout::wide);
        }
        // externalWorks decides whether opening succeeds. When it fails, the gate holds the call,
        // so the test can check that no toast comes before the attempt finishes.
        _f.platform->urls.externalWorks = opens;
        _f.platform->urls.gate.holding = !opens;
        open();
        if (row.isEmpty()) {
            button("forgotPassword")->click();
        } else {
            button("openAccount")->click();
            auto *sheet = _f.window()->findChild<Sheet *>();
            QVERIFY(sheet);
            QCOMPARE(sheet->isWide(), wide);
            QTRY_VERIFY(sheet->findChild<QWidget *>(row)->isVisible());
            // Choosing a row closes the sheet before the link opens.
            QTest::mouseClick(sheet->findChild<QWidget *>(row), Qt::LeftButton);
            QTRY_VERIFY(!_f.window()->findChild<Sheet *>());
        }
        // The page follows the service's base URL and carries the member's language, lang=en here.
        const QString link = QString::fromStdString(_f.service.baseUrl()) + page;
        if (opens) {
            QTRY_COMPARE(_f.platform->urls.opened, QStringList{"external " + link});
            return;
        }
        // The held attempt is already in the platform's journal, but nothing has been shown yet.
        QTRY_COMPARE(_f.platform->journal.with(QStringLiteral("urls.external")), QStringList{"urls.external " + link});
        QVERIFY(_f.window()->findChildren<Toast *>().isEmpty());
        // Once the attempt completes without success, an error toast appears and nothing is
        // recorded as opened.
        _f.platform->urls.gate.release();
        Toast *toast = nullptr;
        QTRY_VERIFY((toast = _f.window()->findChild<Toast *>()));
        QVERIFY(toast->isError());
        QCOMPARE(toast->message(), QStringLiteral("No program on this computer opened the link."));
        QVERIFY(_f.platform->urls.opened.isEmpty());
    }
};

QTEST_MAIN(TestSignIn)
#include "tst_sign_in.moc"
