// The bar chart's bars, colours and labels, and the count and day texts
// that go with it.

#include "getpaid/bar_chart.h"
#include "support/screen_fixture.h"
#include "ui/common/theme.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QToolTip>

using namespace velmora;

// TestBarChart builds each BarChart by hand and reads back its bar rectangles, colours, slots and
// shown labels. It also checks the free functions countLabel and dayLabel in both languages. The
// fixture's setUp and tearDown around each test provide the navigator that the tip test parents
// its chart to, and the language switch used by the text tests.
class TestBarChart : public QObject {
    Q_OBJECT

    test::ScreenFixture _f;

    // Returns "1" up to "count", used both as axis labels and as tip texts; a count of zero or
    // less gives an empty list.
    static QStringList numbered(int count)
    {
        QStringList texts;
        for (int i = 1; i <= count; ++i)
            texts << QString::number(i);
        return texts;
    }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init() { _f.setUp(); }
    void cleanup() { _f.tearDown(); }

    // Bars scale to the largest value; non-positive values fall to a floor of 0.02 of the height
    // and take the empty colour. Worked: 100, 0, 50 over a 200-pixel area expects heights 200, 4
    // and 100. A value of 1 beside 1000 is still blue at the floor, and an all-negative row
    // expects every bar at the floor.
    void bars_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QList<double>>("shares"); // of the bar area's height
        QTest::addColumn<QList<bool>>("blue");
        QTest::newRow("all zero") << QList<double>{0, 0, 0} << QList<double>{0.02, 0.02, 0.02}
                                  << QList<bool>{false, false, false};
        QTest::newRow("100, 0, 50") << QList<double>{100, 0, 50} << QList<double>{1, 0.02, 0.5}
                                    << QList<bool>{true, false, true};
        QTest::newRow("1 beside 1000") << QList<double>{1, 1000} << QList<double>{0.02, 1}
                                       << QList<bool>{true, true};
        QTest::newRow("negatives") << QList<double>{-5, 10, -1} << QList<double>{0.02, 1, 0.02}
                                   << QList<bool>{false, true, false};
        QTest::newRow("all negative") << QList<double>{-5, -1} << QList<double>{0.02, 0.02}
                                      << QList<bool>{false, false};
    }
    void bars()
    {
        QFETCH(QList<double>, values);
        QFETCH(QList<double>, shares);
        QFETCH(QList<bool>, blue);
        const int n = int(values.size());
        // The fourth argument is the bar area's height, compared below as 200 times the share. The
        // last is the label step that labels() varies.
        BarChart chart(values, numbered(n), numbered(n), 200, 1);
        chart.resize(300, chart.height());
        // The expected empty colour follows the active theme, so the row passes in light and dark
        // alike.
        const QColor empty = QColor::fromRgba(isDarkTheme() ? 0xFF1A3348 : 0xFFEEF4F9);
        for (int i = 0; i < n; ++i) {
            const QRectF bar = chart.barRect(i);
            QCOMPARE(bar.height(), 200 * shares[i]);
            QCOMPARE(bar.bottom(), 200.0); // standing on the baseline
            QCOMPARE(chart.barColor(i), blue[i] ? QColor::fromRgba(BrandColors::blue) : empty);
        }
    }

    // 0.56 of a slot (less its two free pixels) up to 10 values, 0.72 from 11.
    void barWidths_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<qreal>("fraction");
        QTest::newRow("10") << 10 << 0.56;
        QTest::newRow("11") << 11 << 0.72;
    }
    // Worked: 10 values resized to 400 pixels give 40-pixel slots, 38 after the two free pixels,
    // so the last bar is 38 × 0.56 = 21.28 wide and centred at 9.5 × 40 = 380. With 11 values the
    // factor becomes 0.72.
    void barWidths()
    {
        QFETCH(int, count);
        QFETCH(qreal, fraction);
        BarChart chart(QList<double>(count, 5), numbered(count), numbered(count), 120, 1);
        chart.resize(count * 40, chart.height());
        const QRectF bar = chart.barRect(count - 1);
        QCOMPARE(bar.width(), 38 * fraction);
        QCOMPARE(bar.center().x(), (count - 0.5) * 40); // centred in its slot
        // The point is at y 1, far above the bar, yet it still maps to the last slot, so a press
        // anywhere in a slot's column counts.
        QCOMPARE(chart.slotAt(QPointF(bar.center().x(), 1)), count - 1); // the whole slot carries the tip
    }

    // A click on a slot shows its tip above its bar, whole, centred on it,
    // a tall bar's as well as a short one's, at the chart's edges too.
    void theTipStandsAboveItsBar_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("first, tall") << 0;
        QTest::newRow("middle, short") << 1;
        QTest::newRow("last, tall") << 2;
    }
    void theTipStandsAboveItsBar()
    {
        QFETCH(int, index);
        // The chart is parented to the navigator's top widget so it is really shown on screen and
        // tip positions map to global coordinates.
        auto *chart = new BarChart({100, 5, 90}, numbered(3), {"Mon 3\nTSh 100", "Tue 4\nTSh 5", "Wed 5\nTSh 90"}, 200,
                                   1, _f.navigator()->top());
        chart->setGeometry(0, 240, _f.navigator()->width(), chart->height());
        chart->show();
        const QRectF bar = chart->barRect(index);
        // y 199 is one pixel above the 200-pixel baseline. It lies inside even the short bar,
        // whose height is 5/100 × 200 = 10.
        const QPoint at(qRound(bar.center().x()), 199);
        QTest::mouseClick(chart, Qt::LeftButton, {}, at);
        QWidget *tip = nullptr;
        // The tip is a top-level QTipLabel, found by class name among the visible top-level
        // widgets. It is polled because it appears through the event loop.
        QTRY_VERIFY((tip = [] {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (widget->inherits("QTipLabel") && widget->isVisible())
                    return widget;
            return static_cast<QWidget *>(nullptr);
        }()));
        const QRect shown = tip->geometry();
        const QPoint barTop = chart->mapToGlobal(bar.topLeft().toPoint());
        QVERIFY2(shown.bottom() < barTop.y(), qPrintable(QStringLiteral("tip bottom %1, bar top %2").arg(shown.bottom()).arg(barTop.y())));
        const QRect screen = chart->screen()->availableGeometry();
        QVERIFY(screen.contains(shown));
        // Centring is checked only for the middle bar. The edge bars are held only to stand above
        // their bar and inside the available screen.
        if (index == 1)
            QVERIFY2(qAbs(shown.center().x() - chart->mapToGlobal(at).x()) <= 3,
                     qPrintable(QStringLiteral("tip %1..%2, bar centre %3").arg(shown.left()).arg(shown.right()).arg(chart->mapToGlobal(at).x())));
        // Hides the tip so it cannot be picked up by the next data row.
        QToolTip::hideText();
    }

    // With step 2, only the labels at odd indexes ("2", "4", …) are shown and the rest are blank;
    // step 1 shows all 14.
    void labels_data()
    {
        QTest::addColumn<int>("every");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("step 2") << 2
                                << QStringList{"", "2", "", "4", "", "6", "", "8", "", "10", "", "12", "", "14"};
        QTest::newRow("step 1") << 1 << numbered(14);
    }
    void labels()
    {
        QFETCH(int, every);
        QFETCH(QStringList, shown);
        BarChart chart(QList<double>(14, 1), numbered(14), numbered(14), 120, every);
        for (int i = 0; i < 14; ++i)
            QCOMPARE(chart.shownLabel(i), shown[i]);
    }

    // A chart without values takes no room, and slotAt reports -1 for any point.
    void noValuesTakesNoRoom()
    {
        BarChart chart({}, {}, {}, 200, 1);
        QCOMPARE(chart.height(), 0);
        QCOMPARE(chart.sizeHint(), QSize(0, 0));
        QCOMPARE(chart.slotAt(QPointF(0, 0)), -1);
    }

    // The count comes as a JSON value. 1.0 counts as singular, an undefined value reads as 0, and
    // a fraction is kept as written. Swahili uses one form and puts the number after the word.
    void countLabel_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QJsonValue>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << "en" << QJsonValue(1) << "1 payment";
        QTest::newRow("1.0") << "en" << QJsonValue(1.0) << "1 payment";
        QTest::newRow("0") << "en" << QJsonValue(0) << "0 payments";
        QTest::newRow("nothing") << "en" << QJsonValue() << "0 payments";
        QTest::newRow("2") << "en" << QJsonValue(2) << "2 payments";
        QTest::newRow("2.5") << "en" << QJsonValue(2.5) << "2.5 payments";
        QTest::newRow("Swahili 1") << "sw" << QJsonValue(1) << "Malipo 1";
        QTest::newRow("Swahili 7") << "sw" << QJsonValue(7) << "Malipo 7";
    }
    void countLabel()
    {
        QFETCH(QString, lang);
        QFETCH(QJsonValue, count);
        QFETCH(QString, text);
        _f.switchLanguage(lang);
        QCOMPARE(velmora::countLabel(count), text);
    }

    // Dates are expected to split on '-' into year, month and day. Worked: "2026-03-05" gives
    // month 3 as "Mar" and day "05" as "5". Month 13 is held to December and a non-number falls to
    // January. A day part with a time is kept whole. Fewer than three parts returns the input
    // unchanged, and empty stays empty.
    void dayLabel_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("day and month") << "en" << "2026-03-05" << "5 Mar";
        QTest::newRow("Swahili") << "sw" << "2026-03-05" << "5 Mac";
        QTest::newRow("last day") << "en" << "2026-12-31" << "31 Dec";
        QTest::newRow("month 13 kept to December") << "en" << "2026-13-01" << "1 Dec";
        QTest::newRow("month not a number") << "en" << "2026-xx-01" << "1 Jan";
        QTest::newRow("day with a time") << "en" << "2026-03-05T10:00" << "05T10:00 Mar";
        QTest::newRow("two parts") << "en" << "2026-03" << "2026-03";
        QTest::newRow("empty") << "en" << "" << "";
    }
    void dayLabel()
    {
        QFETCH(QString, lang);
        QFETCH(QString, date);
        QFETCH(QString, text);
        _f.switchLanguage(lang);
        QCOMPARE(velmora::dayLabel(date), text);
    }
};

QTEST_MAIN(TestBarChart)
#include "tst_bar_chart.moc"
