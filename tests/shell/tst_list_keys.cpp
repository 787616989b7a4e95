// Every list of every screen of the screen table, against the sample
// business, in a narrow and a wide window: given the focus, the list marks
// the row (or card) the keyboard is on, and only that one, and Enter acts
// on it; scrolled down by the wheel, a first press lands on the row under
// the pointer and its click acts on it.

#include "core/screens.h"
#include "core/tabs.h"
#include "sample_business.h"
#include "getpaid/payments_table.h"
#include "support/await.h"
#include "support/focus_marks.h"
#include "support/sample_screen.h"
#include "support/screen_fixture.h"
#include "ui/common/desk.h"
#include "ui/common/model_rows.h"
#include "ui/common/navigator.h"
#include "ui/common/sheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <optional>

using namespace velmora;
using velmora::test::ScreenFixture;

namespace {

// The screens that show a list (rows, cards or tiles) with the sample
// business's data.
const QSet<QString> &screensWithLists()
{
    static const QSet<QString> ids{
        QStringLiteral("home"),        QStringLiteral("payments"),   QStringLiteral("withdraw"),
        QStringLiteral("settings"),    QStringLiteral("profile"),    QStringLiteral("notifications"),
        QStringLiteral("links"),       QStringLiteral("shop"),       QStringLiteral("events"),
        QStringLiteral("parts"),       QStringLiteral("loyalty"),    QStringLiteral("invoices"),
        QStringLiteral("recurring"),   QStringLiteral("payouts"),    QStringLiteral("refunds"),
        QStringLiteral("complaints"),  QStringLiteral("customers"),  QStringLiteral("statements"),
        QStringLiteral("paysettings"), QStringLiteral("team"),       QStringLiteral("support"),
    };
    return ids;
}

// Lists whose rows are there to be read: Enter has nothing to do.
const QSet<QString> &readOnlyLists()
{
    static const QSet<QString> ids{QStringLiteral("statements")};
    return ids;
}

// Lists where a click on a row may do nothing more than take the focus: an
// inbox entry already read and without a link, a shop order away from its
// buttons.
const QSet<QString> &quietClicks()
{
    static const QSet<QString> ids{QStringLiteral("statements"), QStringLiteral("notifications"), QStringLiteral("shop")};
    return ids;
}

// A list found on a screen: what takes the focus, what its pictures are
// taken of, and where in those the marked row or card lies now.
struct List {
    QWidget *focus = nullptr;
    QWidget *pictured = nullptr;
    std::function<QRect()> marked;
    QString kind;
};

bool shown(const QWidget *widget, const QWidget *screen)
{
    return widget->isVisibleTo(screen) && widget->width() > 0 && widget->height() > 0;
}

// A card or row of a list made of widgets: it takes the focus itself, and so
// does a sibling of its class.
QWidget *cardOfAList(QWidget *screen)
{
    for (QWidget *widget : screen->findChildren<QWidget *>()) {
        if (!shown(widget, screen) || widget->focusPolicy() != Qt::StrongFocus || qobject_cast<QAbstractButton *>(widget)
            || widget->inherits("QLineEdit") || widget->inherits("QAbstractScrollArea")
            || widget->inherits("QPlainTextEdit") || !widget->parentWidget())
            continue;
        QList<QWidget *> siblings;
        for (QWidget *other : widget->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (other->metaObject() == widget->metaObject() && other->focusPolicy() == Qt::StrongFocus
                && shown(other, screen))
                siblings << other;
        if (siblings.size() >= 2)
            return siblings.first();
    }
    return nullptr;
}

std::optional<List> listOf(QWidget *screen)
{
    for (ModelRows *rows : screen->findChildren<ModelRows *>())
        if (shown(rows, screen) && rows->rowCount() > 0)
            return List{rows, rows, [rows] { return rows->rowRect(rows->currentRow()); },
                        QString::fromLatin1(rows->metaObject()->className())};
    for (PaymentsView *view : screen->findChildren<PaymentsView *>())
        if (shown(view, screen) && view->model()->rowCount() > 0)
            return List{view, view,
                        [view] {
                            return view->visualRect(view->currentIndex()).translated(view->viewport()->pos());
                        },
                        view->objectName()};
    if (QWidget *card = cardOfAList(screen))
        return List{card, card->parentWidget(), [card] { return card->geometry(); },
                    QString::fromLatin1(card->metaObject()->className())};
    return std::nullopt;
}

// The rows or cards of a list as they lie in the window now, in order.
QList<QRect> placesOf(const List &list)
{
    QList<QRect> out;
    QWidget *window = list.focus->window();
    if (auto *rows = qobject_cast<ModelRows *>(list.focus)) {
        for (int row = 0; row < rows->rowCount(); ++row) {
            const QRect band = rows->rowRect(row);
            out << QRect(rows->mapTo(window, band.topLeft()), band.size());
        }
    } else if (auto *view = qobject_cast<PaymentsView *>(list.focus)) {
        const auto *model = static_cast<const PaymentsModel *>(view->model());
        for (int row = 0; row < model->items().size(); ++row) {
            const QRect band = view->visualRect(model->index(row, 0));
            out << QRect(view->viewport()->mapTo(window, band.topLeft()), band.size());
        }
    } else {
        for (QWidget *card : list.focus->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (card->metaObject() == list.focus->metaObject() && card->focusPolicy() == Qt::StrongFocus
                && card->isVisible())
                out << QRect(card->mapTo(window, QPoint(0, 0)), card->size());
    }
    return out;
}

// The area that scrolls the list: the list itself, or the page around it.
QAbstractScrollArea *scrollOf(QWidget *list)
{
    if (auto *area = qobject_cast<QAbstractScrollArea *>(list))
        return area;
    for (QWidget *up = list->parentWidget(); up; up = up->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(up); area && area->widget() && area->widget()->isAncestorOf(list))
            return area;
    return nullptr;
}

// Which row or card the keyboard is on now, of `places`; -1 for none.
int currentOf(const List &list, const QList<QRect> &places)
{
    if (auto *rows = qobject_cast<ModelRows *>(list.focus))
        return rows->currentRow();
    if (auto *view = qobject_cast<PaymentsView *>(list.focus))
        return view->currentIndex().isValid() ? view->currentIndex().row() : -1;
    const QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return -1;
    const QRect at(focused->mapTo(list.focus->window(), QPoint(0, 0)), focused->size());
    return int(places.indexOf(at));
}

// What a member sees change when Enter acts: a page opened, a sheet or a
// dialog shown, a link opened, a request sent, a switch turned.
struct Trace {
    size_t requests = 0;
    qsizetype opened = 0;
    int pages = 0;
    int sheets = 0;
    int windows = 0;
    int checked = 0;
    bool operator==(const Trace &) const = default;
};

} // namespace

class TestListKeys : public QObject {
    Q_OBJECT

    ScreenFixture _f;

    Trace trace() const
    {
        Trace out;
        out.requests = _f.service.requests().size();
        out.opened = _f.platform->urls.opened.size();
        for (const Navigator *navigator : _f.window()->findChildren<Navigator *>())
            out.pages += navigator->depth();
        for (const Sheet *sheet : _f.window()->findChildren<Sheet *>())
            out.sheets += sheet->isVisible() ? 1 : 0;
        for (const QWidget *window : QApplication::topLevelWidgets())
            out.windows += window->isVisible() ? 1 : 0;
        for (const QAbstractButton *button : _f.window()->findChildren<QAbstractButton *>())
            out.checked += button->isChecked() ? 1 : 0;
        return out;
    }


private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void cleanup()
    {
        _f.tearDown();
        _f.service.setFallback(nullptr);
    }

    void everyListMarksItsRowAndEnterActsOnIt_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("id");
        for (const int width : {900, 1366})
            for (const QString &id : screenIds())
                QTest::addRow("%d %s", width, qPrintable(id)) << width << id;
    }
    void everyListMarksItsRowAndEnterActsOnIt()
    {
        QFETCH(int, width);
        QFETCH(QString, id);

        QWidget *screen = test::openWithSample(_f, id, QSize(width, 800), {}, true);
        QVERIFY(screen);

        const std::optional<List> list = listOf(screen);
        QCOMPARE(bool(list), screensWithLists().contains(id));
        if (!list)
            return;
        _f.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_f.window()));
        list->focus->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(list->focus->hasFocus());
        // The mark follows the keyboard off the first row.
        if (list->focus->inherits("velmora::ModelRows") || list->focus->inherits("QAbstractItemView"))
            QTest::keyClick(list->focus, Qt::Key_Down);
        const QRect marked = list->marked();
        QVERIFY2(!marked.isEmpty(), qPrintable(list->kind));
        const QImage focused = test::pictureOf(list->pictured);
        list->focus->clearFocus();
        QTRY_VERIFY(!list->focus->hasFocus());
        const QImage plain = test::pictureOf(list->pictured);
        QVERIFY2(test::ringsArea(focused, plain, marked), qPrintable(list->kind));
        QVERIFY2(test::markPixelsOutside(focused, plain, marked) == 0, qPrintable(list->kind));

        if (readOnlyLists().contains(id))
            return;
        list->focus->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(list->focus->hasFocus());
        _f.settle();
        const Trace before = trace();
        QTest::keyClick(list->focus, Qt::Key_Return);
        QTRY_VERIFY2(!(trace() == before), qPrintable(list->kind));
        _f.settle();
    }

    // A fresh list, scrolled down with the wheel and pressed on a row far
    // down: the press moves the focus into the list before it is read, and
    // that neither scrolls nor chooses another row.
    void theFirstClickActsOnTheRowUnderThePointer_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("id");
        for (const QSize size : {QSize(900, 700), QSize(1366, 768), QSize(1920, 1080)})
            for (const QString &id : screenIds())
                if (screensWithLists().contains(id))
                    QTest::addRow("%dx%d %s", size.width(), size.height(), qPrintable(id)) << size << id;
    }
    void theFirstClickActsOnTheRowUnderThePointer()
    {
        QFETCH(QSize, size);
        QFETCH(QString, id);
        QWidget *screen = test::openWithSample(_f, id, size, {}, true);
        QVERIFY(screen);
        const std::optional<List> list = listOf(screen);
        QVERIFY(list);
        QAbstractScrollArea *area = scrollOf(list->focus);
        QVERIFY2(area, qPrintable(list->kind));
        QVERIFY(!list->focus->hasFocus());
        _f.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_f.window()));

        // The wheel turned down over the list, a notch at a time, until its
        // last row comes into view (or as far as a long list goes).
        QWidget *viewport = area->viewport();
        QScrollBar *bar = area->verticalScrollBar();
        const QPoint over = viewport->rect().center();
        const QRect inView(viewport->mapTo(_f.window(), QPoint(0, 0)), viewport->size());
        for (int notch = 0; notch < 20 && bar->value() < bar->maximum()
                            && placesOf(*list).last().center().y() > inView.bottom();
             ++notch) {
            QWheelEvent wheel(over, viewport->mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
            QTest::qWait(0);
        }

        // The lowest row whose middle is in view, pressed at a third of its width.
        const QList<QRect> places = placesOf(*list);
        int target = -1;
        for (qsizetype i = 0; i < places.size(); ++i)
            if (inView.contains(places.at(i).center()))
                target = int(i);
        QVERIFY2(target >= 0, qPrintable(list->kind));
        const QRect place = places.at(target);
        const QPoint at(place.left() + place.width() / 3, place.center().y());
        const int scrolled = bar->value();
        _f.settle();
        const Trace before = trace();

        QTest::mousePress(_f.window()->windowHandle(), Qt::LeftButton, {}, at);
        const QWidget *focused = QApplication::focusWidget();
        QVERIFY2(focused == list->focus || list->pictured->isAncestorOf(focused), qPrintable(list->kind));
        QCOMPARE(bar->value(), scrolled);
        QCOMPARE(currentOf(*list, placesOf(*list)), target);
        QTest::mouseRelease(_f.window()->windowHandle(), Qt::LeftButton, {}, at);
        if (!quietClicks().contains(id))
            QTRY_VERIFY2(!(trace() == before), qPrintable(list->kind));
        _f.settle();
    }
};

QTEST_MAIN(TestListKeys)
#include "tst_list_keys.moc"
