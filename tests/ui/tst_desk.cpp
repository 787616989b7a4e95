/*
 * Tests the helpers of the wide layout: deskNarrow, which caps and centres a page inside a box;
 * setShown; the content navigator Desk keeps; DeskTable and the columnWidths split behind it; and
 * the message bars. Desk::wide is a global flag that each case sets for itself and cleanupTestCase
 * puts back. Table cases check geometry after show(), once the layouts have run. Bar cases grab
 * the window as an image to see which widget is drawn on top.
 */
#include "core/app_state.h"
#include "ui/common/desk.h"
#include "ui/common/desk_table.h"
#include "support/await.h"
#include "support/layout_faults.h"
#include "ui/common/navigator.h"
#include "ui/common/pill.h"
#include "ui/common/sheet.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"

#include <QLabel>
#include <QTest>

#include <memory>

using namespace velmora;

namespace {

// Only visible bars count, so a bar that was replaced but still exists as a hidden child is not
// counted.
QList<Toast *> shownBars(QWidget *window)
{
    QList<Toast *> out;
    for (Toast *bar : window->findChildren<Toast *>())
        if (bar->isVisible())
            out << bar;
    return out;
}

} // namespace

class DeskTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppState> _state;

private slots:
    void initTestCase()
    {
        applyTheme(false);
        _state = std::make_unique<AppState>(platform::PlatformServices{}, QUrl(QStringLiteral("http://127.0.0.1:1/")));
    }

    void cleanupTestCase()
    {
        _state.reset();
        // Desk::wide is global, so it goes back to the narrow layout once the cases are over.
        Desk::wide = false;
    }

    void deskNarrowCapsTheBodyInTheWideLayout_data()
    {
        QTest::addColumn<int>("offered");
        QTest::addColumn<int>("max");
        QTest::addColumn<QRect>("body");
        // With the flag on, the body is capped at max and centred: 1400 offered with a cap of 880
        // gives x = (1400 − 880) / 2 = 260. With 1000 and a cap of 600, x is 200. At or below the
        // cap the body fills the box from x 0.
        QTest::newRow("narrower than the cap") << 700 << 880 << QRect(0, 0, 700, 500);
        QTest::newRow("wider than the cap") << 1400 << 880 << QRect(260, 0, 880, 500);
        QTest::newRow("own cap") << 1000 << 600 << QRect(200, 0, 600, 500);
        QTest::newRow("exactly the cap") << 880 << 880 << QRect(0, 0, 880, 500);
    }

    void deskNarrowCapsTheBodyInTheWideLayout()
    {
        QFETCH(int, offered);
        QFETCH(int, max);
        QFETCH(QRect, body);
        Desk::wide = true;
        auto *page = new QWidget;
        // deskNarrow returns a new box that is the page's parent, so deleting the box through the
        // unique_ptr deletes the page as well.
        std::unique_ptr<QWidget> box(deskNarrow(page, max));
        QVERIFY(box.get() != page);
        QCOMPARE(page->parentWidget(), box.get());
        box->resize(offered, 500);
        box->show();
        QCOMPARE(page->geometry(), body);
    }

    // A page moved across the layout switch keeps its box: the cap holds
    // only while the layout is wide, from the box's next resize.
    void deskNarrowFollowsTheLayoutAtItsNextResize()
    {
        Desk::wide = false;
        auto *page = new QWidget;
        std::unique_ptr<QWidget> box(deskNarrow(page, 600));
        box->resize(1000, 500);
        box->show();
        QCOMPARE(page->geometry(), QRect(0, 0, 1000, 500));
        // The flag is read when the box lays out, not when it is made. Switching it changes
        // nothing until the next resize, where 1200 offered with a cap of 600 centres the page at
        // x 300.
        Desk::wide = true;
        box->resize(1200, 500);
        QCOMPARE(page->geometry(), QRect(300, 0, 600, 500));
        Desk::wide = false;
        box->resize(1100, 500);
        QCOMPARE(page->geometry(), QRect(0, 0, 1100, 500));
    }

    // A page built before it has its place is polished only once it is
    // shown there: neither the narrow box nor setShown shows a part early,
    // and what was hidden, or is shown under a visible parent, still shows.
    void partsShowWithTheirPage_data()
    {
        QTest::addColumn<bool>("hiddenFirst");
        QTest::addColumn<bool>("pageShownFirst");
        QTest::addColumn<bool>("polishedEarly"); // the part, before its page is shown
        QTest::newRow("never hidden") << false << false << false;
        QTest::newRow("hidden, then shown again") << true << false << true;
        // A part hidden and shown again, or shown under a shown page, is polished at once; one
        // that was never hidden waits for its page to be shown.
        QTest::newRow("shown while the page is shown") << true << true << true;
    }
    void partsShowWithTheirPage()
    {
        QFETCH(bool, hiddenFirst);
        QFETCH(bool, pageShownFirst);
        QFETCH(bool, polishedEarly);
        Desk::wide = true;
        auto *body = new QWidget;
        auto *part = new QLabel(QStringLiteral("part"), body);
        std::unique_ptr<QWidget> page(deskNarrow(body));
        if (hiddenFirst)
            setShown(part, false);
        if (pageShownFirst)
            page->show();
        setShown(part, true);
        QCOMPARE(part->testAttribute(Qt::WA_WState_Polished), polishedEarly);
        // The body is polished only in the row where its box was shown first; deskNarrow and
        // setShown alone leave it unpolished.
        QCOMPARE(body->testAttribute(Qt::WA_WState_Polished), pageShownFirst);
        page->show();
        QVERIFY(body->isVisible());
        QVERIFY(part->isVisible());
        setShown(part, false);
        QVERIFY(!part->isVisible());
    }

    void theContentNavigatorIsGoneWithTheShell()
    {
        auto navigator = std::make_unique<Navigator>();
        Desk::setNavigator(navigator.get());
        QCOMPARE(Desk::navigator(), navigator.get());
        navigator.reset();
        // Desk keeps a guarding pointer: once the navigator is destroyed, Desk::navigator() gives
        // null rather than a dangling address.
        QCOMPARE(Desk::navigator(), nullptr);
    }

    void deskTableSlotsFollowTheColumns()
    {
        int tapped = -1;
        QPointer<QLabel> extra = DeskTable::textCell(QStringLiteral("fifth"));
        // Each column is {title, flex, end}. The first row has two cells for four columns, and the
        // second has five, the last of them beyond the columns.
        DeskTable table({{QStringLiteral("Customer"), 1}, {QStringLiteral("Status"), 3},
                         {QStringLiteral("Amount"), 2, true}, {QStringLiteral("Date"), 2}},
                        {{DeskTable::textCell(QStringLiteral("Neema")), DeskTable::textCell(QStringLiteral("Paid"))},
                         {DeskTable::textCell(QStringLiteral("a")), DeskTable::textCell(QStringLiteral("b")),
                          DeskTable::textCell(QStringLiteral("TSh 5")), DeskTable::textCell(QStringLiteral("d")), extra}},
                        [&tapped](int row) { tapped = row; });
        // 874 pixels across, of which the four columns get 800. The flexes add up to 1 + 3 + 2 + 2
        // = 8, so 100 pixels per flex give 100, 300, 200 and 200.
        table.resize(18 * 2 + 12 * 3 + 800 + 2, 400);
        table.show();

        QCOMPARE(table.rowCount(), 2);
        // A short row gets empty slots; a long one keeps its extra cell out of sight.
        QCOMPARE(table.slot(0, 2)->findChildren<QWidget *>().size(), 0);
        QCOMPARE(table.slot(0, 3)->findChildren<QWidget *>().size(), 0);
        QVERIFY(extra);
        QVERIFY(!extra->isVisible());
        QCOMPARE(table.slot(1, 4), nullptr);

        // Widths by flex with 12-pixel gaps, the same in the header and every row.
        QCOMPARE(table.slot(1, 0)->width(), 100);
        QCOMPARE(table.slot(1, 1)->width(), 300);
        QCOMPARE(table.slot(1, 2)->width(), 200);
        // right() is x + width − 1, so a 12-pixel gap between two slots shows as a difference of
        // 13.
        QCOMPARE(table.slot(1, 1)->x() - table.slot(1, 0)->geometry().right(), 13);
        for (int column = 0; column < 4; ++column) {
            QCOMPARE(table.headerSlot(column)->x(), table.slot(1, column)->x());
            QCOMPARE(table.headerSlot(column)->width(), table.slot(1, column)->width());
        }
        // An end column puts its cell at the right.
        QWidget *amount = table.slot(1, 2)->findChild<QLabel *>();
        QCOMPARE(amount->geometry().right(), table.slot(1, 2)->rect().right());
        QWidget *name = table.slot(0, 0)->findChild<QLabel *>();
        QCOMPARE(name->x(), 0);

        auto *header = table.headerSlot(1)->findChild<QLabel *>();
        // Header titles are shown in capitals.
        QCOMPARE(header->text(), QStringLiteral("STATUS"));

        QTest::mouseClick(table.band(1), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(tapped, 1);
        // Clicking an empty slot of row 0 still reports row 0, so a tap counts anywhere on the
        // row, not only on its cells.
        QTest::mouseClick(table.slot(0, 2), Qt::LeftButton);
        QCOMPARE(tapped, 0);
    }

    // The columns of a table share the room by flex, but one that must stay
    // whole takes its need and the others give way.
    void columnWidthsKeepTheWholeColumns_data()
    {
        QTest::addColumn<QList<int>>("flexes");
        QTest::addColumn<QList<int>>("needs");
        QTest::addColumn<int>("room");
        QTest::addColumn<QList<int>>("widths");
        // Room 600 over a total flex of 6 gives 100 per flex. The third column's share of 200
        // already covers its need of 50, so plain flex holds.
        QTest::newRow("room enough: by flex") << QList<int>{1, 3, 2} << QList<int>{0, 0, 50} << 600
                                             << QList<int>{100, 300, 200};
        // Room 400 over a flex of 4 gives 100 per flex. The third column's share of 200 is under
        // its need of 300, so it takes 300, and the other two split the remaining 100 as 50 and
        // 50.
        QTest::newRow("a need above its share") << QList<int>{1, 1, 2} << QList<int>{0, 0, 300} << 400
                                                << QList<int>{50, 50, 300};
        // The third column's share of 100 is under its need of 200, so it takes 200. The remaining
        // 200 splits 133 and 67 by flex, but 67 is under the second column's 90, so it takes 90
        // and the first gets the 110 left.
        QTest::newRow("two needs, one met by its share") << QList<int>{2, 1, 1} << QList<int>{0, 90, 200} << 400
                                                         << QList<int>{110, 90, 200};
        // A need of 500 is above the whole room of 400; that column still gets 500 and the flex
        // column gets 0.
        QTest::newRow("no room left: the others get nothing") << QList<int>{1, 1} << QList<int>{0, 500} << 400
                                                              << QList<int>{0, 500};
    }
    void columnWidthsKeepTheWholeColumns()
    {
        QFETCH(QList<int>, flexes);
        QFETCH(QList<int>, needs);
        QFETCH(int, room);
        QFETCH(QList<int>, widths);
        QCOMPARE(columnWidths(flexes, needs, room), widths);
    }

    // A narrow table keeps its status pills and amounts whole, in line with
    // the header; the name column gives way.
    void aNarrowTableKeepsItsWholeColumns()
    {
        const QString status = QStringLiteral("Amesimamishwa kwa muda");
        QList<QList<QWidget *>> rows;
        for (const QString &name : {QStringLiteral("Neema Mushi"), QStringLiteral("Baraka")})
            rows.append({DeskTable::textCell(name), DeskTable::textCell(QStringLiteral("TSh 1,250,000")),
                         new Pill(status, Qt::darkRed)});
        // The fourth field marks a column that must stay whole. Amount and Status keep their
        // widths, and the heavily flexed Name column is squeezed below 200 in a 420-pixel table.
        DeskTable table({{QStringLiteral("Name"), 20}, {QStringLiteral("Amount"), 6, true, true},
                         {QStringLiteral("Status"), 6, false, true}},
                        rows, [](int) {});
        table.resize(420, 300);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        for (int row = 0; row < 2; ++row) {
            auto *pill = table.slot(row, 2)->findChild<Pill *>();
            QVERIFY(pill->width() >= pill->sizeHint().width());
            auto *amount = table.slot(row, 1)->findChild<QLabel *>();
            QVERIFY(table.slot(row, 1)->width() >= amount->sizeHint().width());
            for (int column = 0; column < 3; ++column) {
                QCOMPARE(table.slot(row, column)->x(), table.headerSlot(column)->x());
                QCOMPARE(table.slot(row, column)->width(), table.headerSlot(column)->width());
            }
        }
        QVERIFY(table.slot(0, 0)->width() < 200);
    }

    void anEmptyTableShowsItsTextOrAPaddedLine_data()
    {
        QTest::addColumn<QString>("empty");
        QTest::newRow("with text") << "No invoices yet";
        QTest::newRow("without text") << "";
    }

    void anEmptyTableShowsItsTextOrAPaddedLine()
    {
        QFETCH(QString, empty);
        DeskTable table({{QStringLiteral("A"), 1}}, {}, [](int) {}, empty);
        table.resize(400, 300);
        table.show();
        QCOMPARE(table.rowCount(), 0);
        QLabel *label = table.emptyLabel();
        QVERIFY(label);
        QCOMPARE(label->text(), empty);
        // The label has a margin of 24 on each side, so with or without text it is at least 48
        // pixels plus one line tall.
        QCOMPARE(label->contentsMargins(), QMargins(24, 24, 24, 24));
        QVERIFY(label->height() >= 48 + label->fontMetrics().height());
    }

    void aSecondToastReplacesTheFirstAtOnce()
    {
        QWidget window;
        window.resize(800, 600);
        auto *screen = new QWidget(&window);
        window.show();
        // The first message is aimed at a child screen and the second at the window. Only the
        // second stays visible, as an error bar whose parent is the window.
        toast(screen, QStringLiteral("first"));
        toast(&window, QStringLiteral("second"), true);
        const QList<Toast *> bars = shownBars(&window);
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.first()->message(), QStringLiteral("second"));
        QVERIFY(bars.first()->isError());
        QCOMPARE(bars.first()->parentWidget(), &window);
        // The bar lies within the window's height and leaves at least 32 pixels of the window's
        // width beside it.
        QVERIFY(bars.first()->geometry().bottom() < window.height());
        QVERIFY(bars.first()->width() <= window.width() - 32);
        // Its background is the error red.
        const QImage shot = window.grab().toImage();
        // The pixel 3 below the bar's top, at its middle, must have the error colour, which shows
        // the bar is actually painted there.
        QCOMPARE(QColor::fromRgba(shot.pixel(bars.first()->geometry().center().x(), bars.first()->geometry().top() + 3)),
                 QColor(0xFFC0392B));
    }

    // In a laptop's window a message stands in front of the side panel,
    // whether the panel opened before or after it, and a long unbroken
    // name wraps inside the bar.
    void aToastStandsInFrontOfASideSheetWhole_data()
    {
        QTest::addColumn<bool>("sheetFirst");
        QTest::addColumn<QString>("message");
        const QString unknown = QStringLiteral("unknown");
        // An unbroken run of 90 letters inside the message checks that the bar wraps it within the
        // window; toastFaults below reports any bar that does not fit.
        const QString name = QStringLiteral("Mwanaidi") + QString(90, QLatin1Char('K')) + QStringLiteral(" was added.");
        QTest::newRow("panel opened after the message") << false << unknown;
        QTest::newRow("message over the open panel") << true << unknown;
        QTest::newRow("a long name") << false << name;
    }
    void aToastStandsInFrontOfASideSheetWhole()
    {
        QFETCH(bool, sheetFirst);
        QFETCH(QString, message);
        _state->api.lang = QStringLiteral("en");
        Desk::wide = true;
        QWidget window;
        window.resize(1366, 768);
        auto *root = new Navigator(&window);
        root->resize(window.size());
        root->push(new QWidget);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The builder only gives the sheet a label; the handle it receives goes unused.
        const SheetBuilder builder = [](SheetHandle) -> QWidget * { return new QLabel(QStringLiteral("Refund")); };
        const auto say = [&] {
            if (message == QLatin1String("unknown"))
                toastUnknown(root->top());
            else
                toast(root->top(), message, true);
        };
        if (!sheetFirst)
            say();
        // showSheet gives a coroutine task that ends once the sheet is finished. In this wide
        // window the panel slides in to rest against the right edge.
        QCoro::Task<std::optional<QVariant>> task = showSheet(builder, root->top());
        auto *sheet = window.findChild<Sheet *>();
        // QTRY waits until the slide ends flush against the right edge, so the bar is placed and
        // checked against the panel's final position.
        QTRY_COMPARE(sheet->panel()->x(), window.width() - sheet->panel()->width());
        if (sheetFirst)
            say();
        const QList<Toast *> bars = shownBars(&window);
        QCOMPARE(bars.size(), 1);
        // The bar must overlap the panel, so that the pixel below is taken where both lie.
        QVERIFY(bars.first()->geometry().intersects(sheet->panel()->geometry()));
        QCOMPARE(test::toastFaults(&window), QStringList());
        // What the window draws where the bar meets the panel is the bar.
        const QImage shot = window.grab().toImage();
        // 10 pixels into the panel, level with the bar's top: if the panel were drawn over the
        // bar, this pixel would not be the error red.
        const QPoint inBar(sheet->panel()->x() + 10, bars.first()->geometry().top() + 3);
        QCOMPARE(QColor::fromRgba(shot.pixel(inBar)), QColor(0xFFC0392B));
        // Finishing with no value ends the task with nullopt, which await returns, so the
        // coroutine is not left waiting when the window goes away.
        sheet->finish(std::nullopt);
        QCOMPARE(test::await(std::move(task)), std::nullopt);
        Desk::wide = false;
    }
};

QTEST_MAIN(DeskTest)
#include "tst_desk.moc"
