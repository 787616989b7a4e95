#include "support/member_input.h"

#include <QCoreApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

namespace velmora::test {

void turnWheel(QWidget *over, int notches, QPoint at)
{
    QWidget *top = over->window();
    QWindow *handle = top->windowHandle();
    if (!handle)
        qFatal("turnWheel: %s is in no shown window", over->metaObject()->className());
    const QPoint local = at.x() < 0 ? over->rect().center() : at;
    QWheelEvent wheel(QPointF(over->mapTo(top, local)), QPointF(over->mapToGlobal(local)), QPoint(),
                      QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // As the window system's own: spontaneous, so that it travels up the
    // widgets (sendEvent would make it the app's own, which stays where sent).
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QCoreApplication::instance()->notify(handle, &wheel);
}

bool underPointer(const QWidget *widget)
{
    const QWidget *top = widget->window();
    const QWidget *hit = top->childAt(widget->mapTo(top, widget->rect().center()));
    return hit && (hit == widget || widget->isAncestorOf(hit));
}

void clickThrough(QWidget *widget)
{
    QWidget *top = widget->window();
    if (!top->windowHandle())
        qFatal("clickThrough: %s is in no shown window", widget->metaObject()->className());
    // A widget just shown is placed by its layout at the next turn: the
    // press waits until the window has it under the pointer.
    (void)QTest::qWaitFor([widget] { return underPointer(widget); });
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, widget->rect().center()));
}

void keyThrough(QWidget *widget, int key, Qt::KeyboardModifiers modifiers)
{
    QWindow *handle = widget->window()->windowHandle();
    if (!handle)
        qFatal("keyThrough: %s is in no shown window", widget->metaObject()->className());
    QTest::keyClick(handle, Qt::Key(key), modifiers);
}

void typeThrough(QWidget *widget, const QString &text)
{
    QWindow *handle = widget->window()->windowHandle();
    if (!handle)
        qFatal("typeThrough: %s is in no shown window", widget->metaObject()->className());
    for (const QChar c : text)
        QTest::keyClick(handle, c.toLatin1());
}

} // namespace velmora::test
