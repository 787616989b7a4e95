#include "ui/common/focus_mark.h"

#include "ui/common/theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QWidget>

namespace velmora {

namespace {

constexpr qreal kWidth = 2;

// Lies over the widget it marks and shows while that has the focus.
class FocusMark : public QWidget {
public:
    FocusMark(QWidget *marked, qreal radius, int inset)
        : QWidget(marked), _marked(marked), _radius(radius), _inset(inset)
    {
        setObjectName(QStringLiteral("focusMark"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
        marked->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != _marked)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            _sync();
            break;
        default:
            break;
        }
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const auto *button = qobject_cast<const QAbstractButton *>(_marked.data());
        const QRectF box = QRectF(rect()).adjusted(_inset, _inset, -_inset, -_inset);
        paintFocusMark(&painter, box, _radius, button && button->isChecked() ? currentColors().onPrimary : QColor());
    }

private:
    void _sync()
    {
        if (!_marked)
            return;
        setGeometry(_marked->rect());
        const bool on = _marked->hasFocus();
        if (on)
            raise(); // above children added since
        setVisible(on);
    }

    QPointer<QWidget> _marked;
    qreal _radius;
    int _inset;
};

} // namespace

void paintFocusMark(QPainter *painter, const QRectF &box, qreal radius, const QColor &colour)
{
    const qreal inset = kWidth / 2;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(colour.isValid() ? colour : currentColors().primary, kWidth));
    painter->setBrush(Qt::NoBrush);
    const QRectF ring = box.adjusted(inset, inset, -inset, -inset);
    const qreal round = qMax<qreal>(0, qMin(radius - inset, qMin(ring.width(), ring.height()) / 2));
    painter->drawRoundedRect(ring, round, round);
    painter->restore();
}

void markFocus(QWidget *widget, qreal radius, int inset)
{
    if (widget && !widget->findChild<QWidget *>(QStringLiteral("focusMark"), Qt::FindDirectChildrenOnly))
        new FocusMark(widget, radius, inset);
}

} // namespace velmora
