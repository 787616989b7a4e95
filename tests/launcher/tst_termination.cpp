#include "termination_signal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <csignal>

namespace {

// The main window while it hides in the tray: every close is refused.
class RefusingWindow : public QWidget {
protected:
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

} // namespace

// SIGTERM ends the event loop even while a visible window refuses to close.
class TestTermination : public QObject {
    Q_OBJECT

private slots:
    void sigtermEndsTheLoopPastARefusingWindow()
    {
        RefusingWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const velmora::launcher::TerminationSignal termination;
        QTimer::singleShot(50, [] { std::raise(SIGTERM); });
        QTimer::singleShot(10000, [] { QCoreApplication::exit(7); }); // the loop was not ended
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(window.isVisible());
    }
};

QTEST_MAIN(TestTermination)
#include "tst_termination.moc"
