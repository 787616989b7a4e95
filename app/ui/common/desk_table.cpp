/*
 * Builds a read-only table card from cell widgets: a header band of muted upper-case labels, then
 * one focusable RowBand per row that hands its index to onTap. Every band, header included, is
 * laid out by lineOf with one slot per column, stretched by the column's flex, so slots line up
 * across bands. After all bands exist, _fitColumns gives each slot of a whole column a minimum
 * width equal to that column's widest shown cell, so those columns are never cut and the rest give
 * way. columnWidths computes the same sharing as numbers, the way a box layout divides its room.
 */
#include "ui/common/desk_table.h"

#include "ui/common/elided_label.h"
#include "ui/common/focus_mark.h"
#include "ui/common/fonts.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace velmora {

namespace {

// One row band: click feedback and a tap by mouse or keyboard.
class RowBand : public QWidget {
public:
    RowBand(int index, std::function<void(int)> onTap, QWidget *parent)
        : QWidget(parent), _index(index), _onTap(std::move(onTap))
    {
        // Marks this band as a row, against the header band's "header" value of the same property.
        setProperty("deskBand", QStringLiteral("row"));
        // A plain QWidget paints a style-sheet background only with this attribute set.
        setAttribute(Qt::WA_StyledBackground);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        markFocus(this, 12, 3);
    }

protected:
    // A tap needs the release inside the band, so pressing and then dragging away cancels it; the
    // event is accepted either way so it stops here.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _tap();
        event->accept();
    }

    // Accepting the press keeps it from reaching the card underneath.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }

    void keyPressEvent(QKeyEvent *event) override
    {
        // Other keys go on to QWidget so focus moves and shortcuts still work.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            _tap();
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    void _tap()
    {
        // onTap may be empty, and then a tap does nothing.
        if (_onTap)
            _onTap(_index);
    }

    int _index;
    std::function<void(int)> _onTap;
};

// A column's slot: its width comes from the column's share alone.
QWidget *makeSlot(QWidget *cell, bool end, QWidget *parent)
{
    auto *slot = new QWidget(parent);
    // With an Ignored horizontal policy the cell's size hint plays no part, so the slot's width
    // comes from its stretch and any minimum set later.
    slot->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *box = new QHBoxLayout(slot);
    // Without this, a long cell's minimum size would widen the slot and push the columns out of
    // line.
    box->setSizeConstraint(QLayout::SetNoConstraint);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    if (cell)
        box->addWidget(cell, 0, Qt::AlignVCenter | (end ? Qt::AlignRight : Qt::AlignLeft));
    return slot;
}

// The slots of one band, one per column, sharing the width by the columns' weights.
void lineOf(const QList<DeskCol> &columns, const QList<QWidget *> &cells, QWidget *band, const QMargins &margins)
{
    // Installs the layout on `band`, so the band must not have one yet.
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(margins);
    row->setSpacing(12);
    for (int i = 0; i < columns.size(); ++i) {
        // A missing cell still gets an empty slot, so later columns keep their place.
        QWidget *cell = i < cells.size() ? cells.at(i) : nullptr;
        // A flex of zero or below counts as 1.
        row->addWidget(makeSlot(cell, columns.at(i).end, band), qMax(1, columns.at(i).flex));
    }
}

} // namespace

// Worked case: flexes {1,1,1}, needs {0,0,50}, room 90: the first pass gives 30 each, the third
// falls short of 50 and is fixed at 50; the second pass shares the 40 left, giving {20,20,50}.
QList<int> columnWidths(const QList<int> &flexes, const QList<int> &needs, int room)
{
    // As a box layout shares its room by stretch among items with a minimum:
    // a column whose share falls short of its need takes its need, and the
    // rest is shared again among the others, until no share falls short.
    const qsizetype count = flexes.size();
    QList<bool> fixed(count, false);
    QList<int> widths(count, 0);
    // Every pass that sets `again` fixes at least one more column, so the loop ends after at most
    // count+1 passes.
    for (bool again = true; again;) {
        again = false;
        int left = room;
        int flex = 0;
        for (qsizetype i = 0; i < count; ++i) {
            if (fixed.at(i))
                left -= widths.at(i);
            else
                flex += qMax(1, flexes.at(i));
        }
        // When the needs take more than the room, the others get 0 and the widths sum above
        // `room`.
        left = qMax(0, left);
        int used = 0;
        int flexSoFar = 0;
        for (qsizetype i = 0; i < count; ++i) {
            if (fixed.at(i))
                continue;
            flexSoFar += qMax(1, flexes.at(i));
            // Each width is the difference of cumulative ends, so the widths sum to `left`
            // exactly: 10 over three flexes of 1 gives ends 3, 6, 10 and widths 3, 3, 4.
            const int end = flex ? left * flexSoFar / flex : 0; // no rounding drift along the row
            widths[i] = end - used;
            used = end;
            // Needs missing past the end of `needs` count as 0.
            const int need = i < needs.size() ? needs.at(i) : 0;
            if (widths.at(i) < need) {
                widths[i] = need;
                fixed[i] = true;
                again = true;
            }
        }
    }
    return widths;
}

DeskTable::DeskTable(QList<DeskCol> columns, QList<QList<QWidget *>> rows, std::function<void(int)> onTap,
                     QString empty, QWidget *parent)
    : QFrame(parent), _columns(std::move(columns)), _onTap(std::move(onTap))
{
    // The "card" object name is what the style sheet can select on.
    setObjectName(QStringLiteral("card"));
    // Maximum vertically: the card grows no taller than its bands ask.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _header = newHeader(_columns, this);
    column->addWidget(_header);

    // Without rows there are no bands, rowCount is 0 and no column fitting happens.
    if (rows.isEmpty()) {
        _empty = newEmptyLabel(empty, this);
        column->addWidget(_empty);
        return;
    }

    for (int i = 0; i < rows.size(); ++i) {
        auto *band = new RowBand(i, _onTap, this);
        // Cells without a font of their own take this one from the band.
        band->setFont(bodyFont(13.5));
        // Only the final band carries "last", for the style sheet to treat it apart.
        if (i == rows.size() - 1)
            band->setProperty("last", true);
        QList<QWidget *> cells = rows.at(i);
        // Cells beyond the columns are kept but never shown.
        while (cells.size() > _columns.size()) {
            QWidget *extra = cells.takeLast();
            if (extra) {
                extra->setParent(band);
                extra->hide();
            }
        }
        _line(cells, band, QMargins(18, 13, 18, 13));
        _bands.append(band);
        column->addWidget(band);
    }
    // Runs last because a whole column's width depends on the cells of every row.
    _fitColumns();
}

void DeskTable::_fitColumns()
{
    bool anyWhole = false;
    for (const DeskCol &col : std::as_const(_columns))
        anyWhole = anyWhole || col.whole;
    // Without whole columns, no slot gets a minimum and widths follow flex alone.
    if (!anyWhole)
        return;
    QList<int> needs;
    for (int c = 0; c < _columns.size(); ++c) {
        int need = 0;
        if (_columns.at(c).whole) {
            QList<QWidget *> cellSlots{headerSlot(c)};
            for (int r = 0; r < rowCount(); ++r)
                cellSlots << slot(r, c);
            for (QWidget *cellSlot : std::as_const(cellSlots)) {
                // A slot's first layout item is its cell; the slot of a missing cell has an empty
                // layout.
                QLayoutItem *cell = cellSlot && cellSlot->layout()->count() ? cellSlot->layout()->itemAt(0) : nullptr;
                if (cell && cell->widget() && !cell->widget()->isHidden())
                    need = qMax(need, cell->widget()->sizeHint().width());
            }
            // Every whole column gets a need of at least 1, because a need above zero is what
            // marks it for a minimum below.
            need = qMax(need, 1);
        }
        needs << need;
    }
    // Every band's slot of a whole column is at least that wide, so the
    // columns stay in line while the others share what is left by weight.
    QList<QWidget *> lines{_header};
    lines += _bands;
    for (QWidget *line : std::as_const(lines))
        for (int c = 0; c < _columns.size() && c < line->layout()->count(); ++c)
            if (QWidget *cellSlot = line->layout()->itemAt(c)->widget(); cellSlot && needs.at(c) > 0)
                cellSlot->setMinimumWidth(needs.at(c));
}

QLabel *DeskTable::textCell(const QString &text)
{
    // The label has no parent until a band's layout takes it.
    return new ElidedLabel(text);
}

QWidget *DeskTable::band(int index) const
{
    return index >= 0 && index < _bands.size() ? _bands.at(index) : nullptr;
}

QWidget *DeskTable::slot(int row, int column) const
{
    QWidget *line = band(row);
    if (!line || column < 0 || column >= _columns.size())
        return nullptr;
    // Safe to index, since lineOf gave the band one slot per column.
    return line->layout()->itemAt(column)->widget();
}

QWidget *DeskTable::headerSlot(int column) const
{
    if (column < 0 || column >= _columns.size())
        return nullptr;
    return _header->layout()->itemAt(column)->widget();
}

QLabel *DeskTable::newEmptyLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("deskTableEmpty"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setContentsMargins(24, 24, 24, 24);
    // One line of text plus the 24-pixel margins above and below.
    label->setMinimumHeight(label->fontMetrics().height() + 48);
    setMuted(label);
    return label;
}

QWidget *DeskTable::newHeader(const QList<DeskCol> &columns, QWidget *parent)
{
    auto *header = new QWidget(parent);
    header->setProperty("deskBand", QStringLiteral("header"));
    header->setAttribute(Qt::WA_StyledBackground);
    QList<QWidget *> labels;
    for (const DeskCol &col : columns) {
        auto *label = new ElidedLabel(col.label.toUpper());
        QFont font = bodyFont(12, QFont::Bold);
        // 0.3 pixels between letters, on top of the bold 12 font.
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
        label->setFont(font);
        setMuted(label);
        labels.append(label);
    }
    lineOf(columns, labels, header, QMargins(18, 12, 18, 12));
    return header;
}

void DeskTable::_line(const QList<QWidget *> &cells, QWidget *band, const QMargins &margins)
{
    lineOf(_columns, cells, band, margins);
}

} // namespace velmora
