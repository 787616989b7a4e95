// The focus mark of the kit's lists: the current row of painted rows, a
// row's own buttons chosen and pressed from the keyboard, and cards made of
// widgets; shown while the list has the focus and nowhere else.

#include "support/focus_marks.h"
#include "support/screen_fixture.h"
#include "ui/common/floating_button.h"
#include "ui/common/model_rows.h"
#include "ui/common/page_scroll.h"
#include "ui/common/tap_frame.h"

#include <QAbstractItemDelegate>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

#include <utility>
#include <vector>

using namespace velmora;
using velmora::test::ScreenFixture;

namespace {

constexpr int kRow = 64;
constexpr int kGap = 10;    // under each card, when the rows are cards
constexpr int kButton = 40; // two round buttons at a row's end

QList<QRect> buttonsOf(QSize size)
{
    const int top = (size.height() - kButton) / 2;
    return {QRect(size.width() - 2 * kButton - 24, top, kButton, kButton),
            QRect(size.width() - kButton - 16, top, kButton, kButton)};
}

// Rows of a fixed height with their text; as cards, paintRowCard's.
class Rows : public QAbstractItemDelegate {
public:
    Rows(bool cards, QObject *parent) : QAbstractItemDelegate(parent), _cards(cards) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return QSize(option.rect.width(), kRow);
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (_cards)
            paintRowCard(painter, option.rect.adjusted(0, 0, 0, -kGap), option.state);
        painter->drawText(option.rect.adjusted(20, 0, 0, 0), Qt::AlignVCenter, index.data().toString());
    }

private:
    bool _cards;
};

} // namespace

class TestFocusMarks : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    QStringListModel _model{{QStringLiteral("Asha"), QStringLiteral("Baraka"), QStringLiteral("Chausiku"),
                             QStringLiteral("Daudi")}};
    std::vector<int> _taps;
    std::vector<std::pair<int, int>> _presses;

    ModelRows *rows(ModelRows::Lines lines, bool tap = true)
    {
        auto *out = new ModelRows(&_model, new Rows(lines == ModelRows::Lines::none, _f.window()),
                                  tap ? std::function<void(int)>([this](int row) { _taps.push_back(row); })
                                      : std::function<void(int)>(),
                                  _f.window());
        out->setLines(lines, 16);
        out->setGeometry(0, 0, 600, out->heightForWidth(600));
        out->show();
        return out;
    }

    // Pictures of `list` with the focus and without it.
    static std::pair<QImage, QImage> pictures(QWidget *list)
    {
        list->setFocus(Qt::TabFocusReason);
        if (!QTest::qWaitFor([list] { return list->hasFocus(); }))
            qFatal("the list takes no focus");
        const QImage focused = test::pictureOf(list);
        list->clearFocus();
        return {focused, test::pictureOf(list)};
    }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        _taps.clear();
        _presses.clear();
    }
    void cleanup() { _f.tearDown(); }

    void theCurrentRowIsMarkedWhileTheListHasTheFocus_data()
    {
        QTest::addColumn<int>("lines");
        QTest::newRow("a card of rows") << int(ModelRows::Lines::between);
        QTest::newRow("a table's bands") << int(ModelRows::Lines::above);
        QTest::newRow("cards of their own") << int(ModelRows::Lines::none);
    }
    void theCurrentRowIsMarkedWhileTheListHasTheFocus()
    {
        QFETCH(int, lines);
        ModelRows *list = rows(ModelRows::Lines(lines));
        list->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(list->hasFocus());
        QCOMPARE(list->currentRow(), 0);
        for (const int row : {1, 2}) {
            QTest::keyClick(list, Qt::Key_Down);
            QCOMPARE(list->currentRow(), row);
            const auto [focused, plain] = pictures(list);
            const QRect band = list->rowRect(row);
            const QRect card = lines == int(ModelRows::Lines::none) ? band.adjusted(0, 0, 0, -kGap) : band;
            QVERIFY2(test::ringsArea(focused, plain, card), qPrintable(QString::number(row)));
            QCOMPARE(test::markPixelsOutside(focused, plain, band), 0);
            list->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(list->hasFocus());
        }
        // Enter taps the marked row.
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(_taps, std::vector<int>{2});
    }

    void aRowsButtonsAreChosenAndPressedFromTheKeyboard_data()
    {
        QTest::addColumn<bool>("tap");
        QTest::newRow("rows without a tap of their own") << false;
        QTest::newRow("rows with a tap") << true;
    }
    void aRowsButtonsAreChosenAndPressedFromTheKeyboard()
    {
        QFETCH(bool, tap);
        ModelRows *list = rows(ModelRows::Lines::between, tap);
        list->setRowButtons([](int, QSize size) { return buttonsOf(size); },
                            [this](int row, int button) { _presses.emplace_back(row, button); });
        list->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(list->hasFocus());
        QTest::keyClick(list, Qt::Key_Down);
        // The first button is chosen at first, or the row itself when it has a tap.
        const int first = tap ? -1 : 0;
        QCOMPARE(list->chosenButton(), first);
        QTest::keyClick(list, Qt::Key_Return);
        QTest::keyClick(list, Qt::Key_Right);
        QTest::keyClick(list, Qt::Key_Right);
        QTest::keyClick(list, Qt::Key_Right); // no further than the last
        QCOMPARE(list->chosenButton(), 1);
        QTest::keyClick(list, Qt::Key_Space);
        QTest::keyClick(list, Qt::Key_Left);
        QTest::keyClick(list, Qt::Key_Enter);
        std::vector<std::pair<int, int>> pressed{{1, 0}, {1, 1}, {1, 0}};
        if (tap) {
            QCOMPARE(_taps, std::vector<int>{1});
            pressed.erase(pressed.begin());
        } else {
            QVERIFY(_taps.empty());
        }
        QCOMPARE(_presses, pressed);

        // The chosen button carries the mark, the other none.
        const QRect chosen = list->chosenButtonRect();
        QCOMPARE(chosen, buttonsOf(list->rowRect(1).size()).at(0).translated(list->rowRect(1).topLeft()));
        const auto [focused, plain] = pictures(list);
        QVERIFY(test::markPixels(focused, plain, chosen) >= kButton);
        const QRect other = buttonsOf(list->rowRect(1).size()).at(1).translated(list->rowRect(1).topLeft());
        QCOMPARE(test::markPixels(focused, plain, other.adjusted(4, 4, -4, -4)), 0);

        // Another row starts again from its first choice.
        list->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(list->hasFocus());
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->chosenButton(), first);
    }

    void aClickPressesTheButtonItBeganAndEndedOn()
    {
        ModelRows *list = rows(ModelRows::Lines::between);
        list->setRowButtons([](int, QSize size) { return buttonsOf(size); },
                            [this](int row, int button) { _presses.emplace_back(row, button); });
        const QRect band = list->rowRect(2);
        const QList<QRect> buttons = buttonsOf(band.size());
        QTest::mouseClick(list, Qt::LeftButton, {}, band.topLeft() + buttons.at(1).center());
        QCOMPARE(_presses, (std::vector<std::pair<int, int>>{{2, 1}}));
        QVERIFY(_taps.empty());
        // The keyboard goes on from the button clicked.
        QCOMPARE(list->currentRow(), 2);
        QCOMPARE(list->chosenButton(), 1);
        // Away from the buttons a click taps the row.
        QTest::mouseClick(list, Qt::LeftButton, {}, band.topLeft() + QPoint(30, band.height() / 2));
        QCOMPARE(_taps, std::vector<int>{2});
        // A press on one button let go over the other presses nothing.
        QTest::mousePress(list, Qt::LeftButton, {}, band.topLeft() + buttons.at(0).center());
        QTest::mouseRelease(list, Qt::LeftButton, {}, band.topLeft() + buttons.at(1).center());
        QCOMPARE(_presses.size(), size_t(1));
        QCOMPARE(_taps.size(), size_t(1));
    }

    void aCardOfWidgetsIsMarkedWhileItHasTheFocus()
    {
        auto *card = new TapFrame(_f.window());
        card->setObjectName(QStringLiteral("card"));
        card->setGeometry(10, 10, 320, 120);
        int taps = 0;
        card->setAction([&taps] { ++taps; });
        card->show();
        const auto [focused, plain] = pictures(card);
        QVERIFY(test::ringsArea(focused, plain, card->rect()));
        card->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(card->hasFocus());
        QTest::keyClick(card, Qt::Key_Return);
        QCOMPARE(taps, 1);
        delete card;
    }
    // The floating action button, on its fill of the primary colour, is
    // ringed plainly while it has the focus.
    void theFloatingButtonShowsTheFocus()
    {
        _f.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_f.window()));
        auto *button = new FloatingButton(QStringLiteral("add"), QStringLiteral("new_link"), _f.window());
        button->show();
        button->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(button->hasFocus());
        const QImage focused = test::shownPicture(button);
        button->clearFocus();
        const QImage plain = test::shownPicture(button);
        QVERIFY(test::plainlyChanged(focused, plain) >= button->width() + button->height());
        delete button;
    }

    // A list taller than its page, left with a row far down as the current
    // one: Tab from the control above brings that row into view, not the
    // list's top.
    void tabIntoALongListShowsItsCurrentRow()
    {
        QStringListModel many;
        QStringList names;
        for (int i = 0; i < 30; ++i)
            names << QStringLiteral("Row %1").arg(i);
        many.setStringList(names);
        QScrollArea *scroll = newPageScroll(QStringLiteral("page"));
        scroll->setParent(_f.window());
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        auto *before = new QPushButton(QStringLiteral("Before"), content);
        column->addWidget(before);
        auto *list = new ModelRows(&many, new Rows(false, _f.window()), [](int) {}, content);
        column->addWidget(list);
        scroll->setWidget(content);
        scroll->setGeometry(0, 0, 600, 300);
        scroll->show();
        QTest::qWait(0);

        list->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(list->hasFocus());
        for (int i = 0; i < 25; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentRow(), 25);
        before->setFocus(Qt::BacktabFocusReason);
        scroll->verticalScrollBar()->setValue(0);
        QTest::keyClick(before, Qt::Key_Tab);
        QTRY_VERIFY(list->hasFocus());
        const auto shown = [&] {
            const QRect band = list->rowRect(25);
            const QRect inView(list->mapTo(scroll->viewport(), band.topLeft()), band.size());
            return scroll->viewport()->rect().contains(inView);
        };
        QTRY_VERIFY(shown());

        // Tab out of the page, the member having scrolled back to its top:
        // the page stays where it is.
        auto *after = new QPushButton(QStringLiteral("After"), _f.window());
        after->setGeometry(0, 320, 100, 30);
        after->show();
        scroll->verticalScrollBar()->setValue(0);
        QTest::keyClick(list, Qt::Key_Tab);
        QTRY_VERIFY(after->hasFocus());
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
    }

    // A press on a row that the page's end cuts through: the press brings
    // the focus and makes that row the keyboard's, and the page stays where
    // it is under the pointer, so the release taps the row pressed.
    void aPressLeavesThePageWhereItIs()
    {
        QStringListModel many;
        QStringList names;
        for (int i = 0; i < 30; ++i)
            names << QStringLiteral("Row %1").arg(i);
        many.setStringList(names);
        QScrollArea *scroll = newPageScroll(QStringLiteral("page"));
        scroll->setParent(_f.window());
        auto *list = new ModelRows(&many, new Rows(false, _f.window()), [this](int row) { _taps.push_back(row); });
        scroll->setWidget(list);
        scroll->setGeometry(0, 0, 600, 300);
        scroll->show();
        QTest::qWait(0);
        scroll->verticalScrollBar()->setValue(100);

        const int bottom = scroll->viewport()->height() - 4;
        const int row = list->rowAt(list->mapFrom(scroll->viewport(), QPoint(30, bottom)));
        QVERIFY(row > 0);
        QVERIFY(list->rowRect(row).bottom() > bottom + scroll->verticalScrollBar()->value());
        const QPoint at = scroll->viewport()->mapTo(_f.window(), QPoint(30, bottom));
        QTest::mousePress(_f.window()->windowHandle(), Qt::LeftButton, {}, at);
        QVERIFY(list->hasFocus());
        QCOMPARE(list->currentRow(), row);
        QCOMPARE(scroll->verticalScrollBar()->value(), 100);
        QTest::mouseRelease(_f.window()->windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(_taps, std::vector<int>{row});
    }
};

QTEST_MAIN(TestFocusMarks)
#include "tst_focus_marks.moc"
