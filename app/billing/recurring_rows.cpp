#include "billing/recurring_rows.h"

#include "core/formats.h"
#include "core/json_fields.h"
#include "ui/common/desk_model_table.h"
#include "ui/common/fonts.h"
#include "ui/common/pill.h"
#include "ui/common/theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace velmora {

namespace {

constexpr int kAcross = 16;
constexpr int kDown = 12;
constexpr int kGap = 12;

QFont titleFont()
{
    return bodyFont(14, QFont::Bold);
}

QFont subtitleFont()
{
    return bodyFont(12.5);
}

} // namespace

QColor planStatusColor(const QString &status)
{
    if (status == QLatin1String("active"))
        return QColor::fromRgb(StatusColors::done);
    if (status == QLatin1String("pending") || status == QLatin1String("paused"))
        return QColor::fromRgb(StatusColors::waiting);
    return QColor::fromRgb(StatusColors::cancelled);
}

RecurringRows::RecurringRows(QObject *parent) : QAbstractTableModel(parent), _bold(bodyFont(13.5, QFont::Bold)) {}

void RecurringRows::setItems(const QList<QJsonObject> &items)
{
    beginResetModel();
    _rows.clear();
    _rows.reserve(items.size());
    for (const QJsonObject &item : items) {
        const QString next = fieldText(item, "next_due_on");
        _rows.append({fieldId(item, "id"), fieldText(item, "customer_name"), fieldText(item, "description"),
                      money(fieldNumber(item, "amount")), fieldText(item, "frequency_label"),
                      next.isEmpty() ? QStringLiteral("-") : next, fieldText(item, "status_label"),
                      planStatusColor(fieldText(item, "status"))});
    }
    endResetModel();
}

QString RecurringRows::id(int row) const
{
    return row >= 0 && row < _rows.size() ? _rows.at(row).id : QString();
}

int RecurringRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

int RecurringRows::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(Column::columns);
}

QVariant RecurringRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    const Row &row = _rows.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case Column::customer: return row.customer;
        case Column::description: return row.description;
        case Column::amount: return row.amount;
        case Column::howOften: return row.howOften;
        case Column::nextDate: return row.next;
        case Column::status: return row.label;
        default: return {};
        }
    case Qt::FontRole:
        if (column == Column::customer || column == Column::amount)
            return _bold;
        return {};
    case DeskModelTable::MutedRole:
        return column == Column::description;
    case DeskModelTable::PillColorRole:
        if (column == Column::status)
            return row.colour;
        return {};
    case Role::SubtitleRole:
        return row.description + QStringLiteral(" · ") + row.amount + QLatin1Char(' ') + row.howOften;
    default:
        return {};
    }
}

RecurringTilePainter::RecurringTilePainter(QObject *parent) : QAbstractItemDelegate(parent) {}

int RecurringTilePainter::_textWidth(int width, const QString &label)
{
    const int inner = width - 2 * kAcross;
    const int pill = qMin(inner / 2, pillSize(label).width());
    return qMax(0, inner - pill - kGap);
}

QSize RecurringTilePainter::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QString label = index.siblingAtColumn(RecurringRows::status).data().toString();
    const QString subtitle =
        index.siblingAtColumn(RecurringRows::description).data(RecurringRows::SubtitleRole).toString();
    const QFontMetrics small(subtitleFont());
    const int lines = linesFor(subtitleFont(), subtitle, _textWidth(option.rect.width(), label), 2);
    const int text = QFontMetrics(titleFont()).lineSpacing() + 3 + lines * small.lineSpacing();
    return QSize(option.rect.width(), qMax(text, pillSize(label).height()) + 2 * kDown);
}

void RecurringTilePainter::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QModelIndex status = index.siblingAtColumn(RecurringRows::status);
    const QString label = status.data().toString();
    const QRect inner = option.rect.adjusted(kAcross, kDown, -kAcross, -kDown);
    const ThemeColors colours = currentColors();
    painter->save();

    const QSize pill = pillSize(label).boundedTo(QSize(inner.width() / 2, inner.height()));
    paintPill(painter, QRect(QPoint(inner.right() - pill.width() + 1, inner.center().y() - pill.height() / 2), pill),
              label, status.data(DeskModelTable::PillColorRole).value<QColor>());

    const int width = _textWidth(option.rect.width(), label);
    painter->setFont(titleFont());
    const QFontMetrics bold = painter->fontMetrics();
    painter->setPen(colours.text);
    const QString customer = index.siblingAtColumn(RecurringRows::customer).data().toString();
    painter->drawText(QRect(inner.left(), inner.top(), width, bold.lineSpacing()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, bold.elidedText(customer, Qt::ElideRight, width));
    painter->setFont(subtitleFont());
    painter->setPen(colours.muted);
    const int top = inner.top() + bold.lineSpacing() + 3;
    const QString subtitle =
        index.siblingAtColumn(RecurringRows::description).data(RecurringRows::SubtitleRole).toString();
    paintLines(painter, QRect(inner.left(), top, width, inner.bottom() + 1 - top), subtitle, 2, Qt::AlignLeft);
    painter->restore();
}

} // namespace velmora
