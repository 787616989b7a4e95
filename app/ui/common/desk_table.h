#pragma once

#include <QFrame>
#include <QList>
#include <QString>

#include <functional>

class QLabel;

namespace velmora {

// One column of a DeskTable: its header, its share of the width, whether
// its cells sit at the right, and whether they are never cut (an amount, a
// status): such a column is at least as wide as its widest cell and heading,
// and the other columns give way.
struct DeskCol {
    QString label;
    int flex = 1;
    bool end = false;
    bool whole = false;
};

// The widths of columns sharing `room` (the gaps already taken out): each its
// share by `flexes`, but one with a need above zero at least that wide; the
// columns without a need share what is left by their flexes.
QList<int> columnWidths(const QList<int> &flexes, const QList<int> &needs, int room);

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
    // Keeps the slots of the whole columns as wide as their widest cell.
    void _fitColumns();
    void _line(const QList<QWidget *> &cells, QWidget *band, const QMargins &margins);

    QList<DeskCol> _columns;
    std::function<void(int)> _onTap;
    QWidget *_header = nullptr;
    QList<QWidget *> _bands;
    QLabel *_empty = nullptr;
};

} // namespace velmora
