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
        QTest::qWait(20);
        QVERIFY(!VelmoraApp::instance());
        QCOMPARE(_layouts, 0);

        _platform->store.gate.release();
        QTRY_VERIFY(VelmoraApp::instance());
        QTRY_COMPARE(_layouts, 1);
        QTRY_COMPARE(VelmoraApp::instance()->home(), VelmoraApp::Home::tabs);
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
        QCOMPARE(_layouts, 0);
        QVERIFY(_platform->window.host()->findChildren<QObject *>().isEmpty());

        // A new run after it starts as the first did.
        QVERIFY(startApp(host(), _platform->services, {}));
        QTRY_COMPARE(_layouts, 1);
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
