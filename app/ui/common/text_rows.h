#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

// The rows of one list reply as DeskModelTable and a narrow card read them,
// made once when they arrive: each row its id and one text per column, the
// `bold` columns in the bold font, the `muted` column muted and the `pill`
// column a Pill in the row's colour.
class TextRows : public QAbstractTableModel {
    Q_OBJECT

public:
    struct Look {
        int columns;
        QList<int> bold;
        int muted;
        int pill;
    };
    struct Row {
        QString id;
        QStringList cells; // one a column
        QColor colour;     // the pill's
    };

    explicit TextRows(Look look, QObject *parent = nullptr);

    // Replaces every row.
    void setRows(QList<Row> rows);
    // The id of a row, as its detail takes it; "" out of range.
    QString id(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    Look _look;
    QList<Row> _rows;
    QFont _bold;
};

} // namespace velmora
