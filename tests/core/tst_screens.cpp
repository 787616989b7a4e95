#include "core/app_state.h"
#include "core/screens.h"
#include "support/screen_fixture.h"
#include "ui/common/navigator.h"
#include "ui/common/placeholder_page.h"

#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace velmora;

namespace {

QLabel *titleOf(QWidget *page)
{
    for (QLabel *label : page->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            return label;
    return nullptr;
}

} // namespace

// The one table from a screen id to a new screen, and the placeholder page
// that stands in for the screens not built yet.
class TestScreens : public QObject {
    Q_OBJECT

    test::ScreenFixture _f;

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    // The inbox loads as it is made; the fixture's clean-up waits for its answers.
    void init() { _f.setUp(); }
    void cleanup() { _f.tearDown(); }

    void everyListedIdGivesAScreen()
    {
        const QStringList ids = screenIds();
        QVERIFY(ids.contains(QStringLiteral("home")));
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
        for (const QString &id : ids) {
            std::unique_ptr<QWidget> screen(newScreen(id));
            QVERIFY2(screen, qPrintable(id));
            // A new one each time.
            std::unique_ptr<QWidget> again(newScreen(id));
            QVERIFY(again && again != screen);
        }
    }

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
        QVERIFY(!screenIds().contains(id));
        QCOMPARE(newScreen(id), nullptr);
    }

    void whatEachIdOpens_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("titleKey"); // "" for a screen of its own
        QTest::addColumn<QString>("title");    // the English title shown
        QTest::newRow("home") << "home" << "" << "Hello, "; // nobody is signed in
        QTest::newRow("payments") << "payments" << "" << "Payments";
        QTest::newRow("refunds") << "refunds" << "" << "Refunds";
        QTest::newRow("scan") << "scan" << "" << "Scan";
        QTest::newRow("reports") << "reports" << "" << "Reports";
        QTest::newRow("withdraw") << "withdraw" << "" << "Withdraw";
        QTest::newRow("settings") << "settings" << "" << "Settings";
        QTest::newRow("profile") << "profile" << "" << "My Profile";
        QTest::newRow("notifications") << "notifications" << "" << "Notifications";
        QTest::newRow("request") << "request" << "" << "Request payment";
        QTest::newRow("shop") << "shop" << "" << "Shop";
        QTest::newRow("events") << "events" << "" << "Event Tickets";
        QTest::newRow("parts") << "parts" << "" << "Pay in Parts";
        QTest::newRow("loyalty") << "loyalty" << "" << "Loyalty";
        QTest::newRow("payouts") << "payouts" << "" << "Bulk payouts";
        QTest::newRow("links") << "links" << "" << "Payment links";
        QTest::newRow("michango") << "michango" << "" << "Michango";
        QTest::newRow("paysettings") << "paysettings" << "" << "Payment settings";
        QTest::newRow("subscription") << "subscription" << "" << "Subscription";
        QTest::newRow("documents") << "documents" << "" << "Documents";
    }
    void whatEachIdOpens()
    {
        QFETCH(QString, id);
        QFETCH(QString, titleKey);
        QFETCH(QString, title);
        std::unique_ptr<QWidget> screen(newScreen(id));
        QVERIFY(screen);
        auto *placeholder = qobject_cast<PlaceholderPage *>(screen.get());
        if (titleKey.isEmpty()) {
            QVERIFY(!placeholder);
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
            QVERIFY(screen->findChild<QLabel *>(QStringLiteral("appBarTitle")));
            QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("appBarTitle"))->text(), title);
            return;
        }
        QVERIFY(placeholder);
        QCOMPARE(placeholder->titleKey(), titleKey);
        QLabel *shown = titleOf(placeholder);
        QVERIFY(shown);
        QCOMPARE(shown->text(), title);
        QCOMPARE(shown->textFormat(), Qt::PlainText);
    }

    void placeholderFollowsTheLanguage()
    {
        std::unique_ptr<QWidget> window(new QWidget);
        auto *page = new PlaceholderPage(QStringLiteral("bulk_payouts"), window.get());
        QCOMPARE(titleOf(page)->text(), QStringLiteral("Bulk payouts"));

        _f.state->api.lang = QStringLiteral("sw");
        QCOMPARE(titleOf(page)->text(), QStringLiteral("Bulk payouts")); // only the event changes it
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(window.get(), &change);
        QCOMPARE(titleOf(page)->text(), QStringLiteral("Malipo kwa wengi"));
        QCOMPARE(page->findChild<QToolButton *>(QStringLiteral("back"))->toolTip(), QStringLiteral("Rudi"));
    }

    void placeholderBackWhenPushed_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("back");
        QTest::newRow("pushed") << "pushed" << true;
        QTest::newRow("the navigator's first page") << "first" << false;
        QTest::newRow("inside the first page, as a tab") << "inside" << false;
    }
    void placeholderBackWhenPushed()
    {
        QFETCH(QString, where);
        QFETCH(bool, back);
        Navigator navigator;
        navigator.resize(400, 300);
        auto *first = new QWidget(&navigator); // goes with the navigator also when no page holds it
        auto *page = new PlaceholderPage(QStringLiteral("shop"));
        if (where == QLatin1String("first")) {
            navigator.replaceAll(page);
        } else if (where == QLatin1String("inside")) {
            page->setParent(first);
            navigator.replaceAll(first);
        } else {
            navigator.replaceAll(first);
            navigator.push(page);
        }
        navigator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&navigator));

        auto *button = page->findChild<QToolButton *>(QStringLiteral("back"));
        QCOMPARE(button->isVisible(), back);
        if (back) {
            QPointer<PlaceholderPage> pushed(page);
            button->click();
            QCOMPARE(navigator.depth(), 1);
            QTRY_VERIFY(!pushed);
        }
    }
};

QTEST_MAIN(TestScreens)
#include "tst_screens.moc"
