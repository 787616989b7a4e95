/*
 * Tests the table that turns a screen id into a new widget, through screenIds() and newScreen().
 * initTestCase starts the fixture's service once, and init and cleanup wrap each test function,
 * and each data row, in the fixture's set-up and tear-down. The tests check three things: the
 * listed ids are unique and each builds a distinct widget; ids outside the list build nothing; and
 * each known id builds the expected class, whose app bar title reads a given English text.
 */
#include "core/app_state.h"
#include "core/screens.h"
#include "support/screen_fixture.h"
#include "ui/common/navigator.h"

#include <QHash>
#include <QLabel>
#include <QSet>
#include <QTest>

#include <memory>

using namespace velmora;

// The one table from a screen id to a new screen.
class TestScreens : public QObject {
    Q_OBJECT

    test::ScreenFixture _f;

private slots:
    // If the service does not start, QVERIFY fails here and QTest skips every test function in the
    // class.
    void initTestCase() { QVERIFY(_f.startService()); }
    // The inbox loads as it is made; the fixture's clean-up waits for its answers.
    void init() { _f.setUp(); }
    void cleanup() { _f.tearDown(); }

    void everyListedIdGivesAScreen()
    {
        const QStringList ids = screenIds();
        QVERIFY(ids.contains(QStringLiteral("home")));
        // Turning the list into a set drops repeats, so equal sizes mean no id is listed twice;
        // for example, {home, scan, home} gives a set of 2 against a list of 3 and fails.
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
        for (const QString &id : ids) {
            // The unique_ptr deletes each widget at the end of the loop body, so no screen
            // outlives its iteration.
            std::unique_ptr<QWidget> screen(newScreen(id));
            QVERIFY2(screen, qPrintable(id));
            // A new one each time.
            std::unique_ptr<QWidget> again(newScreen(id));
            // Comparing the two pointers catches a factory that hands back one cached widget
            // instead of building a new one.
            QVERIFY(again && again != screen);
        }
    }

    // Each row must match no id. Matching is exact, so a leading slash or a capital letter is
    // enough to miss.
    void unknownIdsGiveNothing_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("empty") << "";
        QTest::newRow("unknown") << "spaceship";
        QTest::newRow("a route name, not an id") << "/profile";
        QTest::newRow("case differs") << "Home";
    }
    void unknownIdsGiveNothing()
    {
        QFETCH(QString, id);
        // The list and the factory must agree: an id absent from screenIds() must also give
        // nullptr.
        QVERIFY(!screenIds().contains(id));
        QCOMPARE(newScreen(id), nullptr);
    }

    void whatEachIdOpens_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title"); // the English title shown
        QTest::newRow("home") << "home" << "Hello, "; // nobody is signed in
        QTest::newRow("payments") << "payments" << "Payments";
        QTest::newRow("refunds") << "refunds" << "Refunds";
        QTest::newRow("scan") << "scan" << "Scan";
        QTest::newRow("reports") << "reports" << "Reports";
        QTest::newRow("withdraw") << "withdraw" << "Withdraw";
        QTest::newRow("settings") << "settings" << "Settings";
        QTest::newRow("profile") << "profile" << "My Profile";
        QTest::newRow("notifications") << "notifications" << "Notifications";
        QTest::newRow("request") << "request" << "Request payment";
        QTest::newRow("shop") << "shop" << "Shop";
        QTest::newRow("events") << "events" << "Event Tickets";
        QTest::newRow("parts") << "parts" << "Pay in Parts";
        QTest::newRow("loyalty") << "loyalty" << "Loyalty";
        QTest::newRow("payouts") << "payouts" << "Bulk payouts";
        QTest::newRow("links") << "links" << "Payment links";
        QTest::newRow("michango") << "michango" << "Michango";
        QTest::newRow("paysettings") << "paysettings" << "Payment settings";
        QTest::newRow("subscription") << "subscription" << "Subscription";
        QTest::newRow("documents") << "documents" << "Documents";
    }
    void whatEachIdOpens()
    {
        QFETCH(QString, id);
        QFETCH(QString, title);
        std::unique_ptr<QWidget> screen(newScreen(id));
        QVERIFY(screen);
        // Holds the fully qualified names that className() reports. An id missing from this hash
        // gets an empty QByteArray from value(), which no class name equals, so its row fails.
        const QHash<QString, QByteArray> own{{"home", "velmora::HomeScreen"},
                                             {"notifications", "velmora::NotificationsScreen"},
                                             {"payments", "velmora::PaymentsScreen"},
                                             {"refunds", "velmora::RefundsScreen"},
                                             {"settings", "velmora::SettingsScreen"},
                                             {"profile", "velmora::ProfileScreen"},
                                             {"request", "velmora::RequestScreen"},
                                             {"scan", "velmora::ScanScreen"},
                                             {"shop", "velmora::ShopScreen"},
                                             {"reports", "velmora::ReportsScreen"},
                                             {"events", "velmora::EventsScreen"},
                                             {"withdraw", "velmora::WithdrawScreen"},
                                             {"payouts", "velmora::PayoutsScreen"},
                                             {"parts", "velmora::PartsScreen"},
                                             {"loyalty", "velmora::LoyaltyScreen"},
                                             {"links", "velmora::LinksScreen"},
                                             {"michango", "velmora::MichangoScreen"},
                                             {"paysettings", "velmora::PaymentSettingsScreen"},
                                             {"subscription", "velmora::SubscriptionScreen"},
                                             {"documents", "velmora::DocumentsScreen"}};
        QCOMPARE(QByteArray(screen->metaObject()->className()), own.value(id));
        // Checked before the next line dereferences the lookup, so a missing label fails the test
        // instead of crashing it.
        QVERIFY(screen->findChild<QLabel *>(QStringLiteral("appBarTitle")));
        // Exact comparison, so the home row's trailing comma and space must match too.
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("appBarTitle"))->text(), title);
    }
};

// Supplies main(), which creates the application object needed for widgets and runs the private
// slots in order.
QTEST_MAIN(TestScreens)
#include "tst_screens.moc"
