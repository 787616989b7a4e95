// Clicks on the app's notifications on their way to the app: what passes,
// what waits for the app, and a click that Windows reports twice.

#include "platform/windows/toast_clicks.h"

#include <QTest>

#include <chrono>

using velmora::platform_windows::ToastClicks;

namespace {

constexpr std::chrono::milliseconds kEcho(200);

} // namespace

class TestToastClicks : public QObject {
    Q_OBJECT

private slots:
    // Each step is a click's launch arguments, or "app" (the app sets its
    // callback), "none yet" (the app has heard nothing so far) or "later"
    // (past the echo time).
    void clicks_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("heard");
        QTest::newRow("one click") << QStringList{"app", "pnote"} << QStringList{"pnote"};
        QTest::newRow("not a toast's") << QStringList{"app", "pNote", "open", "pnote x", "p"} << QStringList();
        QTest::newRow("before the app: the latest, from the event loop")
            << QStringList{"n", "pnote", "app", "none yet"} << QStringList{"pnote"};
        QTest::newRow("before the app, not a toast's") << QStringList{"pnote\n", "app"} << QStringList();
        QTest::newRow("reported twice") << QStringList{"app", "pnote", "pnote"} << QStringList{"pnote"};
        QTest::newRow("again later") << QStringList{"app", "pnote", "later", "pnote"}
                                     << QStringList{"pnote", "pnote"};
        QTest::newRow("another one at once") << QStringList{"app", "pnote", "n"} << QStringList{"pnote", "n"};
    }

    void clicks()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, heard);
        ToastClicks clicks(kEcho);
        QStringList got;
        for (const QString &step : steps) {
            if (step == QLatin1String("app"))
                clicks.setCallback([&got](const QString &launch) { got.append(launch); });
            else if (step == QLatin1String("none yet"))
                QCOMPARE(got, QStringList());
            else if (step == QLatin1String("later"))
                QTest::qWait(static_cast<int>(kEcho.count()) + 100);
            else
                clicks.arrive(step);
        }
        QTest::qWait(20);
        QCOMPARE(got, heard);
    }
};

QTEST_GUILESS_MAIN(TestToastClicks)
#include "tst_toast_clicks.moc"
