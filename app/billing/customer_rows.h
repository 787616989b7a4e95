#pragma once

#include <QAbstractItemDelegate>
#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace velmora {

// The characters 0-9 of `text`, in order; everything else dropped.
QString digitsOf(const QString &text);

// Which customers a search lists. An empty query (after trimming) lists
// everyone; otherwise a customer whose name holds the query (letter case
// ignored) is listed, and failing that one whose phone digits hold the
// query's digits, when it has at least 3, without one leading "0" (so
// "0712 34" finds 25571234...).
class CustomerSearch {
public:
    explicit CustomerSearch(const QString &query);

    bool listsAll() const { return _lower.isEmpty(); }
    // `lowerName` is the name already lower-cased, `phoneDigits` digitsOf(phone).
    bool matches(const QString &lowerName, const QString &phoneDigits) const;

private:
    QString _lower;
    QString _digits; // empty when there are too few for the phone rule
};

// The customers of one list reply, read once, and the ones a search lists,
// in the reply's order: the columns customer, phone, times paid, total paid,
// last payment and status, as DeskModelTable shows them (the name and the
// total bold, the last payment muted, the status a Pill).
class CustomerRows : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { customer, phone, timesPaid, totalPaid, lastPayment, status, columns };
    // On the customer column: the badge's letter ("?" without a name), and
    // whether the customer is inactive; on the phone column the narrow
    // subtitle (the phone and how often they paid).
    enum Role { InitialRole = Qt::UserRole + 0x200, InactiveRole, SubtitleRole };

    explicit CustomerRows(QObject *parent = nullptr);

    // Replaces every customer with those of `items` and lists them by the query.
    void setItems(const QList<QJsonObject> &items);
    // Lists the customers `query` finds.
    void setQuery(const QString &query);
    // Words the texts again in the app's language (after a language change).
    void retranslate();
    QString query() const { return _query; }

    // The customer of a listed row as the reply gave it; empty out of range.
    QJsonObject item(int row) const;
    // Every customer of the reply, listed or not.
    int total() const { return int(_all.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct Customer {
        QJsonObject item;
        QString name, lowerName, phone, phoneDigits, orders, spent, last;
        bool inactive = false;
    };
    QList<Customer> _all;
    QList<int> _listed; // indexes into _all
    QString _query;
    QString _activeLabel, _inactiveLabel, _once, _times; // in the language of the last retranslate
    QFont _bold;
};

// The narrow form of a customer row: a round badge with the name's first
// letter (blue, or muted for an inactive customer), the name in bold over
// the muted phone and times paid, and at the end the total paid in bold or
// the grey "inactive" Pill. Reads a CustomerRows' roles.
class CustomerCardPainter : public QAbstractItemDelegate {
    Q_OBJECT

public:
    explicit CustomerCardPainter(QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int _height; // every row's: its texts stay on one line
};

} // namespace velmora
