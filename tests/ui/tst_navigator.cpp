/*
 * Exercises the Navigator page stack inside a shown 600 by 400 widget: pushing, popping, clearing
 * down to the first page, replacing all pages or one page, named routes, finding the nearest and
 * the root navigator, and how tab bars on its pages react to the narrow or wide desk mode. One
 * AppState serves the whole run, with a loopback service address and English text. Each test gets
 * a fresh Navigator from init, and cleanup destroys it. Pages that leave the stack are checked
 * through QPointer after flushDeletes, because the tests expect them to be deleted later rather
 * than at once.
 */
#include "core/app_state.h"
#include "ui/common/desk.h"
#include "ui/common/navigator.h"
#include "ui/common/pages.h"
#include "ui/common/tab_bar.h"
#include "ui/common/theme.h"
#include "ui/common/top_actions.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace velmora;

namespace {

// Runs pending deleteLater deletions now, so that a QPointer to a popped or replaced page reads
// null within the same test step.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A page with a tab bar, as tab pages build it.
QWidget *tabPage(const QString &title)
{
    // The stretch below keeps the tab bar at the top of the page, as a tab page has it.
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->addWidget(tabBar(title));
    column->addStretch(1);
    return page;
}

QToolButton *backButton(QWidget *page)
{
    // Finds the back button by object name anywhere under the page. It returns null when the tab
    // bar has none, as in wide mode.
    return page->findChild<QToolButton *>(QStringLiteral("back"));
}

} // namespace

class NavigatorTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppState> _state;
    // Recreated in init for every test, so no stack state carries over from one test to the next.
    std::unique_ptr<Navigator> _navigator;

private slots:
    void initTestCase()
    {
        applyTheme(false);
        // The service URL is loopback on port 1, so no request made through this state reaches a
        // real service. The language is English, which the Back tooltip check relies on.
        _state = std::make_unique<AppState>(platform::PlatformServices{}, QUrl(QStringLiteral("http://127.0.0.1:1/")));
        _state->api.lang = QStringLiteral("en");
    }

    void cleanupTestCase()
    {
        _state.reset();
        // Desk::wide is a static flag that the tab-bar tests set, so it is put back to narrow when
        // the run ends.
        Desk::wide = false;
    }

    void init()
    {
        _navigator = std::make_unique<Navigator>();
        // A fixed size lets the tests compare a page's geometry with the navigator's rect.
        _navigator->resize(600, 400);
        // The navigator is shown so that isVisible on its pages reflects the stack.
        _navigator->show();
    }

    void cleanup() { _navigator.reset(); }

    // A single page cannot be popped: pop returns false and the page stays. With two pages only
    // the top one is visible and fills the navigator. Popping it deletes it later and shows the
    // page below again at full size.
    void pushAndPopKeepOnlyTheTopShown()
    {
        auto *first = new QWidget;
        QPointer<QWidget> second = new QWidget;
        _navigator->push(first);
        QVERIFY(!_navigator->canPop());
        QVERIFY(!_navigator->pop());
        QCOMPARE(_navigator->top(), first);

        _navigator->push(second);
        QCOMPARE(_navigator->depth(), 2);
        QCOMPARE(_navigator->top(), second.data());
        QVERIFY(_navigator->canPop());
        // QTRY_VERIFY waits through the event loop, so hiding the lower page need not happen
        // inside push itself.
        QTRY_VERIFY(!first->isVisible());
        QCOMPARE(second->geometry(), _navigator->rect());

        QVERIFY(_navigator->pop());
        QCOMPARE(_navigator->top(), first);
        QVERIFY(first->isVisible());
        QCOMPARE(first->geometry(), _navigator->rect());
        // The popped page is gone only once the deferred delete has run.
        flushDeletes();
        QVERIFY(!second);
    }

    // popToFirst keeps only the bottom page and deletes the three above it. replaceAll then swaps
    // the whole stack, bottom page included, for one page placed at the origin.
    void popToFirstAndReplaceAll()
    {
        QPointer<QWidget> first = new QWidget;
        QList<QPointer<QWidget>> above;
        _navigator->push(first);
        for (int i = 0; i < 3; ++i) {
            // QPointer lets the test see that each page above is deleted, not merely taken off the
            // stack.
            above << new QWidget;
            _navigator->push(above.last());
        }
        _navigator->popToFirst();
        QCOMPARE(_navigator->pages(), QList<QWidget *>{first.data()});
        QVERIFY(first->isVisible());
        flushDeletes();
        for (const QPointer<QWidget> &page : above)
            QVERIFY(!page);

        // Another page goes on first so that replaceAll has more than one page to drop.
        _navigator->push(new QWidget);
        auto *alone = new QWidget;
        _navigator->replaceAll(alone);
        QCOMPARE(_navigator->pages(), QList<QWidget *>{alone});
        QVERIFY(alone->isVisible());
        QCOMPARE(alone->pos(), QPoint(0, 0));
        flushDeletes();
        QVERIFY(!first);
    }

    // A route name builds its page through the registered factory only on a navigator that has
    // that route. An unknown name returns null and pushes nothing, so depth stays at 2.
    void namedRoutesOnlyWhereRegistered()
    {
        int built = 0;
        _navigator->setRoute(QStringLiteral("/profile"), [&built] {
            ++built;
            return new QLabel(QStringLiteral("profile"));
        });
        _navigator->push(new QWidget);
        QWidget *page = _navigator->pushNamed(QStringLiteral("/profile"));
        QVERIFY(page);
        QCOMPARE(_navigator->top(), page);
        QCOMPARE(_navigator->pushNamed(QStringLiteral("/nowhere")), nullptr);
        QCOMPARE(_navigator->depth(), 2);

        // A content navigator has no routes: the name is ignored there.
        Navigator content;
        content.push(new QWidget);
        QCOMPARE(content.pushNamed(QStringLiteral("/profile")), nullptr);
        QCOMPARE(content.depth(), 1);
        // built counts factory calls: one from the registered push, and none from the unknown name
        // or from the content navigator.
        QCOMPARE(built, 1);
    }

    // Here deep sits in screen, screen in inner, and inner in the test navigator. So nearest from
    // deep gives inner, nearest from inner gives inner itself, and root gives the outer navigator.
    // A widget in no navigator gives null.
    void nearestAndRoot()
    {
        auto *inner = new Navigator;
        auto *screen = new QWidget;
        auto *deep = new QLabel(screen);
        inner->push(screen);
        _navigator->push(inner);
        QCOMPARE(Navigator::nearest(deep), inner);
        QCOMPARE(Navigator::nearest(inner), inner);
        QCOMPARE(Navigator::root(deep), _navigator.get());
        QWidget loose;
        QCOMPARE(Navigator::nearest(&loose), nullptr);
    }

    // Deleting a page directly takes it off the stack: depth falls from 2 to 1, and the page below
    // is shown again and can no longer be popped.
    void aPageDeletedElsewhereLeavesTheStack()
    {
        auto *first = new QWidget;
        auto *second = new QWidget;
        _navigator->push(first);
        _navigator->push(second);
        delete second;
        QCOMPARE(_navigator->depth(), 1);
        QCOMPARE(_navigator->top(), first);
        QVERIFY(first->isVisible());
        QVERIFY(!_navigator->canPop());
    }

    // A page replaced in the middle of the stack keeps the pages around it;
    // whoever waits for its end hears of it from the event loop, once it is
    // gone, as does the one waiting for a page popped later.
    void replaceInPlaceAndPageClosed()
    {
        auto *first = new QWidget;
        QPointer<QWidget> second = new QWidget;
        auto *top = new QWidget;
        _navigator->push(first);
        _navigator->push(second);
        _navigator->push(top);
        QStringList closed;
        // pageClosed gives an awaitable for the end of a page. QCoro::connect runs the lambda when
        // it completes, with this test as the context object.
        QCoro::connect(pageClosed(second), this, [&closed] { closed << QStringLiteral("second"); });
        QCoro::connect(pageClosed(top), this, [&closed] { closed << QStringLiteral("top"); });

        auto *with = new QWidget;
        // with takes the place of second, and replace returns true. with is not the top page, so
        // it stays hidden while top remains shown.
        QVERIFY(_navigator->replace(second, with));
        QCOMPARE(_navigator->pages(), (QList<QWidget *>{first, with, top}));
        QVERIFY(top->isVisible());
        QVERIFY(!with->isVisible());
        flushDeletes();
        QVERIFY(!second);
        QVERIFY(closed.isEmpty()); // not inside the deletion
        // The notice for second arrives only on a later event-loop turn, after second has been
        // deleted.
        QTRY_COMPARE(closed, QStringList{QStringLiteral("second")});

        _navigator->pop();
        QCOMPARE(_navigator->top(), with);
        QVERIFY(with->isVisible());
        flushDeletes();
        QTRY_COMPARE(closed, (QStringList{QStringLiteral("second"), QStringLiteral("top")}));

        QWidget stranger;
        auto *unused = new QWidget;
        // A page that is not on the stack is not replaced: replace returns false, depth stays 2,
        // and the unused page is left without a parent, so the test deletes it itself.
        QVERIFY(!_navigator->replace(&stranger, unused));
        QCOMPARE(_navigator->depth(), 2);
        QCOMPARE(unused->parent(), nullptr);
        delete unused;
    }

    // In narrow mode the first page's tab bar hides its back button but carries the top actions. A
    // page pushed above it shows a Back button, and clicking that button pops back to the page
    // below.
    void narrowTabBarsGoBackAndCarryTheActions()
    {
        Desk::wide = false;
        QWidget *home = tabPage(QStringLiteral("Home"));
        _navigator->push(home);
        QVERIFY(!backButton(home)->isVisible());
        QVERIFY(home->findChild<TopActions *>());

        QWidget *detail = tabPage(QStringLiteral("Detail"));
        _navigator->push(detail);
        QVERIFY(backButton(detail)->isVisible());
        QCOMPARE(backButton(detail)->toolTip(), QStringLiteral("Back"));
        QTest::mouseClick(backButton(detail), Qt::LeftButton);
        QCOMPARE(_navigator->top(), home);
        QVERIFY(!backButton(home)->isVisible());
    }

    // In wide mode a tab bar has neither a back button nor top actions, even above another page.
    // Its title label still shows the given title.
    void wideTabBarsHaveNoBackAndNoActions()
    {
        Desk::wide = true;
        _navigator->push(tabPage(QStringLiteral("Home")));
        QWidget *detail = tabPage(QStringLiteral("Detail"));
        _navigator->push(detail);
        QVERIFY(!backButton(detail));
        QVERIFY(!detail->findChild<TopActions *>());
        auto *title = detail->findChild<QLabel *>(QStringLiteral("appBarTitle"));
        QCOMPARE(title->text(), QStringLiteral("Detail"));
    }
};

QTEST_MAIN(NavigatorTest)
#include "tst_navigator.moc"
