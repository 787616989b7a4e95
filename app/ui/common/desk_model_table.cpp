/*
 * Draws a model as a desktop table card: a DeskTable header, a ModelRows list whose bands a
 * CellPainter delegate paints column by column, and an empty label shown instead when the model
 * has no rows. Columns share a band's width by flex weight through columnWidths, and each column
 * marked whole is given its measured need, the widest of its heading and cells. _sync runs on
 * every model change. It recomputes those needs, widens the header slots to match, and has the
 * view measure its rows again only when the needs changed. Row height follows how many lines each
 * cell wraps to, capped by maxLines.
 */
#include "ui/common/desk_model_table.h"

#include "ui/common/cut_text.h"
#include "ui/common/fonts.h"
#include "ui/common/model_rows.h"
#include "ui/common/pill.h"
#include "ui/common/theme.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemModel>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include <vector>

namespace velmora {

namespace {

// kAcross pads each end of a band, kDown its top and bottom, and kGap separates column slots;
// sizeHint, paint and _slots all use them.
constexpr int kAcross = 18; // inner spacing of a band, as DeskTable's
constexpr int kDown = 13;
constexpr int kGap = 12;

// Paints each band's cells into the boxes of the columns.
class CellPainter : public QAbstractItemDelegate {
public:
    CellPainter(QList<DeskCol> columns, QObject *parent)
        : QAbstractItemDelegate(parent), _columns(std::move(columns)), _plain(bodyFont(13.5)),
          _pillHeight(Pill::sizeFor(QString()).height())
    {
    }

    // setMaxLines keeps this at 1 or more; 1 means a cell never wraps.
    int maxLines = 2;
    QList<int> needs; // the widths the whole columns take at least

    // The widest heading or cell of each whole column (0 for the others).
    QList<int> measureNeeds(const QAbstractItemModel *model, const QWidget *header) const
    {
        // Columns not marked whole keep a need of 0.
        QList<int> out(_columns.size(), 0);
        for (int column = 0; column < _columns.size(); ++column) {
            if (!_columns.at(column).whole)
                continue;
            // Starts at 1, so a whole column with an empty heading and no rows still has a need
            // above zero.
            int need = 1;
            // The header is read slot by slot in column order; the first widget inside a slot
            // gives the heading's width.
            if (QLayoutItem *slot = header->layout()->itemAt(column); slot && slot->widget()
                && slot->widget()->layout()->count())
                need = qMax(need, slot->widget()->layout()->itemAt(0)->widget()->sizeHint().width());
            for (int row = 0; model && row < model->rowCount(); ++row) {
                const QModelIndex cell = model->index(row, column);
                const QString text = cell.data(Qt::DisplayRole).toString();
                // A pill cell needs the whole pill's width, and a text cell needs its advance plus
                // one pixel.
                if (cell.data(DeskModelTable::PillColorRole).isValid())
                    need = qMax(need, Pill::sizeFor(text).width());
                else
                    need = qMax(need, _measureOf(fontOf(cell)).metrics.horizontalAdvance(text) + 1);
            }
            out[column] = need;
        }
        return out;
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Only the widths matter here, so the slots are laid out at height 0 across the row's
        // width.
        const QList<QRect> boxes = _slots(QRect(0, 0, option.rect.width(), 0));
        int tallest = 0;
        for (int column = 0; column < boxes.size(); ++column) {
            const QModelIndex cell = index.siblingAtColumn(column);
            const QString text = cell.data(Qt::DisplayRole).toString();
            if (cell.data(DeskModelTable::PillColorRole).isValid()) {
                // A pill is one fixed height whatever its text.
                tallest = qMax(tallest, _pillHeight);
                continue;
            }
            const QFont font = fontOf(cell);
            Measure &measure = _measureOf(font);
            // A cell is its line count times the line spacing; e.g. two lines at spacing 18 give
            // 36, and the row becomes 36 + 2 × 13 = 62 when that cell is the tallest.
            tallest = qMax(tallest, _lines(measure, text, boxes.at(column).width()) * measure.metrics.lineSpacing());
        }
        return QSize(option.rect.width(), tallest + 2 * kDown);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The same kDown padding that sizeHint added is taken off before the slots are laid out.
        const QRect inner = option.rect.adjusted(0, kDown, 0, -kDown);
        const QList<QRect> boxes = _slots(inner);
        for (int column = 0; column < boxes.size(); ++column) {
            const QModelIndex cell = index.siblingAtColumn(column);
            // A model with fewer columns than DeskCol entries leaves the extra slots blank.
            if (!cell.isValid())
                continue;
            const QString text = cell.data(Qt::DisplayRole).toString();
            const Qt::Alignment across = _columns.at(column).end ? Qt::AlignRight : Qt::AlignLeft;
            const QRect slot = boxes.at(column);
            const QVariant pill = cell.data(DeskModelTable::PillColorRole);
            if (pill.isValid()) {
                const QSize size = Pill::sizeFor(text).boundedTo(QSize(slot.width(), slot.height()));
                // right() is the slot's last pixel, hence the +1 that makes a right-aligned pill
                // end exactly at the edge.
                const int x = across == Qt::AlignRight ? slot.right() - size.width() + 1 : slot.left();
                Pill::paint(painter, QRect(QPoint(x, slot.center().y() - size.height() / 2), size), text,
                          pill.value<QColor>());
                continue;
            }
            painter->setFont(fontOf(cell));
            painter->setPen(colourOf(cell));
            // A whole column whose text still overflows its slot is told to the cut watcher as
            // money; paintLines then wraps or elides it.
            if (_columns.at(column).whole && painter->fontMetrics().horizontalAdvance(text) > slot.width())
                reportCut(TextKind::money, text, slot.width());
            paintLines(painter, slot, text, maxLines, across);
        }
    }

private:
    QFont fontOf(const QModelIndex &cell) const
    {
        const QVariant font = cell.data(Qt::FontRole);
        return font.isValid() ? font.value<QFont>() : _plain;
    }

    // Measuring every row is the cost of a long list, again at each new width:
    // the metrics are made once per font, and a text is shaped only when the
    // sum of its characters' advances leaves it in doubt.
    struct Measure {
        QFont font;
        QFontMetrics metrics;
        QHash<char16_t, int> advances;
    };

    // A table uses few fonts, so a linear search serves; a returned reference holds only until a
    // later call adds a font, since push_back may move the elements.
    Measure &_measureOf(const QFont &font) const
    {
        for (Measure &known : _measures)
            if (known.font == font)
                return known;
        _measures.push_back({font, QFontMetrics(font), {}});
        return _measures.back();
    }

    int _lines(Measure &measure, const QString &text, int width) const
    {
        if (maxLines <= 1)
            return 1;
        int sum = 0;
        for (const QChar c : text) {
            // A surrogate pair cannot be summed code unit by code unit, so the text is measured
            // whole.
            if (c.isSurrogate())
                return measure.metrics.horizontalAdvance(text) <= width ? 1 : linesFor(measure.font, text, width, maxLines);
            auto known = measure.advances.constFind(c.unicode());
            if (known == measure.advances.constEnd())
                known = measure.advances.insert(c.unicode(), measure.metrics.horizontalAdvance(c));
            sum += *known;
        }
        // Kerning moves a text's width by a few per cent of that sum at most.
        if (sum * 10 <= width * 9)
            return 1;
        // A sum at most 90% of the width surely fits and one over 115% surely overflows; e.g. at
        // width 200, a sum up to 180 gives 1 line, a sum over 230 gives 2 when the cap is 2, and
        // 181 to 230 is measured exactly.
        if (maxLines == 2 && sum * 100 > width * 115)
            return 2;
        return measure.metrics.horizontalAdvance(text) <= width ? 1 : linesFor(measure.font, text, width, maxLines);
    }

    static QColor colourOf(const QModelIndex &cell)
    {
        // Muted overrides any foreground colour the model gives.
        if (cell.data(DeskModelTable::MutedRole).toBool())
            return currentColors().muted;
        const QVariant colour = cell.data(Qt::ForegroundRole);
        return colour.isValid() ? colour.value<QColor>() : currentColors().text;
    }

    // One slot per column inside the band's spacing, shared by weight; the
    // whole columns at least as wide as their widest cell.
    QList<QRect> _slots(const QRect &band) const
    {
        QList<QRect> out;
        const int count = int(_columns.size());
        if (count == 0)
            return out;
        QList<int> flexes;
        for (const DeskCol &col : _columns)
            flexes << col.flex;
        // The room left after both end paddings and count − 1 gaps, never negative; e.g. a
        // 600-wide band with 4 columns leaves 600 − 36 − 36 = 528.
        const int room = qMax(0, band.width() - 2 * kAcross - kGap * (count - 1));
        const QList<int> widths = columnWidths(flexes, needs, room);
        // Slots follow one another from the left padding, each kGap after the one before.
        int x = band.left() + kAcross;
        for (const int width : widths) {
            out.append(QRect(x, band.top(), width, band.height()));
            x += width + kGap;
        }
        return out;
    }

    QList<DeskCol> _columns;
    QFont _plain;
    int _pillHeight;
    // Mutable because the const sizeHint and paint fill this cache.
    mutable std::vector<Measure> _measures;
};

} // namespace

// Returns 1 when the text fits and 2 for any overflow when the cap is 2; otherwise it wraps at
// word boundaries or anywhere and counts lines up to the cap.
int linesFor(const QFont &font, const QString &text, int width, int maxLines)
{
    const QFontMetrics metrics(font);
    if (maxLines <= 1 || metrics.horizontalAdvance(text) <= width)
        return 1;
    // A text wider than its room wraps: with two lines at most that is both.
    if (maxLines == 2)
        return 2;
    QTextLayout layout(text, font);
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    // Counting stops at maxLines, so a long text ends the layout early.
    int lines = 0;
    layout.beginLayout();
    while (lines < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return qMax(1, lines);
}

// Wraps text into at most maxLines lines and centres the block vertically; the last allowed line
// takes all remaining text, whitespace collapsed, elided to the box width.
void paintLines(QPainter *painter, const QRect &box, const QString &text, int maxLines, Qt::Alignment alignment)
{
    const QFontMetrics metrics = painter->fontMetrics();
    QTextLayout layout(text, painter->font());
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    QStringList shown;
    layout.beginLayout();
    while (shown.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(box.width());
        if (shown.size() + 1 == maxLines) {
            // The last line takes the rest, cut with an ellipsis.
            shown << metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, box.width());
            break;
        }
        shown << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    const int height = int(shown.size()) * metrics.lineSpacing();
    // When the lines are taller than the box, y starts above its top.
    int y = box.top() + (box.height() - height) / 2;
    for (const QString &line : std::as_const(shown)) {
        painter->drawText(QRect(box.left(), y, box.width(), metrics.lineSpacing()),
                          int(alignment | Qt::AlignVCenter | Qt::TextSingleLine), line);
        y += metrics.lineSpacing();
    }
}

// The header is built from the columns before they move into the CellPainter; _sync then decides
// whether the rows or the empty label show.
DeskModelTable::DeskModelTable(QList<DeskCol> columns, QAbstractItemModel *model, std::function<void(int)> onTap,
                               QString empty, QWidget *parent)
    : QFrame(parent), _model(model)
{
    setObjectName(QStringLiteral("card"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _header = DeskTable::newHeader(columns, this);
    column->addWidget(_header);

    _cells = new CellPainter(std::move(columns), this);
    _rows = new ModelRows(model, _cells, std::move(onTap), this);
    _rows->setLines(ModelRows::Lines::above);
    _rows->setBottomRadius(17);
    _rows->setFont(bodyFont(13.5));
    column->addWidget(_rows);

    _empty = DeskTable::newEmptyLabel(empty, this);
    column->addWidget(_empty);

    // With a null model no signal is connected, and the table stays on its empty label.
    if (model) {
        connect(model, &QAbstractItemModel::modelReset, this, &DeskModelTable::_sync);
        connect(model, &QAbstractItemModel::rowsInserted, this, &DeskModelTable::_sync);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &DeskModelTable::_sync);
        connect(model, &QAbstractItemModel::dataChanged, this, &DeskModelTable::_sync);
    }
    _sync();
}

void DeskModelTable::setEmptyText(const QString &text)
{
    _empty->setText(text);
}

void DeskModelTable::setMaxLines(int lines)
{
    // _cells is the CellPainter made in the constructor; the signal has the view measure its rows
    // again for the new cap.
    static_cast<CellPainter *>(_cells)->maxLines = qMax(1, lines);
    emit _cells->sizeHintChanged(QModelIndex());
}

void DeskModelTable::_sync()
{
    const bool any = _model && _model->rowCount() > 0;
    _rows->setVisible(any);
    _empty->setVisible(!any);
    auto *cells = static_cast<CellPainter *>(_cells);
    const QList<int> needs = cells->measureNeeds(_model, _header);
    // When the needs are unchanged, the widths and row heights are left as they are, so a change
    // that moves no widest cell costs only the measuring.
    if (needs == cells->needs)
        return;
    cells->needs = needs;
    // The header's slots keep in line with the painted cells.
    for (int column = 0; column < needs.size() && column < _header->layout()->count(); ++column)
        if (QWidget *slot = _header->layout()->itemAt(column)->widget())
            slot->setMinimumWidth(needs.at(column));
    // Row heights depend on the slot widths, which moved with the needs.
    emit _cells->sizeHintChanged(QModelIndex());
}

} // namespace velmora
