/*
 * Places its items in wrapping rows. setGeometry and heightForWidth both run _arrange, one placing
 * the items and one only measuring, so the height a parent is told matches where the items land.
 * sizeHint puts every item on a single row; minimumSize is the largest item's minimum plus the
 * margins.
 */
#include "ui/common/flow_layout.h"

#include <QWidget>

namespace velmora {

FlowLayout::FlowLayout(int spacing, int rowSpacing, QWidget *parent)
    : QLayout(parent), _spacing(spacing), _rowSpacing(rowSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items and deletes each one.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
}

int FlowLayout::count() const
{
    return int(_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // QList::value gives nullptr for an index out of range, which is what a caller walking past
    // the end gets.
    return _items.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const
{
    return _arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : _items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // Everything on one row.
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : _items) {
        width += (width > 0 ? _spacing : 0) + item->sizeHint().width();
        height = qMax(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    _arrange(rect, true);
}

void FlowLayout::setCentred(bool centred)
{
    _centred = centred;
    invalidate();
}

int FlowLayout::_arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    QList<std::pair<QLayoutItem *, QRect>> row;
    // Flushes the row gathered so far, shifted if centred, then starts a new one.
    const auto place = [&] {
        // A centred row moves right by half the room it leaves.
        const int shift = _centred && !row.isEmpty() ? (area.right() - row.last().second.right()) / 2 : 0;
        if (apply)
            for (const auto &[item, box] : row)
                item->setGeometry(box.translated(shift, 0));
        row.clear();
    };
    for (QLayoutItem *item : _items) {
        // Hidden widgets take no room and do not start a row.
        if (item->isEmpty())
            continue;
        // An item wider than the whole row gets the row's width.
        const QSize size(qMin(item->sizeHint().width(), qMax(1, area.width())), item->sizeHint().height());
        // The x > area.x() check means a row's first item never wraps. For example, with area x 0
        // and width 300, x at 250 and an item 60 wide gives 310 > 300, so the item starts the next
        // row.
        if (x > area.x() && x + size.width() > area.right() + 1) {
            place();
            x = area.x();
            y += rowHeight + _rowSpacing;
            rowHeight = 0;
        }
        row.append({item, QRect(QPoint(x, y), size)});
        x += size.width() + _spacing;
        rowHeight = qMax(rowHeight, size.height());
    }
    place();
    const QMargins margins = contentsMargins();
    // The height from the top of rect, with the top margin counted through area.y() and the bottom
    // margin added. With no items it is the two margins alone.
    return y + rowHeight - rect.y() + margins.bottom();
}

} // namespace velmora
