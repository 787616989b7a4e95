// Tab and Shift+Tab walked through every stop of the signed-in window around
// a screen of the screen table, against the sample business, at a narrow, a
// laptop's and a desktop's width: each stop shows where the keyboard is, in
// view and plainly (a tint or the style's faint box does not count), and a
// page the focus leaves stays where it is. A page opened from the keyboard
// keeps it, and Back gives it to what opened the page.

#include "core/screens.h"
#include "core/tabs.h"
#include "sample_business.h"
#include "support/await.h"
#include "support/focus_marks.h"
#include "support/member_input.h"
#include "support/sample_screen.h"
#include "support/screen_fixture.h"
#include "ui/common/desk.h"
#include "ui/common/model_rows.h"
#include "ui/common/navigator.h"

#include <QApplication>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace velmora;
using velmora::test::ScreenFixture;

namespace {

// Where `widget` can be seen in its window: its rect cut by every parent's.
QRect seenPart(const QWidget *widget)
{
    QRect seen(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    for (const QWidget *up = widget->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
        seen &= QRect(up->mapTo(up->window(), QPoint(0, 0)), up->size());
    return seen.translated(-widget->mapTo(widget->window(), QPoint(0, 0)));
}

QString nameOf(const QWidget *widget)
{
    return QStringLiteral("%1 \"%2\"").arg(QLatin1String(widget->metaObject()->className()), widget->objectName());
}

} // namespace

class TestTabStops : public QObject {
    Q_OBJECT

    ScreenFixture _f;


private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void cleanup()
    {
        _f.tearDown();
        _f.service.setFallback(nullptr);
    }

    void everyStopShowsTheFocus_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("id");
        for (const QSize size : {QSize(900, 720), QSize(1366, 768), QSize(1920, 1080)})
            for (const QString &lang : {QStringLiteral("sw"), QStringLiteral("en")})
                QTest::addRow("%d %s statements", size.width(), qPrintable(lang)) << size << lang << QStringLiteral("statements");
    }
    void everyStopShowsTheFocus()
    {
        QFETCH(QSize, size);
        QFETCH(QString, lang);
        QFETCH(QString, id);
        QWidget *screen = test::openWithSample(_f, id, size, lang);
        QVERIFY(screen);
        _f.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_f.window()));
        auto *rows = screen->findChild<ModelRows *>();
        QVERIFY(rows);
        QScrollArea *page = nullptr;
        for (QWidget *up = rows->parentWidget(); up && !page; up = up->parentWidget())
            page = qobject_cast<QScrollArea *>(up);
        QVERIFY(page);
        // The other lists (the sidebar's) left scrolled to their end, as a
        // member who opened an entry far down leaves them.
        for (QScrollArea *area : _f.window()->findChildren<QScrollArea *>())
            if (area != page && !page->isAncestorOf(area))
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());

        for (const bool forward : {true, false}) {
            rows->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(rows->hasFocus());
            QStringList faults;
            for (int step = 0; step < 200; ++step) {
                const int scrolled = page->verticalScrollBar()->value();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
                QWidget *stop = QApplication::focusWidget();
                QVERIFY(stop);
                if (stop == rows)
                    break;
                const bool inPage = page->widget()->isAncestorOf(stop);
                if (!inPage && page->verticalScrollBar()->value() != scrolled)
                    faults << QStringLiteral("the page moved for %1").arg(nameOf(stop));
                const QImage focused = test::shownPicture(stop);
                stop->clearFocus();
                const QImage plain = test::shownPicture(stop);
                stop->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                const QRect seen = seenPart(stop);
                const int changed = seen.isEmpty() ? 0 : test::plainlyChanged(focused, plain, seen);
                if (changed < 60)
                    faults << QStringLiteral("%1 (%2 pixels)").arg(nameOf(stop)).arg(changed);
            }
            QVERIFY2(rows->hasFocus(), "the walk came back to the movements");
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        }
    }

    // A settings tile opened with Space, at a laptop's and a narrow width:
    // the page it opens has the keyboard once the settings hide (not the top
    // bar's Request payment, which a second Space would press instead of
    // what the page shows), and Back gives it to the tile again.
    void aPageOpenedByKeyboardKeepsIt_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1366") << QSize(1366, 768);
        QTest::newRow("900") << QSize(900, 720);
    }
    void aPageOpenedByKeyboardKeepsIt()
    {
        QFETCH(QSize, size);
        QWidget *settings = test::openWithSample(_f, QStringLiteral("settings"), size);
        QVERIFY(settings);
        _f.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_f.window()));
        QWidget *tile = settings->findChild<QWidget *>(QStringLiteral("two_step"));
        QVERIFY(tile);
        tile->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(tile->hasFocus());
        Navigator *navigator = Navigator::nearest(settings);
        const int depth = navigator->depth();
        test::keyThrough(settings, Qt::Key_Space);
        QTRY_COMPARE(navigator->depth(), depth + 1);
        QWidget *opened = navigator->top();
        QTRY_VERIFY(!settings->isVisible());
        _f.waitLoaded(opened);
        QWidget *now = QApplication::focusWidget();
        QVERIFY2(now && opened->isAncestorOf(now), now ? qPrintable(nameOf(now)) : "nothing");
        QVERIFY(navigator->pop());
        QTRY_VERIFY(tile->hasFocus());
    }
};

QTEST_MAIN(TestTabStops)
#include "tst_tab_stops.moc"
