/*
 * A widget that places its children itself, with no layout. _lay computes each child's rectangle
 * for a width; it places them when a widget is added, on a resize, and on a child's layout
 * request, and it measures them for heightForWidth. Children are held as QPointer, so deleted ones
 * are skipped.
 */
#include "ui/common/flow_row.h"

#include <QEvent>
#include <QResizeEvent>

namespace velmora {

FlowRow::FlowRow(int spacing, QWidget *parent) : QWidget(parent), _spacing(spacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FlowRow::add(QWidget *widget)
{
    if (!widget)
        return;
    widget->setParent(this);
    widget->show();
    _items.append(widget);
    updateGeometry();
    // Places the children at once at the current width, with no wait for a resize.
    _lay(width(), true);
}

int FlowRow::_lay(int width, bool apply) const
{
    int x = 0;
    int y = 0;
    int line = 0;
    for (const QPointer<QWidget> &item : _items) {
        if (!item || item->isHidden())
            continue;
        // Each child takes its hint, kept within its own minimum and maximum sizes.
        const QSize size = item->sizeHint().expandedTo(item->minimumSize()).boundedTo(item->maximumSize());
        const int w = qMin(size.width(), qMax(1, width));
        // A line wraps only once it holds something. For example, at width 200, x 150 and w 60
        // give 210, so the child goes to a new line.
        if (x > 0 && x + w > width) {
            x = 0;
            y += line + _spacing;
            line = 0;
        }
        if (apply)
            item->setGeometry(x, y, w, size.height());
        x += w + _spacing;
        line = qMax(line, size.height());
    }
    // With no visible children the height is 0.
    return y + line;
}

int FlowRow::heightForWidth(int width) const
{
    return _lay(width, false);
}

QSize FlowRow::sizeHint() const
{
    int width = 0;
    for (const QPointer<QWidget> &item : _items)
        if (item && !item->isHidden())
            width += item->sizeHint().width() + (width > 0 ? _spacing : 0);
    // The height for the width that holds every child on one line.
    return QSize(width, _lay(width, false));
}

QSize FlowRow::minimumSizeHint() const
{
    // The height comes from heightForWidth; the least is one line.
    QSize least;
    for (const QPointer<QWidget> &item : _items)
        if (item && !item->isHidden())
            least = least.expandedTo(item->minimumSizeHint());
    return least;
}

bool FlowRow::event(QEvent *event)
{
    // A child that changes its size or shows or hides moves the others.
    if (event->type() == QEvent::LayoutRequest) {
        // Tells the parent that the height for the current width may have changed.
        updateGeometry();
        _lay(width(), true);
    }
    return QWidget::event(event);
}

void FlowRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _lay(event->size().width(), true);
}

} // namespace velmora
