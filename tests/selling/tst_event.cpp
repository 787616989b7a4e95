// One event: its figures, ticket types and buyers as the reply has them,
// the buyer search as it is sent and kept through reloads, the sales switch
// and when it shows, the buyers' call and send buttons, the website and the
// gate, a late reply and a language switch.

#include "core/writes.h"
#include "selling/event_buyers.h"
#include "selling/event_screen.h"
#include "selling/gate_screen.h"
#include "support/screen_fixture.h"
#include "ui/common/floating_button.h"
#include "ui/common/load_error.h"
#include "ui/common/load_view.h"
#include "ui/common/model_rows.h"
#include "ui/common/switch_button.h"
#include "ui/common/tile.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// Sample event: 120 sold of a 200 capacity shows "120 / 200", revenue shows as TSh 3,400,000,
// checked_in 41 is the inside figure and sales_open true starts the switch checked.
const QJsonObject taarab{{"id", "ev1"},       {"title", "Usiku wa Taarab"}, {"when", "Sat 14 Mar, 19:00"},
                         {"venue", "Mlimani"}, {"state", "on_sale"},         {"state_label", "On sale"},
                         {"sold", 120},        {"capacity", 200},            {"revenue", 3400000},
                         {"checked_in", 41},   {"sales_open", true},         {"link", "https://velmora.co.tz/e/ev1"}};

// Sample order. The whatsapp value holds a blank, slash, question mark and hash, so the send link
// shows each one percent-encoded; phone gains a plus in the call link.
const QJsonObject juma{{"name", "Juma Mwakyusa"}, {"phone", "255754318062"}, {"items", "1 × VIP"},
                       {"code", "K7Q2-M9XW-4TRA"}, {"total", 50000},         {"inside", 1},
                       {"tickets", 2},             {"whatsapp", "+255 754/31?8#062"},
                       {"link", "https://velmora.co.tz/t/K7Q2M9XW4TRA"}};

QString json(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A view reply with `changes` over the sample event (null removes a field).
QString viewReply(const QJsonObject &changes = {}, const QJsonObject &top = {})
{
    QJsonObject event = taarab;
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value().isNull())
            event.remove(it.key());
        else
            event.insert(it.key(), it.value());
    }
    // Defaults: no ticket types, one order, 3 waiting, and both rights. Entries of `top` are
    // inserted as given, a null included, so the "absent" buyers row sends orders as null instead
    // of removing the key.
    QJsonObject reply{{"success", true}, {"event", event},  {"types", QJsonArray()},
                      {"orders", QJsonArray{juma}},    {"waiting", 3}, {"can_manage", true}, {"can_checkin", true}};
    for (auto it = top.begin(); it != top.end(); ++it)
        reply.insert(it.key(), it.value());
    return json(reply);
}

// First load of ev1: the search part is always sent, empty.
const std::string view = "events/view?id=ev1&q=";
// Reply for a sales change that is accepted.
const QString done = QStringLiteral(R"({"success":true,"message":"Ticket sales are closed."})");

} // namespace

class TestEvent : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    QPointer<EventScreen> _screen;

    // Scripts the first load, then opens; the service must answer it before the figures can be
    // read.
    void open(const QString &reply = viewReply(), const QString &id = QStringLiteral("ev1"))
    {
        _f.reply("GET", view, reply);
        _screen = _f.open(new EventScreen(id));
    }
    template <typename T = QWidget>
    T *find(const char *name) const
    {
        return ScreenFixture::child<T>(_screen, name);
    }
    // A card by the part it plays (its object name gives it the card's look).
    QWidget *part(const char *name) const
    {
        for (QWidget *widget : _screen->findChildren<QWidget *>())
            if (widget->property("part").toString() == QLatin1String(name))
                return widget;
        qFatal("no part %s", name);
    }
    // isVisibleTo asks whether the card would show with the screen, whatever the window's own
    // state.
    bool salesShown() const { return part("salesCard")->isVisibleTo(_screen); }
    SwitchButton *salesSwitch() const { return _screen->findChild<SwitchTile *>()->toggle(); }
    // Query strings of every view load in the order sent, so tests check both how many loads went
    // out and what each searched.
    QStringList loadsSent() const
    {
        QStringList out;
        for (const local::Request &request : _f.service.requests())
            if (request.method == "GET" && request.path == "/api/app/events/view")
                out << QString::fromStdString(request.target).section(QLatin1Char('?'), 1);
        return out;
    }
    // The search goes out on Return, not on each key typed.
    void search(const QString &text)
    {
        QLineEdit *field = find<QLineEdit>("searchBuyers");
        field->setText(text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    void clickBuyer(events::BuyerPainter::Target target)
    {
        auto *rows = find<ModelRows>("buyers");
        const QRect row = rows->rowRect(0);
        // The button's place comes from the painter's own geometry inside row 0, so the click
        // follows any layout change.
        const QRect button = events::BuyerPainter::buttonRect(row.size(), target);
        QTest::mouseClick(rows, Qt::LeftButton, {}, row.topLeft() + button.center());
    }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        _f.signIn({QStringLiteral("events.view")});
        // Scripted for every test, since reloads in several tests carry this search.
        _f.reply("GET", "events/view?id=ev1&q=juma", viewReply());
    }
    void cleanup() { _f.tearDown(); }

    void theFigures_data()
    {
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<QString>("sold");
        QTest::addColumn<QString>("title");
        QTest::newRow("with a capacity") << QJsonObject() << "120 / 200" << "Usiku wa Taarab";
        // Without a capacity only the count shows; without a title the app bar falls back to
        // "Event Tickets".
        QTest::newRow("without a capacity or title") << QJsonObject{{"capacity", QJsonValue()}, {"title", QJsonValue()}}
                                                     << "120" << "Event Tickets";
    }
    void theFigures()
    {
        QFETCH(QJsonObject, changes);
        open(viewReply(changes));
        QTEST(find<QLabel>("tickets_sold")->text(), "sold");
        QCOMPARE(find<QLabel>("inside_word")->text(), QStringLiteral("41"));
        QCOMPARE(find<QLabel>("ticket_money")->text(), QStringLiteral("TSh 3,400,000"));
        QCOMPARE(find<QLabel>("waiting_payment")->text(), QStringLiteral("3"));
        // Time and venue are joined on two lines.
        QCOMPARE(find<QLabel>("where")->text(), QStringLiteral("Sat 14 Mar, 19:00\nMlimani"));
        QTEST(find<QLabel>("appBarTitle")->text(), "title");
    }

    // Subtitle parts are joined with " · ". A price of 0 or none reads "Free", a missing quantity
    // drops "/ n", held 0 drops the waiting part, removed adds "(removed)" to the title, and a
    // missing checked_in counts as 0 inside.
    void aTicketTypeRow_data()
    {
        QTest::addColumn<QJsonObject>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("inside");
        QTest::newRow("priced, with a quantity and held tickets")
            << QJsonObject{{"name", "VIP"}, {"price", 50000}, {"sold", 40}, {"quantity", 50}, {"held", 2}, {"checked_in", 7}}
            << "VIP" << "TSh 50,000 · Sold: 40 / 50 · Waiting for payment: 2" << "7 Inside";
        QTest::newRow("price 0, held 0")
            << QJsonObject{{"name", "Kiingilio"}, {"price", 0}, {"sold", 60}, {"held", 0}}
            << "Kiingilio" << "Free · Sold: 60" << "0 Inside";
        QTest::newRow("no price, removed")
            << QJsonObject{{"name", "Watoto"}, {"removed", true}, {"sold", 3}}
            << "Watoto (removed)" << "Free · Sold: 3" << "0 Inside";
    }
    void aTicketTypeRow()
    {
        QFETCH(QJsonObject, type);
        open(viewReply({}, {{"types", QJsonArray{type}}}));
        auto *tile = part("ticketType")->findChild<Tile *>();
        QTEST(tile->titleLabel()->text(), "title");
        QTEST(tile->subtitleLabel()->text(), "subtitle");
        QTEST(find<QLabel>("typeInside")->text(), "inside");
    }

    // The search is trimmed, inner blanks go as "+", a typed "+" as %2B, and "&" and "=" are
    // encoded so typed text stays inside q.
    void theSearchAsSent_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("query");
        QTest::newRow("trimmed, inner blank as +") << "  a b  " << "id=ev1&q=a+b";
        QTest::newRow("a plus of its own") << "x+y" << "id=ev1&q=x%2By";
        QTest::newRow("an ampersand cannot add a field") << "a&id=2" << "id=ev1&q=a%26id%3D2";
        QTest::newRow("blank") << "   " << "id=ev1&q=";
    }
    void theSearchAsSent()
    {
        QFETCH(QString, typed);
        QFETCH(QString, query);
        _f.reply("GET", "events/view?" + query.toStdString(), viewReply());
        open();
        search(typed);
        // Two loads: the opening one and the search.
        QTRY_COMPARE(loadsSent().size(), 2);
        QCOMPARE(loadsSent().last(), query);
    }

    void theEventIdGoesThroughTheHelper()
    {
        // An id holding "&" and "=" is encoded in the view load and again in the website address,
        // which also carries tab=edit and the language.
        _f.reply("GET", "events/view?id=a%26b%3Dc&q=", viewReply());
        _screen = _f.open(new EventScreen(QStringLiteral("a&b=c")));
        find<QPushButton>("editOnWebsite")->click();
        QTRY_COMPARE(_f.platform->urls.opened.size(), 1);
        QVERIFY2(_f.platform->urls.opened.first().contains(QLatin1String("merchant/events?event=a%26b%3Dc&tab=edit&lang=en")),
                 qPrintable(_f.platform->urls.opened.first()));
    }

    // The search stays through the reload after a sales change and after the gate.
    void theSearchIsKeptOnReload()
    {
        // An accepted change, so a reload follows it.
        _f.reply("POST", "events/sales", done);
        open();
        search(QStringLiteral("juma"));
        QTRY_COMPARE(loadsSent().size(), 2);
        salesSwitch()->click();
        QTRY_COMPARE(loadsSent().size(), 3);
        find<FloatingButton>("scanTickets")->click();
        QVERIFY(qobject_cast<GateScreen *>(_f.navigator()->top()));
        _f.closeTop();
        QTRY_COMPARE(loadsSent().size(), 4);
        // Every load after the first keeps the search: the one from Return, the one after the
        // sales change and the one after the gate.
        QCOMPARE(loadsSent().mid(1), QStringList(3, QStringLiteral("id=ev1&q=juma")));
    }

    void theSalesSwitchShows_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("manage");
        QTest::addColumn<bool>("shown");
        // Only on_sale and closed events show the switch, and only to a manager; the edit button
        // follows the manage right alone.
        QTest::newRow("on sale, a manager") << "on_sale" << true << true;
        QTest::newRow("closed, a manager") << "closed" << true << true;
        QTest::newRow("cancelled") << "cancelled" << true << false;
        QTest::newRow("ended") << "ended" << true << false;
        QTest::newRow("not a manager") << "on_sale" << false << false;
    }
    void theSalesSwitchShows()
    {
        QFETCH(QString, state);
        QFETCH(bool, manage);
        open(viewReply({{"state", state}}, {{"can_manage", manage}}));
        QTEST(salesShown(), "shown");
        QCOMPARE(find("editOnWebsite")->isVisibleTo(_screen), manage);
    }

    // The switch keeps what the service last sent: after a success the
    // reload brings the new position, after a failure it stays.
    void aSalesChange_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("after");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("red");
        QTest::newRow("accepted") << 200 << done << false << "Ticket sales are closed." << false;
        QTest::newRow("refused") << 422 << R"({"success":false,"message":"Not now."})" << true << "Not now." << true;
    }
    void aSalesChange()
    {
        QFETCH(int, status);
        QFETCH(QString, reply);
        // The 100 ms delay leaves time to check the switch between the click and the answer.
        _f.reply("POST", "events/sales", reply, status, 100ms);
        open();
        // Any later view load reports sales closed, so a reload after acceptance moves the switch.
        _f.replies("GET", view, {local::Reply::json(viewReply({{"sales_open", false}}).toStdString())});
        QVERIFY(salesSwitch()->isChecked());
        salesSwitch()->click();
        // The switch does not move on the click; it waits for what the service sends.
        QVERIFY(salesSwitch()->isChecked());
        QTRY_VERIFY(_f.shownToast());
        QTEST(_f.shownToast()->message(), "toast");
        QTEST(_f.shownToast()->isError(), "red");
        _f.settle();
        QTEST(salesSwitch()->isChecked(), "after");
        // Switching off sends open as the string "0".
        QCOMPARE(_f.sent("POST", "events/sales").front().body, std::string(R"({"id":"ev1","open":"0"})"));
        // Only an accepted change reloads.
        QCOMPARE(loadsSent().size(), status == 200 ? 2 : 1);
    }

    // The page opened again while a change of its sales without an answer is
    // being checked, its own load failing too: it says the event is being
    // checked over its load error, not only that Velmora could not be reached.
    void openedAgainDuringTheCheck()
    {
        // A 30 ms back-off brings Writes to its checking phase within the test's wait.
        Writes::instance()->backOff = {30ms};
        open();
        _f.reply("POST", "events/sales", local::Reply::unanswered());
        // The list of events too: else the check may settle on it while no page shows.
        for (const std::string &load : {view, std::string("events")})
            _f.reply("GET", load, local::Reply::unanswered());
        salesSwitch()->click();
        // The key pairs the write path with the event id.
        QTRY_COMPARE(Writes::instance()->phase(QStringLiteral("events/sales#ev1")), Writes::Phase::checking);
        _f.closeTop();
        auto *again = new EventScreen(QStringLiteral("ev1"));
        _f.navigator()->push(again);
        // The page pushed again loads into a LoadView whose own load never answers, so it ends in
        // error.
        auto *body = again->findChild<LoadView *>();
        QTRY_COMPARE(body->phase(), LoadView::Phase::error);
        QTRY_VERIFY(body->loadError()->noteLabel()->isVisibleTo(body));
        QCOMPARE(body->loadError()->noteLabel()->text(), uiText(QStringLiteral("view_checking")));
        // Reopening does not send the change again.
        QCOMPARE(_f.sent("POST", "events/sales").size(), std::size_t(1));
    }

    // One change of the sales at a time: a second turn while one runs sends nothing.
    void oneTurnAtATime()
    {
        // The 200 ms delay keeps the first change running while the second click lands.
        _f.reply("POST", "events/sales", done, 200, 200ms);
        // Sales start closed, so the click asks to open them.
        open(viewReply({{"sales_open", false}}));
        salesSwitch()->click();
        salesSwitch()->click();
        QTRY_COMPARE(_f.sent("POST", "events/sales").size(), std::size_t(1));
        _f.settle();
        QCOMPARE(_f.sent("POST", "events/sales").size(), std::size_t(1));
        // After the answer the switch can be used again.
        QVERIFY(salesSwitch()->isEnabled());
    }

    // The issue's case: a slow answer for an earlier search must not replace
    // the newer one, in either order of arrival; the field and the list agree.
    void anOvertakenSearchIsDropped_data()
    {
        QTest::addColumn<int>("jumaMs");
        QTest::addColumn<int>("aminaMs");
        QTest::newRow("the earlier search answers last") << 400 << 0;
        QTest::newRow("the earlier search answers first") << 0 << 400;
    }
    void anOvertakenSearchIsDropped()
    {
        QFETCH(int, jumaMs);
        QFETCH(int, aminaMs);
        QJsonObject amina = juma;
        amina.insert(QStringLiteral("name"), QStringLiteral("Amina Said"));
        open();
        _f.reply("GET", "events/view?id=ev1&q=Juma", viewReply(), 200, std::chrono::milliseconds(jumaMs));
        _f.reply("GET", "events/view?id=ev1&q=Amina", viewReply({}, {{"orders", QJsonArray{amina}}}), 200,
                 std::chrono::milliseconds(aminaMs));
        search(QStringLiteral("Juma"));
        search(QStringLiteral("Amina"));
        // Three loads: the opening one and two searches.
        QTRY_COMPARE(loadsSent().size(), 3);
        _f.settle();
        QCOMPARE(find<QLineEdit>("searchBuyers")->text(), QStringLiteral("Amina"));
        auto *rows = _screen->findChild<events::BuyerRows *>();
        QCOMPARE(rows->rowCount(), 1);
        // Whatever order the replies arrive in, the list matches the text still in the field.
        QCOMPARE(rows->order(0).value(QStringLiteral("name")).toString(), QStringLiteral("Amina Said"));
    }

    // With the keyboard, Right moves the mark to send and Left back to call; Enter or Space
    // presses the marked button. The call link is tel: with the plus-prefixed phone; the send link
    // carries the encoded number and "name: link" as text.
    void theBuyerButtons_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<QList<int>>("keys"); // none: a click on the button
        QTest::addColumn<QString>("opened");
        const QString call = QStringLiteral("external tel:+255754318062");
        const QString send = QStringLiteral(
            "external https://wa.me/%2B255%20754%2F31%3F8%23062?text=Juma%20Mwakyusa%3A%20https%3A%2F%2Fvelmora.co.tz%2Ft%2FK7Q2M9XW4TRA");
        const int toCall = int(events::BuyerPainter::Target::call);
        const int toSend = int(events::BuyerPainter::Target::send);
        QTest::newRow("call") << toCall << QList<int>() << call;
        QTest::newRow("send tickets") << toSend << QList<int>() << send;
        QTest::newRow("Enter calls") << toCall << QList<int>{Qt::Key_Return} << call;
        QTest::newRow("Space calls") << toCall << QList<int>{Qt::Key_Space} << call;
        QTest::newRow("Right, Enter sends") << toSend << QList<int>{Qt::Key_Right, Qt::Key_Return} << send;
        QTest::newRow("Right, Left, Space calls") << toCall << QList<int>{Qt::Key_Right, Qt::Key_Left, Qt::Key_Space} << call;
    }
    void theBuyerButtons()
    {
        QFETCH(int, target);
        QFETCH(QList<int>, keys);
        open();
        if (keys.isEmpty()) {
            clickBuyer(events::BuyerPainter::Target(target));
        } else {
            auto *rows = find<ModelRows>("buyers");
            // Focus is set with a tab reason and waited for, so the keys reach the rows.
            rows->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(rows->hasFocus());
            for (const int key : std::as_const(keys))
                QTest::keyClick(rows, Qt::Key(key));
            // The button pressed is the one marked.
            const QRect row = rows->rowRect(0);
            // chosenButtonRect is in the rows' coordinates, so the painter's rect is moved by the
            // row's corner.
            QCOMPARE(rows->chosenButtonRect(),
                     events::BuyerPainter::buttonRect(row.size(), events::BuyerPainter::Target(target))
                         .translated(row.topLeft()));
        }
        QTRY_COMPARE(_f.platform->urls.opened.size(), 1);
        QTEST(_f.platform->urls.opened.first(), "opened");
    }

    void buyers_data()
    {
        QTest::addColumn<QJsonValue>("orders");
        QTest::addColumn<bool>("none");
        QTest::newRow("one") << QJsonValue(QJsonArray{juma}) << false;
        QTest::newRow("empty") << QJsonValue(QJsonArray()) << true;
        // A null orders value shows the empty text just as an empty array does.
        QTest::newRow("absent") << QJsonValue() << true;
    }
    void buyers()
    {
        QFETCH(QJsonValue, orders);
        QFETCH(bool, none);
        open(viewReply({}, {{"orders", orders}}));
        QCOMPARE(find("noBuyers")->isVisibleTo(_screen), none);
        QCOMPARE(find("buyers")->isVisibleTo(_screen), !none);
    }

    void theGateGetsTheEvent_data()
    {
        QTest::addColumn<QJsonValue>("title");
        QTest::addColumn<QString>("shown");
        QTest::newRow("titled") << QJsonValue("Usiku wa Taarab") << "Usiku wa Taarab";
        // Without a title the gate shows "Scan tickets".
        QTest::newRow("no title") << QJsonValue() << "Scan tickets";
    }
    void theGateGetsTheEvent()
    {
        QFETCH(QJsonValue, title);
        open(viewReply({{"title", title}}));
        find<FloatingButton>("scanTickets")->click();
        auto *gate = qobject_cast<GateScreen *>(_f.navigator()->top());
        QVERIFY(gate);
        QCOMPARE(gate->eventId(), QStringLiteral("ev1"));
        QTEST(ScreenFixture::child<QLabel>(gate, "appBarTitle")->text(), "shown");
        _f.closeTop();
        // Closing the gate reloads the event.
        QTRY_COMPARE(loadsSent().size(), 2);
    }

    void noGateWithoutTheRight()
    {
        // Without the check-in right the scan button stays hidden.
        open(viewReply({}, {{"can_checkin", false}}));
        QVERIFY(!find("scanTickets")->isVisibleTo(_screen));
    }

    void aReplyAfterTheScreenClosedIsDropped()
    {
        // The 300 ms delay lets the screen be closed and deleted before its reply comes.
        _f.reply("GET", view, viewReply(), 200, 300ms);
        QPointer<EventScreen> screen = new EventScreen(QStringLiteral("ev1"));
        _f.navigator()->push(screen);
        _f.closeTop();
        QTRY_VERIFY(!screen);
        // The late reply is delivered after deletion; the test checks only that the run goes on.
        _f.settle();
    }

    void theLanguageSwitchesWhileShown()
    {
        open(viewReply({}, {{"types", QJsonArray{QJsonObject{{"name", "Watoto"}, {"removed", true}}}}}));
        _f.switchLanguage(QStringLiteral("sw"));
        // The removed type has no price or sold figure: Free and 0 in Swahili.
        QCOMPARE(part("ticketType")->findChild<Tile *>()->subtitleLabel()->text(), QStringLiteral("Bure · Zimeuzwa: 0"));
        QCOMPARE(find<QLineEdit>("searchBuyers")->placeholderText().isEmpty(), false);
    }
};

// QTEST_MAIN creates the application and runs the slots.
QTEST_MAIN(TestEvent)
#include "tst_event.moc"
