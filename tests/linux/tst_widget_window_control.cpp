// WidgetWindowControl over a real QMainWindow (offscreen platform).

#include "linux_test_support.h"
#include "platform/linux/widget_window_control.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using velmora::platform_linux::WidgetWindowControl;
using namespace velmora::test::linux_platform;

class TestWidgetWindowControl : public QObject {
    Q_OBJECT

private slots:
    void hostIsTheCentralWidget()
    {
        QMainWindow window;
        WidgetWindowControl control(&window);
        QWidget *host = control.host();
        QVERIFY(host);
        QCOMPARE(window.centralWidget(), host);
        QCOMPARE(control.host(), host); // the same every time
        QVERIFY(!host->layout());      // the app lays it out

        QMainWindow withCentral;
        auto *central = new QLabel(&withCentral);
        withCentral.setCentralWidget(central);
        QCOMPARE(WidgetWindowControl(&withCentral).host(), central);

        QWidget plain;
        QCOMPARE(WidgetWindowControl(&plain).host(), &plain);
    }

    void preventedCloseOnlyTellsTheListener()
    {
        QMainWindow window;
        WidgetWindowControl control(&window);
        int closes = 0;
        control.setCloseListener([&closes] { ++closes; });
        control.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        control.setPreventClose(true);
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QTRY_COMPARE(closes, 1);
        // The listener may hide the window (keep in the tray) or destroy it.
        control.hide();
        QVERIFY(!control.isVisible());

        control.show();
        control.setPreventClose(false);
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
        QTest::qWait(50);
        QCOMPARE(closes, 1);
    }

    void listenerDestroysFromTheCloseEvent()
    {
        auto *window = new QMainWindow;
        QPointer<QMainWindow> guard(window);
        WidgetWindowControl control(window);
        control.setPreventClose(true);
        control.setCloseListener([&control] { control.destroy(); }); // "tray" setting "0": quit
        control.show();
        QVERIFY(!window->close());
        QTRY_VERIFY(guard.isNull());
        QVERIFY(!control.isVisible());
        control.show(); // harmless once the window is gone
        QVERIFY(!control.host());
    }

    void activity()
    {
        QMainWindow window;
        WidgetWindowControl control(&window);
        std::vector<bool> reports;
        control.setActivityListener([&reports](bool resumed) { reports.push_back(resumed); });

        control.show();
        QTRY_COMPARE(reports, std::vector<bool>{true});
        control.hide();
        QTRY_COMPARE(reports, (std::vector<bool>{true, false}));
        control.hide(); // no change, no report
        control.show();
        QTRY_COMPARE(reports, (std::vector<bool>{true, false, true}));
        window.showMinimized();
        QTRY_COMPARE(reports, (std::vector<bool>{true, false, true, false}));
        control.show(); // restores a minimised window
        QTRY_COMPARE(reports, (std::vector<bool>{true, false, true, false, true}));
        QVERIFY(!(window.windowState() & Qt::WindowMinimized));
        QTest::qWait(50);
        QCOMPARE(reports.size(), size_t(5));
    }

    void maximiseThenShow()
    {
        QMainWindow window;
        WidgetWindowControl control(&window);
        QVERIFY(!control.isVisible());
        // DeskTray.open after a hidden start: maximise, show, focus.
        control.maximize();
        QVERIFY(!control.isVisible()); // maximising does not show
        QVERIFY(window.windowState() & Qt::WindowMaximized);
        control.show();
        control.focus(QString());
        QVERIFY(control.isVisible());
        QVERIFY(window.isMaximized());

        // On a shown window it maximises at once.
        QMainWindow other;
        WidgetWindowControl otherControl(&other);
        otherControl.show();
        otherControl.maximize();
        QVERIFY(other.isMaximized());
    }

    void destroyClosesForRealAndDeletes()
    {
        auto *window = new QMainWindow;
        QPointer<QMainWindow> guard(window);
        WidgetWindowControl control(window);
        int closes = 0;
        control.setCloseListener([&closes] { ++closes; });
        control.setPreventClose(true); // destroy() is not a close button
        control.show();
        QSignalSpy destroyed(window, &QObject::destroyed); // the launcher ends the program on this
        control.destroy();
        QVERIFY(!window->isVisible());
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(destroyed.count(), 1);
        QCOMPARE(closes, 0);
        control.destroy(); // twice is harmless
    }

    void destroyEndsOpenDialogs()
    {
        auto *window = new QMainWindow;
        WidgetWindowControl control(window);
        control.show();
        auto *dialog = new QDialog(window);
        QSignalSpy finished(dialog, &QDialog::finished);
        dialog->open();
        control.destroy();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestWidgetWindowControl)
#include "tst_widget_window_control.moc"
