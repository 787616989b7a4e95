#include "ui/common/paint_marker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>

namespace velmora {

namespace {

const QEvent::Type kPainted = QEvent::Type(QEvent::User + 7);

// Lives on the widget until it has reported the first paint of the widget
// or of any widget inside it (a view covered by its content never paints itself).
class PaintMarker : public QObject {
public:
    PaintMarker(QWidget *widget, const char *line) : QObject(widget), _widget(widget), _line(line)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PaintMarker() override
    {
        if (QCoreApplication *application = QCoreApplication::instance())
            application->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !_seen && watched->isWidgetType() &&
            (watched == _widget || _widget->isAncestorOf(static_cast<QWidget *>(watched)))) {
            _seen = true;
            QCoreApplication::instance()->removeEventFilter(this);
            // The rest of the paint pass and its flush come before a posted event.
            QCoreApplication::postEvent(this, new QEvent(kPainted), Qt::HighEventPriority);
        }
        return false;
    }
    bool event(QEvent *event) override
    {
        if (event->type() != kPainted)
            return QObject::event(event);
        std::fputs(_line, stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
        deleteLater();
        return true;
    }

private:
    QWidget *_widget;
    const char *_line;
    bool _seen = false;
};

} // namespace

void markPainted(QWidget *widget, const char *variable, const char *line)
{
    if (widget && qEnvironmentVariable(variable) == QLatin1String("1"))
        new PaintMarker(widget, line);
}

} // namespace velmora
