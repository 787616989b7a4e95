#include "ui/common/focus_mark.h"

#include "ui/common/theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QPen>
#include <QWidget>

namespace velmora {

namespace {

constexpr qreal kWidth = 2;

// Paints the mark over the widget it watches, after the widget's own
// painting, while that has the focus.
class FocusMark : public QObject {
public:
    FocusMark(QWidget *marked, qreal radius, int inset, QColor colour)
        : QObject(marked), _marked(marked), _radius(radius), _inset(inset), _colour(colour)
    {
        setObjectName(QStringLiteral("focusMark"));
        marked->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != _marked || _painting)
            return false;
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            _marked->update();
            return false;
        }
        if (event->type() != QEvent::Paint || !_marked->hasFocus())
            return false;
        // The widget paints first, then the mark over it.
        _painting = true;
        static_cast<QObject *>(_marked)->event(event);
        _painting = false;
        QPainter painter(_marked);
        const auto *button = qobject_cast<const QAbstractButton *>(_marked);
        const QRectF box = QRectF(_marked->rect()).adjusted(_inset, _inset, -_inset, -_inset);
        // On a fill of the primary colour (a chosen segment, a filled
        // button, the floating action button) the mark takes the colour written on that fill.
        const bool onFill = button
                            && (button->isChecked() || button->property("kind").toString() == QLatin1String("filled")
                                || button->property("look").toString() == QLatin1String("fab"));
        paintFocusMark(&painter, box, _radius, _colour.isValid() ? _colour : onFill ? currentColors().onPrimary : QColor());
        return true;
    }

private:
    QWidget *_marked;
    qreal _radius;
    int _inset;
    QColor _colour;
    bool _painting = false;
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

void markFocus(QWidget *widget, qreal radius, int inset, const QColor &colour)
{
    if (widget && !widget->findChild<QObject *>(QStringLiteral("focusMark"), Qt::FindDirectChildrenOnly))
        new FocusMark(widget, radius, inset, colour);
}

} // namespace velmora
