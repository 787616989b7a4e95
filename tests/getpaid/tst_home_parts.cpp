// The dashboard's quick actions, services grid and last-14-days card: which
// entries a member sees, what each one opens, and when the card loads.

#include "core/screens.h"
#include "getpaid/bar_chart.h"
#include "getpaid/home_parts.h"
#include "getpaid/home_screen.h"
#include "support/screen_fixture.h"
#include "ui/common/fit_label.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>

#include <chrono>
#include <memory>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// Drives the home screen through a ScreenFixture that scripts replies by method and path, signs in
// a member with a permission list and account type, and records every request sent. Each case
// builds a fresh member with member() or open(), then checks the Quick and Services tiles by their
// "key" property, what a click puts on a navigator or which tab it selects, and how the Last14
// card loads, draws and reloads from the reports reply. The home reply is scripted as soon as a
// member exists, so show() must come after any extra replies a case adds. Counts of sent requests
// then tell which loads happened.
const std::string homePath = "home";
const std::string reportsPath = "reports";

// Every permission the cases know of. Rows use it as the fullest member, so each tile the account
// type allows should show.
const QStringList everything{"payments.view", "payments.request", "withdraw",      "refunds.view",  "reports",
                             "documents",     "support",          "team",          "links.view",    "events.view",
                             "invoices.view", "recurring.view",   "parts.view",    "loyalty.view",  "customers.view",
                             "contributions.view"};

// Builds a compact JSON body from the given fields with "success" set to true, replacing any
// "success" already in fields. With no fields it is the bare accepted body, used as an empty load.
QString reply(const QJsonObject &fields = {})
{
    QJsonObject body = fields;
    body.insert(QStringLiteral("success"), true);
    return QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// Collects each tile's "key" property in tile order, so comparing with an expected list checks
// both which tiles show and their order. A tile without the property gives an empty string.
QStringList keysOf(const QList<home::ActionTile *> &tiles)
{
    QStringList keys;
    for (const home::ActionTile *tile : tiles)
        keys << tile->property("key").toString();
    return keys;
}

} // namespace

// Each private slot is a Qt Test case. init() gives every case a default fixture, and cases that
// need another layout or member replace it through member().
class TestHomeParts : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // Guarded, so a case can see the screen deleted when it is closed, as
    // chartClosedDuringTheRequest checks with isNull().
    QPointer<HomeScreen> _screen;

    // A fresh window and member; then script what the case needs and show().
    void member(ScreenFixture::Layout layout, const QStringList &permissions,
                const QString &type = QStringLiteral("business"))
    {
        // tearDown comes before setUp so the layout chosen here replaces the one init() made.
        _f.tearDown();
        _f.setUp(layout);
        _f.signIn(permissions, {{"type", type}});
        // Every member gets a home reply; reply() with no fields answers it as accepted but empty.
        _f.reply("GET", homePath, reply());
    }
    // Kept apart from member() so a case can script further replies, such as reports, before the
    // screen is created and sends its first requests.
    void show() { _screen = _f.open(new HomeScreen); }
    void open(ScreenFixture::Layout layout, const QStringList &permissions, const QString &type = QStringLiteral("business"))
    {
        member(layout, permissions, type);
        show();
    }
    home::Quick *quick() const { return ScreenFixture::child<home::Quick>(_screen, "quick"); }
    home::Services *services() const { return ScreenFixture::child<home::Services>(_screen, "services"); }
    // Looked up by type alone and may be null, which widePage uses to check that the card is
    // absent without reports.
    home::Last14 *last14() const { return _screen->findChild<home::Last14 *>(); }
    home::ActionTile *tile(const QList<home::ActionTile *> &tiles, const QString &key) const
    {
        for (home::ActionTile *shown : tiles)
            if (shown->property("key").toString() == key)
                return shown;
        // A missing key aborts the whole run through qFatal rather than returning null, so no
        // caller dereferences a null tile.
        qFatal("no tile %s", qPrintable(key));
    }
    // Counts GET requests to the reports path recorded by the fixture, which tells whether the
    // Last14 card loaded or reloaded.
    int reportLoads() const { return int(_f.sent("GET", reportsPath).size()); }
    // The class of what is on top of the navigator that opened it.
    static QString pageOf(QWidget *top)
    {
        // A null top gives an empty string, so the comparison fails visibly instead of crashing.
        return top ? QString::fromLatin1(top->metaObject()->className()) : QString();
    }

private slots:
    // Starts the fixture's local service once for all cases; if it fails, the run stops here.
    void initTestCase() { QVERIFY(_f.startService()); }
    void init() { _f.setUp(); }
    void cleanup() { _f.tearDown(); }

    // Each row pairs a permission list with the quick-action keys expected, in order. "my_qr"
    // shows in every row, even with no permissions, while request, links and withdraw follow their
    // permissions.
    void quickActions_data()
    {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("everything") << everything << QStringList{"request_payment", "payment_links", "my_qr", "withdraw"};
        QTest::newRow("links and withdraw") << QStringList{"links.view", "withdraw"}
                                            << QStringList{"payment_links", "my_qr", "withdraw"};
        QTest::newRow("reports alone") << QStringList{"reports"} << QStringList{"my_qr"};
        QTest::newRow("nothing") << QStringList{} << QStringList{"my_qr"};
    }
    void quickActions()
    {
        QFETCH(QStringList, permissions);
        QFETCH(QStringList, keys);
        open(ScreenFixture::Layout::narrow, permissions);
        _f.settle(); // laid out
        const QList<home::ActionTile *> tiles = quick()->tiles();
        QCOMPARE(keysOf(tiles), keys);
        // Equal cards across the row: one card alone takes all of it.
        for (const home::ActionTile *shown : tiles) {
            QCOMPARE(shown->height(), tiles.first()->height());
            // Widths may differ by one pixel, since the row's width need not split evenly among
            // the cards.
            QVERIFY(qAbs(shown->width() - tiles.first()->width()) <= 1);
        }
        // A lone tile, as with reports alone or nothing, must span the whole Quick row.
        if (tiles.size() == 1)
            QCOMPARE(tiles.first()->width(), quick()->width());
    }

    // The "pushed" column is empty when the click only switches tab. The case then expects the
    // home screen still on top.
    void quickActionsOpen_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("pushed"); // what the navigator shows on top, if anything
        QTest::addColumn<QString>("tab");
        QTest::newRow("request") << "request_payment" << "velmora::RequestScreen" << "home";
        QTest::newRow("links") << "payment_links" << "velmora::LinksScreen" << "home";
        QTest::newRow("my QR") << "my_qr" << "" << "scan";
        QTest::newRow("withdraw") << "withdraw" << "" << "withdraw";
    }
    void quickActionsOpen()
    {
        QFETCH(QString, key);
        QFETCH(QString, pushed);
        QFETCH(QString, tab);
        open(ScreenFixture::Layout::narrow, everything);
        // Clicked through a mouse event, as a member's click comes, rather than by calling the
        // tile's slot.
        QTest::mouseClick(tile(quick()->tiles(), key), Qt::LeftButton);
        // The fixture's state records which tab the app shows. Tiles that push a page leave it on
        // "home".
        QCOMPARE(_f.state->tab, tab);
        QCOMPARE(pageOf(_f.navigator()->top()), pushed.isEmpty() ? QStringLiteral("velmora::HomeScreen") : pushed);
        QCOMPARE(int(_f.sent("GET", homePath).size()), 1); // nothing is reloaded for a page it opened
    }

    // Rows pair permissions and account type with the ordered service keys. "app:" keys open in
    // the app and the others are site paths. A personal account loses the business-only tiles,
    // gets "personal/help" for "merchant/help", and its documents tile reads "My ID".
    void servicesGrid_data()
    {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("documents"); // the documents tile's label, when shown
        QTest::newRow("a business with everything")
            << everything << "business"
            << QStringList{"app:till",     "app:invoices", "app:customers", "app:refunds",   "app:statements",
                           "app:reports",  "app:ask",      "app:michango",  "app:recurring", "merchant/payer-accounts",
                           "app:shop",     "app:events",   "app:parts",     "app:loyalty",   "app:spika",
                           "app:payouts",  "app:team",     "app:complaints", "app:support",  "app:documents",
                           "merchant/help"}
            << "Documents";
        QTest::newRow("a personal account with everything")
            << everything << "personal"
            << QStringList{"app:till",    "app:invoices",   "app:customers", "app:refunds",
                           "app:statements", "app:reports", "app:michango",  "app:recurring",
                           "app:spika",   "app:complaints", "app:support",   "app:documents",
                           "personal/help"}
            << "My ID";
        // With reports alone a business still gets "app:ask" while a personal account does not. No
        // documents tile shows, so the empty label column skips that check.
        QTest::newRow("a business with reports alone")
            << QStringList{"reports"} << "business" << QStringList{"app:statements", "app:reports", "app:ask", "merchant/help"}
            << "";
        QTest::newRow("a personal account with reports alone")
            << QStringList{"reports"} << "personal" << QStringList{"app:statements", "app:reports", "personal/help"} << "";
    }
    void servicesGrid()
    {
        QFETCH(QStringList, permissions);
        QFETCH(QString, type);
        QFETCH(QStringList, keys);
        QFETCH(QString, documents);
        open(ScreenFixture::Layout::narrow, permissions, type);
        _f.settle(); // laid out
        const QList<home::ActionTile *> tiles = services()->tiles();
        QCOMPARE(keysOf(tiles), keys);
        if (!documents.isEmpty())
            QCOMPARE(tile(tiles, QStringLiteral("app:documents"))->label(), documents);
        // Four to a row, a little taller than wide.
        QCOMPARE(tiles.at(1)->y(), tiles.at(0)->y());
        // With more than four tiles, the fifth (index 4) must start the second row at the first
        // tile's x. With four or fewer, the check compares the first tile with itself.
        QVERIFY(tiles.at(keys.size() > 4 ? 4 : 0)->x() == tiles.at(0)->x());
        QVERIFY(tiles.at(0)->height() > tiles.at(0)->width());
        // Looked up under Services in every row, whatever the permissions.
        auto *note = ScreenFixture::child<QToolButton>(services(), "servicesNote");
        QCOMPARE(note->toolTip(), QStringLiteral("These are coming to the app soon. For now they open on the website."));
    }

    void servicesOpen_data()
    {
        QTest::addColumn<QString>("key");
        // On the navigator the tile is in (the till goes over the whole window):
        // "screen" for the one newScreen makes for the key's id.
        QTest::addColumn<QString>("pushed");
        QTest::addColumn<QString>("site"); // the page opened in the browser
        QTest::newRow("till") << "app:till" << "velmora::TillScreen" << "";
        QTest::newRow("invoices") << "app:invoices" << "screen" << "";
        QTest::newRow("documents") << "app:documents" << "screen" << "";
        QTest::newRow("speaker") << "app:spika" << "velmora::SpikaScreen" << "";
        // Site tiles keep the home screen on top and open one browser URL: the path with the
        // language appended.
        QTest::newRow("payer accounts") << "merchant/payer-accounts" << "" << "merchant/payer-accounts?lang=en";
        QTest::newRow("help") << "merchant/help" << "" << "merchant/help?lang=en";
    }
    void servicesOpen()
    {
        QFETCH(QString, key);
        QFETCH(QString, pushed);
        QFETCH(QString, site);
        // For "screen" rows the expected class comes from building what newScreen makes for the
        // key without its "app:" prefix. For example, mid(4) turns "app:invoices" into "invoices".
        // The unique_ptr deletes that screen again at the end of the block.
        if (pushed == QLatin1String("screen")) {
            const std::unique_ptr<QWidget> made(newScreen(key.mid(4)));
            pushed = pageOf(made.get());
        }
        open(ScreenFixture::Layout::narrow, everything);
        QTest::mouseClick(tile(services()->tiles(), key), Qt::LeftButton);
        QCOMPARE(pageOf(_f.root->top()), pushed.isEmpty() ? QStringLiteral("velmora::HomeScreen") : pushed);
        if (site.isEmpty()) {
            // A short wait gives any deferred browser open time to happen before asserting that
            // none did.
            QTest::qWait(20);
            QVERIFY(_f.platform->urls.opened.isEmpty());
            return;
        }
        // Polls until exactly one URL has opened, then checks only its ending, so the host is not
        // pinned.
        QTRY_COMPARE(_f.platform->urls.opened.size(), 1);
        QVERIFY2(_f.platform->urls.opened.first().endsWith(QLatin1Char('/') + site), qPrintable(_f.platform->urls.opened.first()));
    }

    // Wide: no grid, and the chart card only with "reports".
    void widePage_data()
    {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("chart");
        QTest::newRow("with reports") << QStringList{"reports"} << true;
        QTest::newRow("without") << QStringList{"payments.view"} << false;
    }
    void widePage()
    {
        QFETCH(QStringList, permissions);
        QFETCH(bool, chart);
        member(ScreenFixture::Layout::wide, permissions);
        // Scripted between member() and show() so the card's first load already has its reply.
        _f.reply("GET", reportsPath, reply());
        show();
        QVERIFY(!_screen->findChild<home::Services *>());
        QVERIFY(_screen->findChild<home::Quick *>());
        // Comparing presence with the row's flag checks both ways: the card shows with reports and
        // is absent without.
        QCOMPARE(last14() != nullptr, chart);
        _f.settle();
        QCOMPARE(reportLoads(), chart ? 1 : 0);
    }

    // In "two days" the total is 52000 + 1500.5 = 53500.5, shown with two decimals. The first
    // label is the day of the month from its date, and the second day has no date, so its label is
    // empty. A refusal and a body without days both show "TSh 0" and no labels.
    void chart_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("without days") << reply() << "TSh 0" << QStringList{};
        QTest::newRow("two days")
            << reply({{"days", QJsonArray{QJsonObject{{"date", "2026-03-04"}, {"received", 52000}, {"completed", 1}},
                                          QJsonObject{{"received", 1500.5}}}}})
            << "TSh 53,500.50" << QStringList{"4", ""};
        QTest::newRow("a refusal") << R"({"success":false,"message":"No"})" << "TSh 0" << QStringList{};
    }
    void chart()
    {
        QFETCH(QString, body);
        QFETCH(QString, total);
        QFETCH(QStringList, labels);
        member(ScreenFixture::Layout::wide, {"reports"});
        // Bodies containing "false" are answered with 422, so the refusal row goes through the
        // error path; the others get 200.
        _f.reply("GET", reportsPath, body, body.contains(QLatin1String("false")) ? 422 : 200);
        show();
        // Even the refusal row ends with a days value, so waiting for it lets every row see the
        // card's finished state.
        QTRY_VERIFY(last14()->days().has_value());
        QCOMPARE(ScreenFixture::child<FitLabel>(last14(), "last14Total")->text(), total);
        auto *bars = ScreenFixture::child<BarChart>(last14(), "last14Chart");
        QStringList shown;
        for (int i = 0; i < labels.size(); ++i)
            shown << bars->shownLabel(i);
        QCOMPARE(shown, labels);
        // With no days the chart collapses to zero height, and the rest, which needs a first bar,
        // is skipped.
        if (labels.isEmpty()) {
            QCOMPARE(bars->height(), 0);
            return;
        }
        QVERIFY(bars->height() >= 200); // the bars, then their labels
        // Pressed and released through the window, as a member's click comes;
        // the tip stays after the release.
        QWindow *window = bars->window()->windowHandle();
        // The first bar's centre is mapped into window coordinates because the press and release
        // go to the QWindow, not the widget.
        const QPoint at = bars->mapTo(bars->window(), bars->barRect(0).center().toPoint());
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        // The tip gives the first day's received amount without decimals, since 52000 is whole,
        // and its single completed payment.
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("4 Mar: TSh 52,000 · 1 payment"));
        QTest::qWait(600); // longer than a tip takes to hide after a button
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("4 Mar: TSh 52,000 · 1 payment"));
        // The reports button moves the app to the "reports" tab.
        ScreenFixture::child<QPushButton>(last14(), "last14Reports")->click();
        QCOMPARE(_f.state->tab, QStringLiteral("reports"));
    }

    // A sale at the till moves the data-change counter and reloads the card;
    // a language change and the dashboard's own rebuilds do not.
    void chartReloads()
    {
        const QString days =
            reply({{"days", QJsonArray{QJsonObject{{"date", "2026-03-04"}, {"received", 100}, {"completed", 1}}}}});
        member(ScreenFixture::Layout::wide, {"reports", "payments.request"});
        _f.reply("GET", reportsPath, days);
        show();
        // One load on show is the baseline the later counts are measured against.
        QTRY_COMPARE(reportLoads(), 1);
        const QPointer<home::Last14> card = last14();

        // The language switch shows as a second home GET. The card must survive it with the same
        // object and report count, and its button must be retranslated.
        _f.switchLanguage(QStringLiteral("sw"));
        QTRY_COMPARE(int(_f.sent("GET", homePath).size()), 2);
        _f.settle();
        QCOMPARE(reportLoads(), 1);
        // Polled because last14() may find the card again only after the rebuild has run. The
        // QPointer would be null had the card been deleted.
        QTRY_COMPARE(last14(), card.data());
        QCOMPARE(ScreenFixture::child<QPushButton>(card, "last14Reports")->text(), QStringLiteral("Ripoti"));

        openTill(_screen);
        QTRY_COMPARE(pageOf(_f.root->top()), QStringLiteral("velmora::TillScreen"));
        // Scripted as a 500 before leaving the till, so the reload that popping triggers gets this
        // failure.
        _f.reply("GET", reportsPath, R"({"success":false,"message":"Down"})", 500);
        _f.root->pop();
        // Popping the till back to home is what sends the second reports load.
        QTRY_COMPARE(reportLoads(), 2);
        _f.settle();
        QCOMPARE(last14(), card.data());
        // A failed reload keeps the days shown, and signs nobody out.
        QCOMPARE(ScreenFixture::child<FitLabel>(card, "last14Total")->text(), QStringLiteral("TSh 100"));
        QVERIFY(_f.state->user.has_value());
    }

    // Holds the reports reply, closes the screen while the request is out, then releases it. The
    // late reply arrives with no screen, and the waits give it time to be handled.
    void chartClosedDuringTheRequest()
    {
        member(ScreenFixture::Layout::wide, {"reports"});
        _f.reply("GET", reportsPath, reply({{"days", QJsonArray{}}}), 200, ScreenFixture::untilReleased);
        show();
        QTRY_COMPARE(reportLoads(), 1);
        _f.closeTop();
        // A null QPointer shows closeTop deleted the screen rather than only hiding it.
        QVERIFY(_screen.isNull());
        _f.release();
        _f.settle();
        QTest::qWait(50);
    }
};

// QTEST_MAIN supplies main with an application object. The moc include is needed because this
// Q_OBJECT class is declared in the .cpp itself.
QTEST_MAIN(TestHomeParts)
#include "tst_home_parts.moc"
