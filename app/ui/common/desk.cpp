#include "ui/common/desk.h"

#include "ui/common/navigator.h"
#include "ui/common/released.h"

#include <QResizeEvent>

namespace velmora {

bool Desk::wide = false;
QPointer<Navigator> Desk::_navigator;

Navigator *Desk::navigator()
{
    // A shell let go of by the root switch is no place to open anything.
    return _navigator && !isReleased(_navigator) ? _navigator.data() : nullptr;
}

void Desk::setNavigator(Navigator *navigator)
{
    _navigator = navigator;
}

namespace {

// Shows its body at most `max` in size: centred at the top, or in the middle
// with `middle`. One made with `wideOnly` holds to `max` only while the
// layout is wide, so a page moved across the layout switch takes the new
// layout's width at its next resize.
class NarrowBox : public QWidget {
public:
    NarrowBox(QWidget *body, QSize max, bool middle, bool wideOnly = false)
        : _body(body), _max(max.expandedTo(QSize(0, 0))), _middle(middle), _wideOnly(wideOnly)
    {
        // Shown with the box: a body shown now would be polished here and
        // again in the box's own parent.
        body->setParent(this);
        if (isVisible())
            body->show();
    }

    QSize sizeHint() const override { return _body ? _body->sizeHint().boundedTo(_bound()) : QSize(); }

    QSize minimumSizeHint() const override { return _body ? _body->minimumSizeHint().boundedTo(_bound()) : QSize(); }

    bool hasHeightForWidth() const override { return _body && _body->hasHeightForWidth(); }

    int heightForWidth(int width) const override
    {
        return _body ? _body->heightForWidth(qMin(width, _bound().width())) : -1;
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (!_body)
            return;
        const QSize size = event->size().boundedTo(_bound());
        const int top = _middle ? (event->size().height() - size.height()) / 2 : 0;
        _body->setGeometry((event->size().width() - size.width()) / 2, top, size.width(), size.height());
    }

private:
    QSize _bound() const { return _wideOnly && !Desk::wide ? QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX) : _max; }

    QPointer<QWidget> _body;
    QSize _max;
    bool _middle;
    bool _wideOnly;
};

} // namespace

QWidget *deskNarrow(QWidget *body, int max)
{
    if (!body)
        return body;
    return new NarrowBox(body, QSize(max, QWIDGETSIZE_MAX), false, true);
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
