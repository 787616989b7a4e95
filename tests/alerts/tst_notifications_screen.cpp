/*
 * Tests the notifications screen end to end by registering canned JSON replies with ScreenFixture,
 * opening the screen, then driving it with clicks, keys, wheel and drag events. Each test checks
 * the cards, the buttons, the shared unread count in _f.state and the requests the fixture
 * recorded. The entry and page helpers build the JSON for one notification and for one reply page,
 * so each test states its data inline. init runs before every test, signs in with no permissions
 * and answers every read POST with an unread count of zero. A test that needs another read reply,
 * layout or set of permissions must register or rebuild it after that.
 */
#include "alerts/notifications_screen.h"
#include "core/translations.h"
#include "support/member_input.h"
#include "support/screen_fixture.h"
#include "ui/common/load_error.h"
#include "ui/common/load_view.h"
#include "ui/common/pages.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// The first page is asked at offset 0. The tests expect each later page's offset to count the
// entries received so far.
const std::string firstPage = "notifications?offset=0";
// A POST here carries {"id":...}. markAllRead expects an empty id, and the other tests expect one
// entry's id.
const std::string readPath = "notifications/read";

// Builds one notification as JSON text, with %1 as the id, %2 as the title and %3 as the unread
// flag. The title defaults to "Title " plus the id, so entry("n1", true) gives the title "Title
// n1" and the text "Body n1". Arguments are pasted in unescaped, so they must not contain quotes
// or backslashes.
QString entry(const QString &id, bool unread, const QString &url = QString(), const QString &title = QString())
{
    // The object is left open here so the optional keys can be appended before the closing brace
    // is added at the end.
    QString json = QStringLiteral(R"j({"title":"%2","text":"Body %1","unread":%3,"tone":"green","when":"Leo, 09:05")j")
                       .arg(id, title.isEmpty() ? QStringLiteral("Title ") + id : title,
                            unread ? QStringLiteral("true") : QStringLiteral("false"));
    // Leaving out the id key gives an entry without an id, as entryWithoutIdMarksNothing uses.
    if (!id.isEmpty())
        json += QStringLiteral(",\"id\":\"") + id + QLatin1Char('"');
    if (!url.isEmpty())
        json += QStringLiteral(",\"url\":\"") + url + QLatin1Char('"');
    return json + QLatin1Char('}');
}

// Wraps the entries in a successful reply. has_more decides whether "Show more" is offered, and
// unread is the total that the tests expect to see in _f.state->unread.
QString page(const QStringList &entries, bool hasMore, int unread)
{
    // The first arg fills %1 and %2 together, and the int arg then fills %3. For example, page({},
    // false, 0) yields "items":[],"has_more":false,"unread":0.
    return QStringLiteral(R"({"success":true,"items":[%1],"has_more":%2,"unread":%3})")
        .arg(entries.join(QLatin1Char(',')), hasMore ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(unread);
}

} // namespace

// One fixture serves every test. init and cleanup reset it around each one.
class TestNotificationsScreen : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // A QPointer clears itself when the screen is deleted, which lets the closing tests check
    // isNull after closeTop.
    QPointer<NotificationsScreen> _screen;

    // Tests register their replies before calling this, so the first page request finds its
    // answer.
    void open() { _screen = _f.open(new NotificationsScreen); }

    // Takes the first QLabel under each card, in findChildren order, as that card's title. The
    // tests treat this order as the order the cards are displayed in.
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
    // Finds a button by object name. A wrong name gives null, and the check that uses it then
    // crashes.
    QPushButton *button(const char *name) const { return _screen->findChild<QPushButton *>(QLatin1String(name)); }
    // Indexes the cards the same way titles() does. An index past the end fails the at() bounds
    // check.
    QWidget *card(int index) const { return _screen->findChildren<QWidget *>(QStringLiteral("noteCard")).at(index); }
    // Returns the read POSTs in the order they were sent.
    std::vector<local::Request> reads() const { return _f.sent("POST", readPath); }
    LoadView *body() const { return _screen->findChild<LoadView *>(); }

private slots:
    // The service starts once for the whole run. If it fails to start, the failed check stops the
    // run.
    void initTestCase() { QVERIFY(_f.startService()); }

    // Every test starts with a fresh fixture and a signed-in member with no permissions. The
    // default read reply lets any click on an unread entry get an answer.
    void init()
    {
        _f.setUp();
        _f.reply("POST", readPath, QStringLiteral(R"({"success":true,"unread":0})"));
        _f.signIn({});
    }
    void cleanup() { _f.tearDown(); }

    void pagesAreAppended_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::newRow("narrow") << false;
        QTest::newRow("wide") << true;
    }
    // Runs once per layout. The wide row throws away the setUp done by init, rebuilds the fixture
    // in the wide layout and signs in again. The second page is asked at offset 2 because the
    // first page held two entries, and its unread count of 4 replaces the 5 from the first page.
    void pagesAreAppended()
    {
        QFETCH(bool, wide);
        if (wide) {
            _f.tearDown();
            _f.setUp(ScreenFixture::Layout::wide);
            _f.signIn({});
        }
        _f.reply("GET", firstPage, page({entry("n1", true), entry("n2", false)}, true, 5));
        _f.reply("GET", "notifications?offset=2", page({entry("n3", false)}, false, 4));
        open();
        QCOMPARE(titleTexts(), QStringList({"Title n1", "Title n2"}));
        QCOMPARE(_f.state->unread, 5);
        // isVisibleTo checks visibility relative to the screen, so the check does not depend on
        // the window being shown.
        QVERIFY(button("showMore")->isVisibleTo(_screen));
        // QTRY_ polls until the condition holds or the timeout expires.
        QTRY_VERIFY(_screen->findChild<PageBar *>()->backButton()->isVisible());

        button("showMore")->click();
        QTRY_COMPARE(_screen->items().size(), 3);
        QCOMPARE(titleTexts(), QStringList({"Title n1", "Title n2", "Title n3"}));
        // The second page says has_more is false, so the button goes away.
        QVERIFY(!button("showMore")->isVisibleTo(_screen));
        QCOMPARE(_f.state->unread, 4);
    }

    // "Show more" and "Mark all read", pressed with the mouse or the keyboard,
    // leave the member where they were: after "Show more" the first new entry
    // has the keyboard and is in view; "Mark all read" leaves the list where
    // it was, the keyboard on an entry in view.
    void pressesKeepThePlace_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<bool>("byKey");
        QTest::newRow("show more, mouse") << QStringLiteral("showMore") << false;
        QTest::newRow("show more, keyboard") << QStringLiteral("showMore") << true;
        QTest::newRow("mark all read, mouse") << QStringLiteral("markAllRead") << false;
        QTest::newRow("mark all read, keyboard") << QStringLiteral("markAllRead") << true;
    }
    // Uses two pages of ten unread entries each, so "Show more" asks for offset 10 and the list
    // ends with 20 items. The window is activated first so focus checks through
    // QApplication::focusWidget are meaningful.
    void pressesKeepThePlace()
    {
        QFETCH(QString, press);
        QFETCH(bool, byKey);
        QStringList first;
        QStringList second;
        for (int i = 0; i < 10; ++i) {
            first << entry(QStringLiteral("a%1").arg(i), true);
            second << entry(QStringLiteral("b%1").arg(i), true);
        }
        _f.reply("GET", firstPage, page(first, true, 20));
        _f.reply("GET", "notifications?offset=10", page(second, false, 20));
        open();
        _screen->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_screen->window()));
        auto *area = _screen->findChild<QScrollArea *>(QStringLiteral("notificationList"));
        QScrollBar *bar = area->verticalScrollBar();
        // Without a scroll range, the in-view and scroll-position checks below would pass
        // trivially.
        QTRY_VERIFY(bar->maximum() > 0);
        // A widget counts as in view only if the viewport, in global coordinates, fully contains
        // its rectangle.
        const auto inView = [area](QWidget *widget) {
            const QRect shown(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
            return shown.contains(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
        };
        QPushButton *pressed = button(press.toLatin1().constData());
        // "Show more" sits at the end of the list, so it is scrolled into view first. For "Mark
        // all read", the list is scrolled halfway so that a kept position can be told apart from
        // the top or the bottom.
        if (press == QLatin1String("showMore"))
            area->ensureWidgetVisible(pressed);
        else
            bar->setValue(bar->maximum() / 2);
        const int before = bar->value();
        if (byKey) {
            pressed->setFocus(Qt::TabFocusReason);
            // With a null widget, QTest sends the key to the focus widget, which is the button
            // focused on the line above.
            QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Space);
        } else {
            velmora::test::clickThrough(pressed);
        }

        if (press == QLatin1String("showMore")) {
            // The first page filled indexes 0 to 9, so card(10) is the first entry of the new
            // page.
            QTRY_COMPARE(_screen->items().size(), 20);
            QTRY_COMPARE(QApplication::focusWidget(), card(10));
            QTRY_VERIFY(inView(card(10)));
            QVERIFY(bar->value() > 0);
        } else {
            // The button hides once nothing is unread. The pending events are then processed so
            // any scroll change lands before the position is compared.
            QTRY_VERIFY(!pressed->isVisible());
            QTRY_VERIFY(reads().size() == 1);
            QCoreApplication::processEvents();
            QCOMPARE(bar->value(), before);
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused && focused->objectName() == QLatin1String("noteCard"));
            QVERIFY(inView(focused));
        }
    }

    // Entries that came in after the first page push the shown ones down
    // the service's list: "Show more" asks from the entries received and
    // shows none of them twice, a page of nothing new included.
    void showMoreSkipsEntriesAlreadyShown_data()
    {
        // Each string holds the ids of one "Show more" reply, and a "+" token marks has_more as
        // true. In "one came in", the first page shows n6 n5 n4, so the screen asks offset 3. It
        // gets n4 n3 n2, where n4 is already shown, and must add only n3 and n2. It then asks
        // offset 6, the count received including the repeat. In the second row, the whole first
        // reply repeats the first page, and nothing is added.
        QTest::addColumn<QStringList>("pages"); // after the first page, what each "Show more" gets
        QTest::addColumn<QStringList>("offsets");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("one came in") << QStringList{"n4 n3 n2 +", "n1"} << QStringList{"3", "6"}
                                     << QStringList{"n6", "n5", "n4", "n3", "n2", "n1"};
        QTest::newRow("a page of them came in") << QStringList{"n6 n5 n4 +", "n3 n2 n1"} << QStringList{"3", "6"}
                                                << QStringList{"n6", "n5", "n4", "n3", "n2", "n1"};
    }
    void showMoreSkipsEntriesAlreadyShown()
    {
        QFETCH(QStringList, pages);
        QFETCH(QStringList, offsets);
        QFETCH(QStringList, shown);
        _f.reply("GET", firstPage, page({entry("n6", false), entry("n5", false), entry("n4", false)}, true, 0));
        for (qsizetype i = 0; i < pages.size(); ++i) {
            QStringList words = pages.at(i).split(QLatin1Char(' '));
            // removeAll returns the number of "+" tokens removed, so any "+" sets has_more.
            const bool more = words.removeAll(QStringLiteral("+")) > 0;
            QStringList entries;
            for (const QString &id : words)
                entries << entry(id, false);
            _f.reply("GET", "notifications?offset=" + offsets.at(i).toStdString(), page(entries, more, 0));
        }
        open();
        for (qsizetype i = 0; i < pages.size(); ++i) {
            QVERIFY(button("showMore")->isVisibleTo(_screen));
            // Counts the requests before the click and waits for a new one. The last recorded
            // target is then compared with the full path, which carries the prefix that the reply
            // paths leave out.
            const size_t asked = _f.service.requests().size();
            QTest::mouseClick(button("showMore"), Qt::LeftButton);
            QTRY_VERIFY(_f.service.requests().size() > asked);
            _f.settle();
            QCOMPARE(_f.service.requests().back().target, "/api/app/notifications?offset=" + offsets.at(i).toStdString());
        }
        QStringList ids;
        for (const QJsonObject &item : _screen->items())
            ids << item.value("id").toString();
        QCOMPARE(ids, shown);
        // Comparing the card count with the item count shows that no entry got a second card.
        QCOMPARE(int(_screen->findChildren<QWidget *>(QStringLiteral("noteCard")).size()), int(shown.size()));
        QVERIFY(!button("showMore")->isVisibleTo(_screen));
    }

    // The keyboard in the list: Up and Down go from card to card, and F5
    // keeps it on the card of the same entry, wherever that entry now lies.
    void theKeyboardStaysOnItsCard()
    {
        // Down on the last card keeps the focus there. After F5 brings two new entries to the top,
        // n2 moves from index 1 to index 3 and the focus must follow it. Return on n3, which is
        // still unread, posts a read for n3 alone.
        _f.reply("GET", firstPage, page({entry("n3", true), entry("n2", true), entry("n1", false)}, false, 2));
        open();
        card(0)->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(card(0)->hasFocus());
        QTest::keyClick(card(0), Qt::Key_Down);
        QVERIFY(card(1)->hasFocus());
        QTest::keyClick(card(1), Qt::Key_Down);
        QVERIFY(card(2)->hasFocus());
        QTest::keyClick(card(2), Qt::Key_Down);
        QVERIFY(card(2)->hasFocus());
        QTest::keyClick(card(2), Qt::Key_Up);
        QVERIFY(card(1)->hasFocus());

        _f.reply("GET", firstPage,
                 page({entry("n5", true), entry("n4", true), entry("n3", true), entry("n2", true), entry("n1", false)},
                      false, 4));
        // F5 is sent to whichever card has the focus, which is card(1) here.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
        QTRY_COMPARE(_screen->items().size(), 5);
        QTRY_VERIFY(card(3)->hasFocus());
        QCOMPARE(titles().at(3)->text(), QStringLiteral("Title n2"));
        QTest::keyClick(card(3), Qt::Key_Up);
        QVERIFY(card(2)->hasFocus());
        QTest::keyClick(card(2), Qt::Key_Return);
        QTRY_COMPARE(int(reads().size()), 1);
        QCOMPARE(reads().at(0).body, std::string(R"({"id":"n3"})"));

        // An entry that went: the keyboard stays in the list.
        _f.reply("GET", firstPage, page({entry("n1", false)}, false, 0));
        // The reload keeps only n1, so the focused n3 disappears and the focus must land on the
        // only card left.
        QTest::keyClick(card(2), Qt::Key_F5);
        QTRY_COMPARE(_screen->items().size(), 1);
        QTRY_VERIFY(card(0)->hasFocus());
    }

    // The second page is delayed. Meanwhile the disabled button makes the second click a no-op, so
    // exactly one offset-2 request is sent. That page says has_more is true, so the button is
    // enabled again afterwards.
    void doubleShowMoreLoadsOnce()
    {
        _f.reply("GET", firstPage, page({entry("n1", false), entry("n2", false)}, true, 0));
        // The arguments after the body are taken here as the status code and the delay before the
        // reply.
        _f.reply("GET", "notifications?offset=2", page({entry("n3", false)}, true, 0), 200, 200ms);
        open();
        button("showMore")->click();
        QVERIFY(!button("showMore")->isEnabled());
        button("showMore")->click();
        QTRY_COMPARE(_screen->items().size(), 3);
        _f.settle();
        QCOMPARE(_screen->items().size(), 3);
        QCOMPARE(int(_f.sent("GET", "notifications?offset=2").size()), 1);
        QVERIFY(button("showMore")->isEnabled());
    }

    void emptyInboxAndPullToRefresh()
    {
        // An empty first page shows the placeholder and hides "Mark all read", since nothing is
        // unread.
        _f.reply("GET", firstPage, page({}, false, 0));
        open();
        auto *placeholder = _screen->findChild<QLabel *>(QStringLiteral("noNotifications"));
        QVERIFY(placeholder->isVisibleTo(_screen));
        QCOMPARE(placeholder->text(), QStringLiteral("No notifications yet."));
        QVERIFY(!button("markAllRead")->isVisibleTo(_screen));

        // The wheel past the top of the list reloads it.
        _f.reply("GET", firstPage, page({entry("n1", true)}, false, 1));
        QWidget *viewport = _screen->findChild<QScrollArea *>()->viewport();
        // Sends an angle delta of 120 upwards with no pixel delta, a single wheel step towards the
        // top of a list that is already at the top.
        QWheelEvent wheel(QPointF(20, 20), viewport->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        QTRY_COMPARE(titleTexts(), QStringList{"Title n1"});
        QVERIFY(!placeholder->isVisibleTo(_screen));
        QCOMPARE(_f.state->unread, 1);
        QVERIFY(button("markAllRead")->isVisibleTo(_screen));

        // So does dragging it down from the top.
        _f.reply("GET", firstPage, page({entry("n2", true), entry("n1", true)}, false, 2));
        // A press near the top edge and a release 95 pixels lower make a downward drag, which the
        // test expects to reload like the wheel does.
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(20, 5));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(20, 100));
        QTRY_COMPARE(titleTexts(), QStringList({"Title n2", "Title n1"}));
    }

    // A status of 500 on the first load puts the body in the error phase with the service's
    // message. Retry loads again, and the later F5 is the third request to the first page. Its
    // failure keeps the loaded entries and stays in the content phase.
    void firstLoadFailureShowsLoadError()
    {
        _f.reply("GET", firstPage, QStringLiteral(R"({"success":false,"message":"Server down"})"), 500);
        open();
        LoadError *error = body()->loadError();
        QCOMPARE(body()->phase(), LoadView::Phase::error);
        QCOMPARE(error->messageLabel()->text(), QStringLiteral("Server down"));

        _f.reply("GET", firstPage, page({entry("n1", false)}, false, 0));
        error->retryButton()->click();
        QTRY_COMPARE(titleTexts(), QStringList{"Title n1"});
        QCOMPARE(body()->phase(), LoadView::Phase::content);

        // A failed reload over loaded entries leaves them, without a message.
        _f.reply("GET", firstPage, QStringLiteral(R"({"success":false,"message":"Server down"})"), 500);
        QTest::keyClick(_screen, Qt::Key_F5);
        QTRY_COMPARE(int(_f.sent("GET", firstPage).size()), 3);
        _f.settle();
        QCOMPARE(titleTexts(), QStringList{"Title n1"});
        QCOMPARE(body()->phase(), LoadView::Phase::content);
    }

    // Closing the inbox while its page or a further page is on the way
    // applies nothing and leaves the unread count alone.
    void closedDuringTheRequest_data()
    {
        // QtTest pairs this data function with closedDuringTheRequest by name, so its place in the
        // class does not matter.
        QTest::addColumn<bool>("more");
        QTest::newRow("first page") << false;
        QTest::newRow("show more") << true;
    }
    // ...and its read of an entry still reaches the service and the count.
    void closedDuringTheRead()
    {
        // The read reply is held until release. The screen is closed while the read is pending,
        // and the count of 3 from the reply still has to reach the shared state.
        _f.reply("GET", firstPage, page({entry("n1", true)}, false, 4));
        _f.reply("POST", readPath, QStringLiteral(R"({"success":true,"unread":3})"), 200, ScreenFixture::untilReleased);
        open();
        QTest::mouseClick(card(0), Qt::LeftButton);
        QTRY_COMPARE(int(reads().size()), 1);
        _f.closeTop();
        QVERIFY(_screen.isNull());
        _f.release();
        _f.settle();
        QCOMPARE(_f.state->unread, 3);
    }
    // With more set, the first page replies at once and the offset-1 page is held. Without it, the
    // first page itself is held and the screen is pushed directly onto the navigator. The unread
    // count is recorded before closing, and the held reply would set it to 3 or 7 if it were
    // applied.
    void closedDuringTheRequest()
    {
        QFETCH(bool, more);
        _f.reply("GET", firstPage, page({entry("n1", false)}, true, 3), 200, more ? 0ms : ScreenFixture::untilReleased);
        _f.reply("GET", "notifications?offset=1", page({entry("n2", false)}, false, 7),
                 200, ScreenFixture::untilReleased);
        if (more) {
            open();
            button("showMore")->click();
        } else {
            _screen = new NotificationsScreen;
            _f.navigator()->push(_screen);
        }
        QTRY_COMPARE(int(_f.service.requests().size()), more ? 2 : 1);
        const int unread = _f.state->unread;
        _f.closeTop();
        QVERIFY(_screen.isNull());
        _f.release();
        _f.settle();
        // Adds a short wait after settling so that a late reply would have time to change the
        // count.
        QTest::qWait(50);
        QCOMPARE(_f.state->unread, unread);
    }

    // Clicking clears every unread flag and the bold titles straight away, checked without waiting
    // for the POST. The POST carries an empty id, and the count then follows the default read
    // reply of 0 set in init.
    void markAllRead()
    {
        _f.reply("GET", firstPage, page({entry("n1", true), entry("n2", false), entry("n3", true)}, true, 9));
        open();
        QVERIFY(button("markAllRead")->isVisibleTo(_screen));
        QCOMPARE(titles().at(0)->font().weight(), QFont::ExtraBold);
        QVERIFY(card(0)->property("unread").toBool());

        button("markAllRead")->click();
        QVERIFY(!button("markAllRead")->isVisibleTo(_screen));
        for (const QJsonObject &item : _screen->items())
            QCOMPARE(item.value("unread").toBool(), false);
        QCOMPARE(titles().at(0)->font().weight(), QFont::DemiBold);
        QVERIFY(!card(0)->property("unread").toBool());
        QTRY_COMPARE(int(reads().size()), 1);
        QCOMPARE(reads().at(0).body, std::string(R"({"id":""})"));
        QTRY_COMPARE(_f.state->unread, 0);
    }

    // Each row gives the entry's link, the member's permissions, the class name of the page that
    // should be pushed (namespace included) and the link that should be opened outside. Rows
    // differ in link scheme, path and permissions. The payouts link pushes its page only with
    // "withdraw", and otherwise opens outside.
    void openingAnEntry_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QString>("screen");   // the class of the page pushed; "" for none
        QTest::addColumn<QString>("external"); // link opened outside; "" for none
        const QString payouts = "https://velmora.co.tz/merchant/payouts/b12";
        QTest::newRow("payouts, may withdraw") << payouts << QStringList{"withdraw"} << "velmora::PayoutsScreen" << "";
        QTest::newRow("payouts, may not") << payouts << QStringList{"events.view"} << "" << payouts;
        QTest::newRow("shop") << "https://velmora.co.tz/merchant/shop/orders" << QStringList{"links.view"}
                              << "velmora::ShopScreen" << "";
        QTest::newRow("events") << "https://velmora.co.tz/merchant/events/e1" << QStringList{"events.view"}
                                << "velmora::EventsScreen" << "";
        QTest::newRow("parts") << "https://velmora.co.tz/merchant/parts" << QStringList{"parts.view"} << "velmora::PartsScreen" << "";
        QTest::newRow("help page") << "https://velmora.co.tz/help" << QStringList{"withdraw"} << ""
                                   << "https://velmora.co.tz/help";
        QTest::newRow("no link") << "" << QStringList{"withdraw"} << "" << "";
        QTest::newRow("plain http") << "http://velmora.co.tz/help" << QStringList() << ""
                                    << "http://velmora.co.tz/help";
        QTest::newRow("dialler") << "tel:+255222900100" << QStringList() << "" << "tel:+255222900100";
        QTest::newRow("mail") << "mailto:msaada@velmora.co.tz" << QStringList() << ""
                              << "mailto:msaada@velmora.co.tz";
        QTest::newRow("script") << "javascript:alert(1)" << QStringList() << "" << "";
        QTest::newRow("file") << "file:///etc/passwd" << QStringList() << "" << "";
    }
    // Signs in again with the row's permissions, replacing the empty ones from init. Both entries
    // share the link, but only the first is unread. If the top of the navigator is still this
    // screen, nothing was pushed. Links opened outside are recorded by the platform as "external "
    // plus the link.
    void openingAnEntry()
    {
        QFETCH(QString, url);
        QFETCH(QStringList, permissions);
        QFETCH(QString, screen);
        QFETCH(QString, external);
        _f.signIn(permissions);
        _f.reply("GET", firstPage, page({entry("n1", true, url), entry("n2", false, url)}, false, 1));
        open();

        QTest::mouseClick(card(0), Qt::LeftButton);
        QCOMPARE(_screen->items().at(0).value("unread").toBool(), false);
        QTRY_COMPARE(int(reads().size()), 1);
        QCOMPARE(reads().at(0).body, std::string(R"({"id":"n1"})"));
        QWidget *pushed = _f.navigator()->top();
        if (pushed == _screen)
            pushed = nullptr;
        QCOMPARE(pushed ? QString::fromLatin1(pushed->metaObject()->className()) : QString(), screen);
        QTRY_COMPARE(_f.platform->urls.opened, external.isEmpty() ? QStringList() : QStringList{"external " + external});

        // An entry already read sends nothing.
        if (pushed)
            _f.closeTop();
        // The second entry is already read, so clicking it adds no POST and reads() stays at one.
        QTest::mouseClick(card(1), Qt::LeftButton);
        _f.settle();
        QCOMPARE(int(reads().size()), 1);
    }

    // Posting an empty id would mark every entry read.
    void entryWithoutIdMarksNothing()
    {
        // The entry without an id is marked read on screen, but no POST goes out. "Mark all read"
        // stays visible because n2 is still unread.
        _f.reply("GET", firstPage, page({entry(QString(), true), entry("n2", true)}, false, 2));
        open();
        QTest::mouseClick(card(0), Qt::LeftButton);
        QCOMPARE(_screen->items().at(0).value("unread").toBool(), false);
        QVERIFY(button("markAllRead")->isVisibleTo(_screen));
        _f.settle();
        QCOMPARE(int(reads().size()), 0);
    }

    // Each language switch must update the bar title, both buttons and the placeholder through tr
    // lookups by key. The placeholder is looked up even though entries are shown.
    void languageSwitchedWhileShown()
    {
        _f.reply("GET", firstPage, page({entry("n1", true)}, true, 1));
        open();
        auto *title = _screen->findChild<PageBar *>()->titleLabel();
        QCOMPARE(title->text(), QStringLiteral("Notifications"));
        for (const QString &lang : {QStringLiteral("sw"), QStringLiteral("en")}) {
            _f.switchLanguage(lang);
            QCOMPARE(title->text(), velmora::tr(lang, QStringLiteral("notifications")));
            QCOMPARE(button("markAllRead")->text(), velmora::tr(lang, QStringLiteral("mark_all_read")));
            QCOMPARE(button("showMore")->text(), velmora::tr(lang, QStringLiteral("show_more")));
            QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("noNotifications"))->text(),
                     velmora::tr(lang, QStringLiteral("no_notifications")));
        }
        // Titles that came from the service do not change with the language.
        QCOMPARE(titleTexts(), QStringList{"Title n1"}); // the service's own texts stay
    }

    // A title containing markup must show the markup literally, and every label in the card must
    // use the plain-text format so the service's text is never rendered as rich text.
    void serviceTextIsPlainText()
    {
        _f.reply("GET", firstPage, page({entry("n1", false, QString(), "<b>Big</b> &amp; <i>bold</i>")}, false, 0));
        open();
        QLabel *title = titles().at(0);
        QCOMPARE(title->text(), QStringLiteral("<b>Big</b> &amp; <i>bold</i>"));
        for (QLabel *label : card(0)->findChildren<QLabel *>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test. The moc include is
// needed because this Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestNotificationsScreen)
#include "tst_notifications_screen.moc"
