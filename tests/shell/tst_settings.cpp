/*
 * Qt Test suite that drives the settings screen through a fixture that fakes the platform and
 * answers service requests. Before every test function and every data row, init() builds a fresh
 * run: it signs in the owner with every permission, then builds the voice, the alert service and
 * the tray in that order, because each one is built from what came before. cleanup() settles and
 * tears these down in the reverse order. Tests open the screen, find tiles and sheet widgets by
 * object name, and click them. They then check the shared state, the fake store's values, the
 * requests sent, the platform journal and the toasts. Data-driven tests pair a _data function with
 * rows read back through QFETCH or QTEST.
 */
#include "alerts/notifications_screen.h"
#include "alerts/push_service.h"
#include "alerts/voice.h"
#include "core/screens.h"
#include "core/translations.h"
#include "shell/settings_screen.h"
#include "support/await.h"
#include "support/screen_fixture.h"
#include "ui/common/desk_tray.h"
#include "ui/common/glyph_view.h"
#include "ui/common/sheet.h"
#include "ui/common/switch_button.h"
#include "ui/common/tile.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <chrono>
#include <memory>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::await;
using velmora::test::ScreenFixture;

namespace {

// Permissions given to the signed-in owner; whatIsShown drops one at a time with without() to show
// which tiles each permission gates.
const QStringList everything{"payments.view", "withdraw", "reports", "settings", "links.view", "support"};
// Support contacts from the service. whatIsShown expects the phone as the call_us subtitle, and
// linksOpened expects it dialled with its spaces removed.
const QJsonObject support{{"support_phone", "+255 22 290 0100"}, {"support_email", "support@velmora.co.tz"}};
// Account fields that make the member personal: the business group hides and an upgrade tile
// appears before help.
const QJsonObject personal{{"type", "personal"}};

// Every tile an owner with every permission sees, top to bottom.
const QStringList allTiles{"language",       "theme",         "app_lock",       "change_password", "two_step",
                           "payment_settings", "payout_account", "statements",    "pay_address",     "payment_links",
                           "notifications",  "pc_alerts",     "pc_tray",        "pc_startup",      "voice_title",
                           "spika",          "team",          "subscription",   "api_keys",        "help",
                           "support_tickets", "call_us",      "email_us",       "website",         "terms",
                           "privacy",        "sign_out"};

// Takes tiles by value so the shared const lists are never changed. removeAll drops every copy of
// each name, and names not present are ignored. Example: without(allTiles, {"pc_tray",
// "pc_startup"}) gives 25 of the 27 names in their original order.
QStringList without(QStringList tiles, const QStringList &gone)
{
    for (const QString &tile : gone)
        tiles.removeAll(tile);
    return tiles;
}

// Service path shared by the password tests, both for the reply they arrange and for counting the
// requests sent to it.
const std::string passwordPath = "settings/password";

} // namespace

// Fixture-backed test object; the helpers below read widgets by object name from the open screen
// or from the fixture's window.
class TestSettings : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // Owned here so each test gets fresh instances; PushService is given *_voice, so stop() resets
    // the push service before the voice.
    std::unique_ptr<Voice> _voice;
    std::unique_ptr<PushService> _push;
    std::unique_ptr<DeskTray> _tray;
    // QPointer becomes null if the navigator deletes the screen, so later checks never dereference
    // a destroyed page unknowingly.
    QPointer<SettingsScreen> _screen;

    // A fresh run in `layout`: the signed-in owner with every permission, the
    // service's support contacts, local verification with the lock on, and
    // the voice, the alert service (ready, not polling) and the tray.
    void start(ScreenFixture::Layout layout = ScreenFixture::Layout::narrow, bool trayReady = true)
    {
        // Must run first: every later step reads _f.state or _f.platform, which setUp creates for
        // this layout.
        _f.setUp(layout);
        _f.state->appInfo = support;
        _f.state->lockAvailable = true;
        _f.state->lockEnabled = true;
        _f.signIn(everything);
        _voice = std::make_unique<Voice>(_f.state->storage, &_f.platform->speech);
        _push = std::make_unique<PushService>(*_f.state, *_voice, &_f.platform->notifications);
        // One hour in milliseconds, so the alert service is ready but no poll fires during a test.
        _push->intervalMs = 3600000;
        await(_push->init());
        // Makes the fake tray's show fail, so DeskTray::init ends not ready; the QCOMPARE below
        // confirms the intended readiness.
        _f.platform->tray.failShow = !trayReady;
        _tray = std::make_unique<DeskTray>(*_f.state, DeskTray::StillRunningNote(), _f.platform->services, AppHost{});
        await(_tray->init({}));
        QCOMPARE(_tray->ready, trayReady);
    }
    void stop()
    {
        // Lets pending work finish while the tray, push service and voice still exist, before they
        // are destroyed.
        _f.settle();
        _tray.reset();
        _push.reset();
        _voice.reset();
        _f.tearDown();
    }
    // Used by rows that need the wide layout or an unready tray, since init() has already started
    // narrow with a ready tray.
    void restart(ScreenFixture::Layout layout, bool trayReady = true)
    {
        stop();
        start(layout, trayReady);
    }

    // Opens a new settings screen through the fixture and keeps it for the tile helpers.
    void open() { _screen = _f.open(new SettingsScreen); }

    // findChild searches recursively by object name and returns nullptr when no descendant has
    // that name; T narrows the match to that widget type.
    template <typename T = Tile>
    T *tile(const QString &name) const
    {
        return _screen->findChild<T *>(name);
    }
    // Requires the named tile to be a SwitchTile; otherwise tile<SwitchTile> yields nullptr.
    SwitchButton *switchOf(const QString &name) const { return tile<SwitchTile>(name)->toggle(); }
    // QTest::mouseClick without a position clicks the tile's centre.
    void tap(const QString &name) const { QTest::mouseClick(tile(name), Qt::LeftButton); }
    // Collects tile names in findChildren order; whatIsShown compares this directly against
    // allTiles, so that order must match the screen's top-to-bottom order.
    QStringList shownTiles() const
    {
        QStringList out;
        // isVisibleTo(_screen) counts tiles that would show with the screen, so the result does
        // not depend on whether the window itself is shown.
        for (Tile *each : _screen->findChildren<Tile *>())
            if (each->isVisibleTo(_screen))
                out << each->objectName();
        return out;
    }
    // Searched in the whole window rather than the screen, and nullptr when no sheet is open,
    // which tests use to confirm a sheet closed.
    Sheet *sheet() const { return _f.window()->findChild<Sheet *>(); }
    QLineEdit *field(const char *name) const { return sheet()->findChild<QLineEdit *>(QLatin1String(name)); }
    QPushButton *saveButton() const { return sheet()->findChild<QPushButton *>(QStringLiteral("save")); }
    QLabel *sheetError() const { return sheet()->findChild<QLabel *>(QStringLiteral("error")); }
    // Empty when no toast is shown, so comparing with QString() asserts that none appeared.
    QString toastText() const { return _f.shownToast() ? _f.shownToast()->message() : QString(); }
    // QHash::value returns an empty string for a key never written; themeSheet uses this to check
    // that closing without a choice stores nothing.
    QString stored(const QString &key) const { return _f.platform->store.values.value(key); }
    QLabel *silentLine() const { return _screen->findChild<QLabel *>(QStringLiteral("voiceSilent")); }

    // Waits for the sheet to appear and for focus to land on the current password field, which
    // also checks the sheet focuses it first, then fills all three fields.
    void openPasswordSheet(const QString &current, const QString &fresh, const QString &confirm)
    {
        tap(QStringLiteral("change_password"));
        QTRY_VERIFY(sheet());
        QTRY_VERIFY(field("current_password")->hasFocus());
        field("current_password")->setText(current);
        field("new_password")->setText(fresh);
        field("confirm_password")->setText(confirm);
    }

private slots:
    // Starts the fake service once for the whole suite; every test's requests go to it.
    void initTestCase() { QVERIFY(_f.startService()); }
    // Runs before each test function and before each data row, so no state carries over between
    // rows.
    void init() { start(); }
    void cleanup() { stop(); }

    // Which tiles show, by the account, the role, the permissions, the
    // support contacts, the tray and local verification; the rest keep their order.
    void whatIsShown_data()
    {
        // Each row sets the sign-in, the service info, the tray and the local verification, then
        // lists the exact tiles expected in order.
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QJsonObject>("info");
        QTest::addColumn<bool>("trayReady");
        QTest::addColumn<bool>("lockAvailable");
        QTest::addColumn<QStringList>("shown");

        // Hidden for a manager and for a personal account.
        const QStringList business{"team", "subscription", "api_keys"};
        QTest::newRow("business owner") << everything << QJsonObject() << support << true << true << allTiles;
        QTest::newRow("manager: no business group")
            << everything << QJsonObject{{"role", "manager"}} << support << true << true << without(allTiles, business);
        QStringList upgrade = without(allTiles, business);
        // The upgrade tile goes just before help. Example: in the list without the business group,
        // help is at index 16, so upgrade takes 16 and help moves to 17.
        upgrade.insert(upgrade.indexOf("help"), "upgrade");
        QTest::newRow("personal: only the upgrade") << everything << personal << support << true << true << upgrade;
        // Each permission paired with the tiles its absence hides; payments.view gates both voice
        // tiles.
        const std::pair<const char *, QStringList> missing[] = {
            {"settings", {"payment_settings"}}, {"withdraw", {"payout_account"}}, {"reports", {"statements"}},
            {"links.view", {"payment_links"}},  {"payments.view", {"voice_title", "spika"}},
            {"support", {"support_tickets"}}};
        // Each row removes exactly one permission and expects only its tiles to go.
        for (const auto &[permission, gone] : missing)
            QTest::addRow("without %s", permission)
                << without(everything, {permission}) << QJsonObject() << support << true << true
                << without(allTiles, gone);
        // An empty phone and no e-mail key hide both contact tiles while the other tiles keep
        // their order.
        QTest::newRow("no support phone or e-mail")
            << everything << QJsonObject() << QJsonObject{{"support_phone", ""}} << true << true
            << without(allTiles, {"call_us", "email_us"});
        QTest::newRow("tray not ready") << everything << QJsonObject() << support << false << true
                                        << without(allTiles, {"pc_tray", "pc_startup"});
        // Without local verification the lock tile still shows; only its subtitle changes, as
        // checked below.
        QTest::newRow("no local verification, lock stored on")
            << everything << QJsonObject() << support << true << false << allTiles;
    }
    void whatIsShown()
    {
        QFETCH(QStringList, permissions);
        QFETCH(QJsonObject, fields);
        QFETCH(QJsonObject, info);
        QFETCH(bool, trayReady);
        QFETCH(bool, lockAvailable);
        QFETCH(QStringList, shown);
        // Only the unready-tray row restarts; every other row keeps init()'s ready tray.
        if (!trayReady)
            restart(ScreenFixture::Layout::narrow, false);
        // Replaces start()'s sign-in with the row's permissions and fields; appInfo and
        // lockAvailable are set before open() so the screen is built from them.
        _f.signIn(permissions, fields);
        _f.state->appInfo = info;
        _f.state->lockAvailable = lockAvailable;
        open();

        QCOMPARE(shownTiles(), shown);
        // The lock subtitle follows lockAvailable, not the stored lock choice.
        QCOMPARE(tile("app_lock")->subtitleLabel()->text(),
                 lockAvailable ? QStringLiteral("Fingerprint, face or PIN each time you open Velmora")
                               : QStringLiteral("This phone has no fingerprint or PIN set"));
        if (shown.contains("call_us"))
            QCOMPARE(tile("call_us")->subtitleLabel()->text(), QStringLiteral("+255 22 290 0100"));

        // The screen follows the state: another member is drawn at once.
        _f.signIn({}, personal);
        QVERIFY(!tile("spika")->isVisibleTo(_screen));
        QVERIFY(tile("upgrade")->isVisibleTo(_screen));
    }

    void linksOpened_data()
    {
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QJsonObject>("info");
        QTest::addColumn<QString>("link"); // a site path, or a whole link
        QTest::newRow("help, business") << "help" << QJsonObject() << support << "merchant/help";
        QTest::newRow("help, personal") << "help" << personal << support << "personal/help";
        QTest::newRow("website, personal") << "website" << personal << support << "personal/dashboard";
        QTest::newRow("terms") << "terms" << QJsonObject() << support << "terms-of-service";
        QTest::newRow("privacy") << "privacy" << QJsonObject() << support << "privacy-policy";
        QTest::newRow("api keys") << "api_keys" << QJsonObject() << support << "merchant/api-keys";
        QTest::newRow("upgrade") << "upgrade" << personal << support << "personal/upgrade";
        // The expected link has no spaces, so blanks in the stored phone are stripped before
        // dialling.
        QTest::newRow("call: dialled without blanks") << "call_us" << QJsonObject() << support << "tel:+255222900100";
        QTest::newRow("e-mail") << "email_us" << QJsonObject() << support << "mailto:support@velmora.co.tz";
        // The question mark is percent-encoded and the ampersand kept, so the whole string stays
        // the mailto address instead of adding query parts.
        QTest::newRow("e-mail: ? and & stay in the address")
            << "email_us" << QJsonObject() << QJsonObject{{"support_email", "help@velmora.co.tz?cc=boss@x.tz&body=Hi"}}
            << "mailto:help@velmora.co.tz%3Fcc=boss@x.tz&body=Hi";
    }
    void linksOpened()
    {
        QFETCH(QString, tile);
        QFETCH(QJsonObject, fields);
        QFETCH(QJsonObject, info);
        QFETCH(QString, link);
        _f.signIn(everything, fields);
        _f.state->appInfo = info;
        open();
        tap(tile);
        // A link containing ':' is compared whole. Anything else is a site path joined to the
        // service base URL with ?lang=en added. Example: "terms-of-service" becomes the base URL +
        // "terms-of-service?lang=en".
        const QString expected = link.contains(QLatin1Char(':'))
                                     ? link
                                     : QString::fromStdString(_f.service.baseUrl()) + link + QStringLiteral("?lang=en");
        // Exactly one URL must be opened, and it must be opened externally.
        QTRY_COMPARE(_f.platform->urls.opened, QStringList{QStringLiteral("external ") + expected});
    }

    // Arrows push their screen on the nearest navigator, or bring up a tab.
    void pagesOpened_data()
    {
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("pushed"); // the title key of the page pushed, or the screen's class
        QTest::addColumn<QString>("tab");
        // Compared with metaObject()->className(), so the expected name includes the namespace.
        QTest::newRow("two-step") << "two_step" << "velmora::TwoStepScreen" << "home";
        QTest::newRow("payment settings") << "payment_settings" << "velmora::PaymentSettingsScreen" << "home";
        QTest::newRow("statements") << "statements" << "velmora::StatementsScreen" << "home";
        QTest::newRow("payment links") << "payment_links" << "velmora::LinksScreen" << "home";
        QTest::newRow("speaker") << "spika" << "velmora::SpikaScreen" << "home";
        QTest::newRow("team") << "team" << "velmora::TeamScreen" << "home";
        QTest::newRow("subscription") << "subscription" << "velmora::SubscriptionScreen" << "home";
        QTest::newRow("support tickets") << "support_tickets" << "velmora::SupportScreen" << "home";
        // An empty pushed value means the tile only changes the tab, and the settings screen stays
        // on top.
        QTest::newRow("payout account") << "payout_account" << "" << "withdraw";
        QTest::newRow("pay address") << "pay_address" << "" << "scan";
    }
    void pagesOpened()
    {
        QFETCH(QString, tile);
        QFETCH(QString, pushed);
        QFETCH(QString, tab);
        open();
        tap(tile);
        // Rows that push a page expect the tab to stay "home"; only the payout and pay-address
        // tiles change it.
        QCOMPARE(_f.state->tab, tab);
        QWidget *top = _f.navigator()->top();
        if (pushed.isEmpty()) {
            QCOMPARE(top, _screen.data());
            return;
        }
        QVERIFY(top != _screen.data());
        QCOMPARE(QString::fromLatin1(top->metaObject()->className()), pushed);
    }

    // The inbox opens in the shell's content area when wide, as a full page by the root's route otherwise.
    void notificationsWhereTheLayoutOpensThem_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::newRow("narrow") << false;
        QTest::newRow("wide") << true;
    }
    void notificationsWhereTheLayoutOpensThem()
    {
        QFETCH(bool, wide);
        if (wide)
            restart(ScreenFixture::Layout::wide);
        // Registers the inbox route on the root, which the narrow layout follows, and arranges an
        // empty first page for the inbox to load.
        _f.root->setRoute(QStringLiteral("/notifications"), [] { return newScreen(QStringLiteral("notifications")); });
        _f.reply("GET", "notifications?offset=0", QStringLiteral(R"({"success":true,"items":[],"unread":0})"));
        open();
        // Root depth before the tap, so the check below can tell whether the inbox went on the
        // root or into the content area.
        const int rootDepth = _f.root->depth();
        tap(QStringLiteral("notifications"));
        QVERIFY(qobject_cast<NotificationsScreen *>(_f.navigator()->top()));
        // Wide: the root is unchanged because the inbox opened in the content area. Narrow: the
        // root grows by exactly one page.
        QCOMPARE(_f.root->depth(), wide ? rootDepth : rootDepth + 1);
    }

    // The selected language does nothing; the other switches, and the texts follow.
    void languageChoiceAndSwitchWhileShown()
    {
        open();
        auto *en = _screen->findChild<QToolButton *>(QStringLiteral("segment_en"));
        auto *sw = _screen->findChild<QToolButton *>(QStringLiteral("segment_sw"));
        QVERIFY(en->isChecked() && !sw->isChecked());
        // Clicking the segment already selected must not write the language to the store.
        QTest::mouseClick(en, Qt::LeftButton);
        QVERIFY(_f.platform->journal.with(QStringLiteral("store.write lang")).isEmpty());

        // Arranged before the click so any profile request made after switching language gets an
        // answer.
        _f.reply("GET", "app/me", QStringLiteral(R"({"success":true,"user":{"first_name":"Neema"}})"));
        QTest::mouseClick(sw, Qt::LeftButton);
        // The API language changes at once on the click, while the store write completes later,
        // hence QTRY for stored("lang").
        QCOMPARE(_f.state->api.lang, QStringLiteral("sw"));
        QVERIFY(sw->isChecked() && !en->isChecked());
        QTRY_COMPARE(stored("lang"), QStringLiteral("sw"));
        _f.settle();

        // Applies Swahili texts, then checks that group headers are upper-cased and that tiles and
        // the version line use the Swahili strings.
        _f.switchLanguage(QStringLiteral("sw"));
        auto *group = _screen->findChild<QWidget *>(QStringLiteral("group_appearance"));
        QCOMPARE(group->findChild<QLabel *>()->text(), velmora::tr("sw", "appearance").toUpper());
        QCOMPARE(tile("theme")->subtitleLabel()->text(), velmora::tr("sw", "theme_system"));
        QCOMPARE(tile("two_step")->titleLabel()->text(), velmora::tr("sw", "two_step"));
        QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("version"))->text(),
                 QStringLiteral("Velmora · Toleo 1.2.2 (5)"));
    }

    void themeSheet_data()
    {
        QTest::addColumn<QString>("pick"); // "" closes the sheet without a choice
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("dark") << "dark" << "dark" << "Dark";
        QTest::newRow("light") << "light" << "light" << "Light";
        QTest::newRow("closed without a choice") << "" << "system" << "Same as the phone";
    }
    void themeSheet()
    {
        QFETCH(QString, pick);
        QFETCH(QString, theme);
        QFETCH(QString, subtitle);
        open();
        tap(QStringLiteral("theme"));
        QTRY_VERIFY(sheet());
        QStringList rows, checked;
        // Records each row of the theme sheet and, for rows whose trailing widget is a glyph, its
        // name and colour, to find the checked row.
        for (Tile *row : sheet()->findChildren<Tile *>()) {
            rows << row->objectName();
            if (auto *mark = qobject_cast<GlyphView *>(row->trailing()))
                checked << row->objectName() + QLatin1Char(' ') + mark->name() + QLatin1Char(' ') + mark->color().name();
        }
        QCOMPARE(rows, (QStringList{"theme_system", "theme_light", "theme_dark"}));
        // Only the current theme (system after start) carries the check mark, in that colour.
        QCOMPARE(checked, QStringList{"theme_system check #1a7ab5"});

        // An empty pick closes with Escape, so the theme stays system and nothing is stored.
        if (pick.isEmpty())
            QTest::keyClick(sheet(), Qt::Key_Escape);
        else
            QTest::mouseClick(sheet()->findChild<Tile *>(QStringLiteral("theme_") + pick), Qt::LeftButton);
        QTRY_VERIFY(!sheet());
        _f.settle();
        QCOMPARE(_f.state->theme, theme);
        // The stored theme equals the pick; for the Escape row both are empty, meaning no write
        // happened.
        QCOMPARE(stored("theme"), pick);
        QCOMPARE(tile("theme")->subtitleLabel()->text(), subtitle);
    }

    // Empty current or new passwords are caught here; everything else goes,
    // as typed, to the service, which judges it.
    void passwordChange_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<bool>("enter"); // Enter in the repeat field, else Save
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("sent"); // "" for nothing sent
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("closed");

        // Arranged for every row; in the empty-field rows it is never requested because validation
        // stops the save first.
        const QString done = R"({"success":true,"message":"Password changed"})";
        QTest::newRow("empty current: fill_all")
            << "" << "kahawa-tamu" << "kahawa-tamu" << false << done << 200 << QByteArray() << "Fill in every field."
            << false;
        QTest::newRow("empty new: fill_all, by Enter")
            << "neema2024" << "" << "" << true << done << 200 << QByteArray() << "Fill in every field." << false;
        // The empty repeat is not checked locally. Leading and trailing blanks are sent exactly as
        // typed, and the success reply closes the sheet.
        QTest::newRow("empty repeat sent, blanks kept")
            << " neema2024 " << "kahawa tamu " << "" << true << done << 200
            << QByteArray(R"({"current":" neema2024 ","new":"kahawa tamu ","confirm":""})") << "" << true;
        QTest::newRow("refused: the service's message")
            << "neema2025" << "kahawa-tamu" << "kahawa-tamu" << false
            << R"({"success":false,"message":"The current password is wrong."})" << 422
            << QByteArray(R"({"current":"neema2025","new":"kahawa-tamu","confirm":"kahawa-tamu"})")
            << "The current password is wrong." << false;
        // A 401 asking for sign-in shows no error text; the check on _f.state->user at the end
        // expects the member signed out only for status 401.
        QTest::newRow("sign-in no longer valid: no error text")
            << "neema2024" << "kahawa-tamu" << "kahawa-tamu" << false
            << R"({"success":false,"message":"Sign in again","sign_in":true})" << 401
            << QByteArray(R"({"current":"neema2024","new":"kahawa-tamu","confirm":"kahawa-tamu"})") << "" << false;
    }
    void passwordChange()
    {
        QFETCH(QString, current);
        QFETCH(QString, fresh);
        QFETCH(QString, confirm);
        QFETCH(bool, enter);
        QFETCH(QString, reply);
        QFETCH(int, status);
        QFETCH(QByteArray, sent);
        QFETCH(QString, error);
        QFETCH(bool, closed);
        _f.reply("POST", passwordPath, reply, status);
        open();
        openPasswordSheet(current, fresh, confirm);
        // All password fields start hidden; eyeFlipsAllThreeFields covers showing them.
        QCOMPARE(field("current_password")->echoMode(), QLineEdit::Password);
        if (enter)
            QTest::keyClick(field("confirm_password"), Qt::Key_Return);
        else
            QTest::mouseClick(saveButton(), Qt::LeftButton);
        _f.settle();

        const auto posts = _f.sent("POST", passwordPath);
        // Zero posts for rows caught locally, exactly one otherwise, and its JSON body must match
        // byte for byte.
        QCOMPARE(int(posts.size()), sent.isEmpty() ? 0 : 1);
        if (!sent.isEmpty())
            QCOMPARE(QByteArray::fromStdString(posts.at(0).body), sent);
        // Success closes the sheet and reports by toast instead of in the sheet.
        if (closed) {
            QTRY_VERIFY(!sheet());
            QCOMPARE(toastText(), QStringLiteral("Your password was changed."));
            return;
        }
        // On failure the sheet stays open, the error label shows only when there is text, no toast
        // appears and Save is usable again.
        QVERIFY(sheet());
        QCOMPARE(sheetError()->text(), error);
        QCOMPARE(sheetError()->isVisibleTo(sheet()), !error.isEmpty());
        QCOMPARE(toastText(), QString());
        QVERIFY(saveButton()->isEnabled());
        QCOMPARE(bool(_f.state->user), status != 401);
    }

    // A change without an answer may have been made: the sheet says so, and a
    // refusal of the old password after it says so too, not only that it is wrong.
    void passwordMayHaveChanged()
    {
        // The first save gets no answer at all; the second is refused with 422.
        _f.replies("POST", passwordPath,
                   {local::Reply::unanswered(),
                    local::Reply::json(R"({"success":false,"message":"The current password is wrong."})", 422)});
        open();
        openPasswordSheet(QStringLiteral("neema2024"), QStringLiteral("kahawa-tamu"), QStringLiteral("kahawa-tamu"));
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        const QString maybe = QStringLiteral("No answer came from Velmora. Your password may have been changed: if the "
                                             "old one is refused, sign in with the new one.");
        // After no answer the sheet warns that the change may have happened and enables Save
        // again.
        QTRY_COMPARE(sheetError()->text(), maybe);
        QTRY_VERIFY(saveButton()->isEnabled());
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        // The later refusal is shown first, then a newline, then the earlier warning, so the
        // member still learns the old password may be gone.
        QTRY_COMPARE(sheetError()->text(), QStringLiteral("The current password is wrong.\n") + maybe);
        QCOMPARE(int(_f.sent("POST", passwordPath).size()), 2);
    }

    // Save and Enter in the repeat field share the busy flag: one request per save.
    void oneRequestPerSave_data()
    {
        QTest::addColumn<bool>("saveFirst");
        QTest::newRow("Enter, then Enter") << false;
        QTest::newRow("Save, then Enter") << true;
    }
    void oneRequestPerSave()
    {
        QFETCH(bool, saveFirst);
        // The reply is delayed 200 ms so the second Enter arrives while the first request is still
        // on its way.
        _f.reply("POST", passwordPath, QStringLiteral(R"({"success":false,"message":"Too weak"})"), 422, 200ms);
        open();
        openPasswordSheet(QStringLiteral("neema2024"), QStringLiteral("abc"), QStringLiteral("abc"));
        if (saveFirst)
            QTest::mouseClick(saveButton(), Qt::LeftButton);
        else
            QTest::keyClick(field("confirm_password"), Qt::Key_Return);
        // While busy, Save is disabled and its spinner shows, whichever of Save or Enter started
        // the request.
        QVERIFY(!saveButton()->isEnabled());
        QVERIFY(saveButton()->findChild<QWidget *>(QStringLiteral("busySpinner"))->isVisible());
        // This Enter falls in the busy period and must not send a second request.
        QTest::keyClick(field("confirm_password"), Qt::Key_Return);
        QTRY_COMPARE(sheetError()->text(), QStringLiteral("Too weak"));
        _f.settle();
        // One request for two attempts; once the reply lands, Save is enabled and the spinner
        // hidden.
        QCOMPARE(int(_f.sent("POST", passwordPath).size()), 1);
        QVERIFY(saveButton()->isEnabled());
        QVERIFY(!saveButton()->findChild<QWidget *>(QStringLiteral("busySpinner"))->isVisible());
    }

    // One eye shows or hides all three fields.
    void eyeFlipsAllThreeFields()
    {
        open();
        openPasswordSheet(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"));
        // Reads the echo modes of the three fields in sheet order.
        const auto modes = [this] {
            QList<QLineEdit::EchoMode> out;
            for (const char *name : {"current_password", "new_password", "confirm_password"})
                out << field(name)->echoMode();
            return out;
        };
        using E = QLineEdit::EchoMode;
        QCOMPARE(modes(), (QList<E>{E::Password, E::Password, E::Password}));
        // The eye on one field flips all three, and the eye on another flips them back, so the
        // visibility is shared by the sheet and not kept per field.
        field("new_password")->findChild<QAction *>(QStringLiteral("eye"))->trigger();
        QCOMPARE(modes(), (QList<E>{E::Normal, E::Normal, E::Normal}));
        field("confirm_password")->findChild<QAction *>(QStringLiteral("eye"))->trigger();
        QCOMPARE(modes(), (QList<E>{E::Password, E::Password, E::Password}));
    }

    // A reply that lands after the sheet or the page went shows nothing.
    // Left while the change is on its way (the sheet closed, or the page
    // under it): the member still reads how it ended, over the window.
    void closedDuringThePasswordChange_data()
    {
        QTest::addColumn<bool>("pageClosed"); // else the sheet is closed
        QTest::addColumn<QString>("answer"); // the service's reply; empty: none comes
        QTest::addColumn<QString>("told");
        QTest::addColumn<bool>("red");
        const QString done = QStringLiteral(R"({"success":true})");
        const QString refused = QStringLiteral(R"({"success":false,"message":"Wrong password"})");
        const QString maybe = QStringLiteral(
            "No answer came from Velmora about your new password. It may have been changed: when you next sign in, "
            "try the new one first.");
        QTest::newRow("sheet closed, changed") << false << done << QStringLiteral("Your password was changed.") << false;
        QTest::newRow("page closed, changed") << true << done << QStringLiteral("Your password was changed.") << false;
        QTest::newRow("sheet closed, no answer") << false << QString() << maybe << true;
        QTest::newRow("sheet closed, refused") << false << refused
                                              << QStringLiteral("Your password was not changed: Wrong password") << true;
    }
    void closedDuringThePasswordChange()
    {
        QFETCH(bool, pageClosed);
        QFETCH(QString, answer);
        QFETCH(QString, told);
        // An empty answer means no reply ever comes; otherwise the status is 200 when the answer
        // contains "true" and 422 when not.
        local::Reply reply = answer.isEmpty() ? local::Reply::unanswered()
                                              : local::Reply::json(answer.toStdString(), answer.contains("true") ? 200 : 422);
        // Held replies wait for _f.release(), so the test can close the sheet or page while the
        // request is still on its way.
        reply.held = true;
        _f.reply("POST", passwordPath, reply);
        open();
        openPasswordSheet(QStringLiteral("neema2024"), QStringLiteral("kahawa-tamu"), QStringLiteral("kahawa-tamu"));
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        // Waits until the request has actually been sent before closing anything.
        QTRY_COMPARE(int(_f.sent("POST", passwordPath).size()), 1);
        // closeTop removes the settings page itself, while Escape closes only the sheet; either
        // way the outcome must still reach the member.
        if (pageClosed)
            _f.closeTop();
        else
            QTest::keyClick(sheet(), Qt::Key_Escape);
        // Released only after closing, so the reply or its absence is handled with no sheet left
        // to show it in.
        _f.release();
        QTRY_COMPARE(toastText(), told);
        // QTEST compares the toast's error flag with the row's red column: success is plain and
        // the other outcomes are errors.
        QTEST(_f.shownToast()->isError(), "red");
        // Still one request: closing never retries the change.
        QCOMPARE(int(_f.sent("POST", passwordPath).size()), 1);
    }

    // Start at sign-in shows what the system reads back; a failure says "try_again".
    // The lock switch shows what is stored, also where nothing can verify it
    // now; it can be changed once a verification works.
    void lockSwitch_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("on, verification here") << true << true << true;
        QTest::newRow("on, nothing can verify now") << true << false << true;
        QTest::newRow("off, verification here") << false << true << true;
        // Only this row disables the switch: off, with nothing able to verify a change.
        QTest::newRow("off, nothing can verify") << false << false << false;
    }
    void lockSwitch()
    {
        QFETCH(bool, stored);
        QFETCH(bool, available);
        QFETCH(bool, enabled);
        // Stored choice and availability go into the state and the fake auth before open(), so the
        // switch is built from them.
        _f.state->lockEnabled = stored;
        _f.state->lockAvailable = available;
        _f.platform->auth.available = available;
        open();
        SwitchButton *lock = switchOf("app_lock");
        QCOMPARE(lock->isChecked(), stored);
        QCOMPARE(lock->isEnabled(), enabled);
        if (!enabled)
            return;
        // A change that nothing verifies changes nothing; one verified does.
        QTest::mouseClick(lock, Qt::LeftButton);
        // Each click asks the platform to authenticate exactly once.
        QTRY_COMPARE(_f.platform->journal.with(QStringLiteral("auth.authenticate")).size(), 1);
        // When authentication is unavailable, the switch returns to the stored value; when it is
        // available, it takes the new value, and the state always follows the switch.
        QTRY_COMPARE(lock->isChecked(), available ? !stored : stored);
        QCOMPARE(_f.state->lockEnabled, lock->isChecked());
        if (available)
            return;
        // Reached only by the row stored on with nothing to verify: once auth works, a click turns
        // the lock off, marks it available and stores "0".
        _f.platform->auth.available = true;
        QTest::mouseClick(lock, Qt::LeftButton);
        QTRY_VERIFY(!lock->isChecked());
        QVERIFY(!_f.state->lockEnabled && _f.state->lockAvailable);
        QCOMPARE(_f.platform->store.values.value(QStringLiteral("lock")), QStringLiteral("0"));
    }

    void startAtSignIn_data()
    {
        QTest::addColumn<bool>("failWrite");
        QTest::addColumn<bool>("reportsOff");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("toast");
        QTest::newRow("turned on") << false << false << true << "";
        QTest::newRow("the change fails") << true << false << false << "Try again";
        QTest::newRow("the system keeps it off") << false << true << false << "";
    }
    void startAtSignIn()
    {
        QFETCH(bool, failWrite);
        QFETCH(bool, reportsOff);
        QFETCH(bool, on);
        QFETCH(QString, toast);
        open();
        // Off when the screen opens.
        QVERIFY(!switchOf("pc_startup")->isChecked());
        // failWrite makes the platform write fail, so the switch falls back to off with an error
        // toast. reportsOff makes the system read back off, so the switch stays off with no toast.
        _f.platform->autostart.failWrite = failWrite;
        _f.platform->autostart.reportsOff = reportsOff;
        QTest::mouseClick(switchOf("pc_startup"), Qt::LeftButton);
        QCOMPARE(switchOf("pc_startup")->isChecked(), on);
        // The tray's startup flag must agree with the switch in every row.
        QCOMPARE(_tray->startup, on);
        QCOMPARE(toastText(), toast);
        if (_f.shownToast())
            QVERIFY(_f.shownToast()->isError());
    }

    void keepInTray()
    {
        open();
        // Keeping the app in the tray is on by default after start().
        QVERIFY(switchOf("pc_tray")->isChecked());
        // A click on the row, not the switch, also flips the setting, stores "0" and clears the
        // tray's keep flag.
        QTest::mouseClick(tile("pc_tray"), Qt::LeftButton); // a tap on the row flips it too
        QTRY_COMPARE(stored("tray"), QStringLiteral("0"));
        QVERIFY(!_tray->keep);
        QVERIFY(!switchOf("pc_tray")->isChecked());
    }

    // "Try it" speaks with the voice off and leaves it off; the switch stores its own changes.
    void tryItWithVoiceOff()
    {
        // Voice stored off before the screen opens.
        _f.platform->store.values.insert(QStringLiteral("voice"), QStringLiteral("0"));
        open();
        // The switch is enabled only after the stored choice has been read, hence the wait before
        // checking it reads off.
        QTRY_VERIFY(switchOf("voice_title")->isEnabled());
        QVERIFY(!switchOf("voice_title")->isChecked());

        QTest::mouseClick(_screen->findChild<QPushButton *>(QStringLiteral("voice_try")), Qt::LeftButton);
        // Try it speaks one sentence even though the voice is off.
        QTRY_COMPARE(_f.platform->speech.spoken.size(), 1);
        _f.settle();
        QVERIFY(!switchOf("voice_title")->isChecked());
        QCOMPARE(stored("voice"), QStringLiteral("0"));
        // The try leaves the switch and the store alone: no voice write is journalled.
        QVERIFY(_f.platform->journal.with(QStringLiteral("store.write voice")).isEmpty());

        // The switch itself stores its change, as "1".
        QTest::mouseClick(switchOf("voice_title"), Qt::LeftButton);
        QVERIFY(switchOf("voice_title")->isChecked());
        QTRY_COMPARE(stored("voice"), QStringLiteral("1"));
    }

    // "Try it" tells a member who hears nothing that payments will not be
    // spoken: the engine failed, or there is no speech facility at all.
    void tryItSaysWhenNothingIsSpoken_data()
    {
        QTest::addColumn<bool>("failSpeak");
        QTest::addColumn<bool>("noSpeech");
        QTest::addColumn<bool>("told");
        QTest::newRow("spoken") << false << false << false;
        QTest::newRow("the engine fails") << true << false << true;
        QTest::newRow("no speech facility") << false << true << true;
    }
    void tryItSaysWhenNothingIsSpoken()
    {
        QFETCH(bool, failSpeak);
        QFETCH(bool, noSpeech);
        QFETCH(bool, told);
        _f.platform->speech.failSpeak = failSpeak;
        // Rebuilds the voice with no speech facility. The push service is reset first and rebuilt
        // on the new voice, because it was built from the old one.
        if (noSpeech) {
            _push.reset();
            _voice = std::make_unique<Voice>(_f.state->storage, nullptr);
            _push = std::make_unique<PushService>(*_f.state, *_voice, &_f.platform->notifications);
            _push->intervalMs = 3600000;
            await(_push->init());
        }
        open();
        QTest::mouseClick(_screen->findChild<QPushButton *>(QStringLiteral("voice_try")), Qt::LeftButton);
        // Spoken sentences are counted only where a speech facility exists.
        if (!noSpeech)
            QTRY_COMPARE(_f.platform->speech.spoken.size(), 1);
        const QString willNotBeSpoken = uiText(QStringLiteral("voice_off"));
        // When nothing is heard, exactly one toast with the voice_off text appears; otherwise no
        // toast appears after settling.
        if (told) {
            QTRY_COMPARE(_f.toasts(), QStringList{willNotBeSpoken});
        } else {
            _f.settle();
            QVERIFY(_f.toasts().isEmpty());
        }
        // The switch reads on: the page says that nothing speaks.
        QCOMPARE(silentLine()->isVisibleTo(_screen), told);
    }

    // While payments go unheard the switch never reads on without a word:
    // the line shows with the switch on, goes with it off, and goes once a
    // sentence is spoken again.
    void theVoiceSaysWhenNothingSpeaks()
    {
        // A payment announcement that fails to speak leaves the voice silent before the screen
        // opens.
        _f.platform->speech.failSpeak = true;
        await(_voice->payment(1000, QString(), QStringLiteral("en"), QStringLiteral("p1")));
        open();
        QTRY_VERIFY(switchOf("voice_title")->isEnabled());
        QVERIFY(switchOf("voice_title")->isChecked());
        QVERIFY(silentLine()->isVisibleTo(_screen));
        QCOMPARE(silentLine()->text(), uiText(QStringLiteral("voice_silent")));

        // Turning the switch off hides the line; turning it back on shows it again and stores "1".
        QTest::mouseClick(switchOf("voice_title"), Qt::LeftButton);
        QVERIFY(!silentLine()->isVisibleTo(_screen));
        QTest::mouseClick(switchOf("voice_title"), Qt::LeftButton);
        QVERIFY(silentLine()->isVisibleTo(_screen));
        QTRY_COMPARE(stored("voice"), QStringLiteral("1"));

        // Once a sentence is spoken again the line hides, without reopening the page.
        _f.platform->speech.failSpeak = false;
        await(_voice->payment(2000, QString(), QStringLiteral("en"), QStringLiteral("p2")));
        QVERIFY(!silentLine()->isVisibleTo(_screen));
    }

    // On until the stored choice is read; fixed while a change is stored; it starts the poll.
    void alertsSwitch()
    {
        // Alerts stored off, and store access held at the gate so the stored choice is not read
        // yet.
        _f.platform->store.values.insert(QStringLiteral("push"), QStringLiteral("0"));
        _f.platform->store.gate.holding = true;
        // Pushed directly on the navigator so the check below sees the switch before the held read
        // completes.
        _screen = new SettingsScreen;
        _f.navigator()->push(_screen);
        SwitchButton *alerts = switchOf("pc_alerts");
        // Until the choice is read, the switch reads on and cannot be changed.
        QVERIFY(alerts->isChecked() && !alerts->isEnabled());
        _f.platform->store.gate.release();
        // After release the switch is enabled and shows the stored off.
        QTRY_VERIFY(alerts->isEnabled());
        QVERIFY(!alerts->isChecked());

        // Answers for the poll that turning alerts on starts.
        _f.reply("GET", "notifications", QStringLiteral(R"({"success":true,"items":[],"unread":0})"));
        _f.reply("GET", "payments?status=completed&range=today", QStringLiteral(R"({"success":true,"items":[]})"));
        // Holds the store again so the write from the click stays pending: the switch shows on but
        // is disabled until it lands.
        _f.platform->store.gate.holding = true;
        QTest::mouseClick(alerts, Qt::LeftButton);
        QVERIFY(alerts->isChecked() && !alerts->isEnabled());
        _f.platform->store.gate.release();
        QTRY_VERIFY(alerts->isEnabled());
        // The stored value is "1" and the notification facility is initialised once.
        QCOMPARE(stored("push"), QStringLiteral("1"));
        QTRY_COMPARE(_f.platform->journal.with(QStringLiteral("notes.init")).size(), 1);
    }

    void alertsSwitchOffWhileTheServiceIsNotReady()
    {
        // Replaces the alert service with one never initialised; the old one is destroyed by the
        // assignment.
        _push = std::make_unique<PushService>(*_f.state, *_voice, &_f.platform->notifications);
        open();
        _f.settle();
        QVERIFY(!switchOf("pc_alerts")->isChecked());
        QVERIFY(!switchOf("pc_alerts")->isEnabled());
    }

    // Confirmed, sign-out closes the pages pushed in the shell first, then
    // stops the poll, then signs out; declined, it does nothing.
    void signOut_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("declined") << false;
    }
    void signOut()
    {
        QFETCH(bool, confirm);
        // Wide layout, so the pages pushed in the shell's content area can be counted.
        restart(ScreenFixture::Layout::wide);
        _f.reply("GET", "notifications", QStringLiteral(R"({"success":true,"items":[],"unread":0})"));
        _f.reply("GET", "payments?status=completed&range=today", QStringLiteral(R"({"success":true,"items":[]})"));
        _f.reply("POST", "app/logout", QStringLiteral(R"({"success":true})"));
        _f.reply("GET", "app/hello", QStringLiteral(R"({"success":true,"token":"T2","app":{}})"));
        // Starts polling so sign-out has a poll to stop.
        await(_push->setWanted(true)); // the poll runs
        open();
        // The content area holds two pages before sign-out.
        QCOMPARE(_f.content->depth(), 2);
        test::Journal &journal = _f.platform->journal;
        // Journals the content depth on each stack change, interleaved with platform entries, so
        // the order of closing pages, stopping and signing out can be checked.
        connect(_f.content, &Navigator::stackChanged, this,
                [this, &journal] { journal.add(QStringLiteral("content %1").arg(_f.content->depth())); });

        tap(QStringLiteral("sign_out"));
        QTRY_VERIFY(_f.dialog());
        QCOMPARE(_f.dialog()->findChild<QLabel *>(QStringLiteral("message"))->text(),
                 QStringLiteral("Sign out of Velmora on this phone?"));
        QVERIFY(_f.clickInDialog(confirm ? QStringLiteral("confirm") : QStringLiteral("cancel")));
        // Declined: still signed in, pages unchanged and no logout request sent.
        if (!confirm) {
            QTRY_VERIFY(!_f.dialog());
            _f.settle();
            QVERIFY(_f.state->user);
            QCOMPARE(_f.content->depth(), 2);
            QVERIFY(_f.sent("POST", "app/logout").empty());
            return;
        }
        QTRY_VERIFY(!_f.state->user);
        _f.settle();
        QStringList order;
        // Keeps only content depths, the notification removal and the token removal from the
        // journal; the content area reaching one page must come first.
        for (const QString &entry : journal.entries)
            if (entry.startsWith("content") || entry == "notes.removeAll" || entry == "store.remove token")
                order << entry;
        QCOMPARE(order, (QStringList{"content 1", "notes.removeAll", "store.remove token"}));
        QCOMPARE(int(_f.sent("POST", "app/logout").size()), 1);
        // The token afterwards comes from the app/hello reply arranged above.
        QCOMPARE(_f.state->api.token, QStringLiteral("T2"));
    }

    // A second sign-out confirmed while the first runs is ignored; the first ends signed out.
    void secondSignOutIsIgnored()
    {
        // The logout request stays unanswered until _f.release(), so the second confirmation
        // arrives while the first sign-out runs.
        _f.reply("POST", "app/logout", QStringLiteral(R"({"success":true})"), 200, ScreenFixture::untilReleased);
        _f.reply("GET", "app/hello", QStringLiteral(R"({"success":true,"token":"T2","app":{}})"));
        // As the settings tab, the first page: signing out pops what is above it and leaves it.
        _screen = new SettingsScreen;
        // replaceAll makes the settings screen the root's only page.
        _f.root->replaceAll(_screen);
        // Two full confirmations; the second must not start another sign-out.
        for (int round = 0; round < 2; ++round) {
            tap(QStringLiteral("sign_out"));
            QTRY_VERIFY(_f.dialog());
            QVERIFY(_f.clickInDialog(QStringLiteral("confirm")));
            QTRY_VERIFY(!_f.dialog());
        }
        // Only one logout request is sent before release.
        QTRY_COMPARE(int(_f.sent("POST", "app/logout").size()), 1);
        _f.release();
        QTRY_VERIFY(!_f.state->user);
        _f.settle();
        QCOMPARE(int(_f.sent("POST", "app/logout").size()), 1);
        // Sign-out's platform steps each happen exactly once.
        QCOMPARE(_f.platform->journal.with(QStringLiteral("notes.removeAll")).size(), 1);
        QCOMPARE(_f.platform->journal.with(QStringLiteral("store.remove token")).size(), 1);
    }
};

// QTEST_MAIN supplies main(); the moc include is needed because a Q_OBJECT class is defined in
// this .cpp file.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
