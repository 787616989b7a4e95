#pragma once

#include "ui/common/text_rows.h"

#include <QAbstractItemDelegate>
#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace velmora {

// The colour of a recurring plan's "status", in the list and on its page:
// "active" green, "pending" and "paused" amber, any other grey.
QColor planStatusColor(const QString &status);

// The plans of one list reply as table rows, read once when they arrive:
// the columns customer, description, amount, schedule, next date and status,
// as DeskModelTable shows them (the customer and the amount bold, the
// description muted, "-" without a next date, the status a Pill of
// "status_label" in the status's colour).
class RecurringRows : public TextRows {
    Q_OBJECT

public:
    enum Column { customer, description, amount, howOften, nextDate, status, columns };
    // On the description column: the narrow tile's subtitle (the description,
    // the amount and the schedule).
    enum Role { SubtitleRole = Qt::UserRole + 0x200 };

    explicit RecurringRows(QObject *parent = nullptr);

    // Replaces every row with the plans of `items`.
    void setItems(const QList<QJsonObject> &items);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

// The narrow form of a plan row: the customer in bold over the muted
// subtitle on at most two lines, the status Pill at the end. Reads a
// RecurringRows' columns.
class RecurringTilePainter : public QAbstractItemDelegate {
    Q_OBJECT

public:
    explicit RecurringTilePainter(QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // The room of the subtitle in a row `width` wide with this pill.
    static int _textWidth(int width, const QString &label);
};

} // namespace velmora
