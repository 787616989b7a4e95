/*
 * Drives a DeskTray over a FakePlatform whose journal records platform calls as strings, so tests
 * can compare the exact order of effects on the window, the tray icon and the notifications. Each
 * test builds a fresh Run with make(), awaits init() with start arguments, and then acts through
 * the fake: pressing the window's close button, clicking the icon or choosing a menu key. The
 * stored "tray" setting and the result of init() decide whether a close hides the window or
 * destroys it. The start arguments decide whether the first open maximises. cleanup() drops the
 * whole Run, so no state carries from one test to the next.
 */
#include "alerts/push_service.h"
#include "alerts/voice.h"
#include "core/app_state.h"
#include "support/await.h"
#include "support/fakes.h"
#include "ui/common/desk_tray.h"

#include <QTest>

#include <memory>

using namespace velmora;
using velmora::test::await;
using velmora::test::FakePlatform;
using Event = platform::Tray::Event;

// The tray, the window's close button and the start at sign-in, over the
// platform fakes: what reaches the window, the tray, the notifications and
// the store, in order.
class TestTray : public QObject {
    Q_OBJECT

private:
    // One test's objects. Members are destroyed in reverse order, so the tray, which is built on
    // the state, the alert service and the platform's services, goes first and the fake platform
    // goes last.
    struct Run {
        FakePlatform platform;
        std::unique_ptr<AppState> state;
        std::unique_ptr<Voice> voice;
        std::unique_ptr<PushService> push;
        std::unique_ptr<DeskTray> tray;
    };
    // Each make() call replaces this. The previous Run is destroyed once the new one is assigned,
    // which is how setKeepStoresTheSetting starts a second run inside one test.
    std::unique_ptr<Run> _run;

    // The still-running notice through the alert service, as the app's start passes it.
    static DeskTray::StillRunningNote noteThrough(PushService *push)
    {
        // Captures the raw PushService pointer, so the alert service has to outlive the tray.
        // Run's member order gives that.
        return [push](QString title, QString text) { return push->desktopNote(std::move(title), std::move(text)); };
    }

    // A tray as the app's start makes it, with `tray` as the stored setting.
    Run &make(std::optional<QString> tray = std::nullopt)
    {
        _run = std::make_unique<Run>();
        // Only a given setting is written. nullopt leaves the store without a "tray" key, and
        // closeHidesAndTellsOnce shows that this behaves like "1".
        if (tray)
            _run->platform.store.values.insert(QStringLiteral("tray"), *tray);
        _run->state = std::make_unique<AppState>(_run->platform.services, QUrl(QStringLiteral("http://127.0.0.1:9/")));
        _run->voice = std::make_unique<Voice>(_run->state->storage, &_run->platform.speech);
        _run->push = std::make_unique<PushService>(*_run->state, *_run->voice, &_run->platform.notifications);
        // These paths reach the platform. The program path becomes the autostart program, and the
        // icon path is dataDir + "/app_assets/assets/images/tray_icon.ico", as
        // initSetsEverythingUp checks.
        AppHost host;
        host.programPath = QStringLiteral("/opt/velmora/Velmora");
        host.dataDir = QStringLiteral("/opt/velmora/data");
        _run->tray = std::make_unique<DeskTray>(*_run->state, noteThrough(_run->push.get()), _run->platform.services,
                                                 host);
        return *_run;
    }

    // The fake's recorded calls. Tests clear this after init() so that a comparison holds only
    // what a later action added.
    QStringList &journal() { return _run->platform.journal.entries; }

    // Lets the detached notice task finish.
    static void settle() { QTest::qWait(20); }

private slots:
    // Destroying the Run here also destroys the DeskTray, which journals its release (see
    // releasingTheTrayGivesTheWindowBack) into a platform that is then discarded.
    void cleanup() { _run.reset(); }

    void initSetsEverythingUp()
    {
        Run &run = make();
        // The fake reports autostart as already on, so init() reads startup back as true.
        run.platform.autostart.on = true;
        await(run.tray->init({QStringLiteral("--hidden")}));

        QVERIFY(run.tray->ready);
        QVERIFY(run.tray->keep);
        QVERIFY(run.tray->startup);
        QCOMPARE(run.platform.autostart.name, QStringLiteral("Velmora"));
        QCOMPARE(run.platform.autostart.program, QStringLiteral("/opt/velmora/Velmora"));
        QCOMPARE(run.platform.autostart.arguments, QStringList{QStringLiteral("--hidden")});
        QCOMPARE(run.platform.tray.iconPath, QStringLiteral("/opt/velmora/data/app_assets/assets/images/tray_icon.ico"));
        QCOMPARE(run.platform.tray.tooltip, QStringLiteral("Velmora"));
        QVERIFY(run.platform.window.preventClose);

        // Before any setLang the labels are the Swahili texts. The middle entry's empty key marks
        // the separator.
        const auto &menu = run.platform.tray.menu;
        QCOMPARE(int(menu.size()), 3);
        QCOMPARE(menu[0].key, QStringLiteral("open"));
        QCOMPARE(menu[0].label, QStringLiteral("Fungua Velmora"));
        QVERIFY(menu[1].key.isEmpty());
        QCOMPARE(menu[2].key, QStringLiteral("quit"));
        QCOMPARE(menu[2].label, QStringLiteral("Funga Velmora kabisa"));

        // The close button is taken over before the icon is shown.
        QCOMPARE(run.platform.journal.with(QStringLiteral("window.")).value(0), QStringLiteral("window.preventClose 1"));
        QVERIFY(journal().indexOf(QStringLiteral("window.preventClose 1")) < journal().indexOf(QStringLiteral("tray.show")));
    }

    void trayOffQuitsOnClose()
    {
        // A stored "0" turns keep off, so a close quits instead of hiding.
        Run &run = make(QStringLiteral("0"));
        await(run.tray->init({}));
        QVERIFY(!run.tray->keep);
        journal().clear();

        run.platform.window.pressClose();
        settle();
        // Quitting releases in this order: the close press, the icon removed, the close protection
        // given back, then the window destroyed. No still-running note is shown.
        QCOMPARE(journal(), (QStringList{"window.closePressed", "tray.remove", "window.preventClose 0", "window.destroy"}));
        QVERIFY(run.platform.notifications.shown.empty());
    }

    void closeHidesAndTellsOnce_data()
    {
        QTest::addColumn<std::optional<QString>>("setting");
        // An absent setting must act like "1": the close hides the window.
        QTest::newRow("absent") << std::optional<QString>();
        QTest::newRow("1") << std::optional<QString>(QStringLiteral("1"));
    }
    void closeHidesAndTellsOnce()
    {
        QFETCH(std::optional<QString>, setting);
        Run &run = make(setting);
        await(run.tray->init({}));
        journal().clear();

        run.platform.window.pressClose();
        settle();
        QVERIFY(!run.platform.window.destroyed);
        QVERIFY(!run.platform.window.visible);
        // Entry 0 is window.closePressed, so the hide is the first thing done after the press.
        QCOMPARE(journal().value(1), QStringLiteral("window.hide"));
        // The note is journalled with the number 1 and its title. The body text is checked
        // separately through the fake's shown list.
        QCOMPARE(run.platform.journal.with(QStringLiteral("notes.show")),
                 QStringList{QStringLiteral("notes.show 1 Velmora bado inafanya kazi")});
        QCOMPARE(run.platform.notifications.shown.at(0).text,
                 QStringLiteral("Iko pembeni ya saa. Bofya alama yake kuifungua; bofya kulia kuifunga kabisa."));

        // Later closes in the same run hide silently.
        run.platform.tray.press(Event::LeftPress);
        // Cleared after reopening from the icon, so the list holds only what the second close
        // does: no second note.
        journal().clear();
        run.platform.window.pressClose();
        settle();
        QCOMPARE(journal(), (QStringList{"window.closePressed", "window.hide"}));
    }

    void withoutANoteCloseHidesSilently()
    {
        Run &run = make();
        // Swaps in a tray whose StillRunningNote is empty, with a default AppHost. With no note to
        // send, the first close hides without a notification.
        _run->tray = std::make_unique<DeskTray>(*run.state, DeskTray::StillRunningNote(), run.platform.services, AppHost{});
        await(run.tray->init({}));
        QVERIFY(run.tray->ready);

        run.platform.window.pressClose();
        settle();
        QVERIFY(!run.platform.window.visible);
        QVERIFY(!run.platform.window.destroyed);
        QVERIFY(run.platform.notifications.shown.empty());
    }

    void openAfterHiddenStart_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<bool>("maximisedFirst");
        // --hidden is recognised anywhere among the arguments, here after --lang. --hidden-x does
        // not count as it.
        QTest::newRow("--hidden, icon click") << QStringList{"--lang", "--hidden"} << false << true;
        QTest::newRow("--hidden, menu") << QStringList{"--hidden"} << true << true;
        QTest::newRow("--hidden-x") << QStringList{"--hidden-x"} << false << false;
        QTest::newRow("no arguments") << QStringList{} << false << false;
    }
    void openAfterHiddenStart()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, fromMenu);
        QFETCH(bool, maximisedFirst);
        Run &run = make();
        await(run.tray->init(arguments));
        journal().clear();

        auto open = [&] {
            if (fromMenu)
                run.platform.tray.choose(QStringLiteral("open"));
            else
                run.platform.tray.press(Event::LeftPress);
        };
        // The first open from a hidden start maximises before showing and focusing. A start that
        // was not hidden only shows and focuses.
        open();
        const QStringList first = maximisedFirst ? QStringList{"window.maximize", "window.show", "window.focus"}
                                                 : QStringList{"window.show", "window.focus"};
        QCOMPARE(journal(), first);

        // Only the first open after a hidden start maximises.
        journal().clear();
        open();
        QCOMPARE(journal(), (QStringList{"window.show", "window.focus"}));
    }

    void trayEventsAndMenuItems()
    {
        Run &run = make();
        await(run.tray->init({}));
        journal().clear();

        // A right press only pops the menu up. Choosing the separator's empty key or an unknown
        // key records nothing, so the journal holds just tray.popUp.
        run.platform.tray.press(Event::RightPress);
        run.platform.tray.choose(QString());              // the separator
        run.platform.tray.choose(QStringLiteral("other")); // no such item
        QCOMPARE(journal(), QStringList{QStringLiteral("tray.popUp")});

        run.platform.tray.choose(QStringLiteral("quit"));
        // mid(1) skips the tray.popUp left from before. "quit" then releases in the same order as
        // a close with the tray off.
        QCOMPARE(journal().mid(1), (QStringList{"tray.remove", "window.preventClose 0", "window.destroy"}));
    }

    void menuFollowsTheLanguageOnly()
    {
        Run &run = make();
        await(run.tray->init({}));
        // menuBuilds counts how often the fake received a menu. Switching tabs, changing data and
        // changing the theme leave it at 1, and only setLang builds it again.
        QCOMPARE(run.platform.tray.menuBuilds, 1);

        run.state->goTab(QStringLiteral("payments"));
        run.state->dataChanged();
        await(run.state->setTheme(QStringLiteral("dark")));
        QCOMPARE(run.platform.tray.menuBuilds, 1);

        await(run.state->setLang(QStringLiteral("en")));
        QCOMPARE(run.platform.tray.menuBuilds, 2);
        QCOMPARE(run.platform.tray.menu.at(0).label, QStringLiteral("Open Velmora"));
        QCOMPARE(run.platform.tray.menu.at(2).label, QStringLiteral("Quit Velmora"));

        run.state->dataChanged();
        QCOMPARE(run.platform.tray.menuBuilds, 2);
    }

    void withoutATrayCloseQuits()
    {
        Run &run = make();
        // The fake refuses to show the icon, so init() leaves ready false while keep, read from
        // the setting, stays true.
        run.platform.tray.failShow = true;
        await(run.tray->init({}));
        QVERIFY(!run.tray->ready);
        QVERIFY(run.tray->keep);
        journal().clear();

        // Hiding would leave no way back to the window.
        run.platform.window.pressClose();
        settle();
        QVERIFY(run.platform.window.destroyed);
        // With no icon there is nothing to reopen a hidden window from, so the close destroys the
        // window instead.
        QVERIFY(run.platform.journal.with(QStringLiteral("window.hide")).isEmpty());
        QVERIFY(run.platform.notifications.shown.empty());
    }

    void hiddenStartWithoutATrayOpensTheWindow()
    {
        Run &run = make();
        run.platform.tray.failShow = true;
        await(run.tray->init({QStringLiteral("--hidden")}));
        QVERIFY(!run.tray->ready);
        const QStringList window = run.platform.journal.with(QStringLiteral("window."));
        // Without an icon a hidden start still opens the window. The three entries from
        // window.maximize onward are maximize, show and focus.
        QCOMPARE(window.mid(window.indexOf(QStringLiteral("window.maximize")), 3),
                 (QStringList{"window.maximize", "window.show", "window.focus"}));
    }

    void failureBeforeTheCloseButtonLeavesItAlone()
    {
        Run &run = make();
        // Taking the autostart service away makes init() fail before the close button is taken
        // over. The replacement tray is built after this, so it sees the null service.
        run.platform.services.autostart = nullptr;
        _run->tray = std::make_unique<DeskTray>(*run.state, noteThrough(run.push.get()), run.platform.services, AppHost{});
        await(run.tray->init({}));
        QVERIFY(!run.tray->ready);
        QVERIFY(!run.platform.window.preventClose);
        // Nothing is recorded for the tray and the close protection is untouched, so the window
        // closes the platform's own way.
        QVERIFY(run.platform.journal.with(QStringLiteral("tray.")).isEmpty());
    }

    void setStartup_data()
    {
        QTest::addColumn<bool>("was");
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("failWrite");
        QTest::addColumn<bool>("reportsOff");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("startup");
        // Columns are was, on, failWrite, reportsOff, ok and startup. startup follows what the
        // fake reports after the write: "on, read back off" returns ok yet leaves startup false,
        // and a failed write returns not ok with startup kept at was.
        QTest::newRow("on") << false << true << false << false << true << true;
        QTest::newRow("off") << true << false << false << false << true << false;
        QTest::newRow("on, read back off") << false << true << false << true << true << false;
        QTest::newRow("on, write fails") << false << true << true << false << false << false;
        QTest::newRow("off, write fails") << true << false << true << false << false << true;
    }
    void setStartup()
    {
        QFETCH(bool, was);
        QFETCH(bool, on);
        QFETCH(bool, failWrite);
        QFETCH(bool, reportsOff);
        QFETCH(bool, ok);
        QFETCH(bool, startup);
        Run &run = make();
        run.platform.autostart.on = was;
        await(run.tray->init({}));
        QCOMPARE(run.tray->startup, was);

        // These two flags are set after init(), so they affect only the setStartup call below.
        run.platform.autostart.failWrite = failWrite;
        run.platform.autostart.reportsOff = reportsOff;
        // setStartup gives its result at once, with no await. Only its ok field is compared.
        QCOMPARE(run.tray->setStartup(on).ok, ok);
        QCOMPARE(run.tray->startup, startup);
    }

    void setKeepStoresTheSetting()
    {
        Run &run = make();
        await(run.tray->init({}));
        // setKeep writes "0" or "1" under "tray", and the next close follows it without a new
        // init().
        await(run.tray->setKeep(false));
        QCOMPARE(run.platform.store.values.value(QStringLiteral("tray")), QStringLiteral("0"));
        run.platform.window.pressClose();
        QVERIFY(run.platform.window.destroyed);

        // make() again destroys the first Run and starts from a store that already holds "0".
        Run &again = make(QStringLiteral("0"));
        await(again.tray->init({}));
        await(again.tray->setKeep(true));
        QCOMPARE(again.platform.store.values.value(QStringLiteral("tray")), QStringLiteral("1"));
        again.platform.window.pressClose();
        QVERIFY(!again.platform.window.destroyed);
    }

    void releasingTheTrayGivesTheWindowBack()
    {
        Run &run = make();
        await(run.tray->init({}));
        journal().clear();
        run.tray.reset();
        // Destroying the DeskTray gives the close protection back before it removes the icon.
        QCOMPARE(journal(), (QStringList{"window.preventClose 0", "tray.remove"}));
        // The window's close button no longer reaches the released tray.
        run.platform.window.pressClose();
        QVERIFY(run.platform.window.destroyed);
    }
};

QTEST_MAIN(TestTray)
#include "tst_tray.moc"
