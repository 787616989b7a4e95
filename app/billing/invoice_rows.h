#pragma once

#include "ui/common/text_rows.h"

#include <QAbstractItemDelegate>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace velmora {

// The invoices of one list reply as table rows, read once when they arrive:
// the columns number, customer, due date, total and status, as
// DeskModelTable shows them (the number muted, the customer and the total
// bold, the status a Pill of "state_label" in the state's colour).
class InvoiceRows : public TextRows {
    Q_OBJECT

public:
    enum Column { number, customer, due, total, status, columns };

    explicit InvoiceRows(QObject *parent = nullptr);

    // Replaces every row with the invoices of `items`.
    void setItems(const QList<QJsonObject> &items);
};

// The narrow form of an invoice row: the customer in bold over a muted
// line of the number and the due date, the total in bold over the status
// Pill at the end. Reads an InvoiceRows' columns.
class InvoiceCardPainter : public QAbstractItemDelegate {
    Q_OBJECT

public:
    explicit InvoiceCardPainter(QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int _height; // every row's: its texts stay on one line
};

} // namespace velmora
