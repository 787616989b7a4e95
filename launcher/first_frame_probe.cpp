#include "first_frame_probe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>

namespace velmora::launcher {

bool FirstFrameProbe::wanted()
{
    return qEnvironmentVariable(kVariable) == QLatin1String("1");
}

FirstFrameProbe::FirstFrameProbe(QWidget *window) : _window(window)
{
    // Every widget of the window paints through the application's filter;
    // the first of them marks the first frame.
    QCoreApplication::instance()->installEventFilter(this);
}

FirstFrameProbe::~FirstFrameProbe()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool FirstFrameProbe::eventFilter(QObject *watched, QEvent *event)
{
    if (!_painted && event->type() == QEvent::Paint && watched->isWidgetType() && _window &&
        static_cast<QWidget *>(watched)->window() == _window) {
        _painted = true;
        // The rest of this paint pass, and the flush to the screen, happen
        // before the event loop delivers a posted event. High priority puts
        // the marker ahead of what the program itself queued for after its
        // first frame, which is no part of that frame.
        QCoreApplication::postEvent(this, new QEvent(kReport), Qt::HighEventPriority);
    }
    return QObject::eventFilter(watched, event);
}

bool FirstFrameProbe::event(QEvent *event)
{
    if (event->type() != kReport)
        return QObject::event(event);
    report();
    return true;
}

void FirstFrameProbe::report()
{
    std::fputs(kMarker, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    QCoreApplication::instance()->removeEventFilter(this);
}

} // namespace velmora::launcher
