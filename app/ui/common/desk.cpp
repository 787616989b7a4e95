#include "ui/common/desk.h"

#include "ui/common/navigator.h"

#include <QResizeEvent>

namespace velmora {

bool Desk::wide = false;
QPointer<Navigator> Desk::_navigator;

Navigator *Desk::navigator()
{
    return _navigator.data();
}

void Desk::setNavigator(Navigator *navigator)
{
    _navigator = navigator;
}

namespace {

// Shows its body at most `max` in size: centred at the top, or in the middle
// with `middle`.
class NarrowBox : public QWidget {
public:
    NarrowBox(QWidget *body, QSize max, bool middle)
        : _body(body), _max(max.expandedTo(QSize(0, 0))), _middle(middle)
    {
        // Shown with the box: a body shown now would be polished here and
        // again in the box's own parent.
        body->setParent(this);
        if (isVisible())
            body->show();
    }

    QSize sizeHint() const override { return _body ? _body->sizeHint().boundedTo(_max) : QSize(); }

    QSize minimumSizeHint() const override { return _body ? _body->minimumSizeHint().boundedTo(_max) : QSize(); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (!_body)
            return;
        const QSize size = event->size().boundedTo(_max);
        const int top = _middle ? (event->size().height() - size.height()) / 2 : 0;
        _body->setGeometry((event->size().width() - size.width()) / 2, top, size.width(), size.height());
    }

private:
    QPointer<QWidget> _body;
    QSize _max;
    bool _middle;
};

} // namespace

QWidget *deskNarrow(QWidget *body, int max)
{
    if (!body || !Desk::wide)
        return body;
    return new NarrowBox(body, QSize(max, QWIDGETSIZE_MAX), false);
}

void setShown(QWidget *widget, bool shown)
{
    if (!shown) {
        widget->setVisible(false);
        return;
    }
    const QWidget *parent = widget->parentWidget();
    if (widget->isHidden() && (widget->testAttribute(Qt::WA_WState_ExplicitShowHide) || !parent || parent->isVisible()))
        widget->setVisible(true);
}

QWidget *centredBox(QWidget *body, QSize max)
{
    return body ? new NarrowBox(body, max, true) : nullptr;
}

} // namespace velmora
