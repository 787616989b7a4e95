#include "ui/common/wheel_rule.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

namespace velmora {

namespace {

class WheelRule : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Wheel && type != QEvent::Polish)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !isValueControl(widget))
            return false;
        if (type == QEvent::Polish) {
            // Before the wheel's focus is given, which comes ahead of any filter.
            if (widget->focusPolicy() == Qt::WheelFocus)
                widget->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (widget->hasFocus())
            return false;
        // Not this control's: ignored, the turn goes on to its parents and so
        // to the scrolling page around it.
        event->ignore();
        return true;
    }
};

QPointer<WheelRule> installed;

} // namespace

bool isValueControl(const QWidget *widget)
{
    if (!widget)
        return false;
    if (qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget))
        return true;
    // A scroll bar is the page's own scrolling, not a value.
    return qobject_cast<const QAbstractSlider *>(widget) && !qobject_cast<const QScrollBar *>(widget);
}

void holdWheelForFocus()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (installed || !app)
        return;
    installed = new WheelRule(app);
    app->installEventFilter(installed);
}

} // namespace velmora
