/*
 * Runs the app's root widget through real starts against a local HTTP service and a fake platform,
 * checking which home it shows (splash, start error, forced update, sign-in, lock or tabs) and how
 * the signed-in layout changes with window width. Each test slot gets fresh fakes from init,
 * scripts the service's replies, then calls open. open builds the state, voice and push service in
 * that order, puts the root in the fake window's host and starts it. Helpers find tab buttons by
 * their "tabId" property and screens by class name, so the checks read what the widgets show. Time
 * is a hand-advanced monotonic clock, so whether time away locks the app does not depend on the
 * wall clock.
 */
#include "alerts/push_service.h"
#include "alerts/voice.h"
#include "billing/new_invoice_screen.h"
#include "core/app_state.h"
#include "core/screens.h"
#include "core/translations.h"
#include "core/velmora_app.h"
#include "local_service.h"
#include "shell/desk_shell.h"
#include "shell/desk_sign_in_frame.h"
#include "shell/profile_screen.h"
#include "shell/sign_in_screen.h"
#include "support/await.h"
#include "support/fakes.h"
#include "ui/common/bind_text.h"
#include "ui/common/desk.h"
#include "ui/common/navigator.h"
#include "ui/common/services.h"
#include "ui/common/sheet.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QPushButton>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::local::LocalService;
using velmora::local::Reply;
using velmora::test::await;
using velmora::test::FakePlatform;
using Home = VelmoraApp::Home;

namespace {

// A /me reply granting payments.view and withdraw; layoutByWidth expects all five tabs from it.
// init scripts it as the default member.
const char *everyone = R"({"success":true,"user":{"first_name":"Neema","business_name":"Duka la Neema",
    "can":{"payments.view":true,"withdraw":true}}})";
// A /me reply with payments.request alone; tabsFollowPermissions expects it to leave only the
// home, scan and settings tabs.
const char *cashier = R"({"success":true,"user":{"first_name":"Juma","can":{"payments.request":true}}})";
// A /me reply with no user, used wherever the start must end signed out: on sign-in, or on the
// forced update inside the signed-out frame.
const char *nobody = R"({"success":true})";
// Adds invoices.view to the payment rights, which the tests need to reach the invoices shell item
// and the new-invoice form.
const char *biller = R"({"success":true,"user":{"first_name":"Neema","business_name":"Duka la Neema",
    "can":{"payments.view":true,"payments.request":true,"invoices.view":true}}})";

// The hello reply carries a token and the server's minimum build. The tests pass 5 for a start
// that goes through and 6 for one that stops at Home::mustUpdate, as forcedUpdate checks.
QString hello(int minBuild)
{
    return QStringLiteral(R"({"success":true,"token":"T-1","app":{"min_build":%1}})").arg(minBuild);
}

// Runs what was left for the event loop, deferred deletes included.
void flush()
{
    QTest::qWait(0);
}

// Counts the language changes a widget receives.
class LanguageChanges : public QObject {
public:
    // LanguageChange events seen so far by the object this filter is installed on.
    int count = 0;

protected:
    // Returns false, so every event still reaches its widget; the filter only counts.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            ++count;
        return false;
    }
};

} // namespace

// The root switch over a real start against the local service, and the
// signed-in layout at the window widths where it changes.
class TestRoot : public QObject {
    Q_OBJECT

private:
    // Started once in initTestCase and kept for all tests; init clears its scripts and recorded
    // requests, so each test sees only its own traffic.
    LocalService _service;
    // Rebuilt by init for each test. Its services are installed globally with setServices, and
    // cleanup removes them before the platform is freed.
    std::unique_ptr<FakePlatform> _platform;
    std::unique_ptr<AppState> _state;
    std::unique_ptr<Voice> _voice;
    std::unique_ptr<PushService> _push;
    // A QPointer because the root is a child of the host and can be deleted with it. cleanup
    // deletes through data(), which does nothing when the pointer is already null.
    QPointer<VelmoraApp> _app;
    // Handed to the state as its monotonic clock. Tests move it forward by hand, so time away is
    // exactly what they add.
    std::chrono::milliseconds _now{0};

    // Scripts the hello and /me replies a start reads. init already scripts build 5 with the
    // default member; tests call this again to start with another member or another minimum build.
    void script(int minBuild, const char *me)
    {
        _service.script("GET", "/api/app/app/hello", Reply::json(hello(minBuild).toStdString()));
        _service.script("GET", "/api/app/app/me", Reply::json(me));
    }

    // The root in a window `width` wide, started against the service; the
    // window stays hidden unless `shown` (a start hidden in the tray).
    void open(int width, bool start = true, bool shown = true)
    {
        // The state is built on the service's base URL, so the app's API calls land on the local
        // service and are recorded there.
        _state = std::make_unique<AppState>(_platform->services, QUrl(QString::fromStdString(_service.baseUrl())));
        _state->monotonicNow = [this] { return _now; };
        // Order matters: the voice reads the state's storage, and the push service takes both the
        // state and the voice, so the state comes first.
        _voice = std::make_unique<Voice>(_state->storage, &_platform->speech);
        _push = std::make_unique<PushService>(*_state, *_voice, &_platform->notifications);
        // Awaited so the push service is ready before the root that may use it exists.
        await(_push->init());
        QWidget *host = _platform->window.host();
        // A layout is added only when the host has none, since a widget can hold a single layout.
        if (!host->layout())
            new QVBoxLayout(host);
        // Zero margins let the root fill the host exactly; resize relies on this when it compares
        // the root's width with the window's.
        host->layout()->setContentsMargins(0, 0, 0, 0);
        _app = new VelmoraApp(*_state, host);
        host->layout()->addWidget(_app);
        // The height stays at 700 throughout; only the width decides between shell, rail and bar.
        host->resize(width, 700);
        // With shown false the window never appears, which hiddenStartLaysOutForTheMaximisedWindow
        // needs.
        if (shown)
            host->show();
        // With start false the root stays on the splash, so the test can run the start itself
        // after setting things up.
        if (start)
            await(_state->start());
        // Applies what the start posted to the event loop before the caller checks anything.
        flush();
    }

    // Resizes the host and checks that the root followed. A failing QCOMPARE here only returns
    // from this helper; Qt still records the failure for the running test.
    void resize(int width)
    {
        _platform->window.host()->resize(width, 700);
        flush();
        QCOMPARE(_app->width(), width);
    }

    // The root's home page: the tabs layout or shell when signed in, otherwise the sign-in, lock,
    // error or update screen.
    QWidget *page() const { return _app->homePage(); }

    // First visible dialog anywhere under the host, or nullptr, so QTRY_VERIFY can poll until one
    // appears.
    QDialog *shownDialog() const
    {
        for (QDialog *dialog : _platform->window.host()->findChildren<QDialog *>())
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }

    // Checks in order shell, then rail, then bar, and the first match wins. It returns an empty
    // string when the page is not the signed-in layout, which shownScreensFollowTheLanguage uses
    // to tell the two kinds of page apart.
    QString layoutKind() const
    {
        if (page()->findChild<DeskShell *>())
            return QStringLiteral("shell");
        if (page()->findChild<QWidget *>(QStringLiteral("navigationRail")))
            return QStringLiteral("rail");
        if (page()->findChild<QWidget *>(QStringLiteral("bottomBar")))
            return QStringLiteral("bar");
        return QString();
    }

    // Every button under the page that carries a tabId property, in findChildren order; the
    // tab-order comparisons in the tests depend on that order.
    QList<QAbstractButton *> destinations() const
    {
        QList<QAbstractButton *> out;
        for (QAbstractButton *button : page()->findChildren<QAbstractButton *>())
            if (button->property("tabId").isValid())
                out << button;
        return out;
    }

    QStringList tabIds() const
    {
        QStringList ids;
        for (QAbstractButton *button : destinations())
            ids << button->property("tabId").toString();
        return ids;
    }

    // Id of the first checked destination, or an empty string when none is checked.
    QString selectedTab() const
    {
        for (QAbstractButton *button : destinations())
            if (button->isChecked())
                return button->property("tabId").toString();
        return QString();
    }

    // Clicks the destination with this id and flushes. QFAIL inside a helper only returns from it;
    // the test is still marked failed.
    void choose(const QString &id)
    {
        for (QAbstractButton *button : destinations()) {
            if (button->property("tabId") == id) {
                button->click();
                flush();
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no tab ") + id));
    }

    // The labels of the tabs with their tooltips; otherwise every text of the page.
    QStringList shownTexts() const
    {
        // Each tab adds two entries, its text and its tooltip, which is why the expected tab lists
        // in shownScreensFollowTheLanguage_data repeat every name.
        QStringList texts;
        const QList<QAbstractButton *> tabs = destinations();
        for (QAbstractButton *button : tabs)
            texts << button->text() << button->toolTip();
        // When there are tabs, only their labels count; the page's other labels and buttons are
        // read only on pages without tabs.
        if (!tabs.isEmpty())
            return texts;
        for (QLabel *label : page()->findChildren<QLabel *>())
            texts << label->text();
        for (QAbstractButton *button : page()->findChildren<QAbstractButton *>())
            texts << button->text();
        return texts;
    }

    template <typename T>
    int count() const
    {
        // Counts every T under the root, visible or hidden, including pages pushed over the tabs.
        return int(_app->findChildren<T *>().size());
    }

    // The pages under `root` that are the screen titled `titleKey`.
    static QList<QWidget *> screens(const QWidget *root, const QString &titleKey)
    {
        // Maps a title key to the exact class name of the screen built for it. An unknown key maps
        // to an empty name, which no class name matches, so it finds nothing.
        static const QHash<QString, QByteArray> built = {{QStringLiteral("withdraw"), "velmora::WithdrawScreen"},
                                                         {QStringLiteral("tab_home"), "velmora::HomeScreen"},
                                                         {QStringLiteral("tab_payments"), "velmora::PaymentsScreen"},
                                                         {QStringLiteral("tab_qr"), "velmora::ScanScreen"}};
        QList<QWidget *> found;
        for (QWidget *widget : root->findChildren<QWidget *>())
            if (built.value(titleKey) == widget->metaObject()->className())
                found << widget;
        return found;
    }

    // count searches the whole root, pushed pages included; screen searches only the home page and
    // returns the first match, or nullptr.
    int count(const QString &titleKey) const { return int(screens(_app, titleKey).size()); }
    QWidget *screen(const QString &titleKey) const { return screens(page(), titleKey).value(0); }

    // Time away long enough for the lock.
    void awayAndBack()
    {
        // Inactive, then 61 s on the clock, then active again. timeAwayThroughTheWindow shows that
        // 60 s does not lock and 61 s does.
        _platform->window.reportActivity(false);
        _now += 61s;
        _platform->window.reportActivity(true);
        flush();
    }

private slots:
    void initTestCase() { QVERIFY(_service.start()); }

    // Scripts a normal start: build 5, the default member, and empty replies for notifications and
    // today's completed payments, so those requests get answered.
    void init()
    {
        _service.clearScripts();
        _service.clearRequests();
        script(5, everyone);
        _service.script("GET", "/api/app/notifications", Reply::json(R"({"success":true,"items":[],"unread":0})"));
        _service.script("GET", "/api/app/payments?status=completed&range=today", Reply::json(R"({"success":true,"items":[]})"));
        _platform = std::make_unique<FakePlatform>();
        // The alert poll stays off: what it does is tested with it.
        _platform->store.values.insert(QStringLiteral("push"), QStringLiteral("0"));
        // Installed before any widget is built, so everything made in the test uses this test's
        // fakes.
        setServices(&_platform->services);
        // Desk::wide is static and shared across tests; it is reset here so a wide test does not
        // carry over into the next one.
        Desk::wide = false;
        _now = 0ms;
    }

    // The root is deleted and its deferred deletes flushed while the state, voice and push service
    // it uses still exist. Those are then freed in the reverse of their creation order. The
    // services are unset before the platform that owns them goes.
    void cleanup()
    {
        delete _app.data();
        flush();
        _push.reset();
        _voice.reset();
        _state.reset();
        setServices(nullptr);
        _platform.reset();
    }

    // The widths sit on both sides of each boundary: 1000 and wider gives the shell, 760 to 999
    // the rail, and below 760 the bar.
    void layoutByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("kind");
        QTest::newRow("1000") << 1000 << "shell";
        QTest::newRow("999") << 999 << "rail";
        QTest::newRow("760") << 760 << "rail";
        QTest::newRow("759") << 759 << "bar";
    }
    // Also checks that no signed-out frame is shown and that Desk::wide is set only for the shell.
    // The tab ids are checked only outside the shell.
    void layoutByWidth()
    {
        QFETCH(int, width);
        QFETCH(QString, kind);
        open(width);
        QCOMPARE(_app->home(), Home::tabs);
        QVERIFY(!_app->frame());
        QCOMPARE(layoutKind(), kind);
        QCOMPARE(Desk::wide, kind == QLatin1String("shell"));
        if (kind != QLatin1String("shell"))
            QCOMPARE(tabIds(), (QStringList{"home", "payments", "scan", "withdraw", "settings"}));
    }

    void tabsFollowPermissions()
    {
        // The cashier member replaces the default /me reply before the start.
        script(5, cashier);
        open(800);
        QCOMPARE(tabIds(), (QStringList{"home", "scan", "settings"}));

        // A tab the member may not use shows home; the state keeps its tab.
        _state->goTab(QStringLiteral("withdraw"));
        QCOMPARE(selectedTab(), QStringLiteral("home"));
        QCOMPARE(_state->tab, QStringLiteral("withdraw"));
        // The home screen, not a withdraw screen, is what shows while the state still holds the
        // withdraw tab.
        QVERIFY(screen("tab_home")->isVisible());
    }

    void back_data()
    {
        // Esc and Alt+Left go back to home from a tab; Left alone, Esc on home, and Esc on a shell
        // item leave the tab unchanged. A tag ending in "wide" runs the row in the shell.
        QTest::addColumn<QString>("tab");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("after");
        QTest::newRow("Esc on payments") << "payments" << int(Qt::Key_Escape) << 0 << "home";
        QTest::newRow("Alt+Left on settings") << "settings" << int(Qt::Key_Left) << int(Qt::AltModifier) << "home";
        QTest::newRow("Left alone") << "settings" << int(Qt::Key_Left) << 0 << "settings";
        QTest::newRow("Esc on home") << "home" << int(Qt::Key_Escape) << 0 << "home";
        QTest::newRow("Esc on a shell item") << "invoices" << int(Qt::Key_Escape) << 0 << "invoices";
        QTest::newRow("Esc on payments, wide") << "payments" << int(Qt::Key_Escape) << 0 << "home";
    }
    void back()
    {
        QFETCH(QString, tab);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, after);
        // Rows tagged "wide" open at 1200 (shell); the rest open at 800 (rail).
        open(QByteArray(QTest::currentDataTag()).endsWith("wide") ? 1200 : 800);
        _state->goTab(tab);
        // The key goes to the home page, so the back handling must be reachable from it.
        QTest::keyClick(page(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(_state->tab, after);
    }

    void aTabScreenIsBuiltOnceAndKept()
    {
        open(800);
        // At the start only the home screen exists; a tab's screen is built when its tab is first
        // chosen.
        QCOMPARE(count("tab_home"), 1);
        QCOMPARE(count("withdraw"), 0);

        choose(QStringLiteral("withdraw"));
        QCOMPARE(_state->tab, QStringLiteral("withdraw"));
        QCOMPARE(selectedTab(), QStringLiteral("withdraw"));
        QPointer<QWidget> withdraw = screen("withdraw");
        QVERIFY(withdraw && withdraw->isVisible());

        choose(QStringLiteral("home"));
        QVERIFY(!withdraw->isVisible());
        choose(QStringLiteral("withdraw"));
        // Choosing the tab again shows the same object, not a rebuilt one.
        QCOMPARE(screen("withdraw"), withdraw.data());
        QCOMPARE(count("withdraw"), 1);
        QCOMPARE(count("tab_home"), 1);
        QCOMPARE(count("tab_qr"), 0); // never chosen

        // Rail to bar and back keeps the screens.
        resize(700);
        QCOMPARE(layoutKind(), QStringLiteral("bar"));
        QCOMPARE(screen("withdraw"), withdraw.data());
        QVERIFY(withdraw->isVisible());
    }

    void crossingTheShellWidth()
    {
        open(800);
        choose(QStringLiteral("withdraw"));
        QPointer<QWidget> withdraw = screen("withdraw");

        // At 1000 the shell takes over with the shown tab's screen as its only page.
        resize(1000);
        QCOMPARE(layoutKind(), QStringLiteral("shell"));
        QVERIFY(Desk::wide);
        // The shown tab's screen is the shell's entry; the other tabs' go.
        QVERIFY(withdraw && withdraw->isVisible());
        QCOMPARE(Desk::navigator()->pages(), QList<QWidget *>{withdraw.data()});
        QCOMPARE(page()->findChild<DeskShell *>()->shownEntry(), QStringLiteral("withdraw"));
        QCOMPARE(count("withdraw"), 1);
        // The home screen built for the rail is deleted when the shell takes over.
        QCOMPARE(count("tab_home"), 0);

        // Back to narrow: the tabs visited before are all there at once.
        resize(999);
        QCOMPARE(layoutKind(), QStringLiteral("rail"));
        QVERIFY(!Desk::wide);
        QCOMPARE(count<DeskShell>(), 0);
        QCOMPARE(count("withdraw"), 1);
        // The home screen counts 1 again: the tabs visited before the shell are rebuilt when the
        // layout narrows, even though the shell had deleted them.
        QCOMPARE(count("tab_home"), 1);
        QCOMPARE(count("tab_qr"), 0);
        QCOMPARE(screen("withdraw"), withdraw.data());
        QVERIFY(withdraw->isVisible());

        // Under a pushed page the width still decides the layout state.
        _app->navigator()->pushNamed(QStringLiteral("/profile"));
        flush();
        // The profile page is pushed over the tabs, but widening past 1000 still switches
        // Desk::wide and the layout.
        resize(1200);
        QVERIFY(Desk::wide);
        QCOMPARE(layoutKind(), QStringLiteral("shell"));
    }

    // A sheet open while the window crosses the shell's width keeps the
    // keyboard: keys typed after go on in its field, Tab goes round the sheet
    // alone, and Esc closes the sheet, not the page beneath it.
    void aSheetKeepsTheKeyboardAcrossTheShellWidth_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("narrow to wide") << 900 << 1366;
        QTest::newRow("wide to narrow") << 1366 << 900;
    }
    void aSheetKeepsTheKeyboardAcrossTheShellWidth()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        script(5, everyone);
        open(from);
        QWidget *host = _platform->window.host();
        // The window must be active so that key events sent with no target reach the focused
        // widget, as a user's typing would.
        host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(host));
        _state->goTab(QStringLiteral("withdraw"));
        flush();
        QWidget *beneath = screen(QStringLiteral("withdraw"));
        QVERIFY(beneath);
        QPointer<QLineEdit> first;
        QPointer<QLineEdit> second;
        // A sheet with two fields opens over the withdraw screen, giving Tab somewhere to move
        // inside it. Its result is ignored.
        QCoro::connect(showSheet(
                           [&](SheetHandle) {
                               auto *content = new QWidget;
                               auto *column = new QVBoxLayout(content);
                               first = new QLineEdit(content);
                               second = new QLineEdit(content);
                               column->addWidget(first);
                               column->addWidget(second);
                               return content;
                           },
                           beneath),
                       this, [](std::optional<QVariant>) {});
        flush();
        // With no target widget, QTest sends the keys to whatever has the keyboard, so "old"
        // landing in the first field shows the sheet gave it focus.
        QTest::keyClicks(static_cast<QWidget *>(nullptr), QStringLiteral("old"));
        QCOMPARE(first->text(), QStringLiteral("old"));

        resize(to);
        // 1366 gives the shell and 900 the rail, whichever way the window crosses.
        QCOMPARE(layoutKind(), to >= 1000 ? QStringLiteral("shell") : QStringLiteral("rail"));
        QTest::keyClicks(static_cast<QWidget *>(nullptr), QStringLiteral("pass"));
        QCOMPARE(first->text(), QStringLiteral("oldpass"));
        Sheet *sheet = Sheet::topOpen(host);
        QVERIFY(sheet);
        // Four Tabs are more than the sheet's two fields, so focus would leave the sheet if it did
        // not keep it inside.
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Tab);
            QVERIFY(QApplication::focusWidget() == sheet || sheet->isAncestorOf(QApplication::focusWidget()));
        }
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Escape);
        flush();
        // Esc closed the sheet; the next checks show the tab and its screen beneath were left
        // alone.
        QVERIFY(!Sheet::topOpen(host));
        QCOMPARE(_state->tab, QStringLiteral("withdraw"));
        QVERIFY(screen(QStringLiteral("withdraw")));
    }

    // Signing in loads the dashboard once, whatever the window's width: it is
    // made for the window it is shown in, not for the signed-out frame's pane.
    void aSignInLoadsTheDashboardOnce_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("900") << 900;
        QTest::newRow("1366") << 1366;
        QTest::newRow("1920") << 1920;
    }
    void aSignInLoadsTheDashboardOnce()
    {
        QFETCH(int, width);
        // Starts signed out; the login reply signs in as the default member, and /home gets a
        // minimal success.
        script(5, nobody);
        _service.script("POST", "/api/app/auth/login", Reply::json(everyone));
        _service.script("GET", "/api/app/home", Reply::json(R"({"success":true})"));
        open(width);
        QWidget *host = _platform->window.host();
        host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(host));
        QVERIFY(qobject_cast<SignInScreen *>(page()));
        // Sign-in puts focus on its first field; the keys type the email, Tab moves on to the
        // password, and Return submits.
        QTRY_VERIFY(QApplication::focusWidget());
        QTest::keyClicks(static_cast<QWidget *>(nullptr), QStringLiteral("neema@duka.co.tz"));
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Tab);
        QTest::keyClicks(static_cast<QWidget *>(nullptr), QStringLiteral("siri"));
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
        QTRY_COMPARE(_app->home(), Home::tabs);
        // Exactly one /home request, whether the window is 900, 1366 or 1920 wide.
        QTRY_COMPARE(_service.requests("GET", "/api/app/home").size(), size_t(1));
        // Both loads were asked for as the layout was made: once every answer is in, none is left.
        QTRY_VERIFY(!_state->api.waiting() && !_service.busy());
        flush();
        // Checked again after a flush, so a second load started late would still be seen.
        QCOMPARE(_service.requests("GET", "/api/app/home").size(), size_t(1));
        QCOMPARE(_service.requests("POST", "/api/app/auth/login").size(), size_t(1));
    }

    // A form typed in one layout is found whole in the other, in the new
    // layout's frame: over the tabs when narrow, in the shell's content when
    // wide, the field being typed in still focused.
    void aTypedFormCrossesTheShellWidth()
    {
        script(5, biller);
        open(900);
        // The form is pushed on the root navigator over the narrow tabs.
        auto *form = new NewInvoiceScreen(0);
        QPointer<NewInvoiceScreen> invoice = form;
        _app->navigator()->push(form);
        flush();
        // Adding an item gives a second row, so description index 1 exists below.
        form->findChild<QPushButton *>(QStringLiteral("add_item"))->click();
        const auto field = [&](const QString &name, int at = 0) {
            return invoice->findChildren<TextField *>(name).value(at)->edit();
        };
        field(QStringLiteral("name"))->setText(QStringLiteral("Neema Mushi"));
        field(QStringLiteral("description"), 0)->setText(QStringLiteral("Unga wa ngano"));
        field(QStringLiteral("price"), 0)->setText(QStringLiteral("12000"));
        field(QStringLiteral("description"), 1)->setText(QStringLiteral("Sukari"));
        // Focus is set on the second item's description to check that focus survives both layout
        // changes.
        field(QStringLiteral("description"), 1)->setFocus();
        // All line edit texts in widget order; comparing whole lists catches any field that was
        // cleared or rebuilt.
        const auto typed = [&] {
            QStringList texts;
            for (QLineEdit *edit : invoice->findChildren<QLineEdit *>())
                texts << edit->text();
            return texts;
        };
        const QStringList before = typed();
        QVERIFY(before.contains(QStringLiteral("Sukari")));

        resize(1200);
        QCOMPARE(layoutKind(), QStringLiteral("shell"));
        QVERIFY(invoice);
        // Wide: the root navigator holds only the shell page, while the shell's content navigator
        // holds the shell entry with the form above it, two pages.
        QCOMPARE(_app->navigator()->depth(), 1);
        QVERIFY(Desk::navigator());
        QCOMPARE(Desk::navigator()->top(), invoice.data());
        QCOMPARE(Desk::navigator()->depth(), 2);
        QVERIFY(invoice->isVisible());
        QVERIFY(invoice->width() < _app->width()); // beside the sidebar
        QCOMPARE(typed(), before);
        QCOMPARE(invoice->focusWidget(), field(QStringLiteral("description"), 1));

        resize(900);
        QCOMPARE(layoutKind(), QStringLiteral("rail"));
        QVERIFY(invoice);
        // Narrow again: the form is back on the root navigator, directly above the tabs page.
        QCOMPARE(_app->navigator()->pages(), (QList<QWidget *>{page(), invoice.data()}));
        QVERIFY(invoice->isVisible());
        QCOMPARE(invoice->width(), _app->width());
        QCOMPARE(typed(), before);
        QCOMPARE(invoice->focusWidget(), field(QStringLiteral("description"), 1));
        // Back leads to the tabs.
        auto *back = invoice->findChild<QToolButton *>(QStringLiteral("back"));
        QVERIFY(back && back->isVisible());
        back->click();
        flush();
        // Back pops the form, and after the flush it has been deleted.
        QVERIFY(!invoice);
        QVERIFY(page()->isVisible());
    }

    // The shell's entry and the pages above it go over the tabs in their
    // order and come back in place; the till stays over the whole window.
    void theShellsPagesAndTheTillCrossTheShellWidth()
    {
        script(5, biller);
        open(1200);
        // Invoices is a shell item, reached here at 1200, where the shell's content navigator
        // shows the invoice list.
        _state->goTab(QStringLiteral("invoices"));
        flush();
        Navigator *content = Desk::navigator();
        QVERIFY(content);
        QPointer<QWidget> list = content->top();
        QCOMPARE(list->metaObject()->className(), "velmora::InvoicesScreen");
        QPointer<QWidget> invoice = new NewInvoiceScreen(0);
        content->push(invoice);
        // The till is pushed on the root navigator, over the whole window rather than the shell's
        // content.
        openTill(page());
        flush();
        QPointer<QWidget> till = _app->navigator()->top();
        QCOMPARE(till->objectName(), QStringLiteral("tillScreen"));

        resize(900);
        QVERIFY(list && invoice && till);
        // Narrow: the shell's pages move onto the root navigator in their order, between the tabs
        // and the till.
        QCOMPARE(_app->navigator()->pages(), (QList<QWidget *>{page(), list.data(), invoice.data(), till.data()}));
        QVERIFY(till->isVisible());

        resize(1200);
        QVERIFY(list && invoice && till);
        // Wide again: the list and the form go back into the shell's content, while the till stays
        // on the root navigator.
        QCOMPARE(_app->navigator()->pages(), (QList<QWidget *>{page(), till.data()}));
        QVERIFY(Desk::navigator());
        QCOMPARE(Desk::navigator()->pages(), (QList<QWidget *>{list.data(), invoice.data()}));
        // Popping the till uncovers the form it was over.
        _app->navigator()->pop();
        flush();
        QVERIFY(invoice->isVisible());
    }

    void lockClearsWhatWasOpenedAndUnlockBuildsNewTabs()
    {
        _platform->auth.gate.holding = true; // the verification waits for the test
        open(800);
        _state->lockEnabled = true;
        // The fake authority must report that it can verify, or the lock could not be used.
        QVERIFY(_state->lockAvailable);
        choose(QStringLiteral("withdraw"));
        QPointer<QWidget> tabs = page();

        // A page, a side sheet and a dialog over the signed-in screens.
        _app->navigator()->pushNamed(QStringLiteral("/profile"));
        QPointer<ProfileScreen> profile = _app->findChild<ProfileScreen *>();
        QVERIFY(profile);
        bool sheetEnded = false;
        // Starts as a value, so a nullopt afterwards proves the sheet ended without one.
        std::optional<QVariant> sheetValue = QVariant(1);
        QCoro::connect(showSheet([](SheetHandle) { return new QLabel(QStringLiteral("Mteja")); }, tabs),
                       this, [&](std::optional<QVariant> value) {
                           sheetEnded = true;
                           sheetValue = value;
                       });
        auto *dialog = new QDialog(_platform->window.host());
        dialog->show();
        flush();
        QVERIFY(!sheetEnded);

        awayAndBack();
        QVERIFY(_state->locked);
        QCOMPARE(_app->home(), Home::locked);
        QCOMPARE(_app->navigator()->depth(), 1);
        // Locking deleted the tabs page and the profile, ended the sheet with no value, hid the
        // dialog, and left no sheet under the host.
        QVERIFY(!tabs);
        QVERIFY(!profile);
        QVERIFY(sheetEnded);
        QVERIFY(!sheetValue);
        QVERIFY(!dialog->isVisible());
        QVERIFY(_platform->window.host()->findChildren<Sheet *>().isEmpty());

        // The lock screen asks once by itself; its button waits meanwhile.
        QTRY_COMPARE(_platform->journal.with(QStringLiteral("auth.authenticate")).size(), 1);
        auto *unlock = page()->findChild<QPushButton *>(QStringLiteral("unlock"));
        // The unlock button stays disabled while the held request is pending.
        QVERIFY(!unlock->isEnabled());

        // Refused: the lock stays and the button tries again.
        _platform->auth.accept = false;
        _platform->auth.gate.release();
        QTRY_VERIFY(unlock->isEnabled());
        QCOMPARE(_app->home(), Home::locked);
        flush();
        // After the refusal the count is still 1: nothing retries by itself, only a press of the
        // button does.
        QCOMPARE(_platform->journal.with(QStringLiteral("auth.authenticate")).size(), 1);

        _platform->auth.accept = true;
        unlock->click();
        QTRY_COMPARE(_app->home(), Home::tabs);
        flush();
        // Unlocking builds a new tabs page, not the one deleted by the lock, and it shows the
        // state's tab.
        QVERIFY(page() != tabs.data());
        QCOMPARE(count("withdraw"), 1); // the state's tab, in a new layout
        QCOMPARE(selectedTab(), QStringLiteral("withdraw"));
    }

    void signOutClearsWhatWasOpened()
    {
        open(1200);
        _app->navigator()->pushNamed(QStringLiteral("/profile"));
        bool sheetEnded = false;
        QCoro::connect(showSheet([](SheetHandle) { return new QLabel(QStringLiteral("Mteja")); }, page()), this,
                       [&](std::optional<QVariant>) { sheetEnded = true; });
        flush();

        auto *dialog = new QDialog(_platform->window.host());
        dialog->show();

        // Signing out hides the dialog at once; the sheet's end is seen only after the flush.
        _state->signedOut();
        QVERIFY(!dialog->isVisible());
        flush();
        QVERIFY(sheetEnded);
        QCOMPARE(_app->home(), Home::signIn);
        QCOMPARE(_app->navigator()->depth(), 1);
        // The profile page and the shell are both gone.
        QCOMPARE(count<ProfileScreen>(), 0);
        QCOMPARE(count<DeskShell>(), 0);
        // Sign-in stands inside the signed-out frame.
        QVERIFY(_app->frame());
        QCOMPARE(_app->navigator()->parentWidget(), _app->frame());
        QVERIFY(qobject_cast<SignInScreen *>(page()));

        // What sign-in pushes stays while sign-in stays, and goes on sign-in.
        _app->navigator()->pushNamed(QStringLiteral("/profile"));
        _state->goTab(QStringLiteral("home"));
        QCOMPARE(_app->navigator()->depth(), 2);
        QJsonObject member;
        member.insert(QStringLiteral("first_name"), QStringLiteral("Neema"));
        _state->signedInAs(member);
        flush();
        QCOMPARE(_app->home(), Home::tabs);
        // Signing in clears the pushed page; the frame goes away and the navigator is parented to
        // the root again.
        QCOMPARE(_app->navigator()->depth(), 1);
        QVERIFY(!_app->frame());
        QCOMPARE(_app->navigator()->parentWidget(), _app.data());
    }

    void forcedUpdate_data()
    {
        // Both rows use build 6. The forced update sits inside the signed-out frame only when no
        // one is signed in.
        QTest::addColumn<QByteArray>("me");
        QTest::addColumn<bool>("framed");
        QTest::newRow("nobody signed in") << QByteArray(nobody) << true;
        QTest::newRow("signed in") << QByteArray(everyone) << false;
    }
    void forcedUpdate()
    {
        QFETCH(QByteArray, me);
        QFETCH(bool, framed);
        script(6, me.constData());
        open(800);
        QCOMPARE(_app->home(), Home::mustUpdate);
        QCOMPARE(bool(_app->frame()), framed);

        // The download button opens the service's base URL with "download" appended, recorded by
        // the fake as an external open.
        page()->findChild<QPushButton *>(QStringLiteral("download"))->click();
        flush();
        QCOMPARE(_platform->urls.opened,
                 QStringList{QStringLiteral("external ") + QString::fromStdString(_service.baseUrl()) + "download"});
    }

    void startErrorAndItsRetry()
    {
        // Answers /me three times in order: two 503s with different messages, then the default
        // member.
        _service.script("GET", "/api/app/app/me",
                        std::vector<Reply>{Reply::json(R"({"success":false,"message":"Huduma haipatikani"})", 503),
                                           Reply::json(R"({"success":false,"message":"Bado"})", 503),
                                           Reply::json(everyone)});
        // Opened without a start, the root shows the splash.
        open(800, false);
        QCOMPARE(_app->home(), Home::splash);
        QVERIFY(!_app->frame());

        await(_state->start());
        // The first 503 leads to the start error screen, showing that reply's message.
        QCOMPARE(_app->home(), Home::startError);
        QVERIFY(!_app->frame());
        QPointer<QWidget> screen = page();
        auto *retry = screen->findChild<QPushButton *>(QStringLiteral("tryAgain"));
        QVERIFY(!screen->findChildren<QLabel *>(QStringLiteral("")).isEmpty());
        auto shows = [&](const QString &text) {
            for (QLabel *label : screen->findChildren<QLabel *>())
                if (label->text() == text)
                    return true;
            return false;
        };
        QVERIFY(shows(QStringLiteral("Huduma haipatikani")));

        // Disabled while the attempt runs; a failed one keeps the same screen.
        retry->click();
        QVERIFY(!retry->isEnabled());
        QTRY_VERIFY(retry->isEnabled());
        QCOMPARE(page(), screen.data());
        QVERIFY(shows(QStringLiteral("Bado")));

        retry->click();
        // The third reply succeeds and the tabs replace the error screen, which is then deleted.
        QTRY_COMPARE(_app->home(), Home::tabs);
        flush();
        QVERIFY(!screen);
    }

    void oneLanguageChangeForEachSwitch()
    {
        open(800);
        LanguageChanges changes;
        // The filter sits on the host, so it counts the LanguageChange events reaching the window.
        _platform->window.host()->installEventFilter(&changes);
        await(_state->setLang(QStringLiteral("en")));
        QCOMPARE(changes.count, 1);
        _state->goTab(QStringLiteral("payments"));
        await(_state->setLang(QStringLiteral("en")));
        // goTab and setting the current language again add no LanguageChange, while sw then adds
        // one.
        QCOMPARE(changes.count, 1); // other changes, or the same language again, say nothing
        await(_state->setLang(QStringLiteral("sw")));
        QCOMPARE(changes.count, 2);
    }

    void theStoredLanguageReachesWhatTheStartFinds()
    {
        // The stored language is en, but the start has not run yet.
        _platform->store.values.insert(QStringLiteral("lang"), QStringLiteral("en"));
        open(800, false);
        // Views made before the start read the stored language.
        auto *early = new QLabel(_platform->window.host());
        bindText(early, QStringLiteral("tab_home"));
        // Before the start the label shows the sw text; the start then applies the stored en in
        // one LanguageChange.
        QCOMPARE(early->text(), QStringLiteral("Mwanzo"));
        LanguageChanges changes;
        _platform->window.host()->installEventFilter(&changes);

        await(_state->start());
        flush();
        QCOMPARE(changes.count, 1);
        QCOMPARE(early->text(), QStringLiteral("Home"));
        // The first tab's label is in en too.
        QCOMPARE(shownTexts().first(), QStringLiteral("Home"));
        delete early;
    }

    void shownScreensFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("screen");
        // Each row gives the texts expected in each language. The rail and bar rows list every tab
        // label twice, once as text and once as tooltip.
        QTest::addColumn<QStringList>("sw");
        QTest::addColumn<QStringList>("en");
        QTest::newRow("start error") << "startError" << QStringList{"Hatuwezi kufika Velmora", "Jaribu tena"}
                                     << QStringList{"We cannot reach Velmora", "Try again"};
        QTest::newRow("forced update")
            << "mustUpdate"
            << QStringList{"Sasisha programu", "Toleo hili la Velmora ni la zamani. Pakua jipya ili uendelee.",
                           "Fungua tovuti ya Velmora"}
            << QStringList{"Update the app", "This version of Velmora is old. Get the new one to continue.",
                           "Open the Velmora website"};
        QTest::newRow("sign-in") << "signIn" << QStringList{"Ingia"} << QStringList{"Sign in"};
        QTest::newRow("lock screen") << "locked"
                                     << QStringList{"Velmora imefungwa", "Tumia alama ya kidole, uso au PIN ya simu yako.", "Fungua"}
                                     << QStringList{"Velmora is locked", "Use your fingerprint, face or phone PIN.", "Unlock"};
        const QStringList swTabs{"Mwanzo", "Mwanzo", "Malipo", "Malipo", "QR", "QR", "Toa pesa", "Toa pesa",
                                 "Mipangilio", "Mipangilio"};
        const QStringList enTabs{"Home", "Home", "Payments", "Payments", "QR", "QR", "Withdraw", "Withdraw",
                                 "Settings", "Settings"};
        QTest::newRow("rail") << "rail" << swTabs << enTabs;
        QTest::newRow("bottom bar") << "bar" << swTabs << enTabs;
    }

    void shownScreensFollowTheLanguage()
    {
        QFETCH(QString, screen);
        QFETCH(QStringList, sw);
        QFETCH(QStringList, en);
        // Each screen gets the script or stored setting that makes the start land on it: a 503,
        // build 6, no user, or a stored lock whose own prompt is refused.
        if (screen == QLatin1String("startError"))
            _service.script("GET", "/api/app/app/me", Reply::json(R"({"success":false,"message":"Bado"})", 503));
        if (screen == QLatin1String("mustUpdate"))
            script(6, everyone);
        if (screen == QLatin1String("signIn"))
            script(5, nobody);
        if (screen == QLatin1String("locked")) {
            _platform->store.values.insert(QStringLiteral("lock"), QStringLiteral("1"));
            _platform->auth.accept = false; // the prompt it opens by itself is refused: it stays
        }
        // The bar row opens at 700, below the rail's lower bound of 760; the other rows open at
        // 800.
        open(screen == QLatin1String("bar") ? 700 : 800);
        // Only the rail and bar rows list the home tab label, and only those pages are the
        // signed-in layout.
        QCOMPARE(layoutKind().isEmpty(), !sw.contains(QStringLiteral("Mwanzo")));

        // Switches sw, en, then sw again, so each screen is checked both going to en and coming
        // back. setLang is skipped when the language is already the one wanted.
        for (const QString &lang : {QStringLiteral("sw"), QStringLiteral("en"), QStringLiteral("sw")}) {
            if (lang != _state->api.lang)
                await(_state->setLang(lang));
            flush();
            const QStringList &now = lang == QLatin1String("en") ? en : sw;
            const QStringList &before = lang == QLatin1String("en") ? sw : en;
            const QStringList shown = shownTexts();
            // Tabs are compared exactly, in order.
            if (!layoutKind().isEmpty()) {
                QCOMPARE(shown, now);
                continue;
            }
            // Other screens must show every text of the current language and none of the other
            // language's, except texts that are the same in both.
            for (const QString &text : now)
                QVERIFY2(shown.contains(text), qPrintable(lang + QStringLiteral(": ") + text));
            for (const QString &text : before)
                QVERIFY2(now.contains(text) || !shown.contains(text), qPrintable(lang + QStringLiteral(" still: ") + text));
        }
    }

    void themeFollowsTheSystemWhenAsked()
    {
        _platform->appearance.dark = true;
        open(800);
        // The theme setting starts at "system", and the system is dark here.
        QCOMPARE(_state->theme, QStringLiteral("system"));
        QVERIFY(isDarkTheme());
        _platform->appearance.change(false);
        QVERIFY(!isDarkTheme());
        // The change fades from a picture of the old look, then the picture goes.
        QPointer<QLabel> fading;
        // The fading picture is a label with an opacity effect somewhere in the window; it must be
        // shown, then deleted within 2 s.
        for (QLabel *label : VelmoraApp::instance()->window()->findChildren<QLabel *>()) {
            if (qobject_cast<QGraphicsOpacityEffect *>(label->graphicsEffect()))
                fading = label;
        }
        QVERIFY(fading && fading->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!fading, 2000);

        // An explicit dark theme ignores the system turning light; an explicit light theme ignores
        // it turning dark.
        await(_state->setTheme(QStringLiteral("dark")));
        QVERIFY(isDarkTheme());
        _platform->appearance.change(false);
        QVERIFY(isDarkTheme());

        await(_state->setTheme(QStringLiteral("light")));
        _platform->appearance.change(true);
        QVERIFY(!isDarkTheme());
    }

    void lockedAtStartAsksByItselfOnce_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("verified") << true;
        QTest::newRow("refused") << false;
    }
    void lockedAtStartAsksByItselfOnce()
    {
        QFETCH(bool, accept);
        // The lock is stored as on, and the gate holds the request the lock screen makes by
        // itself.
        _platform->store.values.insert(QStringLiteral("lock"), QStringLiteral("1"));
        _platform->auth.accept = accept;
        _platform->auth.gate.holding = true;
        open(800);
        QCOMPARE(_app->home(), Home::locked);
        QTRY_COMPARE(_platform->journal.with(QStringLiteral("auth.authenticate")).size(), 1);
        // The lock screen's own reason, in the default sw language.
        QCOMPARE(_platform->auth.reasons.last(), QStringLiteral("Fungua Velmora"));
        _platform->auth.gate.release();
        if (accept) {
            // An accepted prompt opens the tabs with no press, on the home tab.
            QTRY_COMPARE(_app->home(), Home::tabs); // without a press
            QCOMPARE(selectedTab(), QStringLiteral("home"));
            return;
        }
        auto *unlock = page()->findChild<QPushButton *>(QStringLiteral("unlock"));
        QTRY_VERIFY(unlock->isEnabled());
        // More frames of the lock screen ask nothing more; only the button does.
        page()->repaint();
        resize(1100);
        flush();
        QCOMPARE(_app->home(), Home::locked);
        QCOMPARE(_platform->journal.with(QStringLiteral("auth.authenticate")).size(), 1);
        _platform->auth.accept = true;
        unlock->click();
        QTRY_COMPARE(_app->home(), Home::tabs);
        // At 1100 the unlocked layout is the shell.
        QCOMPARE(layoutKind(), QStringLiteral("shell"));
    }

    // A lock that does not open says why and lets the member out through a
    // new sign-in, never into the app.
    void aLockThatDoesNotOpenOffersASignOut_data()
    {
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("why");
        QTest::addColumn<bool>("lockKept");
        // With no verifier the message is lock_unavailable; with a refusal it is lock_refused.
        // Only a refused lock stays on after signing out.
        QTest::newRow("nothing here can ask") << false << "lock_unavailable" << false;
        QTest::newRow("refused") << true << "lock_refused" << true;
    }
    void aLockThatDoesNotOpenOffersASignOut()
    {
        QFETCH(bool, available);
        QFETCH(QString, why);
        QFETCH(bool, lockKept);
        _platform->store.values.insert(QStringLiteral("lock"), QStringLiteral("1"));
        _platform->store.values.insert(QStringLiteral("lang"), QStringLiteral("en"));
        _platform->auth.available = available;
        _platform->auth.accept = false;
        // Signing out posts to logout, so the reply is scripted.
        _service.script("POST", "/api/app/app/logout", Reply::json(R"({"success":true})"));
        open(800);
        QCOMPARE(_app->home(), Home::locked);
        auto *text = page()->findChild<QLabel *>(QStringLiteral("lockWhy"));
        auto *signOut = page()->findChild<QPushButton *>(QStringLiteral("sign_out"));
        QTRY_VERIFY(text->isVisible());
        // The message follows the stored en language, and then sw after setLang.
        QCOMPARE(text->text(), velmora::tr("en", why));
        QVERIFY(signOut->isVisible());
        QCOMPARE(_state->lockAvailable, available);
        QVERIFY(_state->locked);
        // The member's language follows.
        await(_state->setLang(QStringLiteral("sw")));
        QCOMPARE(text->text(), velmora::tr("sw", why));

        // Return on the focused button presses it, as Space and a click do.
        signOut->setFocus(Qt::TabFocusReason);
        // Return on the focused sign-out button opens a confirmation dialog, which is confirmed
        // below.
        QTest::keyClick(signOut, Qt::Key_Return);
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog()));
        auto *confirm = dialog->findChild<QPushButton *>(QStringLiteral("confirm"));
        QVERIFY(confirm);
        confirm->click();
        QTRY_COMPARE(_app->home(), Home::signIn);
        QVERIFY(!_state->locked);
        // The token went: the next sign-in asks for the password.
        QCOMPARE(_platform->journal.with(QStringLiteral("store.remove token")).size(), 1);
        QCOMPARE(int(_service.requests("POST", "/api/app/app/logout").size()), 1);
        // A lock that cannot be opened here went with the token; one refused stays.
        QCOMPARE(_state->lockEnabled, lockKept);
        QCOMPARE(_platform->store.values.value(QStringLiteral("lock")),
                 lockKept ? QStringLiteral("1") : QStringLiteral("0"));

        // The next start, the member signed in again: the authority says it
        // can verify, as it did at this start.
        await(_state->start());
        flush();
        QCOMPARE(_app->home(), lockKept ? Home::locked : Home::tabs);
    }

    void timeAwayThroughTheWindow_data()
    {
        QTest::addColumn<bool>("lockOn");
        QTest::addColumn<int>("awaySeconds");
        QTest::addColumn<bool>("locked");
        // 60 s away does not lock and 61 s does; with the lock off, even 600 s away does not.
        QTest::newRow("60 s") << true << 60 << false;
        QTest::newRow("61 s") << true << 61 << true;
        QTest::newRow("lock off, 10 min") << false << 600 << false;
    }
    void timeAwayThroughTheWindow()
    {
        QFETCH(bool, lockOn);
        QFETCH(int, awaySeconds);
        QFETCH(bool, locked);
        if (lockOn)
            _platform->store.values.insert(QStringLiteral("lock"), QStringLiteral("1"));
        open(800);
        if (lockOn) {
            // With the lock on, the start begins locked and the fake authority accepts, so the
            // tabs follow.
            QTRY_COMPARE(_app->home(), Home::tabs); // the lock at start, verified
        }
        QPointer<QWidget> tabs = page();
        // Cleared so that only requests made after the time away are counted.
        _platform->journal.clear();
        // The lock screen's own request waits for the test, which sees the lock first.
        _platform->auth.gate.holding = true;

        _platform->window.reportActivity(false);
        _now += std::chrono::seconds(awaySeconds);
        _platform->window.reportActivity(true);
        flush();
        QCOMPARE(_state->locked, locked);
        QCOMPARE(_app->home(), locked ? Home::locked : Home::tabs);
        QCOMPARE(bool(tabs), !locked); // the signed-in layout is kept unless locked
        // Exactly one request when locked, none otherwise.
        QTRY_COMPARE(_platform->journal.with(QStringLiteral("auth.authenticate")).size(), locked ? 1 : 0);
        _platform->auth.gate.release();
        // Once the held request is released and accepted, the lock opens by itself.
        if (locked)
            QTRY_COMPARE(_app->home(), Home::tabs);
    }

    void returnPressesTheScreensOneAction_data()
    {
        QTest::addColumn<QString>("screen");
        // The object name of each screen's main button.
        QTest::newRow("start error") << QStringLiteral("tryAgain");
        QTest::newRow("forced update") << QStringLiteral("download");
        QTest::newRow("lock") << QStringLiteral("unlock");
    }
    void returnPressesTheScreensOneAction()
    {
        QFETCH(QString, screen);
        // The error row fails /me once, then succeeds; the update row starts at build 6 with no
        // user.
        if (screen == QLatin1String("tryAgain"))
            _service.script("GET", "/api/app/app/me",
                            std::vector<Reply>{Reply::json(R"({"success":false,"message":"Bado"})", 503), Reply::json(everyone)});
        if (screen == QLatin1String("download"))
            script(6, nobody);
        // Set for every row, but only the lock row locks, since no lock is stored at start.
        _platform->auth.accept = false; // the lock screen's own first request is refused
        open(800);
        if (screen == QLatin1String("unlock")) {
            _state->lockEnabled = true;
            // The lock row switches the lock on and spends 61 s away; after the first refused
            // request the next one is accepted.
            awayAndBack();
            QTRY_COMPARE(_platform->journal.with(QStringLiteral("auth.authenticate")).size(), 1);
            _platform->auth.accept = true;
        }
        auto *action = page()->findChild<QPushButton *>(screen);
        QVERIFY(action);
        // Enabled again after the refused request, it has the focus back.
        QTRY_VERIFY(action->isEnabled());
        QWidget *focused = _platform->window.host()->window()->focusWidget();
        // When the button is enabled again it holds the window's focus, so Return pressed with no
        // click reaches it.
        QCOMPARE(focused, action);

        QTest::keyClick(focused, Qt::Key_Return);
        // The download button opens one URL; the other two buttons lead to the tabs.
        if (screen == QLatin1String("download"))
            QCOMPARE(_platform->urls.opened.size(), 1);
        else
            QTRY_COMPARE(_app->home(), Home::tabs);
    }
    void hiddenStartLaysOutForTheMaximisedWindow()
    {
        // Narrower than the screen until it is shown maximised.
        open(600, true, false);
        QWidget *window = _platform->window.host()->window();
        const int screenWidth = window->screen()->availableGeometry().width();
        // The layout is made for the maximised width, so the screen's available width must be at
        // least 1000.
        QVERIFY2(screenWidth >= 1000, "needs a screen as wide as a desktop's (tests.cmake)");
        QVERIFY(!window->isVisible());
        // The shell is laid out even though the window is hidden and 600 wide.
        QTRY_COMPARE(layoutKind(), QStringLiteral("shell"));
        QVERIFY(Desk::wide);

        // An alert clicked in the tray: the inbox is not opened over the
        // whole window (it goes into the shell's content).
        await(_push->desktopNote(QStringLiteral("Velmora"), QStringLiteral("Bado inaendelea")));
        // Clicking the note with no payload leaves the root navigator at depth 1 and the window
        // hidden.
        _platform->notifications.click(std::nullopt);
        flush();
        QCOMPARE(_app->navigator()->depth(), 1);
        QVERIFY(!window->isVisible());
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs the private slots in order; the
// moc include is needed because TestRoot's Q_OBJECT lives in this source file.
QTEST_MAIN(TestRoot)
#include "tst_root.moc"
