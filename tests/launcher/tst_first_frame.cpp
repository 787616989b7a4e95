// What the launcher does once the window's first frame is out.

#include "first_frame.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

using velmora::launcher::FirstFrameWatch;

namespace {

// Counts its own paints, so that a test can tell whether a call came before
// or after the window's first paint pass.
class Painted : public QLabel {
public:
    using QLabel::QLabel;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        QLabel::paintEvent(event);
    }
};

} // namespace

class TestFirstFrame : public QObject {
    Q_OBJECT

private slots:
    void calledOnceAfterTheWholeFirstPaintPass()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *first = new Painted(QStringLiteral("first"));
        auto *last = new Painted(QStringLiteral("last"));
        layout->addWidget(first);
        layout->addWidget(last);
        int calls = 0;
        int lastPaintsThen = -1;
        const FirstFrameWatch watch(&window, [&] {
            ++calls;
            lastPaintsThen = last->paints;
        });
        QCoreApplication::processEvents();
        QCOMPARE(calls, 0); // made hidden: no frame yet

        window.show();
        QTRY_COMPARE(calls, 1);
        QVERIFY(lastPaintsThen >= 1); // every widget of the pass had painted

        first->update();
        window.hide();
        window.show();
        QTest::qWait(100);
        QCOMPARE(calls, 1);
    }

    void otherWindowsDoNotCount()
    {
        QWidget window;
        QWidget other;
        int calls = 0;
        const FirstFrameWatch watch(&window, [&calls] { ++calls; });
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QTest::qWait(50);
        QCOMPARE(calls, 0);
        window.show();
        QTRY_COMPARE(calls, 1);
    }

    // The benchmark's marker goes ahead of what the program queued meanwhile.
    void aHighPriorityCallComesFirst()
    {
        QWidget window;
        QStringList order;
        // The filter installed last sees the paint first and posts first.
        const FirstFrameWatch high(&window, [&order] { order << QStringLiteral("high"); }, Qt::HighEventPriority);
        const FirstFrameWatch normal(&window, [&order] { order << QStringLiteral("normal"); });
        window.show();
        QTRY_COMPARE(order.size(), 2);
        QCOMPARE(order, (QStringList{QStringLiteral("high"), QStringLiteral("normal")}));
    }
};

QTEST_MAIN(TestFirstFrame)
#include "tst_first_frame.moc"
