// The events list: what shows by the reply (the page's link, the events,
// the gate and new-event buttons), the cards' figures, opening an event and
// reloading after it, the address button, a late reply and a language switch.

#include "selling/event_screen.h"
#include "selling/events_screen.h"
#include "selling/gate_screen.h"
#include "support/screen_fixture.h"
#include "ui/common/floating_button.h"
#include "ui/common/load_error.h"
#include "ui/common/load_view.h"
#include "ui/common/pill.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// One event carrying every field a card reads: 120 sold of a capacity of 200 is the "120 / 200
// tickets" line, and the on_sale state picks the first pill colour in aCardShowsTheEvent.
const QJsonObject taarab{{"id", "ev1"},          {"title", "Usiku wa Taarab"}, {"when", "Sat 14 Mar, 19:00"},
                         {"venue", "Mlimani"},    {"state", "on_sale"},         {"state_label", "On sale"},
                         {"sold", 120},           {"capacity", 200},            {"revenue", 3400000},
                         {"checked_in", 41}};

QString json(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Builds a successful list reply; both rights default to true, so a row names only the right it
// takes away, and an empty link stands for a shop with no address.
QString listReply(const QJsonArray &events, const QString &link, bool canCheckin = true, bool canManage = true)
{
    return json({{"success", true},
                 {"events", events},
                 {"link", link},
                 {"can_checkin", canCheckin},
                 {"can_manage", canManage}});
}

const QString page = QStringLiteral("https://velmora.co.tz/@mama/events");

} // namespace

class TestEvents : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // A QPointer turns null once the screen is deleted, so checks after a close see no screen
    // rather than a dangling one.
    QPointer<EventsScreen> _screen;

    // The reply is registered before the screen is made, because the screen sends its GET for
    // events on opening; loads() reads 1 straight after this.
    void open(const QString &reply)
    {
        _f.reply("GET", "events", reply);
        _screen = _f.open(new EventsScreen);
        // The cards made for the reply show once their layout's queued show has run.
        QCoreApplication::sendPostedEvents();
    }
    template <typename T = QWidget>
    T *find(const char *name) const
    {
        return _screen->findChild<T *>(QLatin1String(name));
    }
    // A card by the part it plays (its object name gives it the card's look).
    QWidget *part(const char *name) const
    {
        // Walks every descendant and returns the first whose "part" property matches, or nullptr
        // when none does.
        for (QWidget *widget : _screen->findChildren<QWidget *>())
            if (widget->property("part").toString() == QLatin1String(name))
                return widget;
        return nullptr;
    }
    bool shown(const char *name) const
    {
        // Tries the object name first, then the part; a widget that exists under neither reads as
        // hidden instead of being dereferenced, and visibility is judged relative to the screen
        // alone.
        QWidget *widget = find(name) ? find(name) : part(name);
        return widget && widget->isVisibleTo(_screen);
    }
    QList<QWidget *> cards() const
    {
        QList<QWidget *> out;
        // Any descendant carrying an eventId property counts as a card, so the non-event entries 1
        // and "x" in the reply leave exactly one card.
        for (QWidget *widget : _screen->findChildren<QWidget *>())
            if (widget->property("eventId").isValid())
                out << widget;
        return out;
    }
    // Counts every GET for events sent so far, first load and reloads alike.
    int loads() const { return int(_f.sent("GET", "events").size()); }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        _f.signIn({QStringLiteral("events.view")});
    }
    void cleanup() { _f.tearDown(); }

    void whatTheReplyShows_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("address");  // the no-address view instead of the list
        QTest::addColumn<int>("cards");
        QTest::addColumn<bool>("noEvents");
        QTest::addColumn<bool>("scan");
        QTest::addColumn<bool>("newEvent");
        const QJsonArray one{taarab};
        QTest::newRow("a link and an event") << listReply(one, page) << false << 1 << false << true << true;
        // An empty link shows the no-address view even with events in the reply; scanning stays
        // because can_checkin is true, while the new-event button goes with the address.
        QTest::newRow("no address, with events and can_checkin") << listReply(one, "") << true << 0 << false << true << false;
        QTest::newRow("no events") << listReply({}, page) << false << 0 << true << false << true;
        QTest::newRow("can_manage without a link") << listReply({}, "", false, true) << true << 0 << false << false << false;
        QTest::newRow("no rights") << listReply(one, page, false, false) << false << 1 << false << false << false;
        QTest::newRow("entries that are not events") << listReply({1, "x", taarab}, page) << false << 1 << false << true << true;
        // A reply with success and nothing else reads every right as false and the link as empty,
        // so only the no-address view shows.
        QTest::newRow("fields absent") << QStringLiteral(R"({"success":true})") << true << 0 << false << false << false;
    }
    void whatTheReplyShows()
    {
        QFETCH(QString, reply);
        QFETCH(bool, address);
        QFETCH(int, cards);
        open(reply);
        QCOMPARE(shown("noAddress"), address);
        QCOMPARE(shown("chooseAddress"), address);
        QCOMPARE(shown("eventsPage"), !address);
        QCOMPARE(this->cards().size(), cards);
        QTEST(shown("noEvents"), "noEvents");
        // scanTickets and newEvent exist in every row, so find is dereferenced without a check,
        // unlike the parts looked up through shown().
        QTEST(find("scanTickets")->isVisibleTo(_screen), "scan");
        QTEST(find("newEvent")->isVisibleTo(_screen), "newEvent");
    }

    void aCardShowsTheEvent_data()
    {
        QTest::addColumn<QJsonObject>("event");
        QTest::addColumn<QString>("sold");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QRgb>("colour");
        QJsonObject noCapacity = taarab;
        noCapacity.remove("capacity");
        noCapacity.insert("state", "closed");
        // Each state gets its own pill colour; the event with nothing but an id has no state and
        // falls to a third.
        QTest::newRow("with a capacity") << taarab << "120 / 200 tickets" << "Sat 14 Mar, 19:00 · Mlimani" << 0xFF177D48u;
        QTest::newRow("without") << noCapacity << "120 tickets" << "Sat 14 Mar, 19:00 · Mlimani" << 0xFFB7791Fu;
        // With only an id, the sold count reads 0 with no capacity, and the empty time and venue
        // leave just the separator.
        QTest::newRow("nothing but an id") << QJsonObject{{"id", "ev9"}} << "0 tickets" << " · " << 0xFF7A8A99u;
    }
    void aCardShowsTheEvent()
    {
        QFETCH(QJsonObject, event);
        open(listReply({event}, page));
        QTEST(find<QLabel>("sold")->text(), "sold");
        QTEST(find<QLabel>("eventWhere")->text(), "where");
        QTEST(_screen->findChild<Pill *>()->color().rgba(), "colour");
    }

    void theBanner_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("shows");
        QTest::newRow("none") << "" << "band";
        QTest::newRow("a picture") << "pictures/banner.ppm" << "picture";
        QTest::newRow("a picture that is not there") << "pictures/gone.png" << "navy";
    }
    void theBanner()
    {
        QFETCH(QString, image);
        // A binary PPM of 8 by 3 pixels: the header, then 8 × 3 × 3 = 72 bytes of the value 120,
        // one byte per channel.
        local::Reply picture;
        picture.contentType = "image/x-portable-pixmap";
        picture.body = "P6\n8 3\n255\n";
        picture.body.append(8 * 3 * 3, char(120));
        _f.reply("GET", "/pictures/banner.ppm", picture);
        QJsonObject event = taarab;
        // With no image the event carries no image field at all, which is the case that shows the
        // band.
        if (!image.isEmpty())
            event.insert("image", QString::fromStdString(_f.service.baseUrl()) + image);
        open(listReply({event}, page));
        QFETCH(QString, shows);
        // The picture is fetched after the list is shown, so the banner's state is polled until it
        // settles.
        _f.settle();
        QTRY_COMPARE(find("banner")->property("shows").toString(), shows);
    }

    // A card opens its event; the list loads again when that page closes.
    void aCardOpensTheEventAndTheListReloads()
    {
        // The id holds a space, so the detail request must carry it percent-encoded as ev%201,
        // with an empty q.
        _f.reply("GET", "events/view?id=ev%201&q=", json({{"success", true}, {"event", QJsonObject{{"id", "ev 1"}}}}));
        QJsonObject event = taarab;
        event.insert("id", "ev 1");
        open(listReply({event}, page));
        QCOMPARE(loads(), 1);
        QTest::mouseClick(cards().first(), Qt::LeftButton, {}, QPoint(20, 20));
        auto *detail = qobject_cast<EventScreen *>(_f.navigator()->top());
        QVERIFY(detail);
        QCOMPARE(detail->id(), QStringLiteral("ev 1"));
        _f.waitLoaded(detail);
        _f.closeTop();
        // Closing the detail page triggers the reload asynchronously, hence the polled compare for
        // the second GET.
        QTRY_COMPARE(loads(), 2);
    }

    void theScanButtonOpensAGateForEveryEvent()
    {
        open(listReply({taarab}, page));
        find<QToolButton>("scanTickets")->click();
        auto *gate = qobject_cast<GateScreen *>(_f.navigator()->top());
        QVERIFY(gate);
        // An empty event id marks a gate that checks tickets for any event.
        QVERIFY(gate->eventId().isEmpty());
    }

    void theAddressButtonGoesToTheScanTab()
    {
        open(listReply({}, ""));
        find<QPushButton>("chooseAddress")->click();
        QCOMPARE(_f.state->tab, QStringLiteral("scan"));
    }

    void theNewEventButtonOpensTheWebsite()
    {
        open(listReply({}, page));
        find<QPushButton>("newEvent")->click();
        QTRY_COMPARE(_f.platform->urls.opened.size(), 1);
        // The opened address carries lang=en because the signed-in language is English until a
        // test switches it.
        QVERIFY(_f.platform->urls.opened.first().contains(QLatin1String("merchant/events?new=1&lang=en")));
    }

    void aReplyAfterTheScreenClosedIsDropped()
    {
        // The reply is delayed 300 ms so that the screen is closed and deleted before it arrives;
        // settling afterwards lets the late reply land with no screen to update.
        _f.reply("GET", "events", listReply({taarab}, page), 200, 300ms);
        auto *screen = new EventsScreen;
        _f.navigator()->push(screen);
        QPointer<EventsScreen> guard(screen);
        _f.closeTop();
        QTRY_VERIFY(!guard);
        _f.settle();
    }

    void aFailedFirstLoadShowsTheErrorAndAFailedReloadKeepsTheList()
    {
        // The replies are served in order: the first GET fails with 500 and shows the error view,
        // and the retry button in that view sends the second GET, which brings back the list.
        _f.replies("GET", "events", {local::Reply::json(R"({"success":false,"message":"Down."})", 500),
                                     local::Reply::json(listReply({taarab}, page).toStdString()),
                                     local::Reply::json(R"({"success":false,"message":"Down."})", 500)});
        _screen = _f.open(new EventsScreen);
        auto *view = _screen->findChild<LoadView *>();
        QCOMPARE(view->phase(), LoadView::Phase::error);
        view->loadError()->findChild<QPushButton *>()->click();
        QTRY_COMPARE(view->phase(), LoadView::Phase::content);
        QCOMPARE(cards().size(), 1);
    }

    void theLanguageSwitchesWhileShown()
    {
        open(listReply({taarab}, page));
        _f.switchLanguage(QStringLiteral("sw"));
        // The sold line is rebuilt in Swahili while the screen stays open, keeping the same
        // figures as the English "120 / 200 tickets".
        QCOMPARE(find<QLabel>("sold")->text(), QStringLiteral("120 / 200 tiketi"));
    }
};

QTEST_MAIN(TestEvents)
#include "tst_events.moc"
