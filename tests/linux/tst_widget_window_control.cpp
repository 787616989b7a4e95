// WidgetWindowControl over a real QMainWindow (offscreen platform).

#include "linux_test_support.h"
#include "platform/linux/widget_window_control.h"
#include "platform/linux/x11_activation.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

using velmora::platform_linux::WidgetWindowControl;
using namespace velmora::test::linux_platform;

class TestWidgetWindowControl : public QObject {
    Q_OBJECT

private slots:
    void hostIsTheCentralWidget()
    {
        QMainWindow window;
        // With no central widget, host() is expected to make one and install it as the central
        // widget, and the second call must return the same pointer.
        WidgetWindowControl control(&window);
        QWidget *host = control.host();
        QVERIFY(host);
        QCOMPARE(window.centralWidget(), host);
        QCOMPARE(control.host(), host); // the same every time
        // No layout is set on the host, so the caller can install its own; Qt warns when a layout
        // is set on a widget that already has one.
        QVERIFY(!host->layout());      // the app lays it out

        // When the window already has a central widget, host() is expected to hand that widget
        // back instead of replacing it.
        QMainWindow withCentral;
        auto *central = new QLabel(&withCentral);
        withCentral.setCentralWidget(central);
        QCOMPARE(WidgetWindowControl(&withCentral).host(), central);

        // A plain QWidget that is not a QMainWindow serves as its own host.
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

        // With closing prevented, close() returns false because the close event is refused, and
        // the window stays visible.
        control.setPreventClose(true);
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        // QTRY_COMPARE lets the listener run later from the event loop, not only inside close().
        QTRY_COMPARE(closes, 1);
        // The listener may hide the window (keep in the tray) or destroy it.
        control.hide();
        QVERIFY(!control.isVisible());

        control.show();
        control.setPreventClose(false);
        // With closing allowed again, close() really hides the window. The 50 ms wait gives any
        // late listener call time to show up, and the count must stay at 1.
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
        QTest::qWait(50);
        QCOMPARE(closes, 1);
    }

    void listenerDestroysFromTheCloseEvent()
    {
        // The window is made on the heap because destroy() is expected to delete it. The QPointer
        // turns null once that happens.
        auto *window = new QMainWindow;
        QPointer<QMainWindow> guard(window);
        WidgetWindowControl control(window);
        control.setPreventClose(true);
        control.setCloseListener([&control] { control.destroy(); }); // "tray" setting "0": quit
        control.show();
        QVERIFY(!window->close());
        // QTRY_VERIFY allows the deletion to happen after close() has returned, from the event
        // loop.
        QTRY_VERIFY(guard.isNull());
        QVERIFY(!control.isVisible());
        control.show(); // harmless once the window is gone
        // Once the window is gone, host() yields null instead of a dangling widget.
        QVERIFY(!control.host());
    }

    void activity()
    {
        QMainWindow window;
        WidgetWindowControl control(&window);
        std::vector<bool> reports;
        // Each report is true when the window becomes shown or restored, and false when it is
        // hidden or minimised.
        control.setActivityListener([&reports](bool resumed) { reports.push_back(resumed); });

        control.show();
        QTRY_COMPARE(reports, std::vector<bool>{true});
        control.hide();
        QTRY_COMPARE(reports, (std::vector<bool>{true, false}));
        control.hide(); // no change, no report
        control.show();
        QTRY_COMPARE(reports, (std::vector<bool>{true, false, true}));
        // The window is minimised through Qt directly, not through the control, and this must
        // still be reported, so the control follows the window's own state.
        window.showMinimized();
        QTRY_COMPARE(reports, (std::vector<bool>{true, false, true, false}));
        control.show(); // restores a minimised window
        QTRY_COMPARE(reports, (std::vector<bool>{true, false, true, false, true}));
        QVERIFY(!(window.windowState() & Qt::WindowMinimized));
        // The wait and the size check show that no extra report arrives after the five expected
        // ones.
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
        // The maximised state is recorded in windowState while the window is hidden, so the later
        // show() opens it maximised.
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

    void startupTimeOfAnId_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<qlonglong>("time"); // -1: none
        // The time is the run of decimal digits after the final _TIME marker. An empty or
        // non-digit tail yields none. 4294967295 is the largest value accepted; 4294967296, one
        // past 32 bits, is rejected.
        QTest::newRow("launcher's id") << "xdg-launch/velmora-2051-host_TIME48213305" << 48213305LL;
        QTest::newRow("the last _TIME counts") << "a_TIME1_TIME22" << 22LL;
        QTest::newRow("no time") << "velmora-2051-host" << -1LL;
        QTest::newRow("empty time") << "velmora_TIME" << -1LL;
        QTest::newRow("not digits") << "velmora_TIME12a" << -1LL;
        QTest::newRow("past 32 bits") << "velmora_TIME4294967296" << -1LL;
        QTest::newRow("largest") << "velmora_TIME4294967295" << 4294967295LL;
    }
    void startupTimeOfAnId()
    {
        QFETCH(QString, id);
        QFETCH(qlonglong, time);
        const std::optional<quint32> found = velmora::platform_linux::startupTime(id);
        // Mapping an absent result to -1 lets one qlonglong column hold both outcomes.
        QCOMPARE(found ? qlonglong(*found) : -1LL, time);
    }

    // On a real X server the startup id goes on the window before it is activated.
    void focusWithAStartupIdOnX11()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs Qt's X11 platform (the linux-widget_window_control-xcb run)");
        QMainWindow window;
        WidgetWindowControl control(&window);
        control.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString id = QStringLiteral("velmora-test-1-host_TIME4242");
        control.focus(id);

        // The property is read straight from the X server through xcb, not through Qt, to see what
        // focus() actually wrote on the window.
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t *connection = x11->connection();
        const char *name = "_NET_STARTUP_ID";
        // The second argument, only_if_exists, is 1, so the atom is looked up but not created.
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, quint16(std::strlen(name)), name), nullptr);
        QVERIFY(atom && atom->atom != XCB_ATOM_NONE);
        // The arguments are: no delete (0), any type, offset 0, and at most 256 32-bit units of
        // the value.
        xcb_get_property_reply_t *property = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, xcb_window_t(window.winId()), atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
            nullptr);
        QVERIFY(property);
        const QByteArray value(static_cast<const char *>(xcb_get_property_value(property)),
                               xcb_get_property_value_length(property));
        // xcb replies are allocated with malloc, and the caller releases them with free().
        std::free(property);
        std::free(atom);
        QCOMPARE(QString::fromUtf8(value), id);
        // Without a time the id is not used.
        QVERIFY(!velmora::platform_linux::activateWithStartupId(&window, QStringLiteral("velmora-test-2-host")));
    }

    void destroyClosesForRealAndDeletes()
    {
        // The window is made on the heap and watched through a QPointer because destroy() deletes
        // it.
        auto *window = new QMainWindow;
        QPointer<QMainWindow> guard(window);
        WidgetWindowControl control(window);
        int closes = 0;
        control.setCloseListener([&closes] { ++closes; });
        control.setPreventClose(true); // destroy() is not a close button
        control.show();
        QSignalSpy destroyed(window, &QObject::destroyed); // the launcher ends the program on this
        control.destroy();
        // The window is hidden at once; the deletion itself is awaited below.
        QVERIFY(!window->isVisible());
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(destroyed.count(), 1);
        // The close listener is never called, because destroy() does not count as a close request
        // even with closing prevented.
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
        // open() shows the dialog window-modally without blocking, so destroy() runs while the
        // dialog is still up.
        dialog->open();
        control.destroy();
        // The finished count is checked right after destroy() with no wait, so the dialog must be
        // rejected synchronously, before the window is gone.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
    }
};

// QTEST_MAIN builds a QApplication here, which the widgets need.
QTEST_MAIN(TestWidgetWindowControl)
#include "tst_widget_window_control.moc"
