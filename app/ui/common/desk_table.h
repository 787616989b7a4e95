#pragma once

#include <QFrame>
#include <QList>
#include <QString>

#include <functional>

class QLabel;

namespace velmora {

// One column of a DeskTable: its header, its share of the width and whether
// its cells sit at the right.
struct DeskCol {
    QString label;
    int flex = 1;
    bool end = false;
};

// A read-only desktop table in a card: a header band, then one clickable band
// per row; without rows the `empty` text. Each row is a list of cell widgets
// in column order: missing cells stay empty, cells beyond the columns are not
// shown. The table owns the cells.
class DeskTable : public QFrame {
    Q_OBJECT

public:
    DeskTable(QList<DeskCol> columns, QList<QList<QWidget *>> rows, std::function<void(int)> onTap,
              QString empty = {}, QWidget *parent = nullptr);

    // A plain-text cell on one line, cut with an ellipsis.
    static QLabel *textCell(const QString &text);
    // The header band alone: the column labels upper-cased, muted, bold 12.
    static QWidget *newHeader(const QList<DeskCol> &columns, QWidget *parent = nullptr);
    // The muted text of a table without rows, 24 inside on every side.
    static QLabel *newEmptyLabel(const QString &text, QWidget *parent = nullptr);

    int rowCount() const { return int(_bands.size()); }
    // The band of row `index`, null when out of range.
    QWidget *band(int index) const;
    // The slot of a cell (present also for a missing cell), null when out of range.
    QWidget *slot(int row, int column) const;
    // The header slot of a column.
    QWidget *headerSlot(int column) const;
    QLabel *emptyLabel() const { return _empty; }

private:
    void _line(const QList<QWidget *> &cells, QWidget *band, const QMargins &margins);

    QList<DeskCol> _columns;
    std::function<void(int)> _onTap;
    QWidget *_header = nullptr;
    QList<QWidget *> _bands;
    QLabel *_empty = nullptr;
};

} // namespace velmora
