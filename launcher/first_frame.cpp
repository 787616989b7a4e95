#include "first_frame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <utility>

namespace velmora::launcher {

namespace {

const QEvent::Type kFrameOut = QEvent::Type(QEvent::User + 1);

} // namespace

FirstFrameWatch::FirstFrameWatch(QWidget *window, std::function<void()> then, Qt::EventPriority priority)
    : _window(window), _then(std::move(then)), _priority(priority)
{
    // Every widget of the window paints through the application's filter.
    QCoreApplication::instance()->installEventFilter(this);
}

FirstFrameWatch::~FirstFrameWatch()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool FirstFrameWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (!_painted && event->type() == QEvent::Paint && watched->isWidgetType() && _window &&
        static_cast<QWidget *>(watched)->window() == _window) {
        _painted = true;
        QCoreApplication::instance()->removeEventFilter(this);
        // The rest of this paint pass, and the flush to the screen, happen
        // before the event loop delivers a posted event.
        QCoreApplication::postEvent(this, new QEvent(kFrameOut), _priority);
    }
    return QObject::eventFilter(watched, event);
}

bool FirstFrameWatch::event(QEvent *event)
{
    if (event->type() != kFrameOut)
        return QObject::event(event);
    if (const std::function<void()> then = std::exchange(_then, nullptr))
        then();
    return true;
}

} // namespace velmora::launcher
