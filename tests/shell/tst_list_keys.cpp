// Every list of every screen of the screen table, against the sample
// business, in a narrow and a wide window: given the focus, the list marks
// the row (or card) the keyboard is on, and only that one, and Enter acts
// on it.

#include "core/screens.h"
#include "core/tabs.h"
#include "sample_business.h"
#include "getpaid/payments_table.h"
#include "support/await.h"
#include "support/focus_marks.h"
#include "support/screen_fixture.h"
#include "ui/common/desk.h"
#include "ui/common/model_rows.h"
#include "ui/common/navigator.h"
#include "ui/common/sheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QSet>
#include <QTest>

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

        _f.setUp();
        _f.service.setFallback(local::sampleBusiness(std::chrono::hours(24)));
        // The pay address is chosen, so that the shop and the events show.
        test::await(_f.state->api.post(QStringLiteral("qr/save"), {{QStringLiteral("handle"), QStringLiteral("mama.neema")}}));
        const ApiResult home = test::await(_f.state->api.get(QStringLiteral("home")));
        QVERIFY(home.ok());
        _f.state->signedInAs(home.value().value(QStringLiteral("user")).toObject());
        _f.window()->resize(width, 800);
        _f.root->replaceAll(newTabs(*_f.state));
        QTest::qWait(0);

        QWidget *screen = newScreen(id);
        Navigator *navigator = Desk::wide && Desk::navigator() ? Desk::navigator() : _f.root;
        navigator->push(screen);
        _f.waitLoaded(screen);
        QTRY_COMPARE_WITH_TIMEOUT(screen->pos(), QPoint(0, 0), 10000);
        _f.settle();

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
};

QTEST_MAIN(TestListKeys)
#include "tst_list_keys.moc"
