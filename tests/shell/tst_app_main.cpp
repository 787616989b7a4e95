#include "alerts/push_service.h"
#include "build_config.h"
#include "core/app_entry.h"
#include "core/app_state.h"
#include "core/velmora_app.h"
#include "ui/common/navigator.h"
#include "local_service.h"
#include "support/fakes.h"
#include "ui/common/desk_tray.h"
#include "ui/common/services.h"

#include <QLocale>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace velmora;
using velmora::local::LocalService;
using velmora::local::Reply;
using velmora::test::FakePlatform;
using velmora::test::Gate;

namespace {

void countLayout(void *context)
{
    ++*static_cast<int *>(context);
}

// What the launcher does when told of the first layout: shows the window
// from the event loop.
void showWindow(void *context)
{
    QMetaObject::invokeMethod(
        static_cast<QWidget *>(context), [window = static_cast<QWidget *>(context)] { window->show(); },
        Qt::QueuedConnection);
}

// Notes "window.paint" in the journal for the first paint of any widget of `window`.
class PaintNote : public QObject {
public:
    PaintNote(QWidget *window, velmora::test::Journal &journal) : _window(window), _journal(journal)
    {
        qApp->installEventFilter(this);
    }
    ~PaintNote() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!_painted && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == _window) {
            _painted = true;
            _journal.add(QStringLiteral("window.paint"));
        }
        return false;
    }

private:
    QWidget *_window;
    velmora::test::Journal &_journal;
    bool _painted = false;
};

} // namespace

// The app's start and end as the launcher calls them, over the platform
// fakes and the local service.
class TestAppMain : public QObject {
    Q_OBJECT

private:
    LocalService _service;
    std::unique_ptr<FakePlatform> _platform;
    int _layouts = 0;

    AppHost host()
    {
        AppHost made;
        made.programPath = QStringLiteral("/opt/velmora/Velmora");
        made.dataDir = QStringLiteral("/opt/velmora/data");
        made.firstLayoutDone = &countLayout;
        made.context = &_layouts;
        return made;
    }

    QString siteUrl() const { return QString::fromStdString(_service.baseUrl()); }

private slots:
    void initTestCase()
    {
        QVERIFY(_service.start());
        _service.script("GET", "/api/app/app/hello", Reply::json(R"({"success":true,"token":"T-1","app":{"min_build":5}})"));
        _service.script("GET", "/api/app/app/me", Reply::json(R"({"success":true,"user":{"first_name":"Neema"}})"));
    }

    void init()
    {
        qputenv("VELMORA_SITE_URL", siteUrl().toUtf8());
        _platform = std::make_unique<FakePlatform>();
        // The alert poll stays off here; it has tests of its own.
        _platform->store.values.insert(QStringLiteral("push"), QStringLiteral("0"));
        _layouts = 0;
    }

    void cleanup()
    {
        shutdownApp();
        QTest::qWait(0);
        _platform.reset();
        qunsetenv("VELMORA_SITE_URL");
    }

    void startsInOrderAndEndsClean()
    {
        _platform->store.gate.holding = true; // the tray's setting waits for the test
        QVERIFY(startApp(host(), _platform->services, {QStringLiteral("--hidden")}));
        QVERIFY(!startApp(host(), _platform->services, {})); // one run at a time
        QCOMPARE(services().window, &_platform->window);
        QVERIFY(AppState::instance() && DeskTray::instance() && PushService::instance());
        // The splash comes first; the tray's setting is read after the first
        // layout, and nothing else waits for it.
        QVERIFY(VelmoraApp::instance());
        QCOMPARE(VelmoraApp::instance()->home(), VelmoraApp::Home::splash);
        QTRY_COMPARE(_layouts, 1);
        QTRY_VERIFY(_platform->journal.entries.contains(QStringLiteral("store.read tray")));
        QTest::qWait(20);
        QVERIFY(!DeskTray::instance()->ready);
        QVERIFY(!_platform->journal.entries.contains(QStringLiteral("store.read lang")));

        _platform->store.gate.release();
        QTRY_COMPARE(VelmoraApp::instance()->home(), VelmoraApp::Home::tabs);
        QCOMPARE(_layouts, 1);
        QCOMPARE(VelmoraApp::instance()->parentWidget(), _platform->window.host());
        QCOMPARE(AppState::instance()->api.base(), QUrl(siteUrl()));
        QVERIFY(DeskTray::instance()->ready);

        // The tray is up before the state starts reading its settings.
        const QStringList &journal = _platform->journal.entries;
        QVERIFY(journal.indexOf(QStringLiteral("store.read tray")) < journal.indexOf(QStringLiteral("tray.show")));
        QVERIFY(journal.indexOf(QStringLiteral("tray.menu")) < journal.indexOf(QStringLiteral("store.read lang")));

        // The hidden start: the first open maximises.
        _platform->tray.press(platform::Tray::Event::LeftPress);
        QCOMPARE(_platform->journal.with(QStringLiteral("window.")).mid(1, 3),
                 (QStringList{"window.maximize", "window.show", "window.focus"}));

        _platform->journal.clear();
        shutdownApp();
        QVERIFY(!VelmoraApp::instance() && !AppState::instance() && !DeskTray::instance() && !PushService::instance());
        QVERIFY(!services().window);
        QVERIFY(!rootNavigator());
        QTest::qWait(0);
        QVERIFY(_platform->window.host()->findChildren<QObject *>().isEmpty());
        QVERIFY(_platform->journal.entries.contains(QStringLiteral("tray.remove")));
        QVERIFY(!_platform->window.preventClose);
    }

    void theSplashIsOnScreenBeforeTheFirstStoreRead()
    {
        QWidget *window = _platform->window.host()->window();
        window->resize(800, 600);
        const PaintNote paints(window, _platform->journal);
        _platform->store.gate.holding = true; // the store answers late
        AppHost shows = host();
        shows.firstLayoutDone = &showWindow;
        shows.context = window;
        QVERIFY(startApp(shows, _platform->services, {}));

        QTRY_VERIFY(_platform->journal.entries.contains(QStringLiteral("store.read tray")));
        const QStringList &journal = _platform->journal.entries;
        QVERIFY(journal.contains(QStringLiteral("window.paint")));
        QVERIFY(journal.indexOf(QStringLiteral("window.paint")) < journal.indexOf(QStringLiteral("store.read tray")));
        QCOMPARE(VelmoraApp::instance()->home(), VelmoraApp::Home::splash);

        // Nor does the tray, whose icon may take a while to show.
        _platform->store.gate.release();
        QTRY_COMPARE(VelmoraApp::instance()->home(), VelmoraApp::Home::tabs);
        QVERIFY(journal.indexOf(QStringLiteral("window.paint")) < journal.indexOf(QStringLiteral("tray.show")));
        window->hide();
    }

    void theLocaleIsUsEnglishWhateverTheSystem()
    {
        // As if the system were set to Swahili (Tanzania), the launcher's
        // window made in it.
        QLocale::setDefault(QLocale(QLocale::Swahili, QLocale::Tanzania));
        QWidget *window = _platform->window.host()->window();
        QCOMPARE(window->locale().name(), QStringLiteral("sw_TZ"));
        QVERIFY(startApp(host(), _platform->services, {}));
        QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
        QCOMPARE(QLocale().monthName(3), QStringLiteral("March"));
        QCOMPARE(QLocale().firstDayOfWeek(), Qt::Sunday);
        QTRY_VERIFY(VelmoraApp::instance());
        QCOMPARE(VelmoraApp::instance()->locale().name(), QStringLiteral("en_US"));
    }

    void shutDownWhileStarting()
    {
        _platform->store.gate.holding = true;
        QVERIFY(startApp(host(), _platform->services, {}));
        QTest::qWait(20);
        shutdownApp();
        _platform->store.gate.release();
        QTest::qWait(50);
        QVERIFY(!VelmoraApp::instance());
        QCOMPARE(_layouts, 1); // the splash's, before the tray's setting was read
        QVERIFY(_platform->window.host()->findChildren<QObject *>().isEmpty());

        // A new run after it starts as the first did.
        QVERIFY(startApp(host(), _platform->services, {}));
        QTRY_COMPARE(_layouts, 2);
        QTRY_VERIFY(AppState::instance()->ready);
    }

    void aSettingWrittenJustBeforeQuittingIsKept()
    {
        QVERIFY(startApp(host(), _platform->services, {}));
        QTRY_VERIFY(AppState::instance() && AppState::instance()->ready);

        _platform->store.gate.holding = true; // the store answers late
        QCoro::connect(AppState::instance()->setLang(QStringLiteral("en")), this, [] {});
        QTimer::singleShot(100, &_platform->store.gate, &Gate::release);
        shutdownApp();
        QCOMPARE(_platform->store.values.value(QStringLiteral("lang")), QStringLiteral("en"));
    }

    void siteAddress_data()
    {
        QTest::addColumn<QString>("env");
        QTest::addColumn<bool>("used");
        QTest::newRow("loopback http") << QString() << true;
        QTest::newRow("http elsewhere") << QStringLiteral("http://example.com/") << false;
        QTest::newRow("without the final slash") << QStringLiteral("https://example.com") << false;
        QTest::newRow("https") << QStringLiteral("https://example.com/") << true;
    }
    void siteAddress()
    {
        QFETCH(QString, env);
        QFETCH(bool, used);
        if (env.isEmpty())
            env = siteUrl();
        qputenv("VELMORA_SITE_URL", env.toUtf8());
        // Held before anything is sent: no request leaves the machine.
        _platform->store.gate.holding = true;
        QVERIFY(startApp(host(), _platform->services, {}));
        QCOMPARE(AppState::instance()->api.base(), used ? QUrl(env) : QUrl(QString::fromUtf8(build::siteUrl)));
        shutdownApp();
        _platform->store.gate.release();
        QTest::qWait(0);
    }
};

QTEST_MAIN(TestAppMain)
#include "tst_app_main.moc"
