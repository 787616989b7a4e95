#pragma once

#include "ui/common/desk_table.h"

#include <QFrame>
#include <QList>
#include <QString>

#include <functional>

class QAbstractItemDelegate;
class QAbstractItemModel;
class QFont;
class QLabel;
class QPainter;

namespace velmora {

class ModelRows;

// DeskTable's card for rows that come from a model, painted rather than a
// widget per cell: the same header band, then one band per model row, model
// column i in the slot of DeskCol i. A cell shows its DisplayRole text as
// plain text on at most `maxLines` lines (the last cut with an ellipsis), in
// its FontRole font (the band's 13.5 otherwise), muted with MutedRole, else
// in its ForegroundRole colour or the text colour; a cell with a
// PillColorRole colour is a Pill of its text. Without rows the `empty` text.
class DeskModelTable : public QFrame {
    Q_OBJECT

public:
    enum Role { PillColorRole = Qt::UserRole + 0x100, MutedRole };

    // The model is not owned.
    DeskModelTable(QList<DeskCol> columns, QAbstractItemModel *model, std::function<void(int)> onTap,
                   QString empty = {}, QWidget *parent = nullptr);

    void setEmptyText(const QString &text);
    void setMaxLines(int lines);

    ModelRows *rows() const { return _rows; }
    QWidget *header() const { return _header; }
    QLabel *emptyLabel() const { return _empty; }

private:
    void _sync();

    QAbstractItemModel *_model;
    QWidget *_header = nullptr;
    ModelRows *_rows = nullptr;
    QLabel *_empty = nullptr;
    QAbstractItemDelegate *_cells = nullptr;
};

// Paints `text` as plain text into `box` on at most `maxLines` lines wrapped
// at word boundaries, the last cut with an ellipsis; the lines are aligned by
// `alignment` across and centred down; linesFor says how many lines that is.
void paintLines(QPainter *painter, const QRect &box, const QString &text, int maxLines, Qt::Alignment alignment);
int linesFor(const QFont &font, const QString &text, int width, int maxLines);

} // namespace velmora
