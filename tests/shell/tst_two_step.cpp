// The two-step page against the local service: the status it shows, the
// setup page's two stages, the backup codes, turning off, and the password
// prompt that the page and the team screen ask with.

#include "core/translations.h"
#include "shell/two_step.h"
#include "support/await.h"
#include "support/member_input.h"
#include "support/screen_fixture.h"
#include "ui/common/load_error.h"
#include "ui/common/load_view.h"
#include "ui/common/pages.h"
#include "ui/common/qr_view.h"
#include "ui/common/sheet.h"
#include "ui/common/text_field.h"
#include "ui/common/toast.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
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

// The status is read with GET on statusPath. Every action in these tests is a POST to actionPath,
// told apart by the "action" field of its body.
const std::string statusPath = "twofactor";
const std::string actionPath = "twofactor/action";

// Compact JSON text, the form the fixture's replies take.
QString json(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Adds success:true, replacing any success already in the fields. ok() alone gives
// {"success":true}.
QString ok(QJsonObject fields = {})
{
    fields.insert(QStringLiteral("success"), true);
    return json(fields);
}

// A refusal body. The tests send it with status 422.
const QString refused = QStringLiteral(R"({"success":false,"message":"Wrong password"})");

// Off, with the feature on and both a phone and an e-mail on the account. ways shows that this
// offers app, sms and email.
const QJsonObject offStatus{{"active", false}, {"feature_on", true}, {"has_phone", true}, {"has_email", true}};
// On by SMS with 4 backup codes left. statusTable shows it as "SMS · +255 754 *** 387 · 4 backup
// codes left".
const QJsonObject onStatus{{"active", true},     {"method", "sms"},   {"target", "+255 754 *** 387"},
                           {"backup_left", 4}, {"feature_on", true}};

// The first visible Toast among the window's descendants, or null when none is visible.
Toast *shownToast(QWidget *window)
{
    for (Toast *bar : window->findChildren<Toast *>())
        if (bar->isVisible())
            return bar;
    return nullptr;
}

// The shown bar's message; empty while none shows yet.
QString shownToastText(QWidget *window)
{
    const Toast *bar = shownToast(window);
    return bar ? bar->message() : QString();
}

// Matched by object name and only while visible, so a hidden dialog with the same name is skipped.
QDialog *shownDialog(QWidget *window, const char *name)
{
    for (QDialog *dialog : window->findChildren<QDialog *>(QLatin1String(name)))
        if (dialog->isVisible())
            return dialog;
    return nullptr;
}

// A click through the window system, as a real one comes.
void clickAt(QDialog *dialog, QPoint at)
{
    // The point is in the dialog window's coordinates. (5, 5) is the corner the tests use for a
    // click beside the card.
    QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {}, at);
}

// Returns null instead of dereferencing a null parent, so lookups on a page that is already gone
// yield null.
template <typename T>
T *named(QObject *in, const char *name)
{
    return in ? in->findChild<T *>(QLatin1String(name)) : nullptr;
}

// The fields are TextField wrappers. Tests type into and read the inner QLineEdit.
QLineEdit *field(QObject *in, const char *name)
{
    TextField *found = named<TextField>(in, name);
    return found ? found->edit() : nullptr;
}

// The texts of the dialog's labels named "code", in the order findChildren returns them. Tests
// compare this with the reply's list.
QStringList codeTexts(QDialog *dialog)
{
    QStringList out;
    for (QLabel *label : dialog->findChildren<QLabel *>(QStringLiteral("code")))
        out << label->text();
    return out;
}

} // namespace

// init() signs a fresh fixture in and answers app/me. open() answers the status GET and opens the
// screen through the fixture. statusLoads() and refreshes() count the GETs of the status and of
// app/me, so a test can tell which reloads followed an action.
class TwoStepTest : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // Turns null once the screen is deleted, which the tests check after closing it.
    QPointer<TwoStepScreen> _screen;

    // The reply is registered before the screen opens, so the screen's first status load gets it.
    void open(const QJsonObject &status)
    {
        _f.reply("GET", statusPath, ok(status));
        _screen = _f.open(new TwoStepScreen);
    }
    QPushButton *button(const char *name) const { return named<QPushButton>(_screen, name); }
    QLabel *label(const char *name) const { return named<QLabel>(_screen, name); }
    // The navigator's top page when it is the setup page, otherwise null. It is also null once the
    // setup page has been popped.
    QWidget *setupPage() const
    {
        QWidget *top = _f.navigator()->top();
        return top && top->objectName() == QLatin1String("twoStepSetup") ? top : nullptr;
    }
    // The bodies of the POSTs to actionPath, in the order they were sent. Tests compare the exact
    // JSON text, so key order and untrimmed values both matter.
    std::vector<std::string> actionsSent() const
    {
        std::vector<std::string> out;
        for (const local::Request &request : _f.sent("POST", actionPath))
            out.push_back(request.body);
        return out;
    }
    int statusLoads() const { return int(_f.sent("GET", statusPath).size()); }
    int refreshes() const { return int(_f.sent("GET", "app/me").size()); }

    // Opens the setup page from the off status and answers its start with `reply`.
    QWidget *startSetup(const QJsonObject &reply, const QJsonObject &status = offStatus)
    {
        // Answers the status and opens the screen, so Turn on is present when status is offStatus.
        open(status);
        // Clicking Turn on pushes the setup page. A null from setupPage() ends the helper with
        // null.
        button("turnOn")->click();
        QWidget *setup = setupPage();
        if (!setup)
            return nullptr;
        _f.reply("POST", actionPath, ok(reply));
        QTest::keyClicks(field(setup, "password"), QStringLiteral("pw"));
        named<QPushButton>(setup, "main")->click();
        // Waits up to 5 s for the second stage. Returning null lets the caller's QVERIFY fail
        // instead of crashing.
        if (!QTest::qWaitFor([setup] { return named<QWidget>(setup, "secondStage") != nullptr; }, 5000))
            return nullptr;
        // Drops the requests recorded so far, so actionsSent() in the caller starts with the
        // second stage's first action.
        _f.service.clearRequests();
        return setup;
    }

    QDialog *askedPassword() const { return shownDialog(_f.window(), "passwordDialog"); }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    // app/me is answered for every test, so any refresh of the record gets a reply.
    void init()
    {
        _f.setUp();
        _f.signIn({});
        _f.reply("GET", "app/me", ok({{"user", QJsonObject{{"first_name", "Neema"}}}}));
    }
    void cleanup() { _f.tearDown(); }

    // What the page shows for each mix of the three flags; a flag that is not
    // exactly true counts as not set.
    void statusTable_data()
    {
        // Each row gives a status text, the expected heading, the status line and the names that
        // must be visible.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("shown"); // of: required, unavailable, turnOn, newBackupCodes, turnOff

        const QString on = QStringLiteral("Two-step sign-in is on");
        const QString off = QStringLiteral("Two-step sign-in is off");
        const QString why = QStringLiteral("Even if someone learns your password, they cannot sign in without the second code.");
        const QString smsLine = QStringLiteral("SMS · +255 754 *** 387 · 4 backup codes left");
        // Built on onStatus, so the SMS method, the target and the count of 4 stay and only the
        // three flags change.
        const auto status = [](bool feature, bool active, bool required) {
            QJsonObject out = onStatus;
            out.insert("feature_on", feature);
            out.insert("active", active);
            out.insert("required", required);
            return json(out);
        };
        // With the feature on, Turn on shows while off. While on, New backup codes shows, and Turn
        // off shows only when not required. With the feature off, only the unavailable label
        // shows, plus the required label while off, whatever active says.
        QTest::newRow("off") << status(true, false, false) << off << why << "turnOn";
        QTest::newRow("off, required") << status(true, false, true) << off << why << "required turnOn";
        QTest::newRow("on") << status(true, true, false) << on << smsLine << "newBackupCodes turnOff";
        QTest::newRow("on, required") << status(true, true, true) << on << smsLine << "newBackupCodes";
        QTest::newRow("unavailable, off") << status(false, false, false) << off << why << "unavailable";
        QTest::newRow("unavailable, off, required")
            << status(false, false, true) << off << why << "required unavailable";
        QTest::newRow("unavailable, on") << status(false, true, false) << on << smsLine << "unavailable";
        QTest::newRow("unavailable, on, required") << status(false, true, true) << on << smsLine << "unavailable";
        // 1, "true" and "yes" are not JSON true, so this reads as off with the feature
        // unavailable.
        QTest::newRow("flags not exactly true")
            << R"({"active":1,"feature_on":"true","required":"yes"})" << off << why << "unavailable";
        // An app method with an empty target leaves the target out, and the line reads
        // "Authenticator app · 10 backup codes left".
        QTest::newRow("app without target")
            << R"({"active":true,"feature_on":true,"method":"app","target":"","backup_left":10})" << on
            << "Authenticator app · 10 backup codes left"
            << "newBackupCodes turnOff";
    }
    void statusTable()
    {
        QFETCH(QString, status);
        QFETCH(QString, heading);
        QFETCH(QString, line);
        QFETCH(QString, shown);

        // The row's text is parsed into an object, and open() serialises it again with
        // success:true added.
        open(QJsonDocument::fromJson(status.toUtf8()).object());
        QCOMPARE(label("heading")->text(), heading);
        QCOMPARE(label("statusLine")->text(), line);
        const QStringList wanted = shown.split(QLatin1Char(' '));
        // isVisibleTo(_screen) checks whether the widget would show inside the screen, independent
        // of whether the window itself is shown.
        for (const char *name : {"required", "unavailable"})
            QVERIFY2(label(name)->isVisibleTo(_screen) == wanted.contains(QLatin1String(name)), name);
        for (const char *name : {"turnOn", "newBackupCodes", "turnOff"})
            QVERIFY2(button(name)->isVisibleTo(_screen) == wanted.contains(QLatin1String(name)), name);
    }

    void loadFailureAndRetry()
    {
        // A 500 with a message puts the LoadView in its error phase, with the service's message in
        // the error's label.
        _f.reply("GET", statusPath, QStringLiteral(R"({"success":false,"message":"Server down"})"), 500);
        _screen = _f.open(new TwoStepScreen);
        LoadView *body = _screen->findChild<LoadView *>();
        QCOMPARE(body->phase(), LoadView::Phase::error);
        QCOMPARE(body->loadError()->messageLabel()->text(), QStringLiteral("Server down"));
        // The next GET answers off, so Retry reaches the content phase with the off heading.
        _f.reply("GET", statusPath, ok(offStatus));
        body->loadError()->retryButton()->click();
        QTRY_COMPARE(body->phase(), LoadView::Phase::content);
        QCOMPARE(label("heading")->text(), QStringLiteral("Two-step sign-in is off"));
    }

    void languageSwitchedWhileShown()
    {
        open(onStatus);
        // Switching to Swahili while the page is shown retranslates it in place. The backup count
        // moves after its words: "namba za akiba 4".
        _f.switchLanguage(QStringLiteral("sw"));
        QCOMPARE(label("heading")->text(), velmora::tr("sw", "two_step_on"));
        QCOMPARE(label("statusLine")->text(), QStringLiteral("SMS · +255 754 *** 387 · namba za akiba 4"));
    }

    void closedDuringTheLoad()
    {
        // untilReleased holds the reply until release(). The screen is pushed directly so that its
        // load is still pending when it is closed.
        _f.reply("GET", statusPath, ok(onStatus), 200, ScreenFixture::untilReleased);
        // The reply is given only after the screen is gone, and settle() lets it be handled with
        // no screen left to receive it.
        _screen = new TwoStepScreen;
        _f.navigator()->push(_screen);
        QTRY_COMPARE(statusLoads(), 1);
        _f.closeTop();
        QVERIFY(_screen.isNull());
        _f.release();
        _f.settle();
    }

    // The ways offered, and the e-mail field only while "email" is chosen on
    // an account without one; what was typed there is sent, trimmed, whatever
    // way is chosen in the end.
    void ways_data()
    {
        // Given as JSON text so that a value other than a boolean, such as 1, can be put in. It is
        // parsed inside an array because a bare value is not a JSON document.
        QTest::addColumn<QString>("hasPhone"); // JSON value
        QTest::addColumn<bool>("hasEmail");
        QTest::addColumn<QString>("ways");
        // sms is offered only when has_phone is exactly true. app and email are always offered,
        // and app is checked first.
        QTest::newRow("phone and e-mail") << "true" << true << "app sms email";
        QTest::newRow("no phone, no e-mail") << "false" << false << "app email";
        QTest::newRow("phone not exactly true") << "1" << false << "app email";
    }
    void ways()
    {
        QFETCH(QString, hasPhone);
        QFETCH(bool, hasEmail);
        QFETCH(QString, ways);

        QJsonObject status = offStatus;
        status.insert("has_phone", QJsonDocument::fromJson("[" + hasPhone.toUtf8() + "]").array().at(0));
        status.insert("has_email", hasEmail);
        open(status);
        button("turnOn")->click();
        QWidget *setup = setupPage();
        QVERIFY(setup);
        QStringList offered;
        for (QRadioButton *radio : setup->findChildren<QRadioButton *>())
            offered << radio->objectName();
        QCOMPARE(offered.join(' '), ways);
        QVERIFY(named<QRadioButton>(setup, "app")->isChecked());

        // Hidden at first. The field shows for the email way only when the account has no e-mail,
        // and it hides again once app is chosen.
        QLineEdit *email = field(setup, "email");
        QVERIFY(!email->isVisibleTo(setup));
        named<QRadioButton>(setup, "email")->click();
        QCOMPARE(email->isVisibleTo(setup), !hasEmail);
        if (!hasEmail)
            QTest::keyClicks(email, QStringLiteral("  neema@example.com "));
        named<QRadioButton>(setup, "app")->click();
        QVERIFY(!email->isVisibleTo(setup));

        // A refusal is enough here, since only the body that was sent is checked.
        _f.reply("POST", actionPath, refused, 422);
        QTest::keyClicks(field(setup, "password"), QStringLiteral(" my pass "));
        QTest::keyClick(field(setup, "password"), Qt::Key_Return);
        QTRY_COMPARE(int(actionsSent().size()), 1);
        // The password is sent as typed, with its blanks. The e-mail is trimmed and still sent
        // although app was chosen in the end. With an e-mail on the account the field stays empty.
        QCOMPARE(actionsSent().at(0),
                 std::string("{\"action\":\"start\",\"method\":\"app\",\"password\":\" my pass \",\"email\":\"") +
                     (hasEmail ? "" : "neema@example.com") + "\"}");
    }

    // A refused start stays on the first stage with the fields as typed and
    // the service's message in red; the button works again.
    void refusedStartKeepsTheForm()
    {
        open(offStatus);
        button("turnOn")->click();
        QWidget *setup = setupPage();
        // Delays the refusal 100 ms so the button can be seen disabled while the start is on its
        // way.
        _f.reply("POST", actionPath, refused, 422, 100ms);
        QTest::keyClicks(field(setup, "password"), QStringLiteral("pw"));
        auto *main = named<QPushButton>(setup, "main");
        main->click();
        QVERIFY(!main->isEnabled());
        // This second click lands on the disabled button, so only one start is sent.
        main->click();
        QTRY_VERIFY(main->isEnabled());
        QCOMPARE(int(actionsSent().size()), 1);
        QLabel *error = named<QLabel>(setup, "error");
        QVERIFY(error->isVisibleTo(setup));
        QCOMPARE(error->text(), QStringLiteral("Wrong password"));
        QCOMPARE(field(setup, "password")->text(), QStringLiteral("pw"));
        QVERIFY(!named<QWidget>(setup, "secondStage"));
        QCOMPARE(main->text(), QStringLiteral("Continue"));
    }

    // The second stage follows the reply's way, not the chosen one.
    void secondStageByTheReplysWay_data()
    {
        // Each row pairs the way chosen on the page with the way the reply starts.
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("replied");
        QTest::newRow("sms chosen, app started") << "sms" << "app";
        QTest::newRow("app chosen, e-mail started") << "app" << "email";
    }
    void secondStageByTheReplysWay()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, replied);
        open(offStatus);
        button("turnOn")->click();
        QWidget *setup = setupPage();
        named<QRadioButton>(setup, chosen.toUtf8().constData())->click();
        // The secret arrives with blanks and a tab. The label shows it as given, while the copy
        // button strips them.
        _f.reply("POST", actionPath,
                 ok({{"method", replied},
                     {"uri", "otpauth://totp/Velmora:neema?secret=JBFHX9CSUMMI2IFV"},
                     {"secret", "JBSW Y3DP\tEHPK 3PXP"},
                     {"message", "We sent a code to m***@example.com"}}));
        named<QPushButton>(setup, "main")->click();
        QTRY_VERIFY(named<QWidget>(setup, "secondStage"));
        // The request still carries the chosen way, but the page follows the reply's.
        QCOMPARE(QString::fromStdString(actionsSent().at(0)).contains("\"method\":\"" + chosen + "\""), true);
        QCOMPARE(named<QPushButton>(setup, "main")->text(), QStringLiteral("Turn on"));
        QVERIFY(!named<QWidget>(setup, "password")->isVisibleTo(setup));
        QLineEdit *code = field(setup, "code");
        QCOMPARE(QApplication::focusWidget(), code);
        // 13 characters are typed and 12 are kept, because the code field stops at 12.
        QTest::keyClicks(code, QStringLiteral("1234567890abc"));
        QCOMPARE(code->text(), QStringLiteral("1234567890ab"));

        // The app way gets a 210 × 210 QR of the uri and a copy button for the secret, with no
        // resend. Any other way shows the reply's message and a resend button instead of a QR.
        auto *qr = named<QrView>(setup, "qr");
        if (replied == QLatin1String("app")) {
            QVERIFY(qr && qr->hasCode());
            QCOMPARE(qr->size(), QSize(210, 210));
            QCOMPARE(qr->text(), QStringLiteral("otpauth://totp/Velmora:neema?secret=JBFHX9CSUMMI2IFV"));
            QCOMPARE(named<QLabel>(setup, "secret")->text(), QStringLiteral("JBSW Y3DP\tEHPK 3PXP"));
            QVERIFY(!named<QPushButton>(setup, "resend"));
            named<QPushButton>(setup, "copy")->click();
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("JBFHX9CSUMMI2IFV"));
            QCOMPARE(shownToast(_f.window())->message(), QStringLiteral("Copied"));
        } else {
            QVERIFY(!qr);
            QCOMPARE(named<QLabel>(setup, "message")->text(), QStringLiteral("We sent a code to m***@example.com"));
            _f.reply("POST", actionPath, ok({{"message", "A new code is on its way"}}));
            // Two resends in a row are both sent. With the start, that makes three actions in all.
            for (int i = 0; i < 2; ++i)
                named<QPushButton>(setup, "resend")->click(); // no limit
            QTRY_COMPARE(int(actionsSent().size()), 3);
            QCOMPARE(actionsSent().at(1), std::string(R"({"action":"resend"})"));
            QTRY_VERIFY(shownToast(_f.window()));
            QTRY_COMPARE(shownToastText(_f.window()), QStringLiteral("A new code is on its way"));
        }
    }

    // "enable" with the trimmed code closes the page; the codes dialog
    // follows (empty when the reply has none), then the status is loaded
    // again and only after that the member's record.
    void enableShowsTheCodesThenReloads_data()
    {
        // The reply of the enable action and the codes the dialog should list.
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("codes");
        // A number in the list is shown as its digits, so 33334444 becomes "33334444".
        QTest::newRow("codes") << ok({{"backup_codes", QJsonArray{"1111-2222", 33334444, "5555-6666"}}})
                               << QStringList{"1111-2222", "33334444", "5555-6666"};
        QTest::newRow("no codes") << ok() << QStringList{};
    }
    void enableShowsTheCodesThenReloads()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, codes);
        QWidget *setup = startSetup({{"method", "sms"}, {"message", "Sent"}});
        QVERIFY(setup);
        // Watches the setup page, which is deleted once the enable succeeds.
        const QPointer<QWidget> page(setup);
        _f.reply("POST", actionPath, reply);
        // Pasted as a message writes it.
        QGuiApplication::clipboard()->setText(QStringLiteral(" 123 456 "));
        // The clipboard's " 123 456 " is pasted into the code field.
        QTest::keyClick(field(setup, "code"), Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(field(setup, "code"), Qt::Key_Return);
        QTRY_VERIFY(shownDialog(_f.window(), "backupCodesDialog"));
        QDialog *dialog = shownDialog(_f.window(), "backupCodesDialog");
        // The pasted text is sent as 123456, with the blanks inside and around it removed.
        QCOMPARE(actionsSent().at(0), std::string(R"({"action":"enable","code":"123456"})"));
        // Once the setup page is gone, the status screen is on top again under the dialog.
        QTRY_VERIFY(page.isNull());
        QCOMPARE(_f.navigator()->top(), _screen.data());
        QCOMPARE(codeTexts(dialog), codes);

        named<QPushButton>(dialog, "copy")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), codes.join('\n'));
        QVERIFY(dialog->isVisible());
        // Neither a click beside the card nor Escape closes it.
        clickAt(dialog, QPoint(5, 5));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        // Copying, a click beside the card and Escape all leave the dialog open, and nothing is
        // loaded until "savedThem" is pressed.
        QCOMPARE(statusLoads(), 0);
        QCOMPARE(refreshes(), 0);

        _f.reply("GET", statusPath, ok(onStatus));
        named<QPushButton>(dialog, "savedThem")->click();
        // After "savedThem" the record is refreshed once and the status is loaded once, and the
        // heading then says on.
        QTRY_COMPARE(refreshes(), 1);
        QCOMPARE(statusLoads(), 1);
        QTRY_COMPARE(label("heading")->text(), QStringLiteral("Two-step sign-in is on"));
    }

    // The keyboard stays with what the member does, in the wide layout with a
    // bar around the pages: the setup's first stage takes a password typed at
    // once, its second the code; Back gives the keyboard back to Turn on, and
    // the codes dialog, once closed, to the status page, never to the bar.
    void theKeyboardStaysOnThePages_data()
    {
        QTest::addColumn<bool>("finish"); // else Back from the first stage
        QTest::newRow("back") << false;
        QTest::newRow("codes shown") << true;
    }
    void theKeyboardStaysOnThePages()
    {
        QFETCH(bool, finish);
        // Starts the fixture over in the wide layout, so the sign-in is repeated here.
        _f.tearDown();
        _f.setUp(ScreenFixture::Layout::wide);
        _f.signIn({});
        // A Request payment button put first in the window's layout gives the focus a place
        // outside the pages that it must not fall to.
        auto *bar = new QPushButton(QStringLiteral("Request payment"));
        bar->setObjectName(QStringLiteral("topBarRequest"));
        static_cast<QBoxLayout *>(_f.window()->layout())->insertWidget(0, bar);
        bar->show();
        _f.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_f.window()));
        open(offStatus);
        velmora::test::clickThrough(button("turnOn"));
        QTRY_VERIFY(setupPage());
        QWidget *setup = setupPage();
        QTRY_COMPARE(QApplication::focusWidget(), field(setup, "password"));
        // A null widget sends the keys to whatever has the keyboard, so the text lands where the
        // focus really is.
        QTest::keyClicks(static_cast<QWidget *>(nullptr), QStringLiteral("pw"));
        QCOMPARE(field(setup, "password")->text(), QStringLiteral("pw"));

        if (!finish) {
            // Back is clicked through the window system. The keyboard then goes to Turn on on the
            // status screen.
            velmora::test::clickThrough(setup->findChild<PageBar *>()->backButton());
            QTRY_COMPARE(_f.navigator()->top(), _screen.data());
            QTRY_COMPARE(QApplication::focusWidget(), button("turnOn"));
            return;
        }
        _f.reply("POST", actionPath, ok({{"method", "app"}, {"uri", "otpauth://x"}, {"secret", "ABCD"}}));
        // Return, sent to whatever has the keyboard, submits the first stage with the password
        // typed above.
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
        QTRY_VERIFY(named<QWidget>(setup, "secondStage"));
        QTRY_COMPARE(QApplication::focusWidget(), field(setup, "code"));
        // Both the enable reply and the status reload are answered before the code is typed.
        _f.reply("POST", actionPath, ok({{"backup_codes", QJsonArray{"1111-2222"}}}));
        _f.reply("GET", statusPath, ok(onStatus));
        QTest::keyClicks(static_cast<QWidget *>(nullptr), QStringLiteral("123456"));
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
        QTRY_VERIFY(shownDialog(_f.window(), "backupCodesDialog"));
        QDialog *dialog = shownDialog(_f.window(), "backupCodesDialog");
        QPushButton *saved = named<QPushButton>(dialog, "savedThem");
        // Clicks the centre of "savedThem" through the dialog's window, in dialog coordinates.
        clickAt(dialog, saved->mapTo(dialog, saved->rect().center()));
        QTRY_COMPARE(label("heading")->text(), QStringLiteral("Two-step sign-in is on"));
        _f.settle();
        // The window's keyboard, which it has again once it is the active one.
        QTRY_COMPARE(_f.window()->focusWidget(), button("newBackupCodes"));
    }

    // Codes the service made are never lost: the dialog opens when the page
    // was left while the service answered, and the record is refreshed.
    void enabledAfterThePagesWereLeft()
    {
        _f.tearDown();
        _f.setUp(ScreenFixture::Layout::wide);
        _f.signIn({});
        _f.reply("GET", "app/me", ok({{"user", QJsonObject{{"first_name", "Neema"}}}}));
        QWidget *setup = startSetup({{"method", "app"}, {"uri", "otpauth://x"}, {"secret", "AB CD"}});
        QVERIFY(setup);
        // Holds the enable reply until release(), so the pages can be left while it is on its way.
        _f.reply("POST", actionPath, ok({{"backup_codes", QJsonArray{"a1", "b2"}}}), 200, ScreenFixture::untilReleased);
        QTest::keyClicks(field(setup, "code"), QStringLiteral("123456"));
        named<QPushButton>(setup, "main")->click();
        QTRY_COMPARE(int(actionsSent().size()), 1);
        _f.navigator()->replaceAll(new QWidget); // as the shell's sidebar does
        // Runs the deferred deletes so the status screen is really gone before the reply arrives.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(_screen.isNull());
        _f.release();

        QTRY_VERIFY(shownDialog(_f.window(), "backupCodesDialog"));
        QDialog *dialog = shownDialog(_f.window(), "backupCodesDialog");
        QCOMPARE(codeTexts(dialog), QStringList({"a1", "b2"}));
        named<QPushButton>(dialog, "savedThem")->click();
        QTRY_COMPARE(refreshes(), 1);
        // With no status screen left, only the record is refreshed and no status is loaded.
        QCOMPARE(statusLoads(), 0);
    }

    void refusedEnableStaysOnTheSecondStage()
    {
        // A refused code keeps the second stage as it was: the red error, the code as typed, the
        // button enabled and no codes dialog.
        QWidget *setup = startSetup({{"method", "sms"}, {"message", "Sent"}});
        QVERIFY(setup);
        _f.reply("POST", actionPath, QStringLiteral(R"({"success":false,"message":"Wrong code"})"), 422);
        QTest::keyClicks(field(setup, "code"), QStringLiteral("000000"));
        named<QPushButton>(setup, "main")->click();
        QTRY_VERIFY(named<QLabel>(setup, "error")->isVisibleTo(setup));
        QCOMPARE(named<QLabel>(setup, "error")->text(), QStringLiteral("Wrong code"));
        QCOMPARE(setupPage(), setup);
        QCOMPARE(field(setup, "code")->text(), QStringLiteral("000000"));
        QVERIFY(named<QPushButton>(setup, "main")->isEnabled());
        QVERIFY(!shownDialog(_f.window(), "backupCodesDialog"));
    }

    // A turn-on without an answer leaves the warning that the codes may
    // have been replaced; the codes a later turn-on shows are the ones that
    // work, and the warning goes with them.
    void codesOfATurnOnClearTheWarning()
    {
        QWidget *setup = startSetup({{"method", "sms"}, {"message", "Sent"}});
        QVERIFY(setup);
        // The enable gets no answer at all. The page still closes, and the status is loaded again.
        _f.reply("POST", actionPath, local::Reply::unanswered());
        QTest::keyClicks(field(setup, "code"), QStringLiteral("123456"));
        named<QPushButton>(setup, "main")->click();
        // A second turn-on follows from the status page. Its codes are the ones shown.
        QTRY_VERIFY(!setupPage());
        QTRY_COMPARE(statusLoads(), 1);
        _f.settle();

        button("turnOn")->click();
        setup = setupPage();
        QVERIFY(setup);
        _f.reply("POST", actionPath, ok({{"method", "sms"}, {"message", "Sent"}}));
        QTest::keyClicks(field(setup, "password"), QStringLiteral("pw"));
        named<QPushButton>(setup, "main")->click();
        QTRY_VERIFY(named<QWidget>(setup, "secondStage"));
        _f.reply("POST", actionPath, ok({{"backup_codes", QJsonArray{"a1", "b2"}}}));
        QTest::keyClicks(field(setup, "code"), QStringLiteral("654321"));
        named<QPushButton>(setup, "main")->click();
        QTRY_VERIFY(shownDialog(_f.window(), "backupCodesDialog"));
        _f.reply("GET", statusPath, ok(onStatus));
        named<QPushButton>(shownDialog(_f.window(), "backupCodesDialog"), "savedThem")->click();
        QTRY_COMPARE(label("heading")->text(), QStringLiteral("Two-step sign-in is on"));
        QVERIFY(!label("codesMaybeReplaced")->isVisibleTo(_screen));
    }

    void setupLeftDuringTheStart()
    {
        open(offStatus);
        button("turnOn")->click();
        QPointer<QWidget> setup = setupPage();
        // The start is held, and its page is closed before the reply is let through.
        _f.reply("POST", actionPath, ok({{"method", "app"}}), 200, ScreenFixture::untilReleased);
        named<QPushButton>(setup, "main")->click();
        QTRY_COMPARE(int(actionsSent().size()), 1);
        _f.closeTop();
        QVERIFY(setup.isNull());
        _f.release();
        _f.settle();
        QCOMPARE(_f.navigator()->top(), _screen.data());
        // Only open()'s load took place, so the late start reply loaded nothing.
        QCOMPARE(statusLoads(), 1);
    }

    // New backup codes: the password as typed (the empty text too), then the
    // dialog over the status loaded again; a reply without a list gives a
    // red toast and no dialog, a refusal neither dialog nor reload;
    // cancelling sends nothing.
    void newBackupCodes_data()
    {
        // Each row gives the password typed into the prompt, the reply, the expected red toast and
        // the expected codes.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reply"); // empty: the prompt is cancelled
        QTest::addColumn<QString>("toast"); // empty: none, else a red one
        QTest::addColumn<QStringList>("codes");
        const QString codes = ok({{"backup_codes", QJsonArray{"9999-0000", "1212-3434"}}});
        QTest::newRow("codes") << " pw " << codes << "" << QStringList{"9999-0000", "1212-3434"};
        // An empty list still counts as a list: a dialog with no codes and no toast.
        QTest::newRow("empty password") << "" << ok({{"backup_codes", QJsonArray{}}}) << "" << QStringList{};
        QTest::newRow("refused") << "pw" << refused << "Wrong password" << QStringList{};
        QTest::newRow("no list") << "pw" << ok({{"message", "Done"}})
                                 << "No new backup codes came back. Try again." << QStringList{};
        // A string where the list belongs is treated like no list.
        QTest::newRow("not a list") << "pw" << ok({{"backup_codes", "1111"}})
                                    << "No new backup codes came back. Try again." << QStringList{};
        QTest::newRow("cancelled") << "pw" << "" << "" << QStringList{};
    }
    void newBackupCodes()
    {
        QFETCH(QString, typed);
        QFETCH(QString, reply);
        QFETCH(QString, toast);
        QFETCH(QStringList, codes);
        open(onStatus);
        // Only the refusal row is answered with 422. The cancelled row registers a plain ok(),
        // which must not be asked for.
        _f.reply("POST", actionPath, reply.isEmpty() ? ok() : reply, reply == refused ? 422 : 200);
        button("newBackupCodes")->click();
        QDialog *prompt = askedPassword();
        QVERIFY(prompt);
        QCOMPARE(named<QLabel>(prompt, "dialogTitle")->text(), QStringLiteral("Make new backup codes"));
        QTest::keyClicks(field(prompt, "password"), typed);
        // A cancelled row presses cancel, and the others press continue.
        named<QPushButton>(prompt, reply.isEmpty() ? "cancel" : "continue")->click();
        if (reply.isEmpty()) {
            QTRY_VERIFY(button("newBackupCodes")->isEnabled());
            _f.settle();
            QVERIFY(actionsSent().empty());
            return;
        }
        QTRY_VERIFY(button("newBackupCodes")->isEnabled());
        // The password goes as typed, so the row " pw " is sent with its blanks.
        QCOMPARE(actionsSent().at(0), "{\"action\":\"backup\",\"password\":\"" + typed.toStdString() + "\"}");
        QDialog *dialog = shownDialog(_f.window(), "backupCodesDialog");
        Toast *bar = shownToast(_f.window());
        if (!toast.isEmpty()) {
            QVERIFY(!dialog);
            QVERIFY(bar && bar->isError());
            QCOMPARE(bar->message(), toast);
            _f.settle();
            // A refusal leaves only open()'s load. A reply without codes still loads the status
            // again, for 2 in all.
            QCOMPARE(statusLoads(), reply == refused ? 1 : 2);
            return;
        }
        QVERIFY(dialog);
        QVERIFY(!bar);
        QCOMPARE(codeTexts(dialog), codes);
        named<QPushButton>(dialog, "savedThem")->click();
        _f.settle();
        // With codes shown, the status has been loaded twice in all once "savedThem" is pressed,
        // and the record is not refreshed.
        QCOMPARE(statusLoads(), 2);
        QCOMPARE(refreshes(), 0);
    }

    void newCodesShownWhenThePageWasLeft()
    {
        open(onStatus);
        // The reply is held until the screen has been closed.
        _f.reply("POST", actionPath, ok({{"backup_codes", QJsonArray{"7777-8888"}}}), 200, ScreenFixture::untilReleased);
        button("newBackupCodes")->click();
        named<QPushButton>(askedPassword(), "continue")->click();
        QTRY_COMPARE(int(actionsSent().size()), 1);
        // Closing the screen does not lose the codes. The dialog still shows them once the reply
        // arrives.
        _f.closeTop();
        QVERIFY(_screen.isNull());
        _f.release();
        QTRY_VERIFY(shownDialog(_f.window(), "backupCodesDialog"));
        QCOMPARE(codeTexts(shownDialog(_f.window(), "backupCodesDialog")), QStringList{"7777-8888"});
        named<QPushButton>(shownDialog(_f.window(), "backupCodesDialog"), "savedThem")->click();
        _f.settle();
        // Only open()'s load took place, since no screen was left to load the status into.
        QCOMPARE(statusLoads(), 1);
    }

    // New codes answered after their member signed out and another signed
    // in: shown to nobody, and nothing of them loaded in her session.
    void newCodesOfASessionThatEndedAreShownToNobody()
    {
        open(onStatus);
        _f.reply("POST", actionPath, ok({{"backup_codes", QJsonArray{"7777-8888"}}}), 200, ScreenFixture::untilReleased);
        button("newBackupCodes")->click();
        named<QPushButton>(askedPassword(), "continue")->click();
        QTRY_COMPARE(int(actionsSent().size()), 1);
        // The loads counted before the session changes, to show that the late reply adds none.
        const int loads = statusLoads();
        // The first member signs out and another signs in while the reply is still held.
        _f.state->signedOut();
        _f.state->signedInAs(QJsonObject{{"first_name", "Juma"}, {"role", "owner"}});
        _f.release();
        _f.settle();
        QVERIFY(!shownDialog(_f.window(), "backupCodesDialog"));
        QVERIFY(!shownToast(_f.window()));
        QCOMPARE(statusLoads(), loads);
    }

    // The turn-off sheet: "send me a code" only for codes that do not come
    // from an app; a refusal stays in the sheet; success closes it with a
    // toast and a reload.
    void turnOff_data()
    {
        // The status's method for each row, and whether the sheet offers to send a code.
        QTest::addColumn<QString>("method"); // in the status; "-" for none
        QTest::addColumn<bool>("sendCode");
        QTest::newRow("sms") << "sms" << true;
        QTest::newRow("email") << "email" << true;
        QTest::newRow("app") << "app" << false;
        QTest::newRow("no method") << "-" << false;
    }
    void turnOff()
    {
        QFETCH(QString, method);
        QFETCH(bool, sendCode);
        QJsonObject status = onStatus;
        // "-" removes the method from the status entirely, and then no send button appears.
        if (method == QLatin1String("-"))
            status.remove("method");
        else
            status.insert("method", method);
        open(status);
        button("turnOff")->click();
        QWidget *sheet = nullptr;
        QTRY_VERIFY((sheet = named<QWidget>(_f.window(), "twoStepOff")));
        auto *send = named<QPushButton>(sheet, "sendCode");
        // The "sendCode" button exists only for the sms and email methods.
        QCOMPARE(bool(send), sendCode);
        QTest::keyClicks(field(sheet, "password"), QStringLiteral(" pw "));
        if (send) {
            _f.reply("POST", actionPath, ok({{"message", "We sent a code"}}));
            send->click();
            QTRY_VERIFY(named<QLabel>(sheet, "info")->isVisibleTo(sheet));
            QCOMPARE(named<QLabel>(sheet, "info")->text(), QStringLiteral("We sent a code"));
            // off_code sends the password as typed, blanks included.
            QCOMPARE(actionsSent().at(0), std::string(R"({"action":"off_code","password":" pw "})"));
            // Clears the requests, so that the disable below is at(0).
            _f.service.clearRequests();
        }
        QTest::keyClicks(field(sheet, "code"), QStringLiteral(" 123 456  "));
        _f.reply("POST", actionPath, QStringLiteral(R"({"success":false,"message":"Wrong code"})"), 422);
        named<QPushButton>(sheet, "off")->click();
        QTRY_VERIFY(named<QLabel>(sheet, "error")->isVisibleTo(sheet));
        QCOMPARE(named<QLabel>(sheet, "error")->text(), QStringLiteral("Wrong code"));
        QVERIFY(named<QWidget>(_f.window(), "twoStepOff"));
        // disable sends the password untrimmed and the code with all blanks removed: " 123 456  "
        // becomes 123456.
        QCOMPARE(actionsSent().at(0), std::string(R"({"action":"disable","password":" pw ","code":"123456"})"));

        _f.reply("POST", actionPath, ok());
        _f.reply("GET", statusPath, ok(offStatus));
        const int loads = statusLoads();
        // Return in the code field submits again. This time the sheet closes, a toast shows and
        // the status is loaded once more.
        QTest::keyClick(field(sheet, "code"), Qt::Key_Return);
        QTRY_VERIFY(!named<QWidget>(_f.window(), "twoStepOff"));
        QTRY_COMPARE(shownToastText(_f.window()), QStringLiteral("Two-step sign-in is off."));
        QTRY_COMPARE(label("heading")->text(), QStringLiteral("Two-step sign-in is off"));
        QCOMPARE(statusLoads(), loads + 1);
    }

    // The sheet left with Esc while the turn-off is on its way: once the
    // service has done it the member reads so over the window, and the
    // status page says that it is off.
    void turnOffLeftOnItsWay()
    {
        open(onStatus);
        button("turnOff")->click();
        QWidget *sheet = nullptr;
        QTRY_VERIFY((sheet = named<QWidget>(_f.window(), "twoStepOff")));
        QTest::keyClicks(field(sheet, "password"), QStringLiteral("pw"));
        QTest::keyClicks(field(sheet, "code"), QStringLiteral("123456"));
        _f.reply("POST", actionPath, ok({{"message", "Two-step sign-in is off."}}), 200, ScreenFixture::untilReleased);
        named<QPushButton>(sheet, "off")->click();
        QTRY_COMPARE(int(actionsSent().size()), 1);
        // Escape leaves the sheet while the disable is still held.
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(!named<QWidget>(_f.window(), "twoStepOff"));
        // Turn off stays disabled while the turn-off is on its way.
        QVERIFY(!button("turnOff")->isEnabled());
        _f.reply("GET", statusPath, ok(offStatus));
        _f.release();
        QTRY_COMPARE(shownToastText(_f.window()), QStringLiteral("Two-step sign-in is off."));
        QTRY_COMPARE(label("heading")->text(), QStringLiteral("Two-step sign-in is off"));
        // Leaving the sheet sent nothing more.
        QCOMPARE(int(actionsSent().size()), 1);
    }

    void turnOffSheetClosedWithoutSuccess()
    {
        open(onStatus);
        button("turnOff")->click();
        QTRY_VERIFY(named<QWidget>(_f.window(), "twoStepOff"));
        // Closing every sheet without submitting sends nothing and shows no toast.
        Sheet::closeAll(_f.window());
        _f.settle();
        QTest::qWait(20);
        QVERIFY(!shownToast(_f.window()));
        QCOMPARE(statusLoads(), 1);
        // Only open()'s load happened.
        QVERIFY(actionsSent().empty());
    }

    // askPassword: the text exactly as typed on "continue" or Enter, the
    // empty text included; nothing for cancel, Escape or a click outside.
    void askPasswordAnswers_data()
    {
        // Each row gives the text typed, how the prompt is left, and whether an answer comes back.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("answered");
        QTest::newRow("continue, empty") << "" << "continue" << true;
        QTest::newRow("continue, blanks kept") << "  secret " << "continue" << true;
        QTest::newRow("Enter") << "pw" << "enter" << true;
        QTest::newRow("cancel") << "pw" << "cancel" << false;
        QTest::newRow("Escape") << "pw" << "escape" << false;
        QTest::newRow("click outside") << "pw" << "outside" << false;
    }
    void askPasswordAnswers()
    {
        QFETCH(QString, typed);
        QFETCH(QString, how);
        QFETCH(bool, answered);
        // The prompt is already on screen when the call returns, before the task is awaited.
        QCoro::Task<std::optional<QString>> task = askPassword(_f.navigator()->top(), QStringLiteral("Confirm it is you"));
        QPointer<QDialog> prompt = askedPassword();
        QVERIFY(prompt);
        QCOMPARE(named<QLabel>(prompt, "dialogTitle")->text(), QStringLiteral("Confirm it is you"));
        QLineEdit *edit = field(prompt, "password");
        // The field hides what is typed.
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        QTest::keyClicks(edit, typed);
        if (how == QLatin1String("continue"))
            named<QPushButton>(prompt, "continue")->click();
        else if (how == QLatin1String("enter"))
            QTest::keyClick(edit, Qt::Key_Return);
        else if (how == QLatin1String("cancel"))
            named<QPushButton>(prompt, "cancel")->click();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(edit, Qt::Key_Escape);
        else
            clickAt(prompt, QPoint(5, 5));
        // Resolves to the typed text, or to nullopt for cancel, Escape and a click outside.
        const std::optional<QString> answer = test::await(std::move(task));
        QCOMPARE(answer.has_value(), answered);
        if (answered)
            QCOMPARE(*answer, typed);
        QTRY_VERIFY(prompt.isNull()); // the text goes with its dialog
    }

    void twoPromptsStartEmpty()
    {
        // The second prompt starts empty, not with the first prompt's "first".
        for (int i = 0; i < 2; ++i) {
            QCoro::Task<std::optional<QString>> task = askPassword(_f.navigator()->top(), QStringLiteral("Title"));
            QLineEdit *edit = field(askedPassword(), "password");
            QCOMPARE(edit->text(), QString());
            QTest::keyClicks(edit, QStringLiteral("first"));
            QTest::keyClick(edit, Qt::Key_Return);
            QCOMPARE(test::await(std::move(task)), std::optional<QString>(QStringLiteral("first")));
        }
    }
};

QTEST_MAIN(TwoStepTest)
#include "tst_two_step.moc"
