#include "ui/common/desk_table.h"

#include "ui/common/elided_label.h"
#include "ui/common/fonts.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>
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
        setProperty("deskBand", QStringLiteral("row"));
        setAttribute(Qt::WA_StyledBackground);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _tap();
        event->accept();
    }

    void mousePressEvent(QMouseEvent *event) override { event->accept(); }

    void keyPressEvent(QKeyEvent *event) override
    {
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
    slot->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *box = new QHBoxLayout(slot);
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
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(margins);
    row->setSpacing(12);
    for (int i = 0; i < columns.size(); ++i) {
        QWidget *cell = i < cells.size() ? cells.at(i) : nullptr;
        row->addWidget(makeSlot(cell, columns.at(i).end, band), qMax(1, columns.at(i).flex));
    }
}

} // namespace

DeskTable::DeskTable(QList<DeskCol> columns, QList<QList<QWidget *>> rows, std::function<void(int)> onTap,
                     QString empty, QWidget *parent)
    : QFrame(parent), _columns(std::move(columns)), _onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("card"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _header = newHeader(_columns, this);
    column->addWidget(_header);

    if (rows.isEmpty()) {
        _empty = newEmptyLabel(empty, this);
        column->addWidget(_empty);
        return;
    }

    for (int i = 0; i < rows.size(); ++i) {
        auto *band = new RowBand(i, _onTap, this);
        band->setFont(bodyFont(13.5));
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
}

QLabel *DeskTable::textCell(const QString &text)
{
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
