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

class NarrowBox : public QWidget {
public:
    NarrowBox(QWidget *body, int max) : _body(body), _max(qMax(0, max))
    {
        body->setParent(this);
        body->show();
    }

    QSize sizeHint() const override { return _body ? _body->sizeHint().boundedTo(QSize(_max, QWIDGETSIZE_MAX)) : QSize(); }

    QSize minimumSizeHint() const override
    {
        return _body ? _body->minimumSizeHint().boundedTo(QSize(_max, QWIDGETSIZE_MAX)) : QSize();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (!_body)
            return;
        const int width = qMin(event->size().width(), _max);
        _body->setGeometry((event->size().width() - width) / 2, 0, width, event->size().height());
    }

private:
    QPointer<QWidget> _body;
    int _max;
};

} // namespace

QWidget *deskNarrow(QWidget *body, int max)
{
    if (!body || !Desk::wide)
        return body;
    return new NarrowBox(body, max);
}

} // namespace velmora
