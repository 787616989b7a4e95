#pragma once

#include <QAbstractTableModel>
#include <QJsonObject>
#include <QList>
#include <QListView>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace velmora {

// The rows of the payments list: one per payment in the order received,
// then one spinner row while further pages exist. Each
// payment row has one column per cell of the wide table, as display text.
class PaymentsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { date, customer, phone, network, from, reference, amount, status, columns };
    enum Role {
        paymentRole = Qt::UserRole + 1, // the whole payment object
        kindRole,                       // a Kind
        selectedRole,                   // the row of the selected id
        colorRole,                      // status column: the status colour; amount column: green when completed
    };
    enum Kind { payment, spinner };

    using QAbstractTableModel::QAbstractTableModel;

    const QList<QJsonObject> &items() const { return _items; }
    bool hasMore() const { return _hasMore; }

    // Replaces the payments; appends a page's.
    void setItems(QList<QJsonObject> items);
    void append(const QList<QJsonObject> &items);
    void setHasMore(bool hasMore);
    void setSelectedId(const std::optional<QString> &id);
    // The row of the spinner, or -1.
    int spinnerRow() const;
    // The texts follow the app's language again.
    void retranslate();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The cell text of `column` for one payment.
    static QString cellText(const QJsonObject &payment, int column);
    // The header label keys, in column order, and the columns' shares of the width.
    static QStringList headerKeys();
    static const int *flexes();
    // The widths the amount and the status columns take at least (their
    // widest cell or heading), 0 for the columns that give way.
    QList<int> needs() const;

private:
    // Shows or removes the extra row at `row` that `flag` stands for.
    void _toggleRow(bool &flag, bool on, int row);

    QList<QJsonObject> _items;
    bool _hasMore = false;
    std::optional<QString> _selectedId;
    mutable QList<int> _needs; // measured again after every change of the rows
};

// A view of a PaymentsModel: the narrow list's tiles joined into one card,
// or the wide table's rows. Rows are painted, never widgets, except the
// spinner of the spinner row. A click or Enter on a payment row taps it; the
// keyboard's current row carries the focus mark while the view has the focus.
class PaymentsView : public QListView {
    Q_OBJECT

public:
    enum class Face { tiles, table };

    PaymentsView(Face face, PaymentsModel *model, QWidget *parent = nullptr);

    Face face() const { return _face; }

signals:
    void tapped(int row);
    // The view's size changed (paging looks again whether the list fills it).
    void resized();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _syncSpinner();

    Face _face;
};

// The wide table's header band: the column labels in upper case, over the
// columns of `view` (whose scroll bar takes room from its rows).
class PaymentsHeader : public QWidget {
    Q_OBJECT

public:
    explicit PaymentsHeader(PaymentsView *view, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<PaymentsView> _view;
};

} // namespace velmora
