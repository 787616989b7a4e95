/*
 * Serves a fixed list of rows as a flat table. setRows swaps the whole list inside a model reset.
 * data answers each cell's display text, bold font, muted flag and pill colour from the Look given
 * at construction. The column count comes from the Look, not from the rows, so a row with fewer
 * cells shows empty cells.
 */
#include "ui/common/text_rows.h"

#include "ui/common/desk_model_table.h"
#include "ui/common/fonts.h"

namespace velmora {

// The bold font is built once here and returned for every bold cell.
TextRows::TextRows(Look look, QObject *parent)
    : QAbstractTableModel(parent), _look(std::move(look)), _bold(bodyFont(13.5, QFont::Bold))
{
}

void TextRows::setRows(QList<Row> rows)
{
    beginResetModel();
    _rows = std::move(rows);
    endResetModel();
}

QString TextRows::id(int row) const
{
    return row >= 0 && row < _rows.size() ? _rows.at(row).id : QString();
}

int TextRows::rowCount(const QModelIndex &parent) const
{
    // A valid parent would ask for the children of a row, and a flat table has none.
    return parent.isValid() ? 0 : int(_rows.size());
}

int TextRows::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : _look.columns;
}

QVariant TextRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    const Row &row = _rows.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (column >= 0 && column < row.cells.size())
            return row.cells.at(column);
        return {};
    case Qt::FontRole:
        if (_look.bold.contains(column))
            return _bold;
        return {};
    case DeskModelTable::MutedRole:
        // Every valid cell gets true or false. A Look whose muted names no real column, say -1,
        // makes every cell false.
        return column == _look.muted;
    case DeskModelTable::PillColorRole:
        if (column == _look.pill)
            return row.colour;
        return {};
    default:
        return {};
    }
}

} // namespace velmora
