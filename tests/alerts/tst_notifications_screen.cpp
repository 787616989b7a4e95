#include "alerts/notifications_screen.h"
#include "core/app_state.h"
#include "local_service.h"
#include "support/fakes.h"
#include "ui/common/desk.h"
#include "ui/common/load_error.h"
#include "ui/common/navigator.h"
#include "ui/common/placeholder_page.h"
#include "ui/common/services.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QWheelEvent>

#include <chrono>
#include <memory>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::local::LocalService;
using velmora::local::Reply;
using velmora::test::FakePlatform;

namespace {

const std::string firstPage = "/api/app/notifications?offset=0";
const std::string readPath = "/api/app/notifications/read";

QString entry(const QString &id, bool unread, const QString &url = QString(), const QString &title = QString())
{
    QString json = QStringLiteral(R"j({"id":"%1","title":"%2","text":"Body %1","unread":%3,"tone":"green","when":"Leo, 09:05")j")
                       .arg(id, title.isEmpty() ? QStringLiteral("Title ") + id : title,
                            unread ? QStringLiteral("true") : QStringLiteral("false"));
    if (!url.isEmpty())
        json += QStringLiteral(",\"url\":\"") + url + QLatin1Char('"');
    return json + QLatin1Char('}');
}

Reply page(const QStringList &entries, bool hasMore, int unread)
{
    return Reply::json(QStringLiteral(R"({"success":true,"items":[%1],"has_more":%2,"unread":%3})")
                           .arg(entries.join(QLatin1Char(',')), hasMore ? QStringLiteral("true") : QStringLiteral("false"))
                           .arg(unread)
                           .toStdString());
}

} // namespace

class TestNotificationsScreen : public QObject {
    Q_OBJECT

    LocalService _service;
    std::unique_ptr<FakePlatform> _platform;
    std::unique_ptr<AppState> _state;
    std::unique_ptr<Navigator> _navigator;
    QPointer<NotificationsScreen> _screen;

    void signIn(const QStringList &permissions)
    {
        QJsonObject can;
        for (const QString &key : permissions)
            can.insert(key, true);
        _state->signedInAs(QJsonObject{{"first_name", "Neema"}, {"phone", "255754210387"}, {"can", can}});
    }

    // Opens the inbox on top of a home page and waits for its first load.
    void open()
    {
        _screen = new NotificationsScreen;
        _navigator->push(_screen);
        QTRY_COMPARE(_screen->findChild<QScrollArea *>()->isVisibleTo(_screen), true);
    }

    QList<QLabel *> titles() const
    {
        QList<QLabel *> out;
        for (QWidget *card : _screen->findChildren<QWidget *>(QStringLiteral("noteCard")))
            out << card->findChildren<QLabel *>().first();
        return out;
    }
    QStringList titleTexts() const
    {
        QStringList out;
        for (QLabel *label : titles())
            out << label->text();
        return out;
    }
    QPushButton *button(const char *name) const { return _screen->findChild<QPushButton *>(QLatin1String(name)); }
    QWidget *card(int index) const { return _screen->findChildren<QWidget *>(QStringLiteral("noteCard")).at(index); }
    std::vector<local::Request> reads() const { return _service.requests("POST", readPath); }

private slots:
    void initTestCase() { QVERIFY(_service.start()); }

    void init()
    {
        _service.clearScripts();
        _service.clearRequests();
        _service.script("POST", readPath, Reply::json(R"({"success":true,"unread":0})"));
        _platform = std::make_unique<FakePlatform>();
        setServices(&_platform->services);
        _state = std::make_unique<AppState>(_platform->services, QUrl(QString::fromStdString(_service.baseUrl())));
        _state->api.token = QStringLiteral("T");
        _state->api.lang = QStringLiteral("en");
        signIn({});
        Desk::wide = false;
        _navigator = std::make_unique<Navigator>();
        _navigator->resize(480, 800);
        _navigator->push(new QWidget);
        _navigator->show();
    }
    void cleanup()
    {
        _navigator.reset();
        QTest::qWait(20); // pending reads land
        _state.reset();
        setServices(nullptr);
        _platform.reset();
    }

    void pagesAreAppended()
    {
        _service.script("GET", firstPage, page({entry("n1", true), entry("n2", false)}, true, 5));
        _service.script("GET", "/api/app/notifications?offset=2", page({entry("n3", false)}, false, 4));
        open();
        QCOMPARE(titleTexts(), QStringList({"Title n1", "Title n2"}));
        QCOMPARE(_state->unread, 5);
        QVERIFY(button("showMore")->isVisibleTo(_screen));
        QVERIFY(_screen->findChild<QWidget *>(QStringLiteral("back"))->isVisibleTo(_screen));

        button("showMore")->click();
        QTRY_COMPARE(_screen->items().size(), 3);
        QCOMPARE(titleTexts(), QStringList({"Title n1", "Title n2", "Title n3"}));
        QVERIFY(!button("showMore")->isVisibleTo(_screen));
        QCOMPARE(_state->unread, 4);
    }

    void doubleShowMoreLoadsOnce()
    {
        _service.script("GET", firstPage, page({entry("n1", false), entry("n2", false)}, true, 0));
        Reply slow = page({entry("n3", false)}, true, 0);
        slow.delay = 200ms;
        _service.script("GET", "/api/app/notifications?offset=2", slow);
        open();
        button("showMore")->click();
        QVERIFY(!button("showMore")->isEnabled());
        button("showMore")->click();
        QTRY_COMPARE(_screen->items().size(), 3);
        QTest::qWait(300);
        QCOMPARE(_screen->items().size(), 3);
        QCOMPARE(int(_service.requests("GET", "/api/app/notifications?offset=2").size()), 1);
        QVERIFY(button("showMore")->isEnabled());
    }

    void emptyInboxAndPullToRefresh()
    {
        _service.script("GET", firstPage, page({}, false, 0));
        open();
        auto *placeholder = _screen->findChild<QLabel *>(QStringLiteral("noNotifications"));
        QVERIFY(placeholder->isVisibleTo(_screen));
        QCOMPARE(placeholder->text(), QStringLiteral("No notifications yet."));
        QVERIFY(!button("markAllRead")->isVisibleTo(_screen));

        // The wheel past the top of the list reloads it.
        _service.script("GET", firstPage, page({entry("n1", true)}, false, 1));
        QWidget *viewport = _screen->findChild<QScrollArea *>()->viewport();
        QWheelEvent wheel(QPointF(20, 20), viewport->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        QTRY_COMPARE(titleTexts(), QStringList{"Title n1"});
        QVERIFY(!placeholder->isVisibleTo(_screen));
        QCOMPARE(_state->unread, 1);
        QVERIFY(button("markAllRead")->isVisibleTo(_screen));

        // So does dragging it down from the top.
        _service.script("GET", firstPage, page({entry("n2", true), entry("n1", true)}, false, 2));
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(20, 5));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(20, 100));
        QTRY_COMPARE(titleTexts(), QStringList({"Title n2", "Title n1"}));
    }

    void firstLoadFailureShowsLoadError()
    {
        _service.script("GET", firstPage, Reply::json(R"({"success":false,"message":"Server down"})", 500));
        _screen = new NotificationsScreen;
        _navigator->push(_screen);
        LoadError *error = nullptr;
        QTRY_VERIFY((error = _screen->findChild<LoadError *>()) && error->isVisibleTo(_screen));
        QCOMPARE(error->messageLabel()->text(), QStringLiteral("Server down"));

        _service.script("GET", firstPage, page({entry("n1", false)}, false, 0));
        error->retryButton()->click();
        QTRY_COMPARE(titleTexts(), QStringList{"Title n1"});
        QVERIFY(_screen->findChild<QScrollArea *>()->isVisibleTo(_screen));

        // A failed reload over loaded entries leaves them, without a message.
        _service.script("GET", firstPage, Reply::json(R"({"success":false,"message":"Server down"})", 500));
        QTest::keyClick(_screen, Qt::Key_F5);
        QTRY_COMPARE(int(_service.requests("GET", firstPage).size()), 3);
        QTest::qWait(50);
        QCOMPARE(titleTexts(), QStringList{"Title n1"});
        QVERIFY(_screen->findChild<QScrollArea *>()->isVisibleTo(_screen));
    }

    void markAllRead()
    {
        _service.script("GET", firstPage, page({entry("n1", true), entry("n2", false), entry("n3", true)}, true, 9));
        _service.script("POST", readPath, Reply::json(R"({"success":true,"unread":0})"));
        open();
        QVERIFY(button("markAllRead")->isVisibleTo(_screen));
        QCOMPARE(titles().at(0)->font().weight(), QFont::ExtraBold);

        button("markAllRead")->click();
        QVERIFY(!button("markAllRead")->isVisibleTo(_screen));
        for (const QJsonObject &item : _screen->items())
            QCOMPARE(item.value("unread").toBool(), false);
        QCOMPARE(titles().at(0)->font().weight(), QFont::DemiBold);
        QTRY_COMPARE(int(reads().size()), 1);
        QCOMPARE(reads().at(0).body, std::string(R"({"id":""})"));
        QTRY_COMPARE(_state->unread, 0);
    }

    void openingAnEntry_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QString>("screen");   // title key of the page pushed; "" for none
        QTest::addColumn<QString>("external"); // link opened outside; "" for none
        const QString payouts = "https://velmora.co.tz/merchant/payouts/b12";
        QTest::newRow("payouts, may withdraw") << payouts << QStringList{"withdraw"} << "bulk_payouts" << "";
        QTest::newRow("payouts, may not") << payouts << QStringList{"events.view"} << "" << payouts;
        QTest::newRow("shop") << "https://velmora.co.tz/merchant/shop/orders" << QStringList{"links.view"}
                              << "shop" << "";
        QTest::newRow("events") << "https://velmora.co.tz/merchant/events/e1" << QStringList{"events.view"}
                                << "events" << "";
        QTest::newRow("parts") << "https://velmora.co.tz/merchant/parts" << QStringList{"parts.view"}
                               << "parts" << "";
        QTest::newRow("help page") << "https://velmora.co.tz/help" << QStringList{"withdraw"} << ""
                                   << "https://velmora.co.tz/help";
        QTest::newRow("no link") << "" << QStringList{"withdraw"} << "" << "";
        QTest::newRow("plain http") << "http://velmora.co.tz/help" << QStringList() << "" << "";
        QTest::newRow("script") << "javascript:alert(1)" << QStringList() << "" << "";
        QTest::newRow("dialler") << "tel:+255222900100" << QStringList() << "" << "";
    }
    void openingAnEntry()
    {
        QFETCH(QString, url);
        QFETCH(QStringList, permissions);
        QFETCH(QString, screen);
        QFETCH(QString, external);
        signIn(permissions);
        _service.script("GET", firstPage, page({entry("n1", true, url), entry("n2", false, url)}, false, 1));
        open();

        QTest::mouseClick(card(0), Qt::LeftButton);
        QCOMPARE(_screen->items().at(0).value("unread").toBool(), false);
        QTRY_COMPARE(int(reads().size()), 1);
        QCOMPARE(reads().at(0).body, std::string(R"({"id":"n1"})"));
        if (screen.isEmpty())
            QCOMPARE(_navigator->top(), _screen.data());
        else {
            auto *pushed = qobject_cast<PlaceholderPage *>(_navigator->top());
            QVERIFY(pushed);
            QCOMPARE(pushed->titleKey(), screen);
        }
        QTRY_COMPARE(_platform->urls.opened, external.isEmpty() ? QStringList() : QStringList{"external " + external});

        // An entry already read sends nothing.
        if (_navigator->top() != _screen)
            _navigator->pop();
        QTest::mouseClick(card(1), Qt::LeftButton);
        QTest::qWait(50);
        QCOMPARE(int(reads().size()), 1);
    }

    void serviceTextIsPlainText()
    {
        _service.script("GET", firstPage, page({entry("n1", false, QString(), "<b>Big</b> &amp; <i>bold</i>")}, false, 0));
        open();
        QLabel *title = titles().at(0);
        QCOMPARE(title->text(), QStringLiteral("<b>Big</b> &amp; <i>bold</i>"));
        QCOMPARE(title->textFormat(), Qt::PlainText);
        for (QLabel *label : card(0)->findChildren<QLabel *>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
    }
};

QTEST_MAIN(TestNotificationsScreen)
#include "tst_notifications_screen.moc"
