/*
 * Turns plan JSON into rows for TextRows and draws those rows as narrow tiles. setItems reads
 * every cell once, in Column order. data() composes the tile subtitle from three of those cells.
 * RecurringTilePainter measures rows in sizeHint and draws them in paint, using the same fonts,
 * margins, two-line limit and _textWidth, so each measured height matches what is drawn.
 * planStatusColor is shared with the plan's own page.
 */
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

// kAcross is the horizontal padding, kDown the vertical padding, and kGap the space between the
// text and the pill.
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
    // Only "active" is green; an unknown or empty status falls through to the cancelled grey.
    if (status == QLatin1String("active"))
        return QColor::fromRgb(StatusColors::done);
    if (status == QLatin1String("pending") || status == QLatin1String("paused"))
        return QColor::fromRgb(StatusColors::waiting);
    return QColor::fromRgb(StatusColors::cancelled);
}

RecurringRows::RecurringRows(QObject *parent)
    : TextRows({Column::columns, {Column::customer, Column::amount}, Column::description, Column::status}, parent)
{
}

void RecurringRows::setItems(const QList<QJsonObject> &items)
{
    QList<Row> rows;
    rows.reserve(items.size());
    for (const QJsonObject &item : items) {
        const QString next = fieldText(item, "next_due_on");
        // Cells go in Column order: customer, description, amount, howOften, nextDate, status. An
        // empty "next_due_on" shows "-".
        rows.append({fieldId(item, "id"),
                     {fieldText(item, "customer_name"), fieldText(item, "description"), money(fieldNumber(item, "amount")),
                      fieldText(item, "frequency_label"), next.isEmpty() ? QStringLiteral("-") : next,
                      fieldText(item, "status_label")},
                     planStatusColor(fieldText(item, "status"))});
    }
    setRows(std::move(rows));
}

QVariant RecurringRows::data(const QModelIndex &index, int role) const
{
    // Only SubtitleRole on a valid index is built here; every other role comes from TextRows.
    if (role != Role::SubtitleRole || !index.isValid())
        return TextRows::data(index, role);
    const auto text = [&index, this](int column) { return TextRows::data(index.siblingAtColumn(column)).toString(); };
    // Rows past the end give an empty value instead of reading siblings.
    if (index.row() >= rowCount())
        return {};
    // The subtitle is "description · amount schedule", read from the row's own cells.
    return text(Column::description) + QStringLiteral(" · ") + text(Column::amount) + QLatin1Char(' ') +
           text(Column::howOften);
}

RecurringTilePainter::RecurringTilePainter(QObject *parent) : QAbstractItemDelegate(parent) {}

int RecurringTilePainter::_textWidth(int width, const QString &label)
{
    // Example: width 360 gives inner 328; the pill is capped at 164, so an 80-wide pill leaves 328
    // - 80 - 12 = 236.
    const int inner = width - 2 * kAcross;
    const int pill = qMin(inner / 2, Pill::sizeFor(label).width());
    return qMax(0, inner - pill - kGap);
}

QSize RecurringTilePainter::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QString label = index.siblingAtColumn(RecurringRows::status).data().toString();
    const QString subtitle =
        index.siblingAtColumn(RecurringRows::description).data(RecurringRows::SubtitleRole).toString();
    const QFontMetrics small(subtitleFont());
    // The subtitle is measured at the same width paint uses and limited to 2 lines.
    const int lines = linesFor(subtitleFont(), subtitle, _textWidth(option.rect.width(), label), 2);
    // The title line, the 3-pixel gap and the subtitle lines together; the row is the taller of
    // this and the pill, plus kDown above and below.
    const int text = QFontMetrics(titleFont()).lineSpacing() + 3 + lines * small.lineSpacing();
    return QSize(option.rect.width(), qMax(text, Pill::sizeFor(label).height()) + 2 * kDown);
}

void RecurringTilePainter::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QModelIndex status = index.siblingAtColumn(RecurringRows::status);
    const QString label = status.data().toString();
    const QRect inner = option.rect.adjusted(kAcross, kDown, -kAcross, -kDown);
    const ThemeColors colours = currentColors();
    painter->save();

    // The pill is capped at half the inner width, as in _textWidth, then right-aligned and
    // vertically centred.
    const QSize pill = Pill::sizeFor(label).boundedTo(QSize(inner.width() / 2, inner.height()));
    Pill::paint(painter, QRect(QPoint(inner.right() - pill.width() + 1, inner.center().y() - pill.height() / 2), pill),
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
    // The subtitle starts 3 pixels under the title line, the same gap sizeHint counts.
    const int top = inner.top() + bold.lineSpacing() + 3;
    const QString subtitle =
        index.siblingAtColumn(RecurringRows::description).data(RecurringRows::SubtitleRole).toString();
    paintLines(painter, QRect(inner.left(), top, width, inner.bottom() + 1 - top), subtitle, 2, Qt::AlignLeft);
    painter->restore();
}

} // namespace velmora
