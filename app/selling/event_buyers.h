#pragma once

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QJsonObject>
#include <QList>
#include <QRect>

namespace velmora::events {

// The buyers of an event, one order a row.
class BuyerRows : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void setOrders(QList<QJsonObject> orders);
    const QJsonObject &order(int row) const { return _orders.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<QJsonObject> _orders;
};

// Paints a buyer's row: name, phone and items, code and time on the left;
// the total and the holders inside on the right; the call and send-tickets
// buttons at the end.
class BuyerPainter : public QAbstractItemDelegate {
    Q_OBJECT

public:
    enum class Target { none, call, send };

    using QAbstractItemDelegate::QAbstractItemDelegate;

    // Where a button lies in a row of `size`.
    static QRect buttonRect(QSize size, Target target);
    // The buttons of a row of `size` in their order, call and send, for ModelRows::setRowButtons.
    static QList<QRect> buttonRects(QSize size);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace velmora::events
