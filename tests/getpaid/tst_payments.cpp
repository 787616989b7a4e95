/*
 * Tests the payments list screen: its first load, search, filters, paging, reloads after data
 * changes, and how a row opens its detail. The screen loads pages of payments through a
 * PaymentsModel and shows them in a PaymentsView, as tiles in the narrow layout and as a table in
 * the wide one. Each test scripts replies per query target, opens the screen and then checks the
 * requests sent, as recorded by listQueries, against the model's rows. Pages are asked for by an
 * offset equal to the rows already held. Only replies to the newest first-page load are applied,
 * and a data change reloads just the first page, merging it with the pages already loaded.
 */
#include "core/json_fields.h"
#include "getpaid/payment_detail.h"
#include "getpaid/payments_screen.h"
#include "getpaid/request_screen.h"
#include "getpaid/payments_table.h"
#include "sample_business.h"
#include "support/layout_faults.h"
#include "support/screen_fixture.h"
#include "ui/common/choice_chips.h"
#include "ui/common/desk.h"
#include "ui/common/load_error.h"
#include "ui/common/load_view.h"
#include "ui/common/pill.h"
#include "ui/common/segmented.h"
#include "ui/common/sheet.h"
#include "ui/common/toast.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// The query of the first load with no search and default filters, used as the target for most
// scripted first pages.
const std::string opening = "payments?status=all&range=all&offset=0";

// For example payment(3) has id "p3", amount 1000, customer "Payer 3" and phone "2557540003";
// extra is spliced in after created_at, so it must start with a comma.
QString payment(int n, const QString &extra = {})
{
    return QStringLiteral(R"({"id":"p%1","status":"completed","amount":1000,"customer_name":"Payer %1",)"
                          R"("phone_number":"255754000%1","created_at":"2025-03-01T10:00:00+03:00"%2})")
        .arg(n)
        .arg(extra);
}

// Payments `from` .. `from + count - 1`, then the reply's other fields.
QString page(int from, int count, bool hasMore, const QString &extra = {})
{
    QStringList items;
    for (int i = from; i < from + count; ++i)
        items << payment(i);
    return QStringLiteral(R"({"success":true,"items":[%1],"has_more":%2%3})")
        .arg(items.join(QLatin1Char(',')), hasMore ? QStringLiteral("true") : QStringLiteral("false"), extra);
}

std::string query(const QString &text)
{
    // Turns the query text into the target the replies are keyed by, as in
    // "payments?status=all&range=all&offset=20".
    return "payments?" + text.toStdString();
}

} // namespace

class TestPayments : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // A QPointer, so a screen deleted by closing becomes null instead of dangling, which
    // closedDuringTheRequest checks.
    QPointer<PaymentsScreen> _screen;

    void setUp(bool wide, const QStringList &permissions = {"payments.view"})
    {
        // init has already built a narrow layout, so it is torn down before the chosen layout is
        // built.
        _f.tearDown();
        _f.setUp(wide ? ScreenFixture::Layout::wide : ScreenFixture::Layout::narrow);
        _f.signIn(permissions);
    }
    void open() { _screen = _f.open(new PaymentsScreen); }

    LoadView *body() const { return _screen->findChild<LoadView *>(); }
    PaymentsView *view() const { return _screen->findChild<PaymentsView *>(); }
    QLineEdit *search() const { return _screen->findChild<QLineEdit *>(QStringLiteral("search")); }
    // Counts the model's items only; the spinner row that stands for "more to come" is not
    // included here, unlike rowCount.
    int rows() const { return int(_screen->model()->items().size()); }
    QStringList toasts() const { return _f.toasts(); }
    // Every payments list request the app sent, by query.
    QStringList listQueries() const
    {
        QStringList out;
        for (const local::Request &request : _f.service.requests())
            if (request.path == "/api/app/payments")
                out << QString::fromStdString(request.target.substr(request.target.find('?') + 1));
        return out;
    }
    // One notch of the wheel down over the list, as the window system sends it.
    void wheelDown() const
    {
        QWidget *viewport = view()->viewport();
        const QPoint over = viewport->rect().center();
        // An angle delta of -120 on the vertical axis is one wheel notch downward, delivered to
        // the viewport as a window system would deliver it.
        QWheelEvent wheel(over, viewport->mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }
    // The first payment row that shows at the top of the view.
    QModelIndex topRow() const
    {
        QModelIndex at;
        // Scans down from the top edge one pixel at a time, so a gap above the first row still
        // finds the first row that is actually shown.
        for (int y = 0; !at.isValid() && y < view()->viewport()->height(); ++y)
            at = view()->indexAt(QPoint(view()->viewport()->width() / 2, y));
        return at;
    }
    QStringList ids() const
    {
        QStringList out;
        for (const QJsonObject &item : _screen->model()->items())
            out << fieldId(item, "id");
        return out;
    }
    void clickRow(int row)
    {
        const QRect box = view()->visualRect(_screen->model()->index(row, 0));
        // Clicks the centre of the row's first column as drawn in the view; the row must be
        // visible for the click to land on it.
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, box.center());
    }
    QPushButton *button(const QString &name) const { return _f.window()->findChild<QPushButton *>(name); }
    // The filter sheet's chip, or the wide list's segment, of the label key
    // "f_" (a status) or "r_" (a period) and its value.
    QPushButton *filterChip(const QString &key) const
    {
        // A key like "f_completed" picks the "statuses" chips and the chip "completed"; "r_7"
        // picks "periods" and "7". The result is nullptr while no filter sheet is open.
        auto *chips = _f.window()->findChild<ChoiceChips *>(key.startsWith(QLatin1String("f_")) ? "statuses" : "periods");
        return chips ? chips->chip(key.mid(2)) : nullptr;
    }
    QToolButton *filterSegment(const QString &key) const
    {
        const char *name = key.startsWith(QLatin1String("f_")) ? "statusSegments" : "periodSegments";
        // The wide list has segment bars in place of the sheet; the same key is split the same
        // way.
        return _screen->findChild<SegmentedBar *>(name)->button(key.mid(2));
    }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init() { setUp(false); }
    void cleanup() { _f.tearDown(); }

    void openingAsksForTheFirstPageAndSpinsUntilItComes_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::newRow("narrow") << false;
        QTest::newRow("wide") << true;
    }
    void openingAsksForTheFirstPageAndSpinsUntilItComes()
    {
        QFETCH(bool, wide);
        setUp(wide);
        // The first page is delayed by 200 ms and the screen is pushed directly rather than
        // through open, so the spinner phase can be seen before the load finishes.
        _f.reply("GET", opening, page(1, 3, false), 200, 200ms);
        _screen = new PaymentsScreen;
        _f.navigator()->push(_screen);
        QCOMPARE(body()->phase(), LoadView::Phase::spinner);
        _f.waitLoaded(_screen);
        QCOMPARE(listQueries(), QStringList{"status=all&range=all&offset=0"});
        QCOMPARE(body()->phase(), LoadView::Phase::content);
        QCOMPARE(rows(), 3);
        // The same screen shows tiles in the narrow layout and a table in the wide one.
        QCOMPARE(view()->face(), wide ? PaymentsView::Face::table : PaymentsView::Face::tiles);
    }

    // What the member types is sent as the form encoding builds it, once.
    void theSearchIsSentAsEncoded_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        // The search is trimmed and form encoded: "  ref 12  " becomes q=ref+12; a search of only
        // blanks sends no q at all.
        QTest::newRow("padded, with a blank inside") << "  ref 12  " << "status=all&range=all&q=ref+12&offset=0";
        QTest::newRow("only blanks") << "   " << "status=all&range=all&offset=0";
        QTest::newRow("ampersand") << "a&b" << "status=all&range=all&q=a%26b&offset=0";
        QTest::newRow("plus, per cent, equals") << "1+1=2%" << "status=all&range=all&q=1%2B1%3D2%25&offset=0";
        QTest::newRow("unreserved stay") << "A-z_0.9~" << "status=all&range=all&q=A-z_0.9~&offset=0";
        // Characters beyond ASCII are sent as percent-encoded UTF-8 bytes.
        QTest::newRow("beyond ASCII") << "Mbéya" << "status=all&range=all&q=Mb%C3%A9ya&offset=0";
        QTest::newRow("brackets and slash") << "[a]/#?" << "status=all&range=all&q=%5Ba%5D%2F%23%3F&offset=0";
    }
    void theSearchIsSentAsEncoded()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        _f.reply("GET", opening, page(1, 2, false));
        _f.reply("GET", query(sent), page(7, 1, false));
        open();
        // Committed as an input method does, since key clicks are ASCII only.
        QInputMethodEvent input;
        input.setCommitString(typed);
        QApplication::sendEvent(search(), &input);
        QCOMPARE(search()->text(), typed);
        QTRY_COMPARE(listQueries().size(), 2);
        QCOMPARE(listQueries().last(), sent);
        // mid(9) drops "payments?"; when the search gives the opening query again the rows stay as
        // they were, so there is no single-row reply to wait for.
        if (sent != QString::fromStdString(opening).mid(9))
            QTRY_COMPARE(rows(), 1);
    }

    void typingFastLoadsOnceAfterTheLastKey()
    {
        _f.reply("GET", opening, page(1, 2, false));
        _f.reply("GET", query("status=all&range=all&q=Juma&offset=0"), page(5, 1, false));
        open();
        QElapsedTimer sinceLastKey;
        // Five keys 60 ms apart; the trailing blank is trimmed away, so the one load asks for
        // q=Juma.
        for (const QChar c : QStringLiteral("Juma ")) {
            QTest::keyClick(search(), c.toLatin1());
            sinceLastKey.start();
            QTest::qWait(60);
        }
        QTRY_COMPARE(listQueries().size(), 2);
        // The load waits at least 440 ms after the last key, so the keys before it never load on
        // their own.
        QVERIFY2(sinceLastKey.elapsed() >= 440, qPrintable(QString::number(sinceLastKey.elapsed())));
        // A further 600 ms wait shows no third request follows the debounced one.
        QTest::qWait(600);
        QCOMPARE(listQueries(), (QStringList{"status=all&range=all&offset=0", "status=all&range=all&q=Juma&offset=0"}));
        QTRY_COMPARE(rows(), 1);
    }

    // The clear button empties the field and loads at once; the edit before it never loads.
    void theClearButtonLoadsAtOnce()
    {
        _f.reply("GET", opening, page(1, 2, false));
        open();
        QTest::keyClicks(search(), QStringLiteral("zz"));
        QAction *clear = search()->findChild<QAction *>(QStringLiteral("clearSearch"));
        // The clear action is visible only while the field holds text, and hides once it is
        // cleared.
        QVERIFY(clear && clear->isVisible());
        clear->trigger();
        QCOMPARE(search()->text(), QString());
        QVERIFY(!clear->isVisible());
        QTRY_COMPARE(listQueries().size(), 2);
        QTest::qWait(600);
        // The typed "zz" never reaches the service: both requests carry the unfiltered query, the
        // second sent by the clear.
        QCOMPARE(listQueries(), (QStringList{"status=all&range=all&offset=0", "status=all&range=all&offset=0"}));
    }

    // Every answer of the sheet empties the list and loads it, also one that changes nothing.
    void theFilterSheetEmptiesAndReloads_data()
    {
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<bool>("dot");
        QTest::newRow("status and period") << QStringList{"f_completed", "r_7"} << "showFilters"
                                           << "status=completed&range=7&offset=0" << true;
        QTest::newRow("unchanged") << QStringList{} << "showFilters" << "status=all&range=all&offset=0" << false;
        QTest::newRow("the selected chip again") << QStringList{"f_all", "f_all"} << "showFilters"
                                                 << "status=all&range=all&offset=0" << false;
        QTest::newRow("clear") << QStringList{"f_failed", "r_today"} << "clearFilters"
                               << "status=all&range=all&offset=0" << false;
    }
    void theFilterSheetEmptiesAndReloads()
    {
        QFETCH(QStringList, chips);
        QFETCH(QString, button);
        QFETCH(QString, sent);
        QFETCH(bool, dot);
        // The first page says more follow and carries completed totals, so both the rows and the
        // totals line are there to be emptied.
        _f.reply("GET", opening, page(1, 4, true, R"(,"completed":{"only_completed":true,"amount":5})"));
        open();
        auto *totals = _screen->findChild<QLabel *>(QStringLiteral("totals"));
        QVERIFY(totals->isVisibleTo(_screen));
        // The reload's answer is held so the emptied list and its spinner can be checked before it
        // arrives.
        _f.reply("GET", query(sent), page(9, 1, false), 200, ScreenFixture::untilReleased);
        _screen->findChild<QToolButton *>(QStringLiteral("filters"))->click();
        QTRY_VERIFY(this->button(button));
        for (const QString &chip : chips)
            filterChip(chip)->click();
        // The reload may ask for the opening's own query: it is told apart by coming after the press.
        const qsizetype before = listQueries().size();
        this->button(button)->click();
        // Every press of the sheet's button empties the rows, even when the filters are unchanged.
        QTRY_COMPARE(rows(), 0);
        QCOMPARE(body()->phase(), LoadView::Phase::spinner);
        QVERIFY(!totals->isVisibleTo(_screen)); // the totals went with the rows
        QTRY_VERIFY(listQueries().mid(before).contains(sent));
        _f.release();
        _f.waitLoaded(_screen);
        // After the press exactly one first-page request is sent, the one with the chosen filters.
        QCOMPARE(listQueries().mid(before).filter(QStringLiteral("offset=0")), QStringList{sent});
        QCOMPARE(rows(), 1);
        QVERIFY(_f.window()->findChildren<Sheet *>().isEmpty());
        auto *filters = _screen->findChild<QToolButton *>(QStringLiteral("filters"));
        // The first child widget of the filters button is the dot that marks active filters; it
        // shows only when a filter differs from the defaults.
        QCOMPARE(filters->findChild<QWidget *>()->isVisibleTo(filters), dot);
        if (dot) {
            QList<Pill *> pills = _screen->findChildren<Pill *>();
            QCOMPARE(pills.size(), 2);
            QCOMPARE(pills.at(0)->label(), QStringLiteral("Completed"));
            // With filters active, two pills name the chosen status and period.
            QCOMPARE(pills.at(1)->label(), QStringLiteral("7 days"));
        }
    }

    // Closing the sheet any other way changes nothing.
    void aDismissedFilterSheetChangesNothing()
    {
        _f.reply("GET", opening, page(1, 4, false));
        open();
        _screen->findChild<QToolButton *>(QStringLiteral("filters"))->click();
        QTRY_VERIFY(filterChip(QStringLiteral("f_completed")));
        filterChip(QStringLiteral("f_completed"))->click();
        // Escape dismisses the sheet with a chip changed but not applied: no reload is sent and
        // the rows stay.
        QTest::keyClick(_f.window()->findChild<Sheet *>(), Qt::Key_Escape);
        _f.settle();
        QCOMPARE(rows(), 4);
        QCOMPARE(listQueries().size(), 1);
    }

    void theWideSegmentsEmptyAndReload_data()
    {
        QTest::addColumn<QString>("segment");
        QTest::addColumn<QString>("sent"); // "" when nothing loads
        QTest::newRow("status") << "f_pending" << "status=pending&range=all&offset=0";
        QTest::newRow("period") << "r_today" << "status=all&range=today&offset=0";
        // Clicking the segment already selected sends nothing and keeps the rows.
        QTest::newRow("the selected one") << "f_all" << "";
    }
    void theWideSegmentsEmptyAndReload()
    {
        QFETCH(QString, segment);
        QFETCH(QString, sent);
        setUp(true);
        _f.reply("GET", opening, page(1, 4, false));
        open();
        if (!sent.isEmpty())
            _f.reply("GET", query(sent), page(9, 2, false), 200, 200ms);
        filterSegment(segment)->click();
        QVERIFY(filterSegment(segment)->isChecked());
        if (sent.isEmpty()) {
            _f.settle();
            QCOMPARE(rows(), 4);
            QCOMPARE(listQueries().size(), 1);
            return;
        }
        QCOMPARE(rows(), 0);
        QCOMPARE(body()->phase(), LoadView::Phase::spinner);
        _f.waitLoaded(_screen);
        QCOMPARE(listQueries().last(), sent);
        QCOMPARE(rows(), 2);
    }

    void pagingAsksOnceAndEndsWithoutHasMore()
    {
        _f.reply("GET", opening, page(1, 20, true));
        _f.reply("GET", query("status=all&range=all&offset=20"), page(21, 5, false), 200, 200ms);
        open();
        QCOMPARE(rows(), 20);
        // With has_more true the spinner row sits right after the last item, at row 20.
        QCOMPARE(_screen->model()->spinnerRow(), 20);
        // The first page fills the view, so nothing more is asked for until the user scrolls.
        QCOMPARE(listQueries().size(), 1); // the first page fills the view

        QScrollBar *bar = view()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QTRY_COMPARE(listQueries().size(), 2);
        // Moving away and back while the next page is still coming sends no second request for it.
        bar->setValue(bar->maximum() - 10);
        bar->setValue(bar->maximum());
        // Row 20 holds the spinner's index widget while the page loads.
        QVERIFY(view()->indexWidget(_screen->model()->index(20, 0)));
        QTRY_COMPARE(rows(), 25);
        // Once a page says none follow, the spinner row is gone: -1, and rowCount equals the 25
        // items.
        QCOMPARE(_screen->model()->spinnerRow(), -1);
        QCOMPARE(_screen->model()->rowCount(), 25);
        QCOMPARE(fieldId(_screen->model()->items().at(20), "id"), QStringLiteral("p21"));

        // Scrolling to the end again asks for nothing more.
        bar->setValue(bar->maximum());
        _f.settle();
        QCOMPARE(listQueries(), (QStringList{"status=all&range=all&offset=0", "status=all&range=all&offset=20"}));
    }

    // A window that shows a whole page at once, scrolled to the end with the
    // wheel: each page is asked for once and each payment shows once.
    void aTallWindowAsksEachPageOnce_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QSize>("size");
        QTest::newRow("table 1920x1080") << true << QSize(1920, 1080);
        // Each size makes the view tall enough that a whole page fits, so paging relies on the
        // wheel reaching the end and not on scrolling.
        QTest::newRow("table 1366x1600") << true << QSize(1366, 1600);
        QTest::newRow("tiles 900x1600") << false << QSize(900, 1600);
    }
    void aTallWindowAsksEachPageOnce()
    {
        QFETCH(bool, wide);
        QFETCH(QSize, size);
        setUp(wide);
        _f.window()->resize(size);
        _f.reply("GET", opening, page(1, 20, true));
        _f.reply("GET", query("status=all&range=all&offset=20"), page(21, 20, true));
        _f.reply("GET", query("status=all&range=all&offset=40"), page(41, 20, true));
        _f.reply("GET", query("status=all&range=all&offset=60"), page(61, 5, false));
        open();
        // Each poll turns the wheel one notch; it stops when the model says no page follows.
        const auto turnedToTheEnd = [this] {
            wheelDown();
            return !_screen->model()->hasMore();
        };
        QTRY_VERIFY_WITH_TIMEOUT(turnedToTheEnd(), 30000);
        _f.settle();
        QCOMPARE(listQueries(), (QStringList{"status=all&range=all&offset=0", "status=all&range=all&offset=20",
                                             "status=all&range=all&offset=40", "status=all&range=all&offset=60"}));
        QCOMPARE(rows(), 65);
        const QStringList shown = ids();
        QCOMPARE(QSet<QString>(shown.begin(), shown.end()).size(), 65);
        QCOMPARE(shown.last(), QStringLiteral("p65"));
    }

    // Payments that arrive at the service after the first page push the
    // shown ones down its list: paging on with the wheel shows each payment
    // once and misses none, also past a page of only payments already shown.
    void paymentsArrivingBeforeTheNextPageShowOnce_data()
    {
        QTest::addColumn<int>("arrived");
        QTest::newRow("one") << 1;
        QTest::newRow("a whole page") << 20;
    }
    void paymentsArrivingBeforeTheNextPageShowOnce()
    {
        QFETCH(int, arrived);
        const int total = 45; // p1 .. p45, below `arrived` newer ones
        _f.reply("GET", opening, page(1, 20, true));
        open();
        QCOMPARE(rows(), 20);
        QStringList expected = {"status=all&range=all&offset=0"};
        // Each later page starts arrived places earlier than its offset. With arrived 1 the page
        // at offset 20 holds p20 to p39 and offset 40 holds p40 to p45. With arrived 20 offset 20
        // repeats p1 to p20, offset 40 holds p21 to p40, and offset 60 holds p41 to p45.
        for (int offset = 20; offset - arrived + 1 <= total; offset += 20) {
            const int from = offset - arrived + 1;
            const int count = qMin(20, total - from + 1);
            _f.reply("GET", query(QStringLiteral("status=all&range=all&offset=%1").arg(offset)),
                     page(from, count, from + count - 1 < total));
            expected << QStringLiteral("status=all&range=all&offset=%1").arg(offset);
        }
        const auto turnedToTheEnd = [this] {
            wheelDown();
            return !_screen->model()->hasMore();
        };
        QTRY_VERIFY_WITH_TIMEOUT(turnedToTheEnd(), 30000);
        _f.settle();
        QCOMPARE(listQueries(), expected);
        QStringList all;
        for (int n = 1; n <= total; ++n)
            all << QStringLiteral("p%1").arg(n);
        // The ids come out as p1 to p45 in order, each once, with neither the repeats nor the gaps
        // that a shifting list could cause.
        QCOMPARE(ids(), all);
    }

    // Scrolled down with the wheel, a press on a payment far down opens that
    // payment: on a fresh list, and after a search, with the focus coming
    // from the search field.
    void theFirstClickOpensThePaymentUnderThePointer_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("searched");
        QTest::newRow("tiles 900") << false << QSize(900, 700) << false;
        QTest::newRow("tiles 900, searched") << false << QSize(900, 700) << true;
        QTest::newRow("table 1366") << true << QSize(1366, 768) << false;
        QTest::newRow("table 1366, searched") << true << QSize(1366, 768) << true;
        QTest::newRow("table 1920x1080") << true << QSize(1920, 1080) << false;
    }
    void theFirstClickOpensThePaymentUnderThePointer()
    {
        QFETCH(bool, wide);
        QFETCH(QSize, size);
        QFETCH(bool, searched);
        setUp(wide);
        _f.window()->resize(size);
        // Sixty rows and no more pages, so paging does not disturb the scrolled place.
        _f.reply("GET", opening, page(1, 60, false));
        _f.reply("GET", query("status=all&range=all&q=Payer&offset=0"), page(1, 60, false));
        open();
        if (searched) {
            // Clicked through the window handle so the search field gets the focus as from a real
            // pointer; then typing moves the focus away from the list.
            QTest::mouseClick(_f.window()->windowHandle(), Qt::LeftButton, {},
                              search()->mapTo(_f.window(), search()->rect().center()));
            QVERIFY(search()->hasFocus());
            QTest::keyClicks(search(), QStringLiteral("Payer"));
            QTRY_COMPARE(listQueries().size(), 2);
            _f.settle();
        }
        QScrollBar *bar = view()->verticalScrollBar();
        // At most 30 notches, stopping once the list is scrolled at least halfway.
        for (int notch = 0; notch < 30 && bar->value() < bar->maximum() / 2; ++notch)
            wheelDown();
        QVERIFY(bar->value() >= bar->maximum() / 2);

        // The lowest payment wholly in view.
        int target = -1;
        // Ends on the last row whose whole rectangle is inside the viewport; it must lie past row
        // 20 for the press to test a place far down.
        for (int row = 0; row < rows(); ++row)
            if (view()->viewport()->rect().contains(view()->visualRect(_screen->model()->index(row, 0))))
                target = row;
        QVERIFY(target > 20);
        const QString id = fieldId(_screen->model()->items().at(target), "id");
        _f.reply("GET", "payments/view?id=" + id.toStdString(),
                 QStringLiteral(R"({"success":true,"payment":%1})").arg(payment(target + 1)));
        const int scrolled = bar->value();
        const QRect box = view()->visualRect(_screen->model()->index(target, 0));
        // Pressed a third of the way across the row and at its middle height, through the window,
        // as a user's press arrives.
        const QPoint at = view()->viewport()->mapTo(_f.window(), QPoint(box.left() + box.width() / 3, box.center().y()));
        QTest::mousePress(_f.window()->windowHandle(), Qt::LeftButton, {}, at);
        QVERIFY(view()->hasFocus());
        // The press moves the focus to the list without scrolling it, so the release lands on the
        // same row.
        QCOMPARE(bar->value(), scrolled);
        QTest::mouseRelease(_f.window()->windowHandle(), Qt::LeftButton, {}, at);
        if (wide)
            QCOMPARE(_screen->selectedId(), std::optional<QString>(id));
        QTRY_COMPARE(int(_f.sent("GET", "payments/view?id=" + id.toStdString()).size()), 1);
        _f.settle();
        int details = 0; // no other payment opened
        for (const local::Request &request : _f.service.requests())
            details += request.path == "/api/app/payments/view" ? 1 : 0;
        QCOMPARE(details, 1);
    }

    // A tall view that the rows do not fill never scrolls: it asks for pages by itself.
    void aShortPageInATallViewPagesOn()
    {
        // Three rows with has_more true do not fill the view, so the screen asks for the next page
        // itself; offsets follow the rows held, 3 then 6.
        _f.reply("GET", opening, page(1, 3, true));
        _f.reply("GET", query("status=all&range=all&offset=3"), page(4, 3, true));
        _f.reply("GET", query("status=all&range=all&offset=6"), page(7, 2, false));
        open();
        QTRY_COMPARE(rows(), 8);
        _f.settle();
        QCOMPARE(listQueries(), (QStringList{"status=all&range=all&offset=0", "status=all&range=all&offset=3",
                                             "status=all&range=all&offset=6"}));
    }

    void aFailedPageSaysSoAndKeepsTheRows_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("toast");
        // A refused page shows the server's message as a toast; an items value that is not a list
        // shows the generic unreadable-answer text.
        QTest::newRow("refused") << R"({"success":false,"message":"Busy, try later"})" << 503 << "Busy, try later";
        QTest::newRow("items not a list") << R"({"success":true,"items":{"a":1}})" << 200
                                          << "The server gave an answer that could not be read.";
    }
    void aFailedPageSaysSoAndKeepsTheRows()
    {
        QFETCH(QString, reply);
        QFETCH(int, status);
        QFETCH(QString, toast);
        _f.reply("GET", opening, page(1, 20, true));
        _f.reply("GET", query("status=all&range=all&offset=20"), reply, status);
        open();
        QScrollBar *bar = view()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QTRY_COMPARE(toasts(), QStringList{toast});
        QCOMPARE(rows(), 20);
        // The failed page keeps the 20 rows and still says more follow, so the page can be asked
        // for again.
        QVERIFY(_screen->model()->hasMore());
        // Scrolling again asks again.
        bar->setValue(bar->maximum() - 50);
        bar->setValue(bar->maximum());
        QTRY_COMPARE(listQueries().size(), 3);
    }

    // A failed page is not asked for again by itself, even where the rows do not fill the view.
    void aFailedPageInAShortListIsNotRepeated()
    {
        _f.reply("GET", opening, page(1, 3, true));
        _f.reply("GET", query("status=all&range=all&offset=3"), R"({"success":false,"message":"Busy"})", 503);
        open();
        QTRY_COMPARE(toasts(), QStringList{"Busy"});
        // The wait gives a repeat time to happen; none must, even though three rows leave the view
        // unfilled.
        QTest::qWait(300);
        _f.settle();
        QCOMPARE(listQueries(), (QStringList{"status=all&range=all&offset=0", "status=all&range=all&offset=3"}));
        QCOMPARE(rows(), 3);
    }

    void itemsNotAListFailsTheFirstLoad_data()
    {
        QTest::addColumn<QString>("reply");
        // An object, a missing field and a text all fail the first load the same way.
        QTest::newRow("an object") << R"({"success":true,"items":{"p1":{}}})";
        QTest::newRow("absent") << R"({"success":true})";
        QTest::newRow("a text") << R"({"success":true,"items":"none"})";
    }
    void itemsNotAListFailsTheFirstLoad()
    {
        QFETCH(QString, reply);
        _f.reply("GET", opening, reply);
        open();
        QCOMPARE(body()->phase(), LoadView::Phase::error);
        QCOMPARE(body()->loadError()->messageLabel()->text(),
                 QStringLiteral("The server gave an answer that could not be read."));
        _f.reply("GET", opening, page(1, 2, false));
        // Retry asks for the first page again and the content replaces the error.
        body()->loadError()->retryButton()->click();
        QTRY_COMPARE(rows(), 2);
        QCOMPARE(body()->phase(), LoadView::Phase::content);
    }

    void aFailedReloadKeepsTheRowsAndSaysNothing()
    {
        _f.reply("GET", opening, page(1, 2, false));
        open();
        _f.reply("GET", opening, R"({"success":false,"message":"Server down"})", 500);
        // F5 reloads the first page; its failure keeps the old rows and content phase and shows no
        // toast.
        QTest::keyClick(view(), Qt::Key_F5);
        QTRY_COMPARE(listQueries().size(), 2);
        _f.settle();
        QCOMPARE(rows(), 2);
        QCOMPARE(body()->phase(), LoadView::Phase::content);
        QVERIFY(toasts().isEmpty());
    }

    // Only the reply of the newest first-page load is applied; a page asked
    // for before it began is dropped.
    void overtakenRepliesAreDropped_data()
    {
        QTest::addColumn<bool>("pageFirst");
        QTest::newRow("a slow earlier search") << false;
        QTest::newRow("a page overtaken by a search") << true;
    }
    void overtakenRepliesAreDropped()
    {
        QFETCH(bool, pageFirst);
        _f.reply("GET", opening, page(1, 20, true));
        // The page at offset 20 and the single-letter search are held, so their answers can come
        // after the newer search's answer.
        _f.reply("GET", query("status=all&range=all&offset=20"), page(21, 5, true), 200, ScreenFixture::untilReleased);
        _f.reply("GET", query("status=all&range=all&q=a&offset=0"), page(30, 3, true), 200,
                 ScreenFixture::untilReleased);
        _f.reply("GET", query("status=all&range=all&q=ab&offset=0"), page(40, 2, false));
        open();
        if (pageFirst) {
            // In the page-first row the next page is requested first; then typing "ab" starts a
            // first-page load that overtakes it.
            view()->verticalScrollBar()->setValue(view()->verticalScrollBar()->maximum());
            QTRY_COMPARE(listQueries().size(), 2);
        } else {
            // In the other row the debounced search for "a" is sent and held; then "b" makes the
            // newer search "ab".
            QTest::keyClicks(search(), QStringLiteral("a"));
            QTRY_COMPARE(listQueries().size(), 2);
        }
        QTest::keyClicks(search(), pageFirst ? QStringLiteral("ab") : QStringLiteral("b"));
        QTRY_COMPARE(listQueries().size(), 3);
        // The "ab" search answers at once and shows its two rows before the held answers come.
        QTRY_COMPARE(rows(), 2); // the last reply first, then the earlier ones
        _f.release();
        _f.settle();
        QTest::qWait(50);
        QCOMPARE(listQueries().size(), 3);
        QCOMPARE(rows(), 2);
        // The late answers are dropped: no extra request, the rows are still the two of the "ab"
        // search, and the end of the list stands.
        QCOMPARE(fieldId(_screen->model()->items().at(0), "id"), QStringLiteral("p40"));
        QVERIFY(!_screen->model()->hasMore());
        QVERIFY(toasts().isEmpty());
    }

    // Against the sample business: pages to the end of its payments; a page
    // that the sample answers slowly is overtaken by a search and dropped.
    void theSampleBusinessPagesToItsEnd()
    {
        _f.service.setFallback(local::sampleBusiness(std::chrono::hours(1), std::chrono::seconds(6), [](const local::Request &request) {
            // Only the non-search page at offset 20 is slowed by 400 ms, giving the "VM" search
            // time to overtake it.
            return request.target.find("q=") == std::string::npos && request.target.find("offset=20") != std::string::npos
                       ? std::chrono::milliseconds(400)
                       : std::chrono::milliseconds(0);
        }));
        open();
        QCOMPARE(rows(), 20);
        QScrollBar *bar = view()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QTRY_COMPARE(listQueries().size(), 2);
        QTest::keyClicks(search(), QStringLiteral("VM"));
        QTRY_COMPARE(listQueries().size(), 3);
        _f.settle();
        // After settling, the rows are the search's first page of 20, not the slow page's.
        QCOMPARE(rows(), 20); // the search's first page; the slow page was dropped
        for (int i = 0; i < 5 && _screen->model()->hasMore(); ++i) {
            bar->setValue(bar->maximum());
            // Each scroll to the end must send exactly one more request: the fourth, fifth and so
            // on.
            QTRY_VERIFY(listQueries().size() == 4 + i);
            _f.settle();
        }
        QVERIFY(!_screen->model()->hasMore());
        QVERIFY(rows() >= 40);
        QStringList ids;
        for (const QJsonObject &item : _screen->model()->items())
            ids << fieldId(item, "id");
        // Paging through the sample never shows the same id twice.
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), rows());
        // The fallback is cleared so it does not answer requests in the tests that follow.
        _f.service.setFallback({});
    }

    void theTotalsLine_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QString>("completed");
        QTest::addColumn<QString>("line"); // "" for none
        const QString some = R"(,"completed":{"only_completed":true,"amount":500,"count":12})";
        // The narrow line shows the amount only; the wide line adds the count.
        QTest::newRow("narrow") << false << some << "Completed: TSh 500";
        QTest::newRow("wide") << true << some << "Completed: TSh 500 · 12 payments";
        // One payment takes the singular word, and the amount gets two decimals when it has a
        // fraction.
        QTest::newRow("one") << true << R"(,"completed":{"only_completed":true,"amount":1500.5,"count":1})"
                             << "Completed: TSh 1,500.50 · 1 payment";
        // A count of 3.9 is cut to 3, and a missing amount shows as TSh 0.
        QTest::newRow("count cut, absent amount") << true << R"(,"completed":{"only_completed":true,"count":3.9})"
                                                  << "Completed: TSh 0 · 3 payments";
        QTest::newRow("count absent") << true << R"(,"completed":{"only_completed":true,"amount":20})"
                                      << "Completed: TSh 20 · 0 payments";
        // The line shows only when only_completed is the JSON value true; 1 is not enough.
        QTest::newRow("not only completed") << true << R"(,"completed":{"only_completed":1,"amount":20})" << "";
        QTest::newRow("none") << false << "" << "";
    }
    void theTotalsLine()
    {
        QFETCH(bool, wide);
        QFETCH(QString, completed);
        QFETCH(QString, line);
        setUp(wide);
        _f.reply("GET", opening, page(1, 2, false, completed));
        open();
        auto *totals = _screen->findChild<QLabel *>(QStringLiteral("totals"));
        QCOMPARE(totals->isVisibleTo(_screen), !line.isEmpty());
        if (!line.isEmpty())
            QCOMPARE(totals->text(), line);
    }

    void theTableCells_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        // A missing or blank customer shows "-", and a name is trimmed.
        QTest::newRow("no customer") << R"("phone_number":"0684000001")" << int(PaymentsModel::customer) << "-";
        QTest::newRow("blank customer") << R"("customer_name":"  ")" << int(PaymentsModel::customer) << "-";
        QTest::newRow("customer trimmed") << R"("customer_name":" Amina ")" << int(PaymentsModel::customer)
                                          << "Amina";
        // The network column comes from the phone number through the same lookup as networkOf; an
        // unknown prefix gives an empty cell.
        QTest::newRow("network") << R"("phone_number":"0684000001")" << int(PaymentsModel::network) << "Airtel Money";
        QTest::newRow("no network") << R"("phone_number":"0804000001")" << int(PaymentsModel::network) << "";
        // A blank reference falls back to the description; a reference is trimmed.
        QTest::newRow("empty reference") << R"("reference":" ","description":"Sukari")" << int(PaymentsModel::reference)
                                         << "Sukari";
        QTest::newRow("reference") << R"("reference":" VM12 ","description":"Sukari")"
                                   << int(PaymentsModel::reference) << "VM12";
        QTest::newRow("nothing from") << R"("status":"completed")" << int(PaymentsModel::from) << "-";
        // The origin column joins the system and the label with " · ", or shows "-" with neither.
        QTest::newRow("from") << R"("origin_system":"M-Pesa","origin_label":"Lipa")" << int(PaymentsModel::from)
                              << "M-Pesa · Lipa";
        QTest::newRow("amount in its currency") << R"("amount":2500,"currency":"USD")" << int(PaymentsModel::amount)
                                                << "USD 2,500";
        QTest::newRow("no amount") << R"("status":"failed")" << int(PaymentsModel::amount) << "TSh 0";
        QTest::newRow("status") << R"("status":"failed")" << int(PaymentsModel::status) << "Failed";
        // A payment with no status is shown as waiting.
        QTest::newRow("no status") << R"("id":"x")" << int(PaymentsModel::status) << "Waiting";
    }
    void theTableCells()
    {
        QFETCH(QString, fields);
        QFETCH(int, column);
        QFETCH(QString, text);
        setUp(true);
        _f.reply("GET", opening, QStringLiteral(R"({"success":true,"items":[{%1}]})").arg(fields));
        open();
        QCOMPARE(_screen->model()->index(0, column).data().toString(), text);
    }

    void onlyACompletedAmountIsGreen()
    {
        setUp(true);
        _f.reply("GET", opening, R"({"success":true,"items":[{"status":"completed"},{"status":"failed"}]})");
        open();
        const auto colour = [this](int row) {
            return _screen->model()->index(row, PaymentsModel::amount).data(PaymentsModel::colorRole);
        };
        // Only the completed amount has a colour in colorRole; the failed one has no value there.
        QCOMPARE(colour(0).value<QColor>(), QColor::fromRgb(0xFF177D48));
        QVERIFY(!colour(1).isValid());
    }

    void theNarrowListOpensTheDetailAsASheet()
    {
        _f.reply("GET", opening, page(1, 3, false));
        _f.reply("GET", "payments/view?id=p2", QStringLiteral(R"({"success":true,"payment":%1})").arg(payment(2)));
        open();
        clickRow(1);
        QTRY_COMPARE(int(_f.sent("GET", "payments/view?id=p2").size()), 1);
        auto *sheet = _f.window()->findChild<Sheet *>();
        QVERIFY(sheet);
        QVERIFY(!sheet->isWide());
        // In the narrow layout the detail opens as a narrow sheet, and no row is kept selected.
        QVERIFY(!_screen->selectedId());
    }

    void theWideTableSelectsIntoTheSidePanel()
    {
        setUp(true);
        _f.reply("GET", opening, page(1, 3, false));
        _f.reply("GET", "payments/view?id=p2", QStringLiteral(R"({"success":true,"payment":%1})").arg(payment(2)));
        _f.reply("GET", "payments/view?id=p3", QStringLiteral(R"({"success":true,"payment":%1})").arg(payment(3)));
        open();
        clickRow(1);
        QCOMPARE(_screen->selectedId(), std::optional<QString>("p2"));
        // Only the clicked row reports the selected role.
        QVERIFY(_screen->model()->index(1, 0).data(PaymentsModel::selectedRole).toBool());
        QVERIFY(!_screen->model()->index(0, 0).data(PaymentsModel::selectedRole).toBool());
        QTRY_COMPARE(_screen->findChildren<PaymentPanel *>().size(), 1);
        QCOMPARE(_screen->findChild<PaymentPanel *>()->id(), QStringLiteral("p2"));
        // The wide layout shows the detail in a side panel of the screen, never in a sheet.
        QVERIFY(_f.window()->findChildren<Sheet *>().isEmpty());

        // Another row: a fresh panel with its own load. A search keeps it.
        clickRow(2);
        QTRY_COMPARE(int(_f.sent("GET", "payments/view?id=p3").size()), 1);
        _f.settle();
        // Clicking another row gives one panel for the new id, with its own detail request.
        QCOMPARE(_screen->findChildren<PaymentPanel *>().size(), 1);
        QCOMPARE(_screen->findChild<PaymentPanel *>()->id(), QStringLiteral("p3"));
        QTest::keyClicks(search(), QStringLiteral("x"));
        QTRY_COMPARE(listQueries().size(), 2);
        // A search reloads the list but keeps the panel and its payment.
        QCOMPARE(_screen->findChild<PaymentPanel *>()->id(), QStringLiteral("p3"));

        // Its close button clears the selection.
        _screen->findChild<QToolButton *>(QStringLiteral("closePanel"))->click();
        QCOMPARE(_screen->selectedId(), std::nullopt);
        QTRY_VERIFY(_screen->findChildren<PaymentPanel *>().isEmpty());
    }

    void aRefundFromTheSidePanelClosesItAndReloadsWithoutASpinner()
    {
        setUp(true);
        _f.reply("GET", opening, page(1, 3, false));
        _f.reply("GET", "payments/view?id=p1",
                 QStringLiteral(R"({"success":true,"payment":%1})").arg(payment(1, R"(,"refund":{"refundable":1000})")));
        _f.reply("POST", "refunds/request", R"({"success":true,"message":"Refund asked for."})");
        open();
        clickRow(0);
        QTRY_VERIFY(button("requestRefund"));
        // The reload after the refund is held, so the old rows can be checked while it is pending.
        _f.reply("GET", opening, page(1, 4, false), 200, ScreenFixture::untilReleased);
        button("requestRefund")->click();
        auto *password = _f.window()->findChild<QLineEdit *>(QStringLiteral("password"));
        QVERIFY(password);
        QTest::keyClicks(password, QStringLiteral("siri"));
        button("send")->click();

        QTRY_COMPARE(listQueries().size(), 2);
        QCOMPARE(_screen->selectedId(), std::nullopt);
        // The reload keeps the content showing, with no spinner, and the three old rows stay until
        // the held answer comes.
        QCOMPARE(body()->phase(), LoadView::Phase::content);
        QCOMPARE(rows(), 3);
        QTRY_VERIFY(_screen->findChildren<PaymentPanel *>().isEmpty());
        // The refund's answer message is shown as a toast.
        QCOMPARE(toasts(), QStringList{"Refund asked for."});
        _f.release();
        _f.settle();
        QCOMPARE(rows(), 4);
    }

    void aDataChangeReloadsWithoutASpinner()
    {
        _f.reply("GET", opening, page(1, 2, false));
        open();
        // Delayed 200 ms so the phase can be checked while the reload is still running.
        _f.reply("GET", opening, page(1, 3, false), 200, 200ms);
        _f.state->dataChanged();
        QTRY_COMPARE(listQueries().size(), 2);
        QCOMPARE(body()->phase(), LoadView::Phase::content);
        QTRY_COMPARE(rows(), 3);
    }

    // A new payment reloads the first page only: the pages scrolled through
    // stay, and so do the row at the top of the view and the current row.
    // A list asked for afresh (a search) starts at its top.
    void aDataChangeKeepsThePlaceAndThePagesLoaded_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::newRow("tiles") << false;
        QTest::newRow("table") << true;
    }
    void aDataChangeKeepsThePlaceAndThePagesLoaded()
    {
        QFETCH(bool, wide);
        setUp(wide);
        // A height of 600 keeps the 25 rows taller than the view, so there is a place to scroll
        // to.
        _f.window()->resize(_f.window()->width(), 600);
        _f.reply("GET", opening, page(1, 20, true));
        _f.reply("GET", query("status=all&range=all&offset=20"), page(21, 5, false));
        open();
        QScrollBar *bar = view()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QTRY_COMPARE(rows(), 25);
        _f.settle();
        bar->setValue(bar->maximum() / 2);
        const auto idOf = [this](const QModelIndex &index) { return fieldId(_screen->model()->items().value(index.row()), "id"); };
        const auto topRow = [this] {
            QModelIndex at;
            for (int y = 0; !at.isValid() && y < view()->viewport()->height(); ++y)
                at = view()->indexAt(QPoint(view()->viewport()->width() / 2, y));
            return at;
        };
        const QModelIndex top = topRow();
        const QString topId = idOf(top);
        const int topY = view()->visualRect(top).top();
        QVERIFY(topId != QStringLiteral("p1"));
        // The current row is set one below the top, so keeping it is a separate check from keeping
        // the top row.
        view()->setCurrentIndex(_screen->model()->index(top.row() + 1, 0));
        const QString currentId = idOf(view()->currentIndex());

        // The new first page starts at p0, a payment that was not there before, and still says
        // more follow.
        _f.reply("GET", opening, page(0, 20, true));
        const qsizetype asked = listQueries().size();
        _f.state->dataChanged();
        // The 20 first-page rows merge with the 25 held: p0 to p25 make 26 rows, and only one
        // request is sent.
        QTRY_COMPARE(rows(), 26);
        QCOMPARE(listQueries().mid(asked), QStringList{"status=all&range=all&offset=0"}); // the first page only
        QCOMPARE(fieldId(_screen->model()->items().first(), "id"), QStringLiteral("p0"));
        QCOMPARE(fieldId(_screen->model()->items().last(), "id"), QStringLiteral("p25"));
        // The end of the list comes from the last page loaded, not from the new first page.
        QCOMPARE(_screen->model()->spinnerRow(), -1); // the last page said none follow
        const QModelIndex now = topRow();
        QCOMPARE(idOf(now), topId);
        // The top row keeps both its id and its pixel position, and the current row keeps its
        // payment.
        QCOMPARE(view()->visualRect(now).top(), topY);
        QCOMPARE(idOf(view()->currentIndex()), currentId);

        _f.reply("GET", query("status=all&range=all&q=P&offset=0"), page(0, 20, true));
        QTest::keyClicks(search(), QStringLiteral("P"));
        QTRY_COMPARE(listQueries().size(), asked + 2);
        QTRY_COMPARE(rows(), 20);
        // A search is a fresh list: its 20 rows start from the top, with the scroll bar at 0.
        QCOMPARE(bar->value(), 0);
    }

    // A new payment that comes while the list shows its top shows at the top.
    void aNewPaymentShowsAtTheTopOfAListAtItsTop_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::newRow("tiles") << false;
        QTest::newRow("table") << true;
    }
    void aNewPaymentShowsAtTheTopOfAListAtItsTop()
    {
        QFETCH(bool, wide);
        setUp(wide);
        _f.window()->resize(_f.window()->width(), 600);
        _f.reply("GET", opening, page(1, 20, true));
        open();
        QCOMPARE(fieldId(_screen->model()->items().at(topRow().row()), "id"), QStringLiteral("p1"));
        const int topY = view()->visualRect(topRow()).top();

        _f.reply("GET", opening, page(0, 20, true));
        _f.state->dataChanged();
        QTRY_COMPARE(rows(), 21);
        // At the top of the list the new payment p0 shows first, in the place where p1 was.
        QCOMPARE(view()->verticalScrollBar()->value(), 0);
        QCOMPARE(fieldId(_screen->model()->items().at(topRow().row()), "id"), QStringLiteral("p0"));
        QCOMPARE(view()->visualRect(topRow()).top(), topY);
    }

    // One state, two faces: the face follows the layout flag at the next update, rows and filters kept.
    void theFaceFollowsTheLayout()
    {
        _f.reply("GET", opening, page(1, 3, false));
        open();
        QCOMPARE(view()->face(), PaymentsView::Face::tiles);
        QTest::keyClicks(search(), QStringLiteral("Pa"));
        // The flag is flipped without rebuilding the screen; the search's reload is the next
        // update that switches the face.
        Desk::wide = true;
        _f.reply("GET", query("status=all&range=all&q=Pa&offset=0"), page(1, 3, false), 200, 200ms);
        QTRY_COMPARE(listQueries().size(), 2);
        QTRY_COMPARE(view()->face(), PaymentsView::Face::table);
        QCOMPARE(rows(), 3);
        QCOMPARE(body()->phase(), LoadView::Phase::content);
        QCOMPARE(search()->text(), QStringLiteral("Pa"));
        // The wide face has segment bars instead of the filters button.
        QVERIFY(!_screen->findChild<QToolButton *>(QStringLiteral("filters")));
    }

    void theRequestButtonNeedsItsPermission_data()
    {
        QTest::addColumn<QStringList>("permissions");
        QTest::newRow("may request") << QStringList{"payments.view", "payments.request"};
        QTest::newRow("may not") << QStringList{"payments.view"};
    }
    void theRequestButtonNeedsItsPermission()
    {
        QFETCH(QStringList, permissions);
        setUp(false, permissions);
        _f.reply("GET", opening, page(1, 2, false));
        open();
        QPushButton *request = _screen->findChild<QPushButton *>(QStringLiteral("requestPayment"));
        const bool may = permissions.contains("payments.request");
        QCOMPARE(request != nullptr, may);
        QCOMPARE(_screen->model()->rowCount(), 2);
        if (!may)
            return;
        QVERIFY(request->isVisible());
        // The list ends above the button: it never covers a row.
        auto *tiles = _screen->findChild<QWidget *>(QStringLiteral("paymentTiles"));
        // The bottom edge of the tiles must not pass the top of the request button, so the button
        // never covers a row.
        QTRY_VERIFY(tiles->mapTo(_screen, QPoint(0, tiles->height())).y() <= request->mapTo(_screen, QPoint(0, 0)).y());
        request->click();
        QTRY_VERIFY(qobject_cast<RequestScreen *>(_f.navigator()->top()));
    }

    // The wide table in a narrow shell, with the side panel open, in
    // Swahili: every amount and status pill whole; the names give way. With
    // no rows the header spans the card, not the hidden rows' width: its
    // amount and status headings whole.
    void theTableKeepsAmountsAndStatusesWhole_data()
    {
        QTest::addColumn<bool>("rows");
        QTest::newRow("rows and the side panel") << true;
        QTest::newRow("no payments") << false;
    }
    void theTableKeepsAmountsAndStatusesWhole()
    {
        QFETCH(bool, rows);
        setUp(true);
        // A 1000 by 700 window with long names, big amounts and Swahili labels squeezes the table.
        _f.window()->resize(1000, 700);
        const QString big = QStringLiteral(R"(,"amount":12345678,"customer_name":"Mwanaidi Kilimanjaro Mushi wa Moshi")");
        const QString items = QStringList{payment(1, big), payment(2, big + R"(,"status":"pending")"), payment(3, big)}
                                  .join(QLatin1Char(','));
        _f.reply("GET", opening, rows ? QStringLiteral(R"({"success":true,"items":[%1]})").arg(items)
                                      : QStringLiteral(R"({"success":true,"items":[]})"));
        _f.reply("GET", "payments/view?id=p1", QStringLiteral(R"({"success":true,"payment":%1})").arg(payment(1, big)));
        _f.switchLanguage(QStringLiteral("sw"));
        open();
        if (rows) {
            clickRow(0);
            QTRY_COMPARE(_screen->findChildren<PaymentPanel *>().size(), 1);
            _f.settle();
        }
        // Lets pending layout events run before the grab.
        QTest::qWait(0);
        test::CutRecorder cut;
        _f.window()->grab();
        // CutRecorder collects text cut short while the window is grabbed; none must be cut.
        QCOMPARE(cut.take(), QStringList());
    }

    void anEmptyListSaysSo()
    {
        _f.reply("GET", opening, R"({"success":true,"items":[]})");
        open();
        QCOMPARE(body()->phase(), LoadView::Phase::content);
        // An empty list is still content and shows the "noPayments" text instead of rows.
        auto *text = _screen->findChild<QLabel *>(QStringLiteral("noPayments"));
        QVERIFY(text->isVisibleTo(_screen));
        QCOMPARE(text->text(), QStringLiteral("No payments found."));
    }

    void closedDuringTheRequest_data()
    {
        QTest::addColumn<bool>("more");
        QTest::newRow("first page") << false;
        QTest::newRow("next page") << true;
    }
    void closedDuringTheRequest()
    {
        QFETCH(bool, more);
        // In the first-page row the first page is held; in the next-page row it comes at once and
        // the failing second page is held instead.
        _f.reply("GET", opening, page(1, 20, true), 200, more ? 0ms : ScreenFixture::untilReleased);
        _f.reply("GET", query("status=all&range=all&offset=20"), R"({"success":false,"message":"No"})",
                 500, ScreenFixture::untilReleased);
        _screen = new PaymentsScreen;
        _f.navigator()->push(_screen);
        if (more) {
            _f.waitLoaded(_screen);
            view()->verticalScrollBar()->setValue(view()->verticalScrollBar()->maximum());
        }
        QTRY_COMPARE(listQueries().size(), more ? 2 : 1);
        _f.closeTop();
        // Closing the top screen deletes it, which clears the QPointer.
        QVERIFY(_screen.isNull());
        _f.release();
        _f.settle();
        QTest::qWait(50);
        // The held failure arrives after the screen is gone and shows no toast.
        QVERIFY(toasts().isEmpty());
    }

    void languageSwitchedWhileShown_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::newRow("narrow") << false;
        QTest::newRow("wide") << true;
    }
    void languageSwitchedWhileShown()
    {
        QFETCH(bool, wide);
        setUp(wide);
        _f.reply("GET", opening,
                 page(1, 1, false, R"(,"completed":{"only_completed":true,"amount":500,"count":2})"));
        open();
        QCOMPARE(_screen->model()->index(0, PaymentsModel::status).data().toString(), QStringLiteral("Completed"));
        _f.switchLanguage(QStringLiteral("sw"));
        QCOMPARE(_screen->model()->index(0, PaymentsModel::status).data().toString(), QStringLiteral("Yamekamilika"));
        // The status cells, the totals line and the search placeholder are relabelled in place,
        // and the row stays.
        QVERIFY(_screen->findChild<QLabel *>(QStringLiteral("totals"))->text().startsWith(QStringLiteral("Yamekamilika: ")));
        QCOMPARE(search()->placeholderText(), QStringLiteral("Tafuta jina, simu au kumbukumbu"));
        QCOMPARE(rows(), 1);
    }
};

QTEST_MAIN(TestPayments)
#include "tst_payments.moc"
